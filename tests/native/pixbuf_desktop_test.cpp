// Pi files on the desktop, with the module and the MIME type as if
// installed: the MIME type by name and by content, a thumbnail through our
// thumbnailer entry, and a real viewer (gpicview, which loads through
// gdk-pixbuf) under Xvfb showing the decoded picture's pixels.
#include <gtest/gtest.h>

#ifdef HORALUX_NO_PIXBUF_LOADER
// Without the loader module only a skipped test is built. Otherwise each test encodes Pi files
// into its scratch folder, runs outside programs on them as separate processes and checks what
// comes back: a printed MIME type, a PNG file or the pixels of an X screen. The expected colours
// come from the palette and indices handed to the encoder, so the decoder is never compared with
// itself. The viewer test depends on order: the X server must have reported its display before the
// viewer starts, and the screen is then polled until the picture turns up or the tries run out.
TEST(PixbufDesktop, NeedsTheModule) { GTEST_SKIP() << "built without gdk-pixbuf's development files"; }
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/pi_encoder.h"
#include "tests/fixtures/pi_pictures.h"
#include "tests/native/pixbuf_test_support.h"
#include "tests/native/tool_test_support.h"

// POSIX leaves this declaration to the program. Both spawns below pass it on, so their children
// inherit the test process's environment.
extern char** environ;

namespace {
// The variable exists only to make the call run during static initialisation, before the tests
// start. GoogleTest owns the environment object and deletes it, so nothing here may.
const auto* const desktopEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateDesktopData);

class PixbufDesktop : public ToolScratchTest {
 protected:
  std::string WritePi(const std::string& name, const PiPicture& picture, const std::vector<uint8_t>& palette) {
    const std::string path = Path(name);
    // A failed write is recorded but does not stop the test; the path is returned all the same.
    EXPECT_TRUE(PiWriteFile(path, PiEncodeFile(picture, palette)));
    return path;
  }
};

std::string FileType(const std::string& path) {
  // xdg-mime asks gio, and so the shared MIME database, on a GNOME desktop.
  RunResult r = RunCommand("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype '" + path + "' 2>&1");
  // Only the first line counts. Without a newline, find gives npos and substr keeps the whole
  // output. As stderr is merged in, an error message shows up in the failed comparison.
  return r.out.substr(0, r.out.find('\n'));
}

TEST_F(PixbufDesktop, MimeTypeByNameAndByContent) {
  const PiPicture picture = PiMakePicture(PiPattern::kMosaic, 20, 10, 16, 1);
  const std::vector<uint8_t> palette = PiRandomPalette(16, 1);
  EXPECT_EQ(FileType(WritePi("x.pi", picture, palette)), "image/x-pi");
  EXPECT_EQ(FileType(WritePi("holiday.dat", picture, palette)), "image/x-pi") << "by the magic \"Pi\"";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // type is asked for.
  std::ofstream(Path("notes.txt")) << "Shopping list: bread, milk\n";
  EXPECT_EQ(FileType(Path("notes.txt")), "text/plain");
}

// The thumbnailer entry's Exec line with its fields filled in, as a file
// manager runs it.
std::string ThumbnailCommand(const std::string& size, const std::string& uri, const std::string& out) {
  std::ifstream entry(HORALUX_SOURCE_DIR "/desktop/horalux-pi.thumbnailer");
  std::string line, exec, mime;
  while (std::getline(entry, line)) {
    // rfind with position 0 matches only at the line's start, so a TryExec= line is not taken for
    // Exec=.
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line.rfind("MimeType=", 0) == 0) mime = line.substr(9);
  }
  // The semicolon is part of the search, so a longer type that merely begins with image/x-pi does
  // not pass.
  EXPECT_NE(mime.find("image/x-pi;"), std::string::npos) << mime;
  // Fields are replaced one after another in the same string. Percent escapes in the URI, such as
  // %20 for a space, have hex digits after the sign, so the later search for %o cannot hit one.
  for (const auto& [field, value] : {std::pair<std::string, std::string>{"%s", size}, {"%u", uri}, {"%o", out}}) {
    const size_t at = exec.find(field);
    EXPECT_NE(at, std::string::npos) << field << " in " << exec;
    if (at != std::string::npos) exec.replace(at, 2, "'" + value + "'");
  }
  return exec;
}

TEST_F(PixbufDesktop, ThumbnailerEntryMakesAPngThumbnail) {
  // Left half colour 1, right half colour 2.
  PiPicture picture = PiMakePicture(PiPattern::kSolidRuns, 200, 100, 16, 3);
  for (size_t i = 0; i < picture.indices.size(); ++i) picture.indices[i] = i % 200 < 100 ? 1 : 2;
  std::vector<uint8_t> palette(48, 0);
  palette[3] = 0xE0;      // 1: red
  palette[6 + 2] = 0xE0;  // 2: blue
  const std::string path = WritePi("two halves.pi", picture, palette);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  const std::string out = Path("thumbnail.png");
  RunResult r = RunCommand(ThumbnailCommand("64", uri, out) + " 2>&1");
  g_free(uri);
  ASSERT_EQ(r.exitCode, 0) << r.out;

  GError* error = nullptr;
  GdkPixbuf* thumb = gdk_pixbuf_new_from_file(out.c_str(), &error);
  // The message is evaluated only when the assertion fails, so a null error is not dereferenced
  // after a successful load.
  ASSERT_NE(thumb, nullptr) << error->message;
  const std::vector<uint8_t> bytes = ReadAll(out);
  // gdk-pixbuf recognises formats by content, so loading alone would not prove that the output is
  // a PNG.
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(bytes.size() > 8 && std::equal(signature, signature + 8, bytes.begin())) << "a PNG";
  // The longer side fills the 64 pixels asked for: 200 x 100 scaled by 0.32 is 64 x 32.
  EXPECT_EQ(gdk_pixbuf_get_width(thumb), 64);
  EXPECT_EQ(gdk_pixbuf_get_height(thumb), 32);
  const guchar* p = gdk_pixbuf_read_pixels(thumb);
  const int channels = gdk_pixbuf_get_n_channels(thumb), stride = gdk_pixbuf_get_rowstride(thumb);
  // The samples lie in the middle row at columns 8 and 56, well away from the colour edge at
  // column 32, where scaling may blend the halves.
  const guchar* left = p + 16 * stride + 8 * channels;
  const guchar* right = p + 16 * stride + 56 * channels;
  EXPECT_EQ(left[0], 0xE0);
  EXPECT_EQ(left[2], 0x00);
  EXPECT_EQ(right[0], 0x00);
  EXPECT_EQ(right[2], 0xE0);
  g_object_unref(thumb);
}

// A process of the test's own, ended by its id.
struct Child {
  pid_t pid = -1;
  ~Child() {
    // The test for a positive id matters: kill with -1 would signal every process the user may
    // signal. Waiting afterwards reaps the child.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Xvfb on a display number it picks itself (-displayfd); "" when it fails.
std::string StartXvfb(Child* xvfb) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  // These pointers borrow the strings in args, which must stay unchanged until the spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&xvfb->pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read below would never see end of file if Xvfb
  // exits without writing a number.
  close(fds[1]);
  std::string number;
  char c;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // After a failed spawn the id is unspecified, so it is reset to keep the destructor from
  // signalling a stranger.
  if (spawned != 0) xvfb->pid = -1;
  return number.empty() ? "" : ":" + number;
}

// The screen's pixels as packed red, green, blue.
std::vector<uint8_t> GrabScreen(Display* display, int width, int height) {
  std::vector<uint8_t> rgb;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // The shifts take red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xE01020
      // becomes E0, 10, 20.
      rgb.push_back(static_cast<uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<uint8_t>(pixel));
    }
  }
  XDestroyImage(image);
  return rgb;
}

// Whether the picture (packed RGB, w x h) appears anywhere on the screen, pixel for pixel.
bool ScreenShows(const std::vector<uint8_t>& screen, int sw, int sh, const std::vector<uint8_t>& picture, int w,
                 int h) {
  // The bounds are inclusive, so a picture flush with the right or bottom edge is found; one
  // larger than the screen gives false.
  for (int y0 = 0; y0 + h <= sh; ++y0) {
    for (int x0 = 0; x0 + w <= sw; ++x0) {
      bool same = true;
      for (int y = 0; y < h && same; ++y) {
        // Rows are compared whole. With the corner at (10, 5) on an 800-pixel screen, the first
        // row starts at byte 3 * (5 * 800 + 10) = 12030.
        same = std::equal(picture.begin() + 3 * y * w, picture.begin() + 3 * (y + 1) * w,
                          screen.begin() + 3 * ((y0 + y) * sw + x0));
      }
      if (same) return true;
    }
  }
  return false;
}

TEST_F(PixbufDesktop, ViewerShowsTheDecodedPicture) {
  std::vector<uint8_t> palette;
  const PiPicture picture = PiPhotoPicture(320, 200, 256, 11, &palette);
  const std::string path = WritePi("harbour.pi", picture, palette);
  std::vector<uint8_t> want;
  for (uint8_t i : picture.indices) want.insert(want.end(), &palette[3 * i], &palette[3 * i + 3]);

  // Destruction runs in reverse order, also after a failed assertion, so the viewer ends while its
  // X server is still up.
  Child xvfb, viewer;
  const std::string display = StartXvfb(&xvfb);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  // The viewer keeps its settings in a scratch home.
  const std::string command = "DISPLAY=" + display + " HOME='" + dir_ + "' NO_AT_BRIDGE=1 exec gpicview '" + path +
                              "' >'" + Path("viewer.log") + "' 2>&1";
  // Because of exec the shell becomes the viewer, and the id kept here is the viewer's own.
  // Success only means that the shell started; a viewer that fails later is noticed by the
  // polling.
  ASSERT_EQ(posix_spawn(&viewer.pid, "/bin/sh", nullptr, nullptr,
                        const_cast<char* const*>(std::vector<const char*>{"sh", "-c", command.c_str(), nullptr}.data()),
                        environ),
            0);
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  bool shown = false;
  std::vector<uint8_t> screen;
  // At most 100 waits of 200 ms, about 20 seconds plus the grabs. The last grab stays in screen
  // for the screenshot below.
  for (int tries = 0; tries < 100 && !shown; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    screen = GrabScreen(x, 800, 600);
    shown = ScreenShows(screen, 800, 600, want, 320, 200);
  }
  XCloseDisplay(x);
  // HORALUX_VIEWER_SCREENSHOT=FILE.png keeps the viewer's window, for the docs.
  const char* shot = getenv("HORALUX_VIEWER_SCREENSHOT");
  if (shot && screen.size() == 800u * 600 * 3) {
    // The pixbuf borrows the bytes of screen without copying. A row stride of 800 * 3 with a size
    // of 640 x 480 cuts out the screen's top left corner.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(screen.data(), GDK_COLORSPACE_RGB, FALSE, 8, 640, 480, 800 * 3,
                                                 nullptr, nullptr);
    gdk_pixbuf_save(pixbuf, shot, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
  }
  EXPECT_TRUE(shown) << "the viewer's window never showed the picture; its output:\n"
                     << RunCommand("cat '" + Path("viewer.log") + "'").out;
}
}  // namespace
#endif
