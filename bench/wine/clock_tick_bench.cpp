// The cost of one redrawing clock tick (face copy, time text, caption,
// digits, hands, refresh to the window) in HORALUX.hpi under the test host,
// and the share of it that is the face copy. The local time is faked to move
// one second per tick, so every tick redraws; the DLL's BitBlt is timed
// through its import slot to split the face copy from the refresh.
#include <windows.h>

#include <cstdio>

#include "testhost/clock_fakes.h"
#include "testhost/test_host.h"

namespace {
// The source DC that tells the two kinds of blit apart in TimedBitBlt. It is set before that
// wrapper is put in place.
HDC faceDc = nullptr;
// The wrappers pass each call on through these four pointers, so each must hold the original
// address before the DLL next makes that call. main fills them before the first Tick.
decltype(&BitBlt) realBitBlt = nullptr;
decltype(&SetWindowTextA) realSetWindowText = nullptr;
decltype(&LineTo) realLineTo = nullptr;
decltype(&CreatePen) realCreatePen = nullptr;
// Sums of raw performance counter counts, not microseconds. main zeroes them after the warm-up and
// scales them by usPerTick at the end.
LONGLONG faceCopyTicks = 0, refreshTicks = 0, captionTicks = 0, handTicks = 0;

LONGLONG Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// The source DC picks the sum: a blit from faceDc counts as face copy, and a blit from any other
// source, whatever it draws, counts as refresh.
BOOL WINAPI TimedBitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop) {
  const LONGLONG start = Now();
  const BOOL done = realBitBlt(d, x, y, w, h, s, sx, sy, rop);
  (s == faceDc ? faceCopyTicks : refreshTicks) += Now() - start;
  return done;
}

BOOL WINAPI TimedSetWindowText(HWND hwnd, LPCSTR text) {
  const LONGLONG start = Now();
  const BOOL done = realSetWindowText(hwnd, text);
  captionTicks += Now() - start;
  return done;
}

// Shares handTicks with TimedCreatePen. Other GDI calls made for the hands are not wrapped and end
// up in the rest.
BOOL WINAPI TimedLineTo(HDC dc, int x, int y) {
  const LONGLONG start = Now();
  const BOOL done = realLineTo(dc, x, y);
  handTicks += Now() - start;
  return done;
}

HPEN WINAPI TimedCreatePen(int style, int width, COLORREF colour) {
  const LONGLONG start = Now();
  HPEN pen = realCreatePen(style, width, colour);
  handTicks += Now() - start;
  return pen;
}

// Fills a screen with a pattern that varies along both axes; sums past 255 wrap in the cast. With
// seed 7, the pixel at x = 5, y = 3 gets the bytes 12, 9 and 7, the last from (5 ^ 3) | 1.
void Paint(TestScreen& s, int seed) {
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      uint8_t* p = s.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x + seed);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = static_cast<uint8_t>((x ^ y) | 1);
    }
  }
}
}  // namespace

int main() {
  if (!HoraluxModule()) {
    std::fprintf(stderr, "cannot load HORALUX.hpi\n");
    return 1;
  }
  ScreenOptions hidden;
  hidden.visible = false;
  TestScreen face(hidden), screen;
  ScreenOptions stripOptions = hidden;
  stripOptions.width = 128;
  stripOptions.height = 12;
  TestScreen strip(stripOptions);
  Paint(face, 0);
  Paint(strip, 7);
  PumpMessages(100);

  FakeClock clock;
  // The calls run left to right and stop at the first nonzero status, so the clock starts only
  // once it has both the face and the digit strip.
  if (CallHoralux("_SetImageBM@16", face.record()) != 0 ||
      CallHoralux("_SetNumImg@16", strip.record()) != 0 ||
      CallHoralux("_StartClock@16", screen.record()) != 0) {
    std::fprintf(stderr, "cannot start the clock\n");
    return 1;
  }
  faceDc = face.dc();
  // The redirects go in after the clock has started, so nothing its start draws passes through the
  // wrappers.
  ImportRedirect bitBlt("gdi32.dll", "BitBlt", reinterpret_cast<void*>(TimedBitBlt));
  realBitBlt = reinterpret_cast<decltype(realBitBlt)>(bitBlt.original());
  ImportRedirect caption("user32.dll", "SetWindowTextA", reinterpret_cast<void*>(TimedSetWindowText));
  realSetWindowText = reinterpret_cast<decltype(realSetWindowText)>(caption.original());
  ImportRedirect lineTo("gdi32.dll", "LineTo", reinterpret_cast<void*>(TimedLineTo));
  realLineTo = reinterpret_cast<decltype(realLineTo)>(lineTo.original());
  ImportRedirect createPen("gdi32.dll", "CreatePen", reinterpret_cast<void*>(TimedCreatePen));
  realCreatePen = reinterpret_cast<decltype(realCreatePen)>(createPen.original());
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Microseconds per count of the performance counter, not per clock tick: a 10 MHz counter gives
  // 0.1.
  const double usPerTick = 1e6 / static_cast<double>(frequency.QuadPart);

  constexpr int kWarmUp = 200, kTicks = 5000;
  int second = 0;
  // The count runs on from the warm-up into the timed loop, so no time repeats: the first call
  // sets 00:00:01 and the last, number 5200, sets 01:26:40.
  auto nextSecond = [&] {
    ++second;
    clock.SetTime((second / 3600) % 24, (second / 60) % 60, second % 60);
  };
  for (int i = 0; i < kWarmUp; ++i) {
    nextSecond();
    clock.Tick();
  }
  faceCopyTicks = refreshTicks = captionTicks = handTicks = 0;
  const LONGLONG start = Now();
  for (int i = 0; i < kTicks; ++i) {
    nextSecond();
    clock.Tick();
  }
  // The span also holds the SetTime calls and the wrappers' own counter reads; what the four sums
  // do not cover of these falls into the rest below.
  const double redraw = (Now() - start) * usPerTick / kTicks;
  const double faceCopy = faceCopyTicks * usPerTick / kTicks;
  const double refresh = refreshTicks * usPerTick / kTicks;
  const double captionUs = captionTicks * usPerTick / kTicks;
  const double hands = handTicks * usPerTick / kTicks;
  const double rest = redraw - faceCopy - refresh - captionUs - hands;

  // A tick within the same second returns after reading the time.
  const LONGLONG idleStart = Now();
  // Without nextSecond the faked time stands still, so these ticks find the second already drawn.
  for (int i = 0; i < kTicks; ++i) clock.Tick();
  const double idle = (Now() - idleStart) * usPerTick / kTicks;
  CallHoralux("_StopClock@16");

  std::printf("clock tick, %d redrawing ticks on a 240 x 240 full-colour screen:\n", kTicks);
  std::printf("  redrawing tick   %8.1f us\n", redraw);
  std::printf("  face copy        %8.1f us  (%4.1f%% of the tick)\n", faceCopy, 100 * faceCopy / redraw);
  std::printf("  window refresh   %8.1f us  (%4.1f%%)\n", refresh, 100 * refresh / redraw);
  std::printf("  window caption   %8.1f us  (%4.1f%%)\n", captionUs, 100 * captionUs / redraw);
  std::printf("  hands (pens, lines) %5.1f us  (%4.1f%%)\n", hands, 100 * hands / redraw);
  std::printf("  rest (time, text, digits, pen selection) %6.1f us  (%4.1f%%)\n", rest,
              100 * rest / redraw);
  std::printf("  same-second tick %8.2f us\n", idle);
  return 0;
}
