#pragma once
// JPEG loading on libjpeg (release 6b API): decodes a stream from a file into
// a full-colour pixel view at its drawing position, and probes a stream's
// size. Portable: the DLL's exports and native tools call the same functions,
// so a native program decodes exactly as _JpegLoad@16 would.
//
// A stream may start at a byte offset of the file; a negative offset asks for
// a search of the JFIF identifier in the file's first 10240 bytes.
#include <cstdint>

#include "host/pixel_view.h"

// Export statuses (the values scripts see).
enum : int32_t {
  kJpegOk = 0,
  kJpegCannotOpen = -1,       // the file cannot be opened
  kJpegBadStream = -2,        // load: seek failed or libjpeg gave a fatal error
  kJpegBadHeader = -3,        // size: libjpeg gave a fatal error on header/start
  kJpegSearchFailed = -128,   // offset search: under 64 bytes, or "JFIF" too near the start
  kJpegCaughtException = -128,  // load: an exception ended the decode
  kJpegWrongTarget = -255,    // palette screen, or a variable that cannot take the size
};

// Results of the inner steps (returned negated by the exports).
enum : int32_t {
  kJpegStepOk = 0,
  kJpegStepCannotOpen = 1,
  kJpegStepBadStream = 2,     // seek failed, or a fatal library error while decoding
  kJpegStepBadHeader = 3,     // probe: fatal library error
  kJpegStepException = 128,
};

// A warning libjpeg gave while it went on decoding: its message code, its
// sentence, and whether it says the data is damaged or cut short (premature
// end, extraneous bytes, bad codes, lost restart markers), so that rows past
// that point hold libjpeg's fill instead of the picture.
struct JpegWarning {
  int32_t code;
  bool corruptData;
  const char* text;
};

// Takes each warning of a decode in place of libjpeg's standard output of
// it. A decode without a hook (the DLL's) keeps libjpeg's standard handlers.
struct JpegWarningHook {
  void (*warn)(void* context, const JpegWarning& warning) = nullptr;
  void* context = nullptr;
};

// The whole load as the export does it: -255 for a palette view, else places
// the target at the view's drawing position, resolves a negative offset and
// decodes. Returns an export status.
int32_t JpegLoadIntoView(const PixelView& view, const char* path, int32_t option, int32_t offset,
                         const JpegWarningHook* hook = nullptr);

// The size query as the export does it after its variable checks: width and
// height are 0 unless the status is kJpegOk.
int32_t JpegSizeOfFile(const char* path, int32_t offset, int32_t* width, int32_t* height);

// A person's sentence for a status of either export.
const char* JpegStatusText(int32_t status);

// Offset of the JFIF stream in the file's first 10240 bytes: 0 when none is
// found, -1 when the file cannot be opened, -128 when the search fails.
int32_t FindJfifOffset(const char* path);

// Decodes the stream at offset into the loader's row target (placed by the
// last load) through JpegPutRow. The low four bits of option choose the
// inverse DCT (1 accurate, 2 fast, 3 float).
// Returns a kJpegStep* result: 0, 1, 2 or 128.
int32_t JpegDecode(const char* path, int32_t option, int32_t offset, const JpegWarningHook* hook = nullptr);

// Reads the stream's header; on 0 gives the output width and height.
// Returns 0, 1, 2 or 3.
int32_t JpegProbeSize(const char* path, int32_t offset, int32_t* width, int32_t* height);

// What the stream's header alone tells, with no scan decoded (a progressive
// file costs as little as a baseline one). message holds libjpeg's sentence
// for a fatal error.
struct JpegHeaderFacts {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  bool cmyk = false;  // CMYK or YCCK samples
  char message[200] = {};
};

// The header at offset (a negative one resolved as the exports do), read the
// way JpegProbeSize seeks and reads it but without starting decompression.
// Returns what _JpegSize@16 would: 0, -1, -2, -3 or -128.
int32_t JpegReadHeaderFacts(const char* path, int32_t offset, JpegHeaderFacts* facts);

// The loader's row sink: writes one row into the row target, clipped at the
// right edge; returns 1 once the rows below the drawing position are written.
int32_t JpegPutRow(const uint8_t* row, int32_t count);

// Red, green, blue samples to blue, green, red pixels: JpegPutRow's row copy,
// the SSSE3 byte shuffle where core/cpu_features allows it, else the word loop.
void JpegCopyRgbRowAsBgr(const uint8_t* in, uint8_t* out, int32_t count);
