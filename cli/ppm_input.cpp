/*
 * Reads binary PPM pictures in two steps, each opening the file afresh. ReadPpmHeader reports the
 * size and the least length the file must have; ReadPpmRows parses the header again, refuses a
 * size that differs from the one it is given, then passes the rows to the sink band by band. Both
 * rely on ParseHeader leaving the stream at the first sample, and both return an empty string or
 * the reason for failure.
 */
#include "cli/ppm_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::string SystemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Skips white space and comments between header fields. Returns the single
// white-space byte after the number, or -1.
int NextNumber(FILE* f, int64_t* value) {
  int c = std::fgetc(f);
  for (;;) {
    while (IsSpace(c)) c = std::fgetc(f);
    if (c != '#') break;
    while (c != '\n' && c != EOF) c = std::fgetc(f);
  }
  if (c < '0' || c > '9') return -1;
  *value = 0;
  while (c >= '0' && c <= '9') {
    *value = *value * 10 + (c - '0');
    // Tested after each digit, so the value cannot overflow however long the number is, and a
    // width or height that passes fits the int32_t casts in ReadPpmRows.
    if (*value > 1 << 30) return -1;
    c = std::fgetc(f);
  }
  // EOF is negative too, so a number that ends the file counts as a failure.
  return c;
}

struct PpmHeader {
  int64_t width = 0;
  int64_t height = 0;
  uint32_t maxval = 0;
};

// Leaves f at the first sample.
std::string ParseHeader(FILE* f, PpmHeader* h) {
  char magic[2];
  if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' || magic[1] != '6') return "not a binary PPM (P6)";
  int64_t maxval = 0;
  if (NextNumber(f, &h->width) < 0 || NextNumber(f, &h->height) < 0) return "PPM header: bad width or height";
  const int after = NextNumber(f, &maxval);
  if (after < 0 || maxval < 1 || maxval > 65535) return "PPM header: bad maximum value";
  // Exactly one byte parts the header from the samples. Skipping more white space here would
  // swallow samples that happen to be 10 or 32.
  if (!IsSpace(after)) return "PPM header: no space after the maximum value";
  h->maxval = static_cast<uint32_t>(maxval);
  return "";
}

// Each possible sample's 8-bit value, so no sample costs a division.
std::vector<uint8_t> ScaleTable(uint32_t maxval) {
  std::vector<uint8_t> table(maxval + 1);
  // Half the maximum is added to round to nearest: at maximum 1023, 512 becomes (130560 + 511) /
  // 1023 = 128.
  for (uint32_t v = 0; v <= maxval; ++v) table[v] = static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  return table;
}

// Samples above the maximum are refused rather than guessed at.
bool ScaleSamples(const uint8_t* raw, size_t samples, bool twoBytes, const std::vector<uint8_t>& table, uint8_t* out) {
  const uint32_t maxval = static_cast<uint32_t>(table.size() - 1);
  for (size_t i = 0; i < samples; ++i) {
    // Two-byte samples come high byte first: 2, 0 is 512.
    const uint32_t v = twoBytes ? (uint32_t{raw[2 * i]} << 8 | raw[2 * i + 1]) : raw[i];
    if (v > maxval) return false;
    out[i] = table[v];
  }
  return true;
}
}  // namespace

std::string ReadPpmHeader(const std::string& path, InputHeader* header) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return SystemReason("cannot open");
  PpmHeader h;
  const std::string problem = ParseHeader(f.get(), &h);
  if (!problem.empty()) return problem;
  header->width = h.width;
  header->height = h.height;
  const long at = std::ftell(f.get());
  // Width and height are at most 2^30 each, so even at two bytes a sample the total stays below
  // 2^63.
  const uint64_t samples = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) * 3;
  header->leastFileBytes = static_cast<uint64_t>(at < 0 ? 0 : at) + samples * (h.maxval > 255 ? 2 : 1);
  header->fileBytes = FileBytesOf(path);
  return "";
}

std::string ReadPpmRows(const std::string& path, const InputHeader& header, const RowSink& sink) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return SystemReason("cannot open");
  PpmHeader h;
  std::string problem = ParseHeader(f.get(), &h);
  if (!problem.empty()) return problem;
  if (h.width != header.width || h.height != header.height) return "PPM: the file changed while it was read";
  const int32_t width = static_cast<int32_t>(h.width), height = static_cast<int32_t>(h.height);
  problem = sink.start(sink.context, width, height);
  if (!problem.empty()) return problem;
  const bool twoBytes = h.maxval > 255;
  const size_t rowSamples = static_cast<size_t>(width) * 3;
  const size_t rowBytes = rowSamples * (twoBytes ? 2 : 1);
  // At the usual maximum of 255 the samples are the picture's bytes already,
  // handed over as read; others are scaled into a band of their own.
  const bool asStored = h.maxval == 255;
  const int32_t bandRows = RowsInBand(width, height);
  std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(bandRows));
  std::vector<uint8_t> band(asStored ? 0 : rowSamples * static_cast<size_t>(bandRows));
  const std::vector<uint8_t> table = asStored ? std::vector<uint8_t>() : ScaleTable(h.maxval);
  for (int32_t y = 0; y < height; y += bandRows) {
    // The last band may be shorter: 640 x 480 goes out as 136, 136, 136 and 72 rows.
    const int32_t rows = std::min(bandRows, height - y);
    const size_t bytes = static_cast<size_t>(rows) * rowBytes;
    if (std::fread(raw.data(), 1, bytes, f.get()) != bytes) {
      return std::ferror(f.get()) ? SystemReason("read failed") : "PPM data shorter than its header says";
    }
    if (!asStored && !ScaleSamples(raw.data(), static_cast<size_t>(rows) * rowSamples, twoBytes, table, band.data())) {
      return "PPM sample above the maximum value";
    }
    // The next band overwrites this buffer, so a sink must use or copy the rows before it returns.
    problem = sink.take(sink.context, y, rows, asStored ? raw.data() : band.data());
    if (!problem.empty()) return problem;
  }
  return "";
}
