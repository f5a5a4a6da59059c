/*
 * Looks up exports by name and casts the address to the matching call type; a null library or an
 * unknown name gives nullptr, which CallExportNoArgs reports as false.
 */
#include "hostemu/export_call.h"

Export16 FindExport16(HMODULE library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<Export16>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

ExportNoArgs FindExportNoArgs(HMODULE library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<ExportNoArgs>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

bool CallExportNoArgs(HMODULE library, const char* name, int32_t* status) {
  const ExportNoArgs fn = FindExportNoArgs(library, name);
  if (!fn) return false;
  *status = fn();
  return true;
}
