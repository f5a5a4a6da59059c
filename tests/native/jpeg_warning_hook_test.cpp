// The JPEG core's warning hook: a caller that passes one hears each of
// libjpeg's warnings, told whether the data is damaged; the pixels and the
// status are the same with and without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/jpeg_decode.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {
// Keeps what the hook heard, in order. The corrupt field counts the warnings that were flagged as
// damaged data, so it can be lower than the number of texts.
struct Heard {
  std::vector<std::string> texts;
  int corrupt = 0;
};

// The context must point to a Heard that lives until the load returns. Each text is stored as a
// string of its own, so it can be read after the call.
void Listen(void* context, const JpegWarning& warning) {
  auto* heard = static_cast<Heard*>(context);
  heard->texts.push_back(warning.text);
  heard->corrupt += warning.corruptData;
}

std::string WriteTemp(const std::vector<uint8_t>& bytes) {
  // mkstemp replaces the X characters in place, which is why the name is a writable array. The
  // caller removes the file.
  char name[] = "/tmp/horalux-jpeg-hook-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  // The stream takes over the descriptor, so fclose closes both.
  FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return name;
}

struct Screen {
  std::vector<uint8_t> pixels;
  PixelView view;
  // The pixels start as zero, so two screens of one size can be compared byte for byte. The view
  // points into this object's own buffer, and a copy's view would still point at the original.
  Screen(int32_t width, int32_t height) : pixels(static_cast<size_t>(HostRowStride(width, 3)) * height) {
    view.pixels = pixels.data();
    view.width = width;
    view.height = height;
    view.stride = HostRowStride(width, 3);
  }
};

TEST(JpegWarningHook, HearsDamagedDataAndChangesNothingElse) {
  JpegFixture fixture;
  const std::vector<uint8_t> whole = WriteJpeg(fixture);
  std::vector<uint8_t> cut = whole;
  // Half of the file is gone, including the end marker, unlike the case that keeps it.
  cut.resize(cut.size() / 2);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool damaged;           // some warning calls the data damaged
    const char* firstText;  // the first warning, "" for none
  } cases[] = {
      {"whole", whole, false, ""},
      {"scan data cut, end marker kept", JpegScanCutWithEndMarker(whole), true,
       "Corrupt JPEG data: premature end of data segment"},
      {"the file's end cut off", cut, true, "Premature end of JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteTemp(c.bytes);
    Screen plain(fixture.width, fixture.height), hooked(fixture.width, fixture.height);
    Heard heard;
    JpegWarningHook hook;
    hook.warn = Listen;
    hook.context = &heard;
    EXPECT_EQ(JpegLoadIntoView(plain.view, path.c_str(), 0, 0), kJpegOk);
    EXPECT_EQ(JpegLoadIntoView(hooked.view, path.c_str(), 0, 0, &hook), kJpegOk);
    EXPECT_EQ(hooked.pixels, plain.pixels);
    // Compares two truth values: a damaged file needs at least one flagged warning, and the whole
    // file must have none.
    EXPECT_EQ(heard.corrupt > 0, c.damaged);
    EXPECT_EQ(heard.texts.empty() ? std::string() : heard.texts[0], c.firstText);
    std::remove(path.c_str());
  }
}

TEST(JpegWarningHook, HeaderFactsComeWithoutAScanDecoded) {
  JpegFixture fixture;
  fixture.kind = JpegKind::kProgressive;
  fixture.width = 40;
  fixture.height = 24;
  // Every scan cut away: the header alone still tells the size.
  std::vector<uint8_t> stream = WriteJpeg(fixture);
  // Keeps everything up to the start of the first scan's data.
  stream.resize(JpegScanDataStart(stream));
  const std::string path = WriteTemp(stream);
  JpegHeaderFacts facts;
  EXPECT_EQ(JpegReadHeaderFacts(path.c_str(), 0, &facts), kJpegOk);
  EXPECT_EQ(facts.width, 40);
  EXPECT_EQ(facts.height, 24);
  EXPECT_EQ(facts.components, 3);
  EXPECT_FALSE(facts.cmyk);
  // 100 bytes are enough for the search, which finds no identifier and gives 0, so an offset of -1
  // ends in the same header error as 0.
  const std::string text = WriteTemp(std::vector<uint8_t>(100, 'a'));
  EXPECT_EQ(JpegReadHeaderFacts(text.c_str(), 0, &facts), kJpegBadHeader);
  EXPECT_NE(std::string(facts.message).find("Not a JPEG file"), std::string::npos) << facts.message;
  EXPECT_EQ(JpegReadHeaderFacts(text.c_str(), -1, &facts), kJpegBadHeader) << "no JFIF identifier: from the start";
  // 40 bytes are fewer than the 64 the search needs, so the search itself fails before a header is
  // read.
  const std::string tiny = WriteTemp(std::vector<uint8_t>(40, 'a'));
  EXPECT_EQ(JpegReadHeaderFacts(tiny.c_str(), -1, &facts), kJpegSearchFailed);
  std::remove(tiny.c_str());
  EXPECT_EQ(JpegReadHeaderFacts("/nonexistent/x.jpg", 0, &facts), kJpegCannotOpen);
  std::remove(path.c_str());
  std::remove(text.c_str());
}
}  // namespace
