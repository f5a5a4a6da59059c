/*
 * Builds complete BMP and PNG files in memory and writes byte vectors to disk. Both encoders
 * append fields in file order through the byte-order helpers: little-endian for BMP, big-endian
 * for PNG. PNG rows are first gathered with their filter bytes, then wrapped as a zlib stream and
 * finally as a checksummed chunk.
 */
#include "tools/image_files.h"

#include <cstdio>

namespace {
// Lowest byte first: 2835 (0x0B13) in four bytes gives 13 0B 00 00.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  PutBe32(out, static_cast<uint32_t>(body.size()));
  // An offset, not a pointer, since the inserts may reallocate the vector. The checksum covers
  // type and body but not the length.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(out.data() + typeAt, body.size() + 4));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  // A stored block's length field has 16 bits. A 240 x 240 picture has 173040 row bytes and so
  // takes blocks of 65535, 65535 and 41970.
  constexpr size_t kBlock = 65535;
  size_t at = 0;
  // Runs at least once, so empty data still gets the final block a stream needs.
  do {
    const size_t n = data.size() - at < kBlock ? data.size() - at : kBlock;
    out.push_back(at + n == data.size() ? 1 : 0);
    PutLe(out, static_cast<uint32_t>(n), 2);
    PutLe(out, static_cast<uint32_t>(~n & 0xFFFFu), 2);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    // Adler-32: b adds the already updated a, so the order matters. One zero byte gives a = 1, b =
    // 1.
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  PutBe32(out, (b << 16) | a);
  return out;
}
}  // namespace

std::vector<uint8_t> EncodeBmp24(const RgbImage& image) {
  // Rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes and a stride of 12, width 240
  // gives 720 and no padding.
  const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, 54 + pixelBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(image.width), 4);
  PutLe(out, static_cast<uint32_t>(image.height), 4);  // positive: rows bottom-up
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, pixelBytes, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      // BMP stores blue first.
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodePng24(const RgbImage& image) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(header, static_cast<uint32_t>(image.width));
  PutBe32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(image.height) * (image.width * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);  // filter type none
    rows.insert(rows.end(), image.At(0, y), image.At(0, y) + image.width * 3);
  }
  PutChunk(out, "IDAT", ZlibStored(rows));
  PutChunk(out, "IEND", {});
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it can also report a
  // failed flush.
  return std::fclose(f) == 0 && written;
}
