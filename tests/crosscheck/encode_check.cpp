// The cross-check of horalux-encode against HORALUX.hpi: writes input
// pictures and a manifest of tool runs, and later loads every file the tool
// wrote through _PiLoad@16, writing the screen memory for comparison with
// the native decoder and checking exact inputs pixel by pixel.
//   encode_check.exe inputs OUTDIR   then, after the tool's runs,
//   encode_check.exe load OUTDIR
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testhost/test_host.h"
#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/jpeg_writer.h"
#include "tests/fixtures/pi_pictures.h"

namespace {
// One run of the tool and what is known about its input. Both modes rebuild the list through
// Cases(), so the generators must give the same pixels each time: load compares with rgb made
// anew, not with the input file written earlier.
struct Case {
  std::string name;
  std::string input;    // file name with its format's extension
  std::string options;  // the tool's options
  bool exact;           // the input has few enough colours to be kept exactly
  int width, height;
  std::vector<uint8_t> rgb;  // the input's pixels, rows from the top
  std::vector<uint8_t> file;
};

// The factors 29 and 3 are odd, so two different k below 256 stay different colours even where the
// bytes wrap. At x 7, y 4 with 11 colours, k is 1 + 7 + 1 = 9, giving red 261 - 256 = 5, green 173
// and blue 117.
std::vector<uint8_t> FewColours(int w, int h, int colours) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int k = (x / 5 + y / 3 * 7 + (x ^ y) % 2) % colours;
      rgb.insert(rgb.end(), {static_cast<uint8_t>(k * 29), static_cast<uint8_t>(200 - k * 3), static_cast<uint8_t>(k * 13)});
    }
  }
  return rgb;
}

std::vector<uint8_t> Ppm(int w, int h, const std::vector<uint8_t>& rgb) {
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](const std::string& name, const std::string& ext, const std::string& options, bool exact, int w,
                 int h, const std::vector<uint8_t>& rgb) {
    Case c{name, name + "." + ext, options, exact, w, h, rgb, {}};
    // Only the extension "bmp" asks for 8 bits, which needs an input of at most 256 colours;
    // "24.bmp" falls to the 24-bit branch.
    c.file = ext == "ppm" ? Ppm(w, h, rgb) : WriteBmpOfRgb(w, h, rgb, ext == "bmp" ? 8 : 24);
    cases.push_back(c);
  };
  add("few16", "bmp", "", true, 97, 41, FewColours(97, 41, 11));
  add("few16-fast", "ppm", "--fast", true, 64, 64, FewColours(64, 64, 16));
  add("few256", "ppm", "--colors 256", true, 130, 77, FewColours(130, 77, 230));
  add("photo16", "ppm", "", false, 203, 150, PiPhotoRgb(203, 150, 3));
  add("photo16-plain", "24.bmp", "--dither off --fast", false, 160, 100, PiPhotoRgb(160, 100, 4));
  add("photo256", "ppm", "--colors 256", false, 256, 180, PiPhotoRgb(256, 180, 5));
  JpegFixture jpeg;
  jpeg.width = 120;
  jpeg.height = 90;
  // The pixels stay empty here, which holds only while exact is false: the pixel check in main
  // would index into rgb.
  cases.push_back({"jpeg256", "jpeg256.jpg", "--colors 256", false, 120, 90, {}, WriteJpeg(jpeg)});
  return cases;
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  // The file is closed first whatever fwrite returned, and the close counts too, because buffered
  // bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: encode_check inputs|load OUTDIR\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "inputs") {
    FILE* manifest = std::fopen((dir + "\\manifest.txt").c_str(), "wb");
    if (!manifest) return 1;
    for (const Case& c : Cases()) {
      if (!WriteBytes(dir + "\\" + c.input, c.file.data(), c.file.size())) return 1;
      // The options come last because they may be empty or contain spaces; the fields before them
      // hold none.
      std::fprintf(manifest, "%s %s %dx%d %s\n", c.name.c_str(), c.input.c_str(), c.width, c.height, c.options.c_str());
    }
    std::fclose(manifest);
    return 0;
  }
  if (!HoraluxModule()) {
    std::fprintf(stderr, "cannot load HORALUX.hpi\n");
    return 1;
  }
  int failed = 0;
  for (const Case& c : Cases()) {
    ScreenOptions options;
    options.width = c.width;
    options.height = c.height;
    options.visible = false;
    TestScreen screen(options);
    uint8_t paletteBuffer[768] = {};
    const std::string path = dir + "\\" + c.name + ".pi";
    const int32_t status = CallHoralux("_PiLoad@16", screen.record(), path.c_str(), 1, paletteBuffer);
    if (status != 0) {
      std::printf("FAIL %s: _PiLoad@16 returned %d\n", c.name.c_str(), status);
      ++failed;
      continue;
    }
    const std::vector<uint8_t> bytes = screen.Bytes();
    // Written before the exact test, so lossy cases also leave their screen memory for the
    // comparison. A failed write ends the run, while a failed load is only counted.
    if (!WriteBytes(dir + "\\" + c.name + ".dll.raw", bytes.data(), bytes.size())) return 1;
    if (!c.exact) continue;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* bgr = screen.Pixel(x, y);
        // Screen pixels are stored blue first and the input red first, hence the crossed indices
        // below. The joined tests add at most 1, so wrong counts pixels and not channels.
        const uint8_t* rgb = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
        wrong += bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0];
      }
    }
    if (wrong) {
      std::printf("FAIL %s: %d pixels differ from the input\n", c.name.c_str(), wrong);
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
