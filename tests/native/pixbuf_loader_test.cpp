// The Pi loader module through gdk-pixbuf's own API, with a private loader
// cache made by gdk-pixbuf-query-loaders on the built module: whole-file and
// incremental loads give horalux-decode's pixels, the size comes with the
// header, and broken files give a clear error or the part decoded.
#include <gtest/gtest.h>

#ifdef HORALUX_NO_PIXBUF_LOADER
// Encodes known pictures with the test encoders, loads them back through gdk-pixbuf, and compares
// the results as flat red, green, blue bytes. Whole files go in by path through Load, while
// FeedLoader pushes the same bytes through a GdkPixbufLoader in chunks and records when the size
// came and where an error arose. The expected pixels come from two sides: the source picture
// through its palette, and the PNG that horalux-decode makes of the same file. The private loader
// cache and MIME database must be in the environment before the first gdk-pixbuf call, so they are
// set up for the whole process and not per test. Without the development files a single skipped
// test stands in for the suite.
TEST(PixbufLoader, NeedsTheModule) { GTEST_SKIP() << "built without gdk-pixbuf's development files"; }
#else
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image/pi_encode.h"
#include "tests/fixtures/pi_encoder.h"
#include "tests/native/pixbuf_test_support.h"
#include "tests/native/tool_test_support.h"

namespace {
// Registered during static initialisation, so gtest runs its SetUp before the first test and thus
// before gdk-pixbuf looks for its loaders. gtest owns the object and deletes it; the variable is
// only there to make the call at namespace scope.
const auto* const desktopEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateDesktopData);

// A pixbuf's pixels as packed red, green, blue rows from the top.
struct Rgb {
  // A width of 0 stands for "no picture": FeedLoader leaves it so when the loader has no pixbuf,
  // and the tests for refused files check it.
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  // The sizes are compared too, since bytes alone do not fix the shape: 2 by 3 and 3 by 2 pixels
  // both take 18 bytes.
  bool operator==(const Rgb& other) const {
    return width == other.width && height == other.height && bytes == other.bytes;
  }
};

// Flattens a pixbuf so that pictures with different row padding or channel counts can be compared
// byte for byte. The pixbuf is only read; its reference stays with the caller.
Rgb RgbOf(GdkPixbuf* pixbuf) {
  Rgb rgb;
  rgb.width = gdk_pixbuf_get_width(pixbuf);
  rgb.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < rgb.height; ++y) {
    // Rows are a rowstride apart, which can be more than width times channels: 37 pixels of 3
    // channels are 111 bytes, and rows aligned to 4 bytes take 112. The cast makes the product a
    // size_t, so that a tall picture cannot overflow int.
    const guchar* row = pixels + static_cast<size_t>(y) * gdk_pixbuf_get_rowstride(pixbuf);
    // Three bytes are taken of each pixel whatever the channel count, so a fourth, alpha, is
    // dropped and a PNG with alpha still compares with a pixbuf without it.
    for (int x = 0; x < rgb.width; ++x) rgb.bytes.insert(rgb.bytes.end(), row + channels * x, row + channels * x + 3);
  }
  return rgb;
}

// The picture an encoder was given, through its palette.
Rgb RgbOfPicture(const PiPicture& picture, const std::vector<uint8_t>& palette) {
  // The bytes start empty and grow by one palette entry for each index; index 5 appends palette
  // bytes 15, 16 and 17. The palette must therefore have three bytes for every index used.
  Rgb rgb{picture.width, picture.height, {}};
  for (uint8_t i : picture.indices) rgb.bytes.insert(rgb.bytes.end(), &palette[3 * i], &palette[3 * i + 3]);
  return rgb;
}

// Owns what one gdk-pixbuf load gave and releases it at the end of the scope. Use one for a single
// load and pass it by pointer: a second load would overwrite the first pixbuf without releasing
// it, and a copy would release the same objects twice.
struct Loaded {
  GdkPixbuf* pixbuf = nullptr;
  GError* error = nullptr;
  ~Loaded() {
    if (pixbuf) g_object_unref(pixbuf);
    if (error) g_error_free(error);
  }
  std::string Message() const { return error ? error->message : "no error"; }
};

// What a loader of type "pi" saw when fed in chunks of chunk bytes.
struct Fed {
  Rgb rgb;
  // written starts true so that the feeding loop can begin, and so that empty input, which is
  // never written, does not count as a failed write. closed starts false, which also marks the
  // early return when no loader could be made.
  bool written = true, closed = false;
  // The text of the write error if a write failed, else of the close error; empty when both went
  // well.
  std::string message;
  int sizeCalls = 0, width = 0, height = 0;
  size_t bytesAtSize = 0;  // bytes written when the size was announced
  // Includes the chunk now being written, because the size signal can fire inside that very write.
  size_t bytesWritten = 0;
  // Makes the size callback ask for a picture of 0 by 0 pixels.
  bool askForNothing = false;
};

// Runs inside gdk_pixbuf_loader_write or gdk_pixbuf_loader_close, on the caller's stack, so
// fed->bytesWritten already tells how much the loader had been given when it knew the size. Calls
// are counted to catch a size announced twice.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, Fed* fed) {
  ++fed->sizeCalls;
  fed->width = width;
  fed->height = height;
  fed->bytesAtSize = fed->bytesWritten;
  if (fed->askForNothing) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Pushes bytes through a loader the way an application reading a stream would, and stops at the
// first failed write. chunk must not be 0, or the loop would not advance.
Fed FeedLoader(const std::vector<uint8_t>& bytes, size_t chunk, bool askForNothing = false) {
  Fed fed;
  fed.askForNothing = askForNothing;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("pi", &error);
  EXPECT_NE(loader, nullptr) << (error ? error->message : "");
  if (!loader) return fed;
  // The handler keeps the address of fed, which has to stay valid until the loader is closed and
  // released below.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &fed);
  for (size_t at = 0; at < bytes.size() && fed.written; at += chunk) {
    // The last chunk may be shorter: 10 bytes in chunks of 7 go in as 7 and 3.
    const size_t n = std::min(chunk, bytes.size() - at);
    // Set before the write, not after it, because OnSizePrepared reads it while the write is
    // running.
    fed.bytesWritten = at + n;
    fed.written = gdk_pixbuf_loader_write(loader, bytes.data() + at, n, &error);
  }
  if (error) {
    fed.message = error->message;
    g_clear_error(&error);
  }
  // A loader has to be closed before its last reference goes, also after a failed write. In that
  // case no error is asked for, so the message of the write is kept; otherwise close is where a
  // file that ended too early can still be reported.
  fed.closed = gdk_pixbuf_loader_close(loader, fed.written ? &error : nullptr);
  if (error) {
    fed.message = error->message;
    g_clear_error(&error);
  }
  // The loader owns this pixbuf and no reference is taken, so the pixels are copied out before the
  // loader is released.
  if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) fed.rgb = RgbOf(pixbuf);
  g_object_unref(loader);
  return fed;
}

class PixbufLoader : public ToolScratchTest {
 protected:
  // Uses EXPECT and not ASSERT because a function that returns a value cannot hold gtest's fatal
  // assertions. Writing a name again replaces the file, which the loops over cases rely on.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Path(name);
    EXPECT_TRUE(PiWriteFile(path, bytes));
    return path;
  }

  void Load(const std::string& path, Loaded* loaded) {
    loaded->pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &loaded->error);
  }

  // horalux-decode's picture of the file, read back from its PNG.
  Rgb DecodeTool(const std::string& path) {
    // The PNG goes beside the input, in the test's scratch folder. Both paths stand in single
    // quotes for the shell, so a file name used here must not contain one.
    const std::string png = path + ".png";
    RunCommand(std::string(HORALUX_DECODE_TOOL) + " -q '" + path + "' --png '" + png + "' 2>&1");
    Loaded loaded;
    Load(png, &loaded);
    EXPECT_NE(loaded.pixbuf, nullptr) << png << ": " << loaded.Message();
    // The empty Rgb differs from any real picture, so a comparison with it fails instead of the
    // test going on with a null pixbuf.
    return loaded.pixbuf ? RgbOf(loaded.pixbuf) : Rgb();
  }
};

struct PictureCase {
  const char* name;
  PiPattern pattern;
  int32_t width, height, colorCount;
  PiHeaderOptions header;
};

PiHeaderOptions Prefixed() {
  PiHeaderOptions o;
  o.signatureAt128 = true;
  return o;
}

PiHeaderOptions NoStoredPalette() {
  PiHeaderOptions o;
  o.storePalette = false;
  return o;
}

PiHeaderOptions DummyBlock() {
  PiHeaderOptions o;
  o.dummy = PiDummy::kWithSignature;
  return o;
}

// Odd widths give rows whose byte count is no multiple of 4, and width 3 is the smallest the
// loader takes. The last three cases change the header and not the pixels' coding.
const PictureCase kPictures[] = {
    {"16 colours, odd width", PiPattern::kMosaic, 37, 21, 16, {}},
    {"256 colours, odd width", PiPattern::kMosaic, 41, 19, 256, {}},
    {"16 colours, narrowest", PiPattern::kNoise, 3, 5, 16, {}},
    {"256 colours, even width", PiPattern::kFourCycles, 64, 8, 256, {}},
    {"16 colours, default palette", PiPattern::kNoise, 31, 17, 16, NoStoredPalette()},
    {"signature at 128", PiPattern::kRisingDiagonal, 21, 7, 256, Prefixed()},
    {"dummy block", PiPattern::kTwoRows, 19, 6, 16, DummyBlock()},
};

// The palette a file without one is shown in: the loader's default.
std::vector<uint8_t> ShownPalette(const PictureCase& c, const std::vector<uint8_t>& stored) {
  if (c.header.storePalette) return stored;
  std::vector<uint8_t> p(3 * 16);
  // Bit 1 of the index switches blue on, bit 2 red and bit 4 green, while bit 8 picks the bright
  // level. Index 10 is 8 + 2 and gives FF 00 00; index 5 is 4 + 1 and gives 00 77 77; index 8 has
  // no colour bit and stays black.
  for (int i = 0; i < 16; ++i) {
    const uint8_t level = i & 8 ? 0xFF : 0x77;
    p[3 * i] = (i & 2) ? level : 0;
    p[3 * i + 1] = (i & 4) ? level : 0;
    p[3 * i + 2] = (i & 1) ? level : 0;
  }
  return p;
}

TEST_F(PixbufLoader, NewFromFileGivesTheDecodersPixels) {
  uint32_t seed = 1;
  for (const PictureCase& c : kPictures) {
    const PiPicture picture = PiMakePicture(c.pattern, c.width, c.height, c.colorCount, seed);
    // Picture and palette of a case share one seed; the increment comes after both have used it,
    // so the next case gets other data.
    const std::vector<uint8_t> palette = PiRandomPalette(c.colorCount, seed++);
    const std::string path = Write("p.pi", PiEncodeFile(picture, palette, c.header));
    Loaded loaded;
    Load(path, &loaded);
    ASSERT_NE(loaded.pixbuf, nullptr) << c.name << ": " << loaded.Message();
    EXPECT_EQ(loaded.error, nullptr) << c.name;
    // Needs its own check because RgbOf drops an alpha channel without a trace.
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(loaded.pixbuf)) << c.name;
    const Rgb rgb = RgbOf(loaded.pixbuf);
    // Two references on purpose: an error that loader and tool have in common would pass this
    // comparison and fail the next one, against the encoder's input.
    EXPECT_TRUE(rgb == DecodeTool(path)) << c.name << ": differs from horalux-decode's";
    EXPECT_TRUE(rgb == RgbOfPicture(picture, ShownPalette(c, palette))) << c.name << ": differs from the source";
  }
}

TEST_F(PixbufLoader, IncrementalLoadsInAnyChunksGiveTheSamePixels) {
  const PiPicture picture = PiMakePicture(PiPattern::kMosaic, 123, 97, 256, 7);
  const std::vector<uint8_t> palette = PiRandomPalette(256, 7);
  const std::vector<uint8_t> file = PiEncodeFile(picture, palette);
  // With a smaller file the 4096-byte run would be a single short write, and the rounding up to
  // whole chunks checked below would not hold.
  ASSERT_GT(file.size(), 4096u) << "more than one 4096-byte chunk";
  // The header reader wants one byte past the palette.
  const size_t headerBytes = PiEncodeHeader(123, 97, 256, palette).size() + 1;
  // One whole-file load serves as the reference for all chunk sizes and, further down, for the
  // file with a dummy block, which holds the same picture and palette.
  Loaded whole;
  Load(Write("p.pi", file), &whole);
  ASSERT_NE(whole.pixbuf, nullptr) << whole.Message();
  for (size_t chunk : {1, 7, 4096}) {
    const Fed fed = FeedLoader(file, chunk);
    EXPECT_TRUE(fed.written && fed.closed) << chunk << ": " << fed.message;
    EXPECT_TRUE(fed.rgb == RgbOf(whole.pixbuf)) << "chunks of " << chunk;
    EXPECT_EQ(fed.sizeCalls, 1) << chunk;
    EXPECT_EQ(fed.width, 123);
    EXPECT_EQ(fed.height, 97);
    // Rounds the header length up to a whole number of chunks. If the loader needed 830 bytes,
    // chunks of 7 would give (830 + 6) / 7 = 119 chunks, so 833 bytes; chunks of 1 would give
    // exactly 830.
    EXPECT_EQ(fed.bytesAtSize, (headerBytes + chunk - 1) / chunk * chunk)
        << "chunks of " << chunk << ": the size comes with the chunk that completes the header";
  }
  // A later signature can still move the comment of a header with a dummy
  // block: its size comes when all bytes are in.
  PiHeaderOptions dummy;
  dummy.dummy = PiDummy::kWithSignature;
  const std::vector<uint8_t> withDummy = PiEncodeFile(picture, palette, dummy);
  const Fed fed = FeedLoader(withDummy, 7);
  EXPECT_TRUE(fed.closed) << fed.message;
  EXPECT_EQ(fed.sizeCalls, 1);
  // This holds whether the signal comes in the last write or in the close, since bytesWritten
  // stays at the file's size after the loop.
  EXPECT_EQ(fed.bytesAtSize, withDummy.size());
  EXPECT_TRUE(fed.rgb == RgbOf(whole.pixbuf));
}

TEST_F(PixbufLoader, ALongCommentDelaysTheSizeByLessThanAFewKilobytes) {
  PiHeaderOptions header;
  // Long enough that the header spans many reads of a usual size, so the header has to be looked
  // for again as bytes arrive.
  header.comment = std::string(20000, 'c');
  const PiPicture picture = PiMakePicture(PiPattern::kNoise, 40, 30, 16, 3);
  const std::vector<uint8_t> palette = PiRandomPalette(16, 3);
  const std::vector<uint8_t> file = PiEncodeFile(picture, palette, header);
  const size_t headerBytes = PiEncodeHeader(40, 30, 16, palette, header).size() + 1;
  // Single bytes make bytesAtSize exact, with no rounding to a chunk.
  const Fed fed = FeedLoader(file, 1);
  EXPECT_TRUE(fed.closed) << fed.message;
  EXPECT_EQ(fed.sizeCalls, 1);
  // The lower bound says that no size can come before the header is complete. The upper one allows
  // the loader to look for the header less often than at every byte, as long as the delay stays
  // below 4096 bytes.
  EXPECT_GE(fed.bytesAtSize, headerBytes);
  EXPECT_LT(fed.bytesAtSize, headerBytes + 4096);
  EXPECT_TRUE(fed.rgb == RgbOfPicture(picture, palette));
}

TEST_F(PixbufLoader, FileInfoReadsTheSizeAlone) {
  const PiPicture picture = PiMakePicture(PiPattern::kColumns, 29, 11, 16, 2);
  const std::string path = Write("info.pi", PiEncodeFile(picture, PiRandomPalette(16, 2)));
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  ASSERT_NE(format, nullptr);
  // The name is a new string that the caller frees, while the format itself belongs to gdk-pixbuf
  // and must not be freed.
  gchar* name = gdk_pixbuf_format_get_name(format);
  EXPECT_STREQ(name, "pi");
  g_free(name);
  EXPECT_EQ(width, 29);
  EXPECT_EQ(height, 11);
  // A size callback that asks for nothing ends the load with an error, as
  // gdk-pixbuf's own loaders do.
  const Fed fed = FeedLoader(PiEncodeFile(picture, PiRandomPalette(16, 2)), 4096, true);
  // The size did arrive, so the failed write below is the answer to the 0 by 0 request and not a
  // header that could not be read.
  EXPECT_EQ(fed.sizeCalls, 1);
  EXPECT_FALSE(fed.written);
  EXPECT_EQ(fed.rgb.width, 0);
}

TEST_F(PixbufLoader, CommentAspectAndWriterBecomeOptions) {
  const PiPicture picture = PiMakePicture(PiPattern::kNoise, 16, 4, 16, 5);
  const std::vector<uint8_t> palette = PiRandomPalette(16, 5);
  PiEncodeRequest request;
  // The request holds plain pointers into picture and palette, so both must stay alive and
  // unchanged until PiEncode returns.
  request.indices = picture.indices.data();
  request.width = 16;
  request.height = 4;
  request.colorCount = 16;
  request.palette = palette.data();
  request.comment = "sunset over the bay";
  std::vector<uint8_t> file;
  ASSERT_EQ(PiEncode(request, &file), kPiEncodeOk);
  Loaded loaded;
  Load(Write("c.pi", file), &loaded);
  ASSERT_NE(loaded.pixbuf, nullptr) << loaded.Message();
  EXPECT_STREQ(gdk_pixbuf_get_option(loaded.pixbuf, "comment"), "sunset over the bay");
  // The request sets neither aspect nor writer; both values are what PiEncode puts into the header
  // by itself.
  EXPECT_STREQ(gdk_pixbuf_get_option(loaded.pixbuf, "aspect-ratio"), "1:1");
  EXPECT_STREQ(gdk_pixbuf_get_option(loaded.pixbuf, "writer"), "HLUX");
}

TEST_F(PixbufLoader, TheCommentIsFoundInEveryHeaderVariant) {
  struct {
    const char* name;
    PiHeaderOptions header;
    const char* comment;
  } cases[] = {
      {"plain", {}, "HORALUX test picture"},
      {"signature at 128", Prefixed(), "HORALUX test picture"},
      {"dummy block", DummyBlock(), "HORALUX test picture"},
      {"dummy block without its signature", {}, "DMY dummy block"},
  };
  // The rows are patched by index, so a change in the order of the table has to be followed here.
  // Without its signature the dummy block's own text is what the loader is expected to show as the
  // comment.
  cases[3].header.dummy = PiDummy::kWithoutSignature;
  cases[0].header.hiddenComment = "not shown";
  for (const auto& c : cases) {
    const PiPicture picture = PiMakePicture(PiPattern::kNoise, 12, 6, 16, 8);
    Loaded loaded;
    Load(Write("v.pi", PiEncodeFile(picture, PiRandomPalette(16, 8), c.header)), &loaded);
    ASSERT_NE(loaded.pixbuf, nullptr) << c.name << ": " << loaded.Message();
    EXPECT_STREQ(gdk_pixbuf_get_option(loaded.pixbuf, "comment"), c.comment) << c.name;
  }
}

// Header bytes as the fixture writes them: "Pi", comment, 0x1A, a zero byte,
// then mode, two aspect bytes, depth and four writer bytes.
size_t AspectAt(const PiHeaderOptions& header) { return 2 + header.comment.size() + 1 + 1 + 1; }

TEST_F(PixbufLoader, ShiftJisCommentIsShownAsUtf8AndUnsetFieldsGiveNoOption) {
  PiHeaderOptions header;
  header.comment = "\x83\x73\x81\x5B\x83\x54\x83\x93";  // "ピーサン" in Shift_JIS
  const PiPicture picture = PiMakePicture(PiPattern::kNoise, 8, 4, 16, 6);
  std::vector<uint8_t> file = PiEncodeFile(picture, PiRandomPalette(16, 6), header);
  // With this comment of 8 bytes the offset is 2 + 8 + 1 + 1 + 1 = 13: the aspect is at 13 and 14,
  // the depth at 15 and the writer at 16 to 19. The sum only fits a header that starts at byte 0
  // and has no dummy block.
  const size_t aspect = AspectAt(header);
  file[aspect] = 0;                        // aspect not given
  file[aspect + 1] = 0;
  // Only the first of the four writer bytes is changed; one byte that is not text is enough for
  // the whole option to be left out.
  file[aspect + 3] = 0x01;                 // writer bytes that are not text
  Loaded loaded;
  Load(Write("sjis.pi", file), &loaded);
  ASSERT_NE(loaded.pixbuf, nullptr) << loaded.Message();
  EXPECT_STREQ(gdk_pixbuf_get_option(loaded.pixbuf, "comment"), "ピーサン");
  EXPECT_EQ(gdk_pixbuf_get_option(loaded.pixbuf, "aspect-ratio"), nullptr);
  EXPECT_EQ(gdk_pixbuf_get_option(loaded.pixbuf, "writer"), nullptr);
}

TEST_F(PixbufLoader, ACutFileGivesThePartDecodedAsTheConverterDrawsIt) {
  const PiPicture picture = PiMakePicture(PiPattern::kNoise, 33, 40, 256, 9);
  const std::vector<uint8_t> palette = PiRandomPalette(256, 9);
  std::vector<uint8_t> file = PiEncodeFile(picture, palette);
  const size_t header = PiEncodeHeader(33, 40, 256, palette).size();
  // Keeps the full header and half of what follows: a file of 2000 bytes with a header of 800
  // would be cut to 800 + 600 = 1400.
  file.resize(header + (file.size() - header) / 2);
  const std::string path = Write("cut.pi", file);
  Loaded loaded;
  Load(path, &loaded);
  ASSERT_NE(loaded.pixbuf, nullptr) << loaded.Message();
  // A picture that breaks off counts as a success: the caller gets the pixbuf and no error beside
  // it.
  EXPECT_EQ(loaded.error, nullptr);
  const Rgb rgb = RgbOf(loaded.pixbuf);
  EXPECT_TRUE(rgb == DecodeTool(path));
  const Rgb source = RgbOfPicture(picture, palette);
  // The first row is 33 pixels of 3 bytes, so 99 bytes.
  EXPECT_TRUE(std::equal(source.bytes.begin(), source.bytes.begin() + 3 * 33, rgb.bytes.begin()))
      << "the first row is decoded";
  // Guards the test itself: if the cut had removed nothing that shows, the comparisons above would
  // prove little.
  EXPECT_FALSE(rgb == source) << "the rest is not";
  const Fed fed = FeedLoader(file, 7);
  EXPECT_TRUE(fed.closed) << fed.message;
  EXPECT_TRUE(fed.rgb == rgb);
}

struct BrokenCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* message;  // part of the error's text
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Puts a header of the given size before 64 filler bytes instead of encoding a picture, which
// allows sizes that no real picture could have.
std::vector<uint8_t> PictureOfWidth(int32_t width, int32_t height) {
  const std::vector<uint8_t> palette = PiRandomPalette(16, 4);
  std::vector<uint8_t> file = PiEncodeHeader(width, height, 16, palette);
  file.resize(file.size() + 64, 0x55);
  return file;
}

std::vector<uint8_t> HeaderOnly() {
  std::vector<uint8_t> file = PictureOfWidth(20, 20);
  // Of the 64 filler bytes one is left, which is what the header reader needs. The header is thus
  // accepted, and the refusal must come from the missing picture data.
  file.resize(file.size() - 63);  // one byte past the palette: no seed colours
  return file;
}

std::vector<uint8_t> CutInHeader() {
  std::vector<uint8_t> file = PictureOfWidth(20, 20);
  // The palette of 16 colours alone takes 48 bytes, so 40 bytes always end inside the header.
  file.resize(40);
  return file;
}

TEST_F(PixbufLoader, BrokenFilesGiveAnErrorAndNoPicture) {
  const BrokenCase cases[] = {
      {"empty", {}, ""},
      {"text starting with Pi", Bytes("Pictures of the summer, a list.\n" + std::string(100, 'x')), "Not a Pi"},
      {"cut inside the header", CutInHeader(), "Not a Pi"},
      {"no seed colours", HeaderOnly(), "not drawn"},
      {"2 pixels wide", PictureOfWidth(2, 10), "widths from 3 to 8192"},
      {"8193 pixels wide", PictureOfWidth(8193, 10), "widths from 3 to 8192"},
      {"no rows", PictureOfWidth(10, 0), "no rows"},
  };
  for (const BrokenCase& c : cases) {
    Loaded loaded;
    Load(Write("broken.pi", c.bytes), &loaded);
    EXPECT_EQ(loaded.pixbuf, nullptr) << c.name;
    ASSERT_NE(loaded.error, nullptr) << c.name;
    EXPECT_NE(loaded.Message().find(c.message), std::string::npos) << c.name << ": " << loaded.Message();
    for (size_t chunk : {1, 4096}) {
      const Fed fed = FeedLoader(c.bytes, chunk);
      // Either step may report the failure: some files are refused while bytes come in, others
      // only once the close shows that no more will follow.
      EXPECT_FALSE(fed.written && fed.closed) << c.name << ", chunks of " << chunk;
      EXPECT_EQ(fed.rgb.width, 0) << c.name;
      EXPECT_NE(fed.message.find(c.message), std::string::npos) << c.name << ": " << fed.message;
    }
  }
}
TEST_F(PixbufLoader, AnotherKindOfFileIsRefusedOnceNoSignatureCanCome) {
  // Neither "Pi" at 0 nor at 128: known when byte 130 is in.
  const Fed fed = FeedLoader(std::vector<uint8_t>(400, 'x'), 1);
  EXPECT_FALSE(fed.written);
  // A signature at 128 takes bytes 128 and 129 counted from 0, so 130 bytes settle the question;
  // the other 270 are never offered. Feeding single bytes makes the number exact.
  EXPECT_EQ(fed.bytesWritten, 130u);
  EXPECT_NE(fed.message.find("Not a Pi"), std::string::npos) << fed.message;
}

// The module says it is thread-safe: loads on several threads at once each
// get their own picture.
TEST_F(PixbufLoader, LoadsOnSeveralThreadsAtOnce) {
  // Each Job belongs to one thread while the threads run, so right needs no lock; the main thread
  // reads it after the joins.
  struct Job {
    std::string path;
    Rgb want;
    int right = 0;
  };
  // Sized once and not grown later, because the threads hold references to its elements.
  std::vector<Job> jobs(4);
  for (size_t i = 0; i < jobs.size(); ++i) {
    const int32_t colors = i % 2 ? 256 : 16;
    // The widths 50, 53, 56 and 59 and the alternating colour counts make all pictures differ, so
    // one delivered to the wrong thread cannot match.
    const PiPicture picture = PiMakePicture(PiPattern::kMosaic, 50 + 3 * static_cast<int32_t>(i), 40, colors,
                                            static_cast<uint32_t>(i));
    const std::vector<uint8_t> palette = PiRandomPalette(colors, static_cast<uint32_t>(i));
    jobs[i].path = Write("t" + std::to_string(i) + ".pi", PiEncodeFile(picture, palette));
    jobs[i].want = RgbOfPicture(picture, palette);
  }
  std::vector<std::thread> threads;
  for (Job& job : jobs) {
    // job refers to the vector's element and not to a copy in the loop, so the capture stays valid
    // after the iteration ends.
    threads.emplace_back([&job] {
      for (int k = 0; k < 25; ++k) {
        Loaded loaded;
        loaded.pixbuf = gdk_pixbuf_new_from_file(job.path.c_str(), &loaded.error);
        if (loaded.pixbuf && RgbOf(loaded.pixbuf) == job.want) ++job.right;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Job& job : jobs) EXPECT_EQ(job.right, 25) << job.path;
}

// A viewer loads the module beside its own libraries: the decoder's names
// must not leave it, or one library's PiDecode could stand for another's.
TEST(PixbufModule, ExportsOnlyGdkPixbufsTwoEntryPoints) {
  // The third column of nm's output is the symbol name, and sorting makes the order fixed. The
  // exit status is that of sort, the last command, so a failure of nm shows in the text compared
  // below.
  RunResult r = RunCommand(std::string("nm -D --defined-only '") + HORALUX_PIXBUF_MODULE + "' | awk '{print $3}' | sort");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "fill_info\nfill_vtable\n");
}
}  // namespace
#endif
