#pragma once
// The Pi decoder and the whole load as _PiLoad@16 performs it, over a plain
// view of the target pixels. The load returns what it decoded; installing the
// palette and refreshing the window are its caller's (the export, or a
// native tool on its simulated screen).
#include <cstdint>

#include "host/pixel_view.h"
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

// What a load returns: its status, and what its caller then does to the
// screen, in this order. On kPiLoadOk in a palette view, palette holds the
// picture's 256 red, green, blue triples (the palette buffer, or piPalette
// when no buffer was given) to install; refresh says whether the flags let
// the window be refreshed. A failed load asks for neither.
struct PiLoadResult {
  int32_t status = kPiLoadOk;
  const uint8_t* palette = nullptr;
  bool refresh = false;
};

// The whole load: header, width check, decode, and in a palette view the
// palette copied into paletteBuffer (768 bytes, may be null).
PiLoadResult PiLoadView(const char* fileName, const PixelView& view, int32_t flags, uint8_t* paletteBuffer);

// A sentence for a load result, for tools and test messages.
const char* PiLoadStatusText(int32_t status);
