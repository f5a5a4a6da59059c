#include "desktop/pi_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "image/pi_header.h"

namespace {
// The header reader and the decoder keep their results in module-wide
// variables; a viewer may load pictures on several threads at once.
std::mutex decoderLock;

constexpr size_t kPrefixedSignatureEnd = kPiPrefixedSignature + sizeof kPiSignature;

bool SignatureAt(const uint8_t* bytes, size_t count, size_t at) {
  return count >= at + sizeof kPiSignature && std::memcmp(bytes + at, kPiSignature, sizeof kPiSignature) == 0;
}

// Whether a signature is there or may still come.
PiHeaderState SignatureState(const uint8_t* bytes, size_t count, bool allBytes) {
  if (SignatureAt(bytes, count, 0) || SignatureAt(bytes, count, kPiPrefixedSignature)) return PiHeaderState::kRead;
  return allBytes || count >= kPrefixedSignatureEnd ? PiHeaderState::kNotPi : PiHeaderState::kIncomplete;
}

bool HasDummyBlock(const uint8_t* bytes, size_t count) {
  const size_t at = SignatureAt(bytes, count, 0) ? sizeof kPiSignature : kPrefixedSignatureEnd;
  const size_t mark = kPiDummyBlockMark.size();
  return count >= at + mark && std::memcmp(bytes + at, kPiDummyBlockMark.data(), mark) == 0;
}

// Printable ASCII with trailing blanks and NULs dropped; empty when it is not text.
std::string WriterCode(const uint8_t (&code)[4]) {
  size_t length = sizeof code;
  while (length > 0 && (code[length - 1] == ' ' || code[length - 1] == 0)) --length;
  for (size_t i = 0; i < length; ++i) {
    if (code[i] < 0x20 || code[i] > 0x7E) return std::string();
  }
  return std::string(reinterpret_cast<const char*>(code), length);
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t wrote = ::write(fd, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    count -= static_cast<size_t>(wrote);
  }
  return true;
}
}  // namespace

PiHeaderState ReadPiHeaderFacts(const uint8_t* bytes, size_t count, bool allBytes, PiHeaderFacts* facts) {
  const PiHeaderState signature = SignatureState(bytes, count, allBytes);
  if (signature != PiHeaderState::kRead) return signature;
  // Only the first bytes can hold a header; past them none will come.
  const bool final = allBytes || count >= kPiProbeBytes;
  if (!final && HasDummyBlock(bytes, count)) return PiHeaderState::kIncomplete;
  const uint32_t probe = static_cast<uint32_t>(count < kPiProbeBytes ? count : kPiProbeBytes);

  std::lock_guard<std::mutex> lock(decoderLock);
  PiHeaderText text;
  int32_t size[2];
  if (!PiReadHeaderText(bytes, probe, size, &text)) return final ? PiHeaderState::kNotPi : PiHeaderState::kIncomplete;
  facts->width = size[0];
  facts->height = size[1];
  const auto* comment = reinterpret_cast<const char*>(text.comment);
  facts->comment.assign(comment, strnlen(comment, text.commentBytes));
  std::memcpy(facts->aspect, text.aspect, sizeof facts->aspect);
  facts->writer = WriterCode(text.writer);
  return PiHeaderState::kRead;
}

PiBytesDecode DecodePiBytes(const uint8_t* bytes, size_t count, const PixelView& view) {
  PiBytesDecode result;
  // The decoder reads a file by name: a memory file, named through /proc.
  const int fd = ::memfd_create("horalux-pi", MFD_CLOEXEC);
  if (fd < 0) return result;
  if (WriteAll(fd, bytes, count)) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    std::lock_guard<std::mutex> lock(decoderLock);
    result.status = PiLoadView(path, view, 0, result.palette).status;
    result.complete = result.status == kPiLoadOk && PiLastDecodeComplete();
  }
  ::close(fd);
  return result;
}
