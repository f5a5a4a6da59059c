/*
 * Chooses a loader for a picture file from its extension or, failing that, its first bytes, has
 * the library export draw the picture into a host screen, and turns the result into a sentence.
 * The format found first is passed to both the load and the text, since status numbers are worded
 * per loader. Saving a window is a separate path: its pixels are copied into a temporary screen,
 * masked by the window's region and encoded as PNG.
 */
#include "clockapp/app_pictures.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "host/host_view.h"
#include "hostemu/dib_screen.h"
#include "hostemu/export_call.h"
#include "image/bmp_decode.h"
#include "image/jpeg_decode.h"
#include "image/pi_decode.h"
#include "tools/image_files.h"

namespace {
constexpr int32_t kJpegFindStream = -1;  // offset: search the JFIF identifier

// A file that cannot be opened gives an empty vector and a short file gives fewer than count
// bytes, so callers must check the size before indexing.
std::vector<uint8_t> FirstBytes(const std::string& path, size_t count) {
  std::vector<uint8_t> bytes(count);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, f));
  std::fclose(f);
  return bytes;
}

// Running past the end counts as a mismatch: "Pi" at 128 needs at least 130 bytes.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (at + i >= bytes.size() || bytes[at + i] != static_cast<uint8_t>(text[i])) return false;
  }
  return true;
}

bool StartsAsJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("\\/");
  // A dot before the last slash belongs to a folder: "pics.v2\face" has its dot at 4 and its slash
  // at 7, so it has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  // Through unsigned char because tolower is undefined for negative values other than EOF.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

// A known extension settles the format without opening the file, so JPEG data named .bmp is still
// reported as BMP.
PictureFormat PictureFormatOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "bmp") return PictureFormat::kBmp;
  if (ext == "jpg" || ext == "jpeg") return PictureFormat::kJpeg;
  if (ext == "pi") return PictureFormat::kPi;
  // 130 bytes reach just past a two-byte signature at offset 128.
  const std::vector<uint8_t> head = FirstBytes(path, 130);
  if (StartsWith(head, 0, "BM")) return PictureFormat::kBmp;
  if (StartsAsJpeg(head)) return PictureFormat::kJpeg;
  // A Pi file may carry 128 bytes of something else before its signature.
  if (StartsWith(head, 0, "Pi") || StartsWith(head, 128, "Pi")) return PictureFormat::kPi;
  return PictureFormat::kUnknown;
}

PictureLoad LoadPicture(HMODULE library, HostScreen* screen, const std::string& path,
                        PictureFormat format) {
  PictureLoad load;
  // Only a palette screen writes to it; the app's screens are full colour.
  uint8_t paletteBuffer[768] = {};
  // The last two arguments change meaning with the loader: the fourth is the palette buffer unless
  // the JPEG case replaces it with a stream offset.
  intptr_t third = 0, fourth = reinterpret_cast<intptr_t>(paletteBuffer);
  switch (format) {
    case PictureFormat::kBmp:
      load.loader = "_BmpLoad@16";
      break;
    case PictureFormat::kJpeg:
      load.loader = "_JpegLoad@16";
      // A file that does not start as a JPEG stream may hold one further in.
      fourth = StartsAsJpeg(FirstBytes(path, 2)) ? 0 : kJpegFindStream;
      break;
    case PictureFormat::kPi:
      load.loader = "_PiLoad@16";
      third = kPiNoRefresh;  // at (0, 0); the pictures' screens have no window
      break;
    case PictureFormat::kUnknown:
      // The loader stays null here, which PictureLoadText takes as the mark of an unknown format.
      return load;
  }
  load.found = CallExport(library, load.loader, &load.status, screen, path.c_str(), third, fourth);
  if (!load.found) return load;
  // A BMP drawn short counts as drawn but keeps its nonzero status, so the caller can still warn.
  load.drawn = load.status == 0 || (format == PictureFormat::kBmp && load.status == kBmpDrawnShort);
  GdiFlush();
  return load;
}

std::string PictureLoadText(PictureFormat format, const PictureLoad& load) {
  // Must come before the next test, which appends loader to a string.
  if (!load.loader) return "neither its name nor its first bytes say BMP, JPEG or Pi";
  if (!load.found) return std::string("HORALUX.hpi has no ") + load.loader;
  const char* sentence = "unknown status";
  switch (format) {
    case PictureFormat::kBmp: sentence = BmpLoadStatusText(load.status); break;
    case PictureFormat::kJpeg: sentence = JpegStatusText(load.status); break;
    case PictureFormat::kPi: sentence = PiLoadStatusText(load.status); break;
    default: break;
  }
  return std::string(load.loader) + " returned " + std::to_string(load.status) + " (" + sentence + ")";
}

bool SaveWindowPng(HWND window, const std::string& path) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  DibScreen copy;
  if (!MakeDibScreen(&copy, width, height, false, nullptr)) return false;
  // The window DC starts at the frame's corner, not the client area's, matching the size from
  // GetWindowRect and the region's coordinates.
  HDC windowDc = GetWindowDC(window);
  BitBlt(copy.record.hdc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
  ReleaseDC(window, windowDc);
  // A shaped window shows only its region; the rest is the desktop's.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // ERROR also means the window has no region; the copy then stays as it is.
  if (region && GetWindowRgn(window, region) != ERROR) {
    HBRUSH desktop = CreateSolidBrush(kDesktopColour);
    HRGN outside = CreateRectRgn(0, 0, width, height);
    if (desktop && outside && CombineRgn(outside, outside, region, RGN_DIFF) != ERROR) {
      FillRgn(copy.record.hdc, outside, desktop);
    }
    if (outside) DeleteObject(outside);
    if (desktop) DeleteObject(desktop);
  }
  if (region) DeleteObject(region);
  // GDI may batch drawing, so it must finish before the pixels are read directly.
  GdiFlush();

  RgbImage image(width, height);
  const PixelView view = ViewOfScreen(&copy.record);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = RowFromTop(view, y);
    // The screen stores blue, green, red; Set gets red first.
    for (int x = 0; x < width; ++x) image.Set(x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  FreeDibScreen(&copy);
  return WriteBytes(path, EncodePng24(image));
}
