#pragma once
// The host's HostVar record of a SimVar, for the programs that hand script
// variables to the library's exports.
#include "host/host_records.h"
#include "hostemu/sim_var.h"

// The record points into the variable's storage: it is good while the
// variable lives and is not made again.
inline HostVar RecordOfVar(SimVar* var) {
  HostVar record{};
  record.type = var->type;
  record.dim1 = var->dim1;
  record.dim2 = var->dim2;
  record.data = var->storage.data();
  return record;
}
