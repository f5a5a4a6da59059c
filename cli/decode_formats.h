#pragma once
// The three loaders as the command-line tools run them: each through the
// same portable core the DLL's export calls, into a simulated screen; and
// what the tools learn from a file's header alone before any loader runs.
// One table row per format holds all of it.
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
  // JPEG: where the loader's search finds a JFIF stream when none can be
  // read at the offset given; 0 otherwise.
  int32_t jfifAt = 0;
};

// What the format's info export would report. status is that export's; on 0
// width and height are the picture's size and text lists every fact.
struct PictureInfo {
  int32_t status = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;
};

struct LoadResult {
  int32_t status = 0;      // the format's load export's status
  // Why the picture is not whole although the loader drew (a cut file);
  // empty when it is whole or nothing was drawn.
  std::string partCause;
  // Why nothing was drawn, where the load knows more than its status says.
  std::string cause;
  std::string warning;     // JPEG: the first warning the JPEG library gave, if any
};

// Everything the tools know of one format.
struct FormatRow {
  PictureFormat format;
  const char* name;  // as people write it: "BMP", "JPEG", "Pi"
  const char* word;  // --format's word, and the --info line's: "bmp", "jpeg", "pi"
  // Whether the file is this format's by the loader's own signature check;
  // head holds the file's first bytes, zero-padded to kSniffBytes.
  bool (*sniff)(const std::vector<uint8_t>& head, const std::string& path);
  HeaderFacts (*readFacts)(const std::string& path, const LoaderArguments& args);
  PictureInfo (*readInfo)(const std::string& path, const LoaderArguments& args);
  // Decodes into the screen exactly as the format's load export would.
  LoadResult (*load)(const std::string& path, const LoaderArguments& args, SimScreen* screen);
  const char* (*statusText)(int32_t status);  // a sentence for a load status
};

// The row of a format; null for kUnknown.
const FormatRow* FormatRowOf(PictureFormat format);

// The format --format's word names; kUnknown when none.
PictureFormat FormatByName(const std::string& word);
// The format's name as people write it ("BMP"); "unknown" for kUnknown.
const char* FormatName(PictureFormat format);

// Up to count bytes from the start of the file; none when it cannot be read.
std::vector<uint8_t> FirstBytes(const std::string& path, size_t count);

// The format the file's first bytes name; kUnknown when none fits.
PictureFormat SniffFormat(const std::string& path);

// Why a file of no loader's format is not read, for a person: what it looks
// like when that is known (a PNG, a GIF), else its first bytes.
std::string UnknownFormatCause(const std::string& path);

// The row's functions for a format, kUnknown giving nothing read.
HeaderFacts ReadHeaderFacts(PictureFormat format, const std::string& path, const LoaderArguments& args);
PictureInfo ReadPictureInfo(PictureFormat format, const std::string& path, const LoaderArguments& args);
LoadResult LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                       SimScreen* screen);
// A sentence for a load status of the format.
std::string LoadStatusText(PictureFormat format, int32_t status);

// What a load left on the screen, told from its status and the header's facts,
// and why when it is not the whole picture.
enum class Drawn { kWhole, kPart, kNothing };
struct LoadOutcome {
  Drawn drawn = Drawn::kNothing;
  std::string cause;
};
LoadOutcome JudgeLoad(PictureFormat format, const HeaderFacts& facts, const LoadResult& load);
