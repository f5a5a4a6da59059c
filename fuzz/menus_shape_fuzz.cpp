// Polygon take-over and popup item walking on arbitrary variables: every
// array is allocated at exactly the size its record claims, so any step past
// it is an ASan finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/popup_items.h"
#include "window/window_shape_polygon.h"

namespace {
// Reads the input as a queue of values that decide one of two checks, picked by the low bit of its
// first byte. One check hands a polygon to TakePolygon and then compares the global point pointer
// and count with what the status promises. The other walks a string variable entry by entry and
// checks label lengths and item ids. Both draw from the same Input, so changing the order or width
// of a take gives existing corpus files another meaning.
struct Input {
  const uint8_t* data;
  size_t size;
  template <typename T>
  T Take() {
    // Input that runs short leaves the remaining bytes zero, so an exhausted input keeps yielding
    // zeros.
    T value{};
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

void FuzzPolygon(Input& in) {
  ScriptVarView var;
  var.type = (in.Take<uint8_t>() & 0xE0) == 0xE0 ? kHostVarString : kHostVarInteger;  // mostly integers
  const auto dim1 = static_cast<uint16_t>(in.Take<uint16_t>() % 64);
  var.dim1 = dim1;
  const int32_t count = in.Take<int8_t>();
  const int32_t offset = in.Take<int32_t>();
  SetCaptionOffset(in.Take<int16_t>(), in.Take<int8_t>(), in.Take<uint8_t>() & 1);
  std::vector<int32_t> storage(dim1);
  for (int32_t& v : storage) v = in.Take<int32_t>();
  static int32_t earlier[6];
  ScriptVarView earlierVar;
  earlierVar.type = kHostVarInteger;
  earlierVar.dim1 = 6;
  earlierVar.data = earlier;
  // A valid triangle goes in first, so that a refusal below can be seen to have left it in place.
  if (TakePolygon(earlierVar, 3, 0) != kShapeOk) std::abort();
  int32_t* points = storage.empty() ? nullptr : storage.data();
  var.data = points;
  const int32_t status = TakePolygon(var, count, offset);
  if (status == kShapeOk) {
    // Each point takes two integers: with dim1 7, three points fit and four do not.
    if (polygonPoints != points || 2 * int64_t{polygonCount} > dim1) std::abort();
  } else if (polygonPoints != earlier || polygonCount != 3) {
    std::abort();
  }
  // The storage goes away: no pointer into it may outlive it.
  polygonPoints = nullptr;
  polygonCount = 0;
}

void FuzzPopup(Input& in) {
  const auto dim1 = static_cast<uint16_t>(in.Take<uint8_t>() % 4);
  const size_t stringBytes = dim1 * 4u;
  // With dim1 0 the slots have no bytes, so the count comes from a byte instead of a division by
  // zero.
  const size_t strings = stringBytes ? in.size / stringBytes : in.Take<uint8_t>() % 8;
  std::vector<char> buffer(in.data, in.data + strings * stringBytes);
  ScriptVarView var;
  var.type = kHostVarString;
  var.dim1 = dim1;
  var.dim2 = static_cast<uint16_t>(strings);
  var.data = buffer.empty() ? nullptr : buffer.data();
  uint32_t nextId = 1, items = 0;
  for (uint32_t i = 0; i < strings; ++i) {
    const PopupEntry e = PopupEntryAt(var, i, nextId);
    if (e.label.length > stringBytes) std::abort();
    // Separators use up no id: label, separator, label must give 1 and 2.
    if (!e.separator && e.id != ++items) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  if (in.Take<uint8_t>() & 1) {
    FuzzPolygon(in);
  } else {
    FuzzPopup(in);
  }
  return 0;
}
