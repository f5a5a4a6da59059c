#pragma once
// Reads a PE file from disk (not loaded): its export names and the DLLs it
// imports from, for the export-table and import-list checks.
#include <string>
#include <vector>

struct PeImageInfo {
  bool valid = false;
  std::string error;
  bool is32Bit = false;
  bool isDll = false;
  std::vector<std::string> exportNames;  // sorted
  std::vector<std::string> importDlls;   // lower case, sorted
};

PeImageInfo ReadPeImage(const std::string& path);
