// Arbitrary bytes through the Pi loader module's gdk-pixbuf entry points:
// the incremental load in chunks whose size, and whether the size callback
// refuses the picture, come from the last byte; then the one-shot load from a
// memory stream. Either a picture of the announced size or an error, never both.
#include <cstdint>
#include <cstdio>

#ifdef HORALUX_NO_PIXBUF_LOADER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
#else
#include "desktop/pi_pixbuf_module.h"
#include "image/pi_header.h"

namespace {
// Larger pictures only cost time: the decoder's bounds do not depend on size.
constexpr int64_t kMaxPixels = int64_t{1} << 22;

struct Seen {
  bool refuse = false;
  int sizeCalls = 0, width = 0, height = 0;
  int prepared = 0, updated = 0;
};

void OnSize(gint* width, gint* height, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  ++seen->sizeCalls;
  seen->width = *width;
  seen->height = *height;
  if (seen->refuse || int64_t{*width} * *height > kMaxPixels) *width = 0;
}

void OnPrepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  ++seen->prepared;
  if (gdk_pixbuf_get_width(pixbuf) != seen->width || gdk_pixbuf_get_height(pixbuf) != seen->height) {
    __builtin_trap();
  }
}

void OnUpdated(GdkPixbuf*, int, int, int, int, gpointer data) { ++static_cast<Seen*>(data)->updated; }

const GdkPixbufModule& Module() {
  static GdkPixbufModule module = [] {
    GdkPixbufModule m{};
    PiFillPixbufVtable(&m);
    return m;
  }();
  return module;
}

void LoadIncrementally(const uint8_t* data, size_t size) {
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const size_t chunk = 1 + (last & 0x3F) * (last & 0x40 ? 97 : 1);
  Seen seen;
  seen.refuse = last & 0x80;
  GError* error = nullptr;
  gpointer context = Module().begin_load(OnSize, OnPrepared, OnUpdated, &seen, &error);
  if (!context) __builtin_trap();
  bool ok = true;
  for (size_t at = 0; ok && at < size; at += chunk) {
    ok = Module().load_increment(context, data + at, static_cast<guint>(size - at < chunk ? size - at : chunk), &error);
    if (!ok && !error) __builtin_trap();
  }
  g_clear_error(&error);
  // gdk-pixbuf stops every load it began, also after a failed increment.
  const bool stopped = Module().stop_load(context, &error);
  if (stopped == (error != nullptr) || (ok && stopped) != (seen.prepared == 1) || seen.prepared != seen.updated ||
      seen.sizeCalls > 1) {
    __builtin_trap();
  }
  g_clear_error(&error);
}

void LoadAtOnce(const uint8_t* data, size_t size) {
  int32_t dims[2];
  if (PiParseHeader(data, static_cast<uint32_t>(size < kPiProbeBytes ? size : kPiProbeBytes), dims) == kPiHeaderOk &&
      int64_t{dims[0]} * dims[1] > kMaxPixels) {
    return;
  }
  FILE* stream = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
  if (!stream) return;
  GError* error = nullptr;
  GdkPixbuf* pixbuf = Module().load(stream, &error);
  std::fclose(stream);
  if ((pixbuf != nullptr) == (error != nullptr)) __builtin_trap();
  if (pixbuf) g_object_unref(pixbuf);
  g_clear_error(&error);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadIncrementally(data, size);
  LoadAtOnce(data, size);
  return 0;
}
#endif
