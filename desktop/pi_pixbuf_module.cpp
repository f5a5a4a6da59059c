// The gdk-pixbuf loader module for Pi pictures: gdk-pixbuf's entry points
// over pi_bytes. Incremental data is gathered and decoded at the end; the
// size is announced as soon as the header is complete, so that a viewer can
// lay out its window.
#include "desktop/pi_pixbuf_module.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "desktop/pi_bytes.h"
#include "image/pi_decode.h"

namespace {
// State of one incremental load: BeginLoad creates it, LoadIncrement receives it back as its
// context, and StopLoad frees it.
struct PiLoad {
  GdkPixbufModuleSizeFunc sizeFunc = nullptr;
  GdkPixbufModulePreparedFunc preparedFunc = nullptr;
  GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;
  gpointer userData = nullptr;
  std::vector<uint8_t> bytes;
  // Set once the header was read and the size callback accepted it. From then on increments only
  // gather bytes, and StopLoad does not call the size callback again.
  bool announced = false;
  // Set by the first increment that fails. Later increments then return at once, and StopLoad
  // decodes nothing.
  bool failed = false;
  size_t triedAt = 0;  // bytes gathered at the last try to read the header
};

// Short headers are tried at every increment; a long comment only every few
// kilobytes, so that a header fed byte by byte costs no square of its length.
constexpr size_t kEagerHeaderBytes = 4096;

void Fail(GError** error, GdkPixbufError code, const std::string& text) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text.c_str());
}

// Growing the vector can throw, and gdk-pixbuf, which calls in from C, cannot handle a C++
// exception; bad_alloc becomes a GError here.
bool Gather(std::vector<uint8_t>* bytes, const guchar* data, size_t size, GError** error) {
  try {
    bytes->insert(bytes->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to hold the Pi file");
    return false;
  }
  return true;
}

// The decoder's own limits, before anything is decoded; then the caller's
// size callback, which may ask for nothing.
bool CheckSize(const PiHeaderFacts& facts, GdkPixbufModuleSizeFunc sizeFunc, gpointer userData,
               GError** error) {
  if (facts.width < kPiMinWidth || facts.width > kPiMaxWidth) {
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         "Pi picture " + std::to_string(facts.width) + " pixels wide: widths from " +
             std::to_string(kPiMinWidth) + " to " + std::to_string(kPiMaxWidth) + " are read");
    return false;
  }
  if (facts.height == 0) {
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "Pi picture of no rows");
    return false;
  }
  // LoadFile has no size callback, and StopLoad passes none when the size was already announced.
  if (!sizeFunc) return true;
  int width = facts.width, height = facts.height;
  sizeFunc(&width, &height, userData);
  // Only a zero matters here. Another size written back by the callback is dropped with these
  // locals, and the picture is decoded at the size its header gives.
  if (width == 0 || height == 0) {
    Fail(error, GDK_PIXBUF_ERROR_FAILED, "No picture was asked for (size of zero)");
    return false;
  }
  return true;
}

// True does not yet mean that facts are filled: while more bytes may come, the state can be
// kIncomplete, so LoadIncrement has to look at it. With allBytes set, success means kRead.
bool ReadFacts(const std::vector<uint8_t>& bytes, bool allBytes, PiHeaderFacts* facts, PiHeaderState* state,
               GError** error) {
  *state = ReadPiHeaderFacts(bytes.data(), bytes.size(), allBytes, facts);
  if (*state == PiHeaderState::kNotPi) {
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "Not a Pi picture, or its header is incomplete");
    return false;
  }
  return true;
}

// Pi comments of old are mostly Shift_JIS; options are UTF-8.
std::string CommentText(const std::string& raw) {
  // Valid UTF-8, plain ASCII included, passes unchanged. Other bytes are converted from code page
  // 932; if that fails, the invalid ones are replaced, so there is still text to return.
  if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) return raw;
  gchar* text = g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8", "CP932", nullptr, nullptr, nullptr);
  if (!text) text = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
  std::string result(text);
  g_free(text);
  return result;
}

void SetOptions(GdkPixbuf* pixbuf, const PiHeaderFacts& facts) {
  if (!facts.comment.empty()) gdk_pixbuf_set_option(pixbuf, "comment", CommentText(facts.comment).c_str());
  // A zero on either side gives no usable ratio. The longest text, 255:255, takes 8 bytes with its
  // NUL.
  if (facts.aspect[0] != 0 && facts.aspect[1] != 0) {
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%u:%u", facts.aspect[0], facts.aspect[1]);
    gdk_pixbuf_set_option(pixbuf, "aspect-ratio", ratio);
  }
  if (!facts.writer.empty()) gdk_pixbuf_set_option(pixbuf, "writer", facts.writer.c_str());
}

// Lets unique_ptr return a g_try_malloc block through g_free, its matching release function.
struct FreeWithG {
  void operator()(void* block) const { g_free(block); }
};

// The picture as horalux-decode draws it: a cut file shows what was decoded,
// the rest colour 0. An error only when nothing was drawn.
GdkPixbuf* DecodeToPixbuf(const std::vector<uint8_t>& bytes, const PiHeaderFacts& facts, GError** error) {
  PixelView view;
  view.width = facts.width;
  view.height = facts.height;
  view.stride = HostRowStride(facts.width, 1);
  view.paletteMode = true;
  std::unique_ptr<uint8_t, FreeWithG> indices(
      static_cast<uint8_t*>(g_try_malloc(static_cast<gsize>(view.stride) * static_cast<gsize>(view.height))));
  // Both buffers are obtained before decoding. If the index buffer is missing the pixbuf is not
  // tried, so the one null test below covers either shortage.
  GdkPixbuf* pixbuf = indices ? gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, facts.width, facts.height) : nullptr;
  if (!pixbuf) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
         "Not enough memory for a Pi picture of " + std::to_string(facts.width) + " x " +
             std::to_string(facts.height) + " pixels");
    return nullptr;
  }
  view.pixels = indices.get();
  const PiBytesDecode decode = DecodePiBytes(bytes.data(), bytes.size(), view);
  // Only the status decides. decode.complete is not consulted, which is how a cut file still gets
  // its pixbuf.
  if (decode.status != kPiLoadOk) {
    g_object_unref(pixbuf);
    Fail(error, decode.status == kPiLoadNoMemory ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         std::string("Pi picture not drawn: ") + PiLoadStatusText(decode.status));
    return nullptr;
  }
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  // Turns palette indices into RGB. Rows are addressed through each side's own layout: RowFromTop
  // for the view, rowstride for the pixbuf, whose rows may end in padding.
  for (int32_t y = 0; y < view.height; ++y) {
    const uint8_t* row = RowFromTop(view, y);
    guchar* dst = out + static_cast<ptrdiff_t>(y) * rowstride;
    // Three bytes per pixel on both sides: index 7 at x = 2 copies palette bytes 21 to 23 to bytes
    // 6 to 8 of the row.
    for (int32_t x = 0; x < view.width; ++x) std::memcpy(dst + 3 * x, decode.palette + 3 * row[x], 3);
  }
  SetOptions(pixbuf, facts);
  return pixbuf;
}

// The whole file in memory: its header read, checked, decoded.
GdkPixbuf* LoadBytes(const std::vector<uint8_t>& bytes, GdkPixbufModuleSizeFunc sizeFunc, gpointer userData,
                     GError** error) {
  PiHeaderFacts facts;
  PiHeaderState state;
  // The order matters: CheckSize reads facts that ReadFacts has filled, and the size callback
  // hears only of widths and heights that passed the limits.
  if (!ReadFacts(bytes, true, &facts, &state, error) || !CheckSize(facts, sizeFunc, userData, error)) {
    return nullptr;
  }
  return DecodeToPixbuf(bytes, facts, error);
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
  // The nothrow form gives null instead of an exception, so the shortage can be reported through
  // error.
  auto* load = new (std::nothrow) PiLoad;
  if (!load) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to begin a Pi load");
    return nullptr;
  }
  load->sizeFunc = sizeFunc;
  load->preparedFunc = preparedFunc;
  load->updatedFunc = updatedFunc;
  load->userData = userData;
  return load;
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size, GError** error) {
  auto* load = static_cast<PiLoad*>(context);
  if (load->failed) return FALSE;
  if (!Gather(&load->bytes, data, size, error)) {
    load->failed = true;
    return FALSE;
  }
  const size_t count = load->bytes.size();
  // Fed byte by byte, the header is tried at each count up to 4096, then next at 8192, because
  // 8192 - 4096 is no longer below the step. Once announced, it is not tried again.
  if (load->announced || (count > kEagerHeaderBytes && count - load->triedAt < kEagerHeaderBytes)) return TRUE;
  load->triedAt = count;
  PiHeaderFacts facts;
  PiHeaderState state;
  // An incomplete header is no failure: the state stays kIncomplete, announced stays false, and a
  // later increment or StopLoad tries again.
  if (!ReadFacts(load->bytes, false, &facts, &state, error) ||
      (state == PiHeaderState::kRead && !CheckSize(facts, load->sizeFunc, load->userData, error))) {
    load->failed = true;
    return FALSE;
  }
  load->announced = state == PiHeaderState::kRead;
  return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
  // Takes ownership of the context, so it is freed on every return below, failures included. The
  // caller must not use it afterwards.
  std::unique_ptr<PiLoad> load(static_cast<PiLoad*>(context));
  if (load->failed) {
    Fail(error, GDK_PIXBUF_ERROR_FAILED, "The Pi load failed before its end");
    return FALSE;
  }
  // Once announced, the size is not asked for again.
  GdkPixbuf* pixbuf = LoadBytes(load->bytes, load->announced ? nullptr : load->sizeFunc, load->userData, error);
  if (!pixbuf) return FALSE;
  // The prepared callback comes first, as it introduces the pixbuf that the updated callback
  // refers to. The picture is already finished, so a single update covers its whole area.
  if (load->preparedFunc) load->preparedFunc(pixbuf, nullptr, load->userData);
  if (load->updatedFunc) {
    load->updatedFunc(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), load->userData);
  }
  // Gives up this function's own reference; a receiver that keeps the pixbuf must have taken one
  // during the callbacks.
  g_object_unref(pixbuf);
  return TRUE;
}

GdkPixbuf* LoadFile(FILE* file, GError** error) {
  std::vector<uint8_t> bytes;
  guchar block[65536];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    if (!Gather(&bytes, block, got, error)) return nullptr;
  }
  // fread returns 0 both at the end and on an error, so the loop alone cannot tell a whole file
  // from a broken read.
  if (std::ferror(file)) {
    Fail(error, GDK_PIXBUF_ERROR_FAILED, "The Pi file cannot be read");
    return nullptr;
  }
  return LoadBytes(bytes, nullptr, nullptr, error);
}
}  // namespace

void PiFillPixbufVtable(GdkPixbufModule* module) {
  module->load = LoadFile;
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

// The info structure keeps pointers to these tables, so they are static and outlive the call. A
// null entry ends each list.
void PiFillPixbufInfo(GdkPixbufFormat* info) {
  // The null mask asks for an exact match of the two letters at the start of the file; 100 is the
  // highest relevance a pattern can claim.
  static GdkPixbufModulePattern signature[] = {
      {const_cast<gchar*>("Pi"), nullptr, 100},
      {nullptr, nullptr, 0},
  };
  static const gchar* mimeTypes[] = {"image/x-pi", nullptr};
  static const gchar* extensions[] = {"pi", nullptr};
  info->name = const_cast<gchar*>("pi");
  info->signature = signature;
  info->description = const_cast<gchar*>("Pi picture");
  info->mime_types = const_cast<gchar**>(mimeTypes);
  info->extensions = const_cast<gchar**>(extensions);
  // Module-wide decoder state is guarded in pi_bytes.cpp.
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("other");
}
