#pragma once
// A full-colour picture as an index image and palette for the Pi encoder:
// its own colours when there are few enough, else libimagequant's.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/encode_input.h"
#include "cli/encode_progress.h"
#include "image/pi_encode.h"

struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t colorCount = 16;       // 16 or 256: the file's depth
  PiIndexImage indices;          // rows from the top, in the room the encoder works in
  std::vector<uint8_t> palette;  // 3 x colorCount, red, green, blue; unused entries black
  int32_t usedColors = 0;        // distinct colours in the picture, or the quantiser's palette size
  bool quantised = false;
};

// colorCount is 16 or 256. A picture with at most that many colours keeps
// them exactly; otherwise it is quantised, dithered when dither is set, with
// its progress on progress (which may be null).
// Returns an empty string on success, else the reason.
std::string IndexPicture(const RgbPicture& picture, int32_t colorCount, bool dither, IndexedPicture* out,
                         ProgressLine* progress = nullptr);

// Reads path as IndexPicture would index it, but row band by row band as
// the reader hands them over: a picture of few enough colours is never held
// as full colour. From the band that brings one colour too many, the picture
// is kept whole in kept->rgb for the quantiser (the rows before it rebuilt
// from their indices); kept->rgb stays empty for a picture indexed exactly.
// kept's width, height and format are set in either case.
std::string ReadIndexedPicture(const std::string& path, int32_t colorCount, bool dither, IndexedPicture* out,
                               RgbPicture* kept, ProgressLine* progress = nullptr);
