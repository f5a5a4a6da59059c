#pragma once
// Calling HORALUX.hpi's exports by name, as the host does: GetProcAddress
// on the loaded library, then a call with four 32-bit arguments.
#include <windows.h>

#include <cstdint>
#include <type_traits>

// Every export but two: stdcall, four arguments, a signed 32-bit status.
using Export16 = int32_t(WINAPI*)(intptr_t, intptr_t, intptr_t, intptr_t);
// IJG_Lib and _MyCopyRight_: cdecl, no arguments.
using ExportNoArgs = int32_t(__cdecl*)();

// The export's address, or nullptr when the library (or the module) has none.
Export16 FindExport16(HMODULE library, const char* name);
ExportNoArgs FindExportNoArgs(HMODULE library, const char* name);

// An argument as the host passes it: a pointer's address or an integer.
template <typename T>
intptr_t ExportArg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<intptr_t>(value);
  } else if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else {
    return static_cast<intptr_t>(value);
  }
}

// Calls a four-argument export by name; missing arguments are 0, pointers
// and integers are both accepted. False, and *status untouched, when the
// library has no export of that name.
template <typename A = int, typename B = int, typename C = int, typename D = int>
bool CallExport(HMODULE library, const char* name, int32_t* status, A a = 0, B b = 0, C c = 0,
                D d = 0) {
  const Export16 fn = FindExport16(library, name);
  if (!fn) return false;
  *status = fn(ExportArg(a), ExportArg(b), ExportArg(c), ExportArg(d));
  return true;
}

// The same for an export without arguments.
bool CallExportNoArgs(HMODULE library, const char* name, int32_t* status);
