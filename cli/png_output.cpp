#include "cli/png_output.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace {
struct WriteState {
  const PngSettings* settings;
  int32_t rows;
};

// The write's state rides in libpng's error pointer, which the error
// handlers below have no use for.
void RowWritten(png_structp png, png_uint_32 row, int) {
  const auto* state = static_cast<const WriteState*>(png_get_error_ptr(png));
  if (state->settings->progress && (row % 64 == 0 || static_cast<int32_t>(row) == state->rows)) {
    state->settings->progress(state->settings->progressContext, static_cast<int32_t>(row), state->rows);
  }
}

// Silent: the caller says what failed, with the system's reason.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng reports fatal errors by longjmp; everything it needs lives in this
// plain frame so no C++ destructor is skipped.
bool WritePng(FILE* out, const SimScreen& screen, const std::vector<png_bytep>& rows, const WriteState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<WriteState*>(&state), PngError,
                                            PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_compression_level(png, state.settings->level);
  png_set_write_status_fn(png, RowWritten);
  // Full colour: the "up" filter alone instead of trying all five on every
  // row. On photos and on flat or dithered pictures it gave smaller files at
  // every level, in half the time (docs/horalux-decode.md has the figures).
  // Indexed rows keep libpng's default, no filter.
  if (!screen.paletteMode) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_color palette[256];
  if (screen.paletteMode) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width), static_cast<png_uint_32>(screen.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (int i = 0; i < 256; ++i) {
      palette[i].red = screen.installedPalette[3 * i];
      palette[i].green = screen.installedPalette[3 * i + 1];
      palette[i].blue = screen.installedPalette[3 * i + 2];
    }
    png_set_PLTE(png, info, palette, 256);
  } else {
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width), static_cast<png_uint_32>(screen.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  if (!screen.paletteMode) png_set_bgr(png);  // the screen holds blue, green, red
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

std::string WriteScreenPng(const SimScreen& screen, FILE* out, const PngSettings& settings) {
  const int32_t stride = HostRowStride(screen.width, screen.paletteMode ? 1 : 3);
  std::vector<png_bytep> rows(static_cast<size_t>(screen.height));
  // PNG rows run top-down; the screen's run bottom-up.
  for (int32_t y = 0; y < screen.height; ++y) {
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(screen.pixels.data()) +
                                   static_cast<size_t>(screen.height - 1 - y) * static_cast<size_t>(stride);
  }
  errno = 0;
  bool ok = WritePng(out, screen, rows, WriteState{&settings, screen.height});
  if (ok) ok = std::fflush(out) == 0;
  if (ok && !std::ferror(out)) return std::string();
  // A failed write leaves its reason in errno (libpng only stops on it).
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("the PNG library failed");
}
