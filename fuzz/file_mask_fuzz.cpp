// The file-type list from arbitrary script strings: never a byte past the
// buffer or past the strings' storage, and a built list equal to the one a
// plain reference makes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/dialog_services_file_mask.h"

namespace {
// The list as the filter format defines it, or "" when it must be refused.
std::string ReferenceList(const std::vector<char>& data, size_t slot, unsigned n) {
  std::string list;
  for (unsigned i = 0; i < n; ++i) {
    const char* s = data.data() + i * slot;
    const void* end = std::memchr(s, '\0', slot);
    if (!end) return "";
    list.append(s, static_cast<const char*>(end));
    list.push_back('\0');
  }
  list.append(2, '\0');
  if (list.size() + 1 > kFileMaskBytes) return "";
  for (char& c : list) {
    if (static_cast<unsigned char>(c) < 8) c = '\0';
  }
  list.resize(kFileMaskBytes, '\0');
  return list;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  const auto dim1 = static_cast<uint16_t>(bytes[0] % 16 + 1);
  const size_t slot = dim1 * 4u;
  const int32_t pairs = static_cast<int8_t>(bytes[1]);
  const size_t count = std::min<size_t>((size - 2) / slot, 65535);  // dim2 is 16 bits
  // Exactly the strings' bytes, so that ASan sees a read past them.
  std::vector<char> data(bytes + 2, bytes + 2 + count * slot);
  std::vector<char> mask(kFileMaskBytes, '\x5A');

  ScriptVarView strings;
  strings.type = kHostVarString;
  strings.dim1 = dim1;
  strings.dim2 = static_cast<uint16_t>(count);
  strings.data = data.data();
  const FileMaskStatus status = BuildFileMask(strings, pairs, mask.data());
  const unsigned n = FileMaskStringCount(static_cast<unsigned>(count), pairs);
  const std::string expected = n ? ReferenceList(data, slot, n) : "";
  if (status == kFileMaskBuilt) {
    if (expected.empty() || std::memcmp(mask.data(), expected.data(), kFileMaskBytes) != 0) std::abort();
  } else {
    if (!expected.empty()) std::abort();
    for (char c : mask) {
      if (c != '\x5A') std::abort();
    }
  }
  return 0;
}
