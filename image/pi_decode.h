#pragma once
// The Pi decoder and the whole load as _PiLoad@16 performs it, over a plain
// view of the target pixels. A native tool gets the export's exact result by
// calling PiLoadView with hooks for its simulated screen.
#include <cstdint>

#include "core/pixel_view.h"
#include "image/pi_header.h"

// Results of PiLoadView, the values _PiLoad@16 returns. Two causes share -1
// and two share -2, as the host's scripts know them.
enum : int32_t {
  kPiLoadOk = 0,            // also when the data ended early: the decoded part shows
  kPiLoadBadWidth = -1,     // width below 3 or above 8,192
  kPiLoadCannotReopen = -1, // the file cannot be opened again for decoding
  kPiLoadNotPi = -2,        // not a Pi file, or its header is incomplete
  kPiLoadNoData = -2,       // the first data block is empty, or no seed colours
  kPiLoadCannotRead = -3,   // the file cannot be opened, read or closed
  kPiLoadNoMemory = -4,     // an input block, colour lists or index image could not be had
};

// Flags, read as two nibbles: any bit set in a nibble sets it.
constexpr int32_t kPiNoRefresh = 0x0F;
constexpr int32_t kPiAtDrawingPosition = 0xF0;

// What the load does to the screen besides its pixels. Either may be null.
struct PiScreenHooks {
  void* context = nullptr;
  // Palette screens only: takes the 256 red, green, blue triples to install.
  void (*installPalette)(void* context, const uint8_t* rgbTriples) = nullptr;
  // Shows the screen in its window; skipped when the flags say no refresh.
  void (*refresh)(void* context) = nullptr;
};

// Decodes fileName, whose header PiLoadView has just read (into piWidth and
// piHeight, kept in pi_decode.cpp, and the header results), and writes it
// into view, placed by flags.
// Returns kPiLoadOk, kPiLoadCannotReopen, kPiLoadNoData or kPiLoadNoMemory,
// or kPiLoadBadWidth for a size the seed area has no room for; the view is
// written only on kPiLoadOk.
int32_t PiDecode(const char* fileName, const PixelView& view, int32_t flags);
// Whether the last decode filled the whole picture. kPiLoadOk also stands for
// data that ended or broke off first; a native tool tells the two apart here.
bool PiLastDecodeComplete();

// The whole load: header, width check, decode, and in a palette screen the
// palette (into paletteBuffer, 768 bytes, then installPalette), then the
// refresh unless the flags forbid it. A null paletteBuffer is replaced by one
// of the loader's own.
int32_t PiLoadView(const char* fileName, const PixelView& view, int32_t flags,
                   uint8_t* paletteBuffer, const PiScreenHooks& hooks);

// A sentence for a load result, for tools and test messages.
const char* PiLoadStatusText(int32_t status);
