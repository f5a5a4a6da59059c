/*
 * Makes script variables with guarded storage, fills their strings and checks the guard. The
 * element size is computed afresh from type and bounds each time, so these must stay as MakeVar
 * set them.
 */
#include "hostemu/sim_var.h"

#include <cstring>

namespace {
SimVar MakeVar(uint16_t type, uint16_t dim1, uint16_t dim2) {
  SimVar var;
  var.type = type;
  var.dim1 = dim1;
  var.dim2 = dim2;
  const size_t bytes = SimVarBytes(var);
  var.storage.assign(bytes + kSimVarGuardBytes, 0);
  std::memset(var.storage.data() + bytes, kSimVarGuardValue, kSimVarGuardBytes);
  return var;
}
}  // namespace

SimVar IntegerVar(uint16_t dim1) { return MakeVar(kHostVarInteger, dim1, 0); }

SimVar StringVar(uint16_t dim1, uint16_t dim2) { return MakeVar(kHostVarString, dim1, dim2); }

ScriptVarView ViewOfSimVar(SimVar* var) {
  ScriptVarView view;
  view.type = var->type;
  view.dim1 = var->dim1;
  view.dim2 = var->dim2;
  view.data = var->storage.data();
  return view;
}

size_t SimVarBytes(const SimVar& var) {
  return ScriptVarBytes(ScriptVarView{var.type, var.dim1, var.dim2, nullptr});
}

void SetVarString(SimVar* var, size_t index, const std::string& text) {
  const ScriptVarView view = ViewOfSimVar(var);
  const size_t room = StringSlotBytes(view);
  // An empty slot is refused before room - 1 is formed, which would wrap round for 0.
  if (room == 0 || index >= StringCount(view)) return;
  // One byte stays free for the terminating zero: an 8-byte slot takes at most 7 characters.
  const size_t n = text.size() < room - 1 ? text.size() : room - 1;
  char* slot = StringElement(view, index);
  std::memcpy(slot, text.data(), n);
  slot[n] = '\0';
}

bool SimVarGuardIntact(const SimVar& var) {
  const size_t bytes = SimVarBytes(var);
  for (size_t i = bytes; i < var.storage.size(); ++i) {
    if (var.storage[i] != kSimVarGuardValue) return false;
  }
  // The size is compared too, so storage that was resized, or bounds that were changed, also count
  // as not intact.
  return var.storage.size() == bytes + kSimVarGuardBytes;
}
