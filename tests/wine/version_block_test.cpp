// The DLL's version block, read with the version API and walked by hand
// to see that it holds exactly one string block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testhost/test_host.h"

namespace {
// Reads the resource by two routes. The first two tests copy it from the file with VersionBlock
// and query it, StringValue looking names up under one fixed language and code page. The last
// takes the bytes from the loaded module and builds a tree of VersionNode with ParseNode, because
// a query by path finds only the block asked for and would not show a second one beside it.
std::string DllPath() { return ExeDir() + "\\HORALUX.hpi"; }

std::vector<uint8_t> VersionBlock() {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(DllPath().c_str(), &ignored);
  std::vector<uint8_t> block(size);
  // An empty vector stands for a missing block and for a failed read alike, so the tests assert on
  // it before they query.
  if (size == 0 || !GetFileVersionInfoA(DllPath().c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::string StringValue(std::vector<uint8_t>& block, const std::string& name) {
  void* value = nullptr;
  UINT length = 0;
  // The block name is two hexadecimal words: language 0x0411, Japanese, and code page 0x04B0,
  // which is 1200, Unicode.
  std::string path = "\\StringFileInfo\\041104b0\\" + name;
  if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || !value) return "<missing>";
  return static_cast<const char*>(value);
}

TEST(VersionBlock, FixedPartIs2_0_0_2) {
  std::vector<uint8_t> block = VersionBlock();
  ASSERT_FALSE(block.empty()) << "no version block, error " << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flags";
}

TEST(VersionBlock, JapaneseStringBlockNamesTheFile) {
  std::vector<uint8_t> block = VersionBlock();
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(StringValue(block, "OriginalFilename"), "HORALUX.hpi");
  EXPECT_EQ(StringValue(block, "FileVersion"), "2, 0, 0, 2");
  EXPECT_EQ(StringValue(block, "ProductVersion"), "2, 0, 0, 2");
  for (const char* descriptive : {"CompanyName", "FileDescription", "InternalName", "ProductName"}) {
    EXPECT_NE(StringValue(block, descriptive), "<missing>") << descriptive;
    EXPECT_NE(StringValue(block, descriptive), "") << descriptive;
  }

  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  ASSERT_EQ(length, 4u) << "one language and code page pair";
  EXPECT_EQ(translation[0], 0x0411);
  EXPECT_EQ(translation[1], 1200);
}

// One node of the raw block: length, value length, type, key, then the
// value and the children, each on a 4-byte boundary.
struct VersionNode {
  std::string key;
  std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

uint16_t WordAt(const std::vector<uint8_t>& raw, size_t at) {
  uint16_t w = 0;
  // Two bytes that do not fit in the block read as 0, which ends ParseNode's key loop and fails
  // its length check.
  if (at + 2 <= raw.size()) std::memcpy(&w, raw.data() + at, 2);
  return w;
}

// Parses the node at offset; false when it runs past its parent's end.
bool ParseNode(const std::vector<uint8_t>& raw, size_t at, size_t end, VersionNode* node) {
  if (at + 6 > end) return false;
  const size_t length = WordAt(raw, at);
  const size_t valueLength = WordAt(raw, at + 2);
  const bool textValue = WordAt(raw, at + 4) == 1;
  // A node shorter than its own 6-byte header is refused; a length of 0 would otherwise keep the
  // child loop at the same offset for ever.
  if (length < 6 || at + length > end) return false;
  const size_t nodeEnd = at + length;
  size_t p = at + 6;
  for (uint16_t c = WordAt(raw, p); p < nodeEnd && c != 0; c = WordAt(raw, p)) {
    node->key += c < 0x80 ? static_cast<char>(c) : '?';
    p += 2;
  }
  // Skips the key's terminating zero and the padding. In the root, the 15 characters of
  // VS_VERSION_INFO run from 6 to 36, and 38 rounds up to 40.
  p = Align4(p + 2);
  // The value length counts 16-bit characters for text and bytes for binary data, so text doubles
  // it.
  p = Align4(p + (textValue ? valueLength * 2 : valueLength));
  while (p + 6 <= nodeEnd) {
    VersionNode child;
    const size_t childLength = WordAt(raw, p);
    if (!ParseNode(raw, p, nodeEnd, &child)) return false;
    node->children.push_back(child);
    // The stored length leaves out the padding after a node, so the offset is rounded up to reach
    // the next sibling.
    p = Align4(p + childLength);
  }
  return true;
}

TEST(VersionBlock, HoldsExactlyOneStringBlock041104b0) {
  HMODULE module = HoraluxModule();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  std::vector<uint8_t> raw(bytes, bytes + SizeofResource(module, found));
  VersionNode root;
  ASSERT_TRUE(ParseNode(raw, 0, raw.size(), &root));
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  int stringFileInfos = 0;
  for (const VersionNode& child : root.children) {
    if (child.key != "StringFileInfo") continue;
    ++stringFileInfos;
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(child.children[0].key, "041104b0");
  }
  EXPECT_EQ(stringFileInfos, 1);
}
}  // namespace
