/*
 * Parses a PE file from a plain byte copy, without the system loader. ReadPeImage checks the DOS
 * and NT headers, gathers the section table and then walks the export names and the import
 * descriptors. The tables hold addresses relative to the loaded image, so OffsetOf turns each into
 * a file offset before Read or StringAt uses it, which is why the sections must be gathered first.
 */
#include "testhost/pe_image.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
struct Image {
  std::vector<unsigned char> bytes;
  std::vector<IMAGE_SECTION_HEADER> sections;

  // File offset of a relative virtual address, or 0 when none maps it.
  size_t OffsetOf(DWORD rva) const {
    for (const auto& s : sections) {
      // Either size can be the larger: raw data is padded to the file alignment, while the virtual
      // size also counts zero-filled data that the file lacks. For a section at 0x2000 with raw
      // data at 0x600, address 0x2010 gives offset 0x610.
      DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return 0;
  }
  template <typename T>
  bool Read(size_t offset, T* out) const {
    // Offset 0 is OffsetOf's answer for an unmapped address, so refusing it here ends the table
    // walks below.
    if (offset == 0 || offset + sizeof(T) > bytes.size()) return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
  }
  std::string StringAt(DWORD rva) const {
    // An unmapped address gives an empty string, and a string without a zero stops at the end of
    // the file.
    size_t off = OffsetOf(rva);
    std::string s;
    while (off != 0 && off < bytes.size() && bytes[off] != 0) s.push_back(static_cast<char>(bytes[off++]));
    return s;
  }
};
}  // namespace

PeImageInfo ReadPeImage(const std::string& path) {
  PeImageInfo info;
  Image image;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    info.error = "cannot open " + path;
    return info;
  }
  image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  IMAGE_DOS_HEADER dos;
  if (image.bytes.size() < sizeof dos) {
    info.error = "too short";
    return info;
  }
  std::memcpy(&dos, image.bytes.data(), sizeof dos);
  IMAGE_NT_HEADERS32 nt;
  if (dos.e_magic != IMAGE_DOS_SIGNATURE ||
      static_cast<size_t>(dos.e_lfanew) + sizeof nt > image.bytes.size()) {
    info.error = "no PE header";
    return info;
  }
  std::memcpy(&nt, image.bytes.data() + dos.e_lfanew, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE) {
    info.error = "bad PE signature";
    return info;
  }
  info.is32Bit = nt.FileHeader.Machine == IMAGE_FILE_MACHINE_I386 &&
                 nt.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  info.isDll = (nt.FileHeader.Characteristics & IMAGE_FILE_DLL) != 0;
  // The section table follows the optional header, whose size the file states itself: 0x80 + 0x18
  // + 0xE0 puts it at 0x178.
  size_t sectionOffset = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                         nt.FileHeader.SizeOfOptionalHeader;
  for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    size_t off = sectionOffset + i * sizeof s;
    if (off + sizeof s > image.bytes.size()) break;
    std::memcpy(&s, image.bytes.data() + off, sizeof s);
    image.sections.push_back(s);
  }

  const auto& exportDir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (exportDir.VirtualAddress != 0) {
    IMAGE_EXPORT_DIRECTORY ed;
    if (image.Read(image.OffsetOf(exportDir.VirtualAddress), &ed)) {
      // Functions exported by ordinal alone have no entry in the name table and are not listed.
      for (DWORD i = 0; i < ed.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        if (!image.Read(image.OffsetOf(ed.AddressOfNames + 4 * i), &nameRva)) break;
        info.exportNames.push_back(image.StringAt(nameRva));
      }
    }
  }
  const auto& importDir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (importDir.VirtualAddress != 0) {
    size_t off = image.OffsetOf(importDir.VirtualAddress);
    IMAGE_IMPORT_DESCRIPTOR desc;
    // A descriptor with a zero Name closes the table; an unreadable one ends the walk as well.
    while (image.Read(off, &desc) && desc.Name != 0) {
      std::string name = image.StringAt(desc.Name);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      info.importDlls.push_back(name);
      off += sizeof desc;
    }
  }
  std::sort(info.exportNames.begin(), info.exportNames.end());
  std::sort(info.importDlls.begin(), info.importDlls.end());
  // This vouches for the headers only: a table that broke off early just leaves a shorter list.
  info.valid = true;
  return info;
}
