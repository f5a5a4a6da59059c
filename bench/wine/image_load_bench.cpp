// _PiLoad@16, _BmpLoad@16 and _JpegLoad@16 of HORALUX.hpi under the test host, timed
// in-process with QueryPerformanceCounter on the same files the native
// benches use, and libjpeg's own decode of the JPEG files beside them.
// With a second library named on the command line (an older build under
// another file name), both are timed in turn, call by call, and the ratio
// of their medians is printed ("-" for none). A filter keeps the cases whose
// name holds it (for a profile of one picture).
//   winebench_image_load.exe [BASELINE.hpi|- [rounds [filter]]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/fixtures/pi_photo.h"

namespace {
using Export16 = int32_t(WINAPI*)(intptr_t, intptr_t, intptr_t, intptr_t);

constexpr int kPiWidth = 2048, kPiHeight = 1536;
constexpr int kJpegWidth = 3000, kJpegHeight = 2000;
constexpr int kBmpWidth = kPiWidth, kBmpHeight = kPiHeight;  // drawn on the Pi screens

// Only differences between two results mean anything. The counter's frequency is fixed while the
// system runs, so it is asked for once.
double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sorts its own copy, so the caller's order stays. The list must not be empty. Seven values give
// the fourth smallest; an even count gives the upper of the middle two, so four values give the
// third.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The process id keeps two runs at the same time from writing over each other's files.
// GetTempPathA ends the folder with a backslash, so the name follows directly.
std::string TempPath(const std::string& name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "horalux-bench-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// libjpeg alone, as the native bench does it: rows straight into one buffer.
int32_t BareJpegDecode(const char* path) {
  // Kept between calls, so only the first call pays for the 18,000,000 bytes. It fits a picture of
  // kJpegWidth by kJpegHeight, three bytes a pixel; a larger one needs larger constants.
  static std::vector<uint8_t> rgb(static_cast<size_t>(kJpegWidth) * 3 * kJpegHeight);
  return DecodeJpegFilePlain(path, rgb.data());
}

enum class Format { kPi, kBmp, kJpeg };

struct Case {
  std::string name;
  std::string path;
  double megapixels;
  Format format;
  // Picks the palette or the full-colour screen for Pi and BMP cases; JPEG cases have one screen
  // and do not look at it.
  bool palette;
};

struct Library {
  const char* name;
  Export16 piLoad;
  Export16 bmpLoad;
  Export16 jpegLoad;
};

// Seconds of one load of a case by a library (or by bare libjpeg).
double TimeOnce(const Case& c, const Library* library, TestScreen& screen, bool* ok) {
  // Room for 256 colours of three bytes, handed to the Pi and BMP loaders.
  static uint8_t rgb[768];
  double start = Seconds();
  int32_t status;
  if (!library) {
    status = BareJpegDecode(c.path.c_str());
  } else if (c.format == Format::kJpeg) {
    status = library->jpegLoad(reinterpret_cast<intptr_t>(screen.record()),
                               reinterpret_cast<intptr_t>(c.path.c_str()), 0, 0);
  } else if (c.format == Format::kBmp) {
    status = library->bmpLoad(reinterpret_cast<intptr_t>(screen.record()),
                              reinterpret_cast<intptr_t>(c.path.c_str()), 0, reinterpret_cast<intptr_t>(rgb));
  } else {
    status = library->piLoad(reinterpret_cast<intptr_t>(screen.record()),
                             reinterpret_cast<intptr_t>(c.path.c_str()), 1, reinterpret_cast<intptr_t>(rgb));
  }
  double elapsed = Seconds() - start;
  // The flag is only ever lowered here, so one failed load is remembered through all later cases
  // while the timing goes on.
  if (status != 0) *ok = false;
  return elapsed;
}

// The @16 in the names is the stdcall count of argument bytes: four arguments of four bytes, as
// Export16 has them in a 32-bit build. The cast through void* keeps the compiler quiet about
// unlike function types. False if even one export is missing.
bool Bind(Library* library, HMODULE module) {
  library->piLoad = reinterpret_cast<Export16>(reinterpret_cast<void*>(GetProcAddress(module, "_PiLoad@16")));
  library->bmpLoad = reinterpret_cast<Export16>(reinterpret_cast<void*>(GetProcAddress(module, "_BmpLoad@16")));
  library->jpegLoad = reinterpret_cast<Export16>(reinterpret_cast<void*>(GetProcAddress(module, "_JpegLoad@16")));
  return library->piLoad && library->bmpLoad && library->jpegLoad;
}
}  // namespace

int main(int argc, char** argv) {
  // A dash in first place leaves room for rounds and filter without a second library.
  const bool compare = argc > 1 && std::string(argv[1]) != "-";
  Library current{"HORALUX.hpi", nullptr, nullptr, nullptr}, baseline{compare ? argv[1] : "", nullptr, nullptr, nullptr};
  if (!HoraluxModule() || !Bind(&current, HoraluxModule())) {
    std::fprintf(stderr, "cannot load HORALUX.hpi\n");
    return 1;
  }
  if (compare) {
    HMODULE other = LoadLibraryA(argv[1]);
    // Windows returns the handle of a module already loaded, so an equal handle means the library
    // would be timed against itself.
    if (!other || other == HoraluxModule() || !Bind(&baseline, other)) {
      std::fprintf(stderr, "cannot load %s as a second library\n", argv[1]);
      return 1;
    }
  }
  // atoi gives 0 for text that is no number; the floor of 1 keeps Median from getting an empty
  // list.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const std::string filter = argc > 3 ? argv[3] : "";

  std::vector<Case> cases;
  const double piMegapixels = kPiWidth * double{kPiHeight} / 1e6;
  for (int colors : {16, 256}) {
    std::vector<uint8_t> palette;
    // PiMakePhoto fills the palette, so it must run before the encoding on the next line reads it.
    PiPicture photo = PiMakePhoto(kPiWidth, kPiHeight, colors, 1, &palette);
    std::vector<uint8_t> photoFile = PiEncodeFile(photo, palette);
    std::vector<uint8_t> mosaic = PiEncodeFile(PiMakePicture(PiPattern::kMosaic, kPiWidth, kPiHeight, colors, 1),
                                               PiRandomPalette(colors, 1));
    std::vector<uint8_t> noise = PiEncodeFile(PiMakePicture(PiPattern::kNoise, kPiWidth, kPiHeight, colors, 1),
                                              PiRandomPalette(colors, 1));
    const std::string count = std::to_string(colors);
    struct File {
      const char* kind;
      const std::vector<uint8_t>* bytes;
    };
    for (File f : {File{"photo", &photoFile}, File{"mosaic", &mosaic}, File{"noise", &noise}}) {
      std::string path = TempPath(std::string(f.kind) + "-" + count + ".pi");
      if (!PiWriteFile(path, *f.bytes)) return 1;
      // One file serves two cases, so both screens load the same bytes. The names, such as "pi
      // photo 16 palette", are what the filter is matched against.
      for (bool paletteScreen : {true, false}) {
        cases.push_back({std::string("pi ") + f.kind + " " + count + (paletteScreen ? " palette" : " full colour"),
                         path, piMegapixels, Format::kPi, paletteScreen});
      }
    }
  }
  // A 24-bit picture into a full-colour screen, an 8-bit one into a palette
  // screen (which also takes its colour table).
  for (uint16_t depth : {uint16_t{24}, uint16_t{8}}) {
    std::string path = TempPath("bmp-" + std::to_string(depth) + ".bmp");
    if (!PiWriteFile(path, WriteBmp(BmpPattern(kBmpWidth, kBmpHeight, depth)))) return 1;
    cases.push_back({"bmp " + std::to_string(depth) + (depth == 8 ? " bits palette" : " bits full colour"), path,
                     kBmpWidth * double{kBmpHeight} / 1e6, Format::kBmp, depth == 8});
  }
  for (JpegKind kind : {JpegKind::kBaseline, JpegKind::kProgressive}) {
    // Both JPEG files share size and quality and differ only in kind, so their times can be set
    // side by side.
    JpegFixture fixture;
    fixture.width = kJpegWidth;
    fixture.height = kJpegHeight;
    fixture.kind = kind;
    fixture.quality = 85;
    bool progressive = kind == JpegKind::kProgressive;
    std::string path = TempPath(progressive ? "progressive.jpg" : "photo.jpg");
    if (!PiWriteFile(path, WriteJpeg(fixture))) return 1;
    cases.push_back({progressive ? "jpeg progressive" : "jpeg photo", path, kJpegWidth * double{kJpegHeight} / 1e6,
                     Format::kJpeg, false});
  }

  // The screens are made once, outside the timing, and reused by every case of their kind. The BMP
  // cases use the Pi screens, which is why their sizes must stay equal.
  TestScreen piPalette(HiddenScreen(kPiWidth, kPiHeight, true)), piFull(HiddenScreen(kPiWidth, kPiHeight, false));
  TestScreen jpegScreen(HiddenScreen(kJpegWidth, kJpegHeight, false));
  std::printf("%d rounds, medians; ms and Mpx/s of %s%s\n", rounds, current.name,
              compare ? ", then of the second library and the ratio of their speeds" : "");
  std::printf("%-28s %9s %9s", "case", "ms", "Mpx/s");
  if (compare) std::printf(" %9s %9s %7s", "base ms", "base Mpx/s", "speedup");
  std::printf("\n");
  bool ok = true;
  for (const Case& c : cases) {
    if (c.name.find(filter) == std::string::npos) continue;
    TestScreen& screen = c.format == Format::kJpeg ? jpegScreen : (c.palette ? piPalette : piFull);
    // One load per library before the rounds, its time thrown away, so first-time costs stay out
    // of the medians. A failure here still counts.
    TimeOnce(c, &current, screen, &ok);
    if (compare) TimeOnce(c, &baseline, screen, &ok);
    std::vector<double> mine, theirs;
    // The libraries take turns within each round, so a slow spell of the machine falls on both
    // rather than on one.
    for (int r = 0; r < rounds; ++r) {
      mine.push_back(TimeOnce(c, &current, screen, &ok));
      if (compare) theirs.push_back(TimeOnce(c, &baseline, screen, &ok));
    }
    double m = Median(mine);
    // The median is in seconds: 0.020 for a Pi picture of 3.145728 megapixels prints 20.00 ms and
    // 157.3 Mpx/s.
    std::printf("%-28s %9.2f %9.1f", c.name.c_str(), m * 1e3, c.megapixels / m);
    if (compare) {
      double t = Median(theirs);
      // Baseline time over current time, so above 1 means the current library is faster: 30 ms
      // against 20 ms prints 1.50x.
      std::printf(" %9.2f %9.1f %6.2fx", t * 1e3, c.megapixels / t, t / m);
    }
    std::printf("\n");
    if (c.format == Format::kJpeg) {
      // The loader against libjpeg's own decode, call by call in turn.
      std::vector<double> load, bare;
      // Warms the bare decode and allocates its static buffer before the rounds; the loader was
      // already warmed above.
      BareJpegDecode(c.path.c_str());
      for (int r = 0; r < rounds; ++r) {
        bare.push_back(TimeOnce(c, nullptr, screen, &ok));
        // The loader is timed afresh instead of reusing mine, so that both sides of the ratio come
        // from the same alternating rounds.
        load.push_back(TimeOnce(c, &current, screen, &ok));
      }
      // Loader time over bare time, the other way round from speedup: 1.250 means the loader takes
      // a quarter longer than libjpeg alone.
      std::printf("%-28s %9.2f %9.1f   _JpegLoad@16 / bare: %.3f\n", (c.name + " bare libjpeg").c_str(),
                  Median(bare) * 1e3, c.megapixels / Median(bare), Median(load) / Median(bare));
    }
  }
  // Goes through all cases, also those the filter left out, since their files were written too. A
  // Pi path comes up twice; the second remove finds nothing and its result is ignored.
  for (const Case& c : cases) std::remove(c.path.c_str());
  // Checked only after the files are removed, so a run with a failed load cleans up as well.
  if (!ok) {
    std::fprintf(stderr, "a load failed\n");
    return 1;
  }
  return 0;
}
