#pragma once
// The three loaders as the command-line decoder runs them: each through the
// same portable core the DLL's export calls, into a simulated screen; and
// what the tool learns from a file's header alone before any loader runs.
#include <cstdint>
#include <string>
#include <vector>

#include "hostemu/sim_screen.h"

enum class PictureFormat { kUnknown, kBmp, kJpeg, kPi };

// The loader's own third and fourth arguments, where the format has them.
struct LoaderArguments {
  int32_t piFlags = 0;        // _PiLoad@16 flags
  int32_t jpegOption = 0;     // _JpegLoad@16 option word
  int32_t jpegOffset = 0;     // _JpegLoad@16 / _JpegSize@16 byte offset
};

PictureFormat FormatByName(const std::string& name);
const char* FormatName(PictureFormat format);
// Up to count bytes from the start of the file; none when it cannot be read.
std::vector<uint8_t> FirstBytes(const std::string& path, size_t count);

// The format the file's first bytes name; kUnknown when none fits.
PictureFormat SniffFormat(const std::string& path);

// What the header alone tells, without decoding: enough to size a screen,
// to refuse a picture too large to decode, and to name why a loader will
// refuse a file or accept it without drawing.
struct HeaderFacts {
  bool sizeKnown = false;
  int32_t width = 0;
  int32_t height = 0;
  // A person's sentence when the header shows a file the loader refuses or
  // draws nothing of, and the load status it explains; empty otherwise.
  std::string cause;
  int32_t causeStatus = 1;    // no load status is positive
  bool refused = false;       // the loader refuses it whatever the screen
  bool drawsNothing = false;  // the loader accepts the file but leaves the screen as it was
  bool cut = false;           // JPEG: the stream ends before its end-of-image marker
};
HeaderFacts ReadHeaderFacts(PictureFormat format, const std::string& path, const LoaderArguments& args);

// What the format's info export would report. status is that export's; on 0
// width and height are the picture's size and text lists every fact.
struct PictureInfo {
  int32_t status = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;
};
PictureInfo ReadPictureInfo(PictureFormat format, const std::string& path, const LoaderArguments& args);

struct LoadResult {
  int32_t status = 0;       // the format's load export's status
  bool endedEarly = false;  // Pi: the data ran out before the picture was full
  std::string warning;      // JPEG: the first warning the JPEG library gave, if any
};

// Decodes into the screen exactly as the format's load export would.
LoadResult LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                       SimScreen* screen);

// What a load left on the screen, told from its status and the header's facts,
// and why when it is not the whole picture.
enum class Drawn { kWhole, kPart, kNothing };
struct LoadOutcome {
  Drawn drawn = Drawn::kNothing;
  std::string cause;
};
LoadOutcome JudgeLoad(PictureFormat format, const HeaderFacts& facts, const LoadResult& load, bool paletteScreen);

// A sentence for a load status of the format.
std::string LoadStatusText(PictureFormat format, int32_t status);
