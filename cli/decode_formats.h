#pragma once
// The three loaders as the command-line decoder runs them: each through the
// same portable core the DLL's export calls, into a simulated screen.
#include <cstdint>
#include <string>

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
// Guesses the format from the file's first bytes; kUnknown when none fits.
PictureFormat SniffFormat(const std::string& path);

// What the format's info export would report. status is that export's; on 0
// width and height are the picture's size and text lists every fact.
struct PictureInfo {
  int32_t status = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;
};
PictureInfo ReadPictureInfo(PictureFormat format, const std::string& path, const LoaderArguments& args);

// Decodes into the screen exactly as the format's load export would and
// returns that export's status.
int32_t LoadPicture(PictureFormat format, const std::string& path, const LoaderArguments& args,
                    SimScreen* screen);

// A sentence for a load status of the format.
std::string LoadStatusText(PictureFormat format, int32_t status);
