#pragma once
// A Pi file held in memory, as the gdk-pixbuf loader module gathers it: what
// its header tells as soon as the header is complete, and its picture decoded
// by the same load horalux-decode runs. No GLib here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/pixel_view.h"
#include "image/pi_decode.h"

enum class PiHeaderState {
  kIncomplete,  // more bytes may still complete a header
  kNotPi,       // no further bytes can
  kRead,
};

struct PiHeaderFacts {
  int32_t width = 0;
  int32_t height = 0;
  std::string comment;     // its bytes as stored, up to a first NUL
  uint8_t aspect[2] = {};  // horizontal, vertical; 0, 0 when not given
  std::string writer;      // the writer's code when it is printable text, else empty
};

// Reads the header from the first count bytes of a file; allBytes says that
// the file has no more. A header with a dummy block is read only from all
// its bytes: a later signature can move its comment.
PiHeaderState ReadPiHeaderFacts(const uint8_t* bytes, size_t count, bool allBytes, PiHeaderFacts* facts);

struct PiBytesDecode {
  int32_t status = kPiLoadCannotRead;  // the load's result; also when the bytes could not be held
  bool complete = false;               // the data filled the whole picture
  uint8_t palette[768] = {};           // red, green, blue of each index the view holds
};

// Loads the whole file into view, a palette screen of the picture's own size,
// as horalux-decode would with --palette.
PiBytesDecode DecodePiBytes(const uint8_t* bytes, size_t count, const PixelView& view);
