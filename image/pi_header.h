#pragma once
// Pi image header: where it begins, its size, colour count and palette, and
// where the compressed data starts. Portable: reads through fileio/.
#include <cstdint>

// Results of PiReadHeader (and of _PiInfo@16, which passes them on).
enum : int32_t {
  kPiHeaderOk = 0,
  kPiHeaderNotPi = -1,     // no signature, or a field lies beyond the first 65,536 bytes
  kPiHeaderCannotRead = -2,  // the file cannot be opened, read or closed
  kPiHeaderNoMemory = -3,  // the probe buffer cannot be had
};

// The header is looked for only in this many bytes at the start of the file.
constexpr uint32_t kPiProbeBytes = 65536;

// Results of the last header read; every read overwrites them.
// 16 or 256, 0 after a read that failed early; the stream's colour lists
// (pi_stream.cpp) are built for it.
extern int32_t piColorCount;
// Red, green, blue; the decoder (pi_decode.cpp) writes full-colour pixels
// and installs palettes from it.
extern uint8_t piPalette[256][3];
// File offset of the first compressed byte, where the stream (pi_stream.cpp)
// starts reading.
extern int32_t piDataStart;

// Reads the header of fileName. size[0] and size[1] receive width and height
// (both -1 when the read fails before they are known). On kPiHeaderOk
// piColorCount, piPalette and piDataStart describe the file.
int32_t PiReadHeader(const char* fileName, int32_t* size);

// Reads the header from bytes already in memory (count of them, at most
// kPiProbeBytes are looked at); the same rules as PiReadHeader.
int32_t PiParseHeader(const uint8_t* bytes, uint32_t count, int32_t* size);

// What a header holds beside the loader's facts: the comment, and two fields
// the loader does not examine.
struct PiHeaderText {
  const uint8_t* comment = nullptr;  // inside the bytes given, up to its 0x1A
  uint32_t commentBytes = 0;
  uint8_t aspect[2] = {};            // horizontal and vertical; 0, 0 when unset
  uint8_t writer[4] = {};            // the writing program's or machine's code, e.g. "HLUX"
};

// PiParseHeader, and for a header it accepts (else false) the text and the
// two fields besides.
bool PiReadHeaderText(const uint8_t* bytes, uint32_t count, int32_t* size, PiHeaderText* text);
