#pragma once
// Writes one seed file of a corpus; a file that cannot be written is left out.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline void SaveSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}
