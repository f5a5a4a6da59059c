#include "image/pi_decode.h"

#include <cstddef>
#include <cstring>

#include "core/cpu_features.h"
#include "image/machine_words.h"
#include "image/pi_codes.h"
#include "image/pi_header.h"
#include "image/pi_input.h"
#include "image/pi_memory.h"
#include "image/pi_stream.h"

// A load passes header results on shifted by one.
static_assert(kPiHeaderNotPi - 1 == kPiLoadNotPi, "header results shift by one");
static_assert(kPiHeaderCannotRead - 1 == kPiLoadCannotRead, "header results shift by one");
static_assert(kPiHeaderNoMemory - 1 == kPiLoadNoMemory, "header results shift by one");

namespace {
// Image size of the last header read by a load.
int32_t piWidth = 0;
int32_t piHeight = 0;
// The index image of the running decode: 4 x width seed bytes, then the pixels.
uint8_t* piPixels = nullptr;
// Whether the last decode's steps reached the picture's end.
bool piDecodeComplete = false;

constexpr int32_t kNoPosition = kPiNoPosition;
// Room before the first pixel: four rows at the widest width.
constexpr int64_t kSeedRoom = 4 * int64_t{kPiMaxWidth};

void FreeDecodeState() {
  PiRelease(piPixels);
  piPixels = nullptr;
  PiFreeColorLists();
  PiCloseInput();
}

// Source offset of a copy. Every offset is negative and at least -2w, so the
// source always lies before F and after the start of the 4w seed area.
ptrdiff_t CopyOffset(int32_t code, const uint8_t* p, ptrdiff_t f, ptrdiff_t w) {
  return PiCopyOffset(code, w, p[f - 2] == p[f - 1]);
}

// Copies count pixels from offset s in increasing order, so a source that
// overlaps the run repeats its pattern. A step of at most -s bytes reads only
// bytes already final, so it equals the copy pixel by pixel. For the periods
// 2 and 4 the pattern is widened to a word, which stays in phase from word to
// word. Far from the image's end the last word may reach up to a word past
// the run: those pixels are not decoded yet, the next steps write over them,
// and a decode that stops clears them (ClearPastDecoded). Near the end nothing
// past the run is written.
void CopyRun(uint8_t* p, ptrdiff_t f, ptrdiff_t s, ptrdiff_t count, ptrdiff_t total) {
  uint8_t* d = p + f;
  uint8_t* end = d + count;
  ptrdiff_t distance = -s;
  bool roomAfter = f + count + kMachineWordBytes <= total;
  if (distance >= kMachineWordBytes) {
    if (roomAfter) {
      do {
        StoreUnaligned(d, LoadUnaligned<MachineWord>(d + s));
        d += kMachineWordBytes;
      } while (d < end);
      return;
    }
    for (; end - d >= kMachineWordBytes; d += kMachineWordBytes) {
      StoreUnaligned(d, LoadUnaligned<MachineWord>(d + s));
    }
  } else if (distance == 2 || distance == 4) {
    // Whole loads, not bytes: the word is read back at once.
    const MachineWord pattern =
        distance == 2 ? MachineWord{LoadUnaligned<uint16_t>(d + s)} * (~MachineWord{0} / 0xFFFFu)
                      : MachineWord{LoadUnaligned<uint32_t>(d + s)} * (~MachineWord{0} / 0xFFFFFFFFu);
    if (roomAfter) {
      do {
        StoreUnaligned(d, pattern);
        d += kMachineWordBytes;
      } while (d < end);
      return;
    }
    for (; end - d >= kMachineWordBytes; d += kMachineWordBytes) StoreUnaligned(d, pattern);
  }
  if (distance >= 4) {
    for (; end - d >= 4; d += 4) std::memcpy(d, d + s, 4);
  }
  for (; end - d >= 2; d += 2) std::memcpy(d, d + s, 2);
  if (d < end) *d = d[s];
}

// Pixels from decoded on that a copy wrote ahead are set back to index 0, as
// pixels the data never reached. P[0] and P[1] hold the seed pair until they
// are decoded over, so they stay.
void ClearPastDecoded(uint8_t* p, ptrdiff_t decoded, ptrdiff_t total) {
  ptrdiff_t from = decoded < 2 ? 2 : decoded;
  ptrdiff_t ahead = total - from < kMachineWordBytes ? total - from : kMachineWordBytes;
  if (ahead > 0) std::memset(p + from, 0, static_cast<size_t>(ahead));
}

// Reads steps into the index image until it is full or a read fails; returns
// the number of pixels decoded. Positions are pointer-sized: the image's
// 536,862,720 pixels at most fit, and the DLL keeps them in single registers.
//
// Codes are read here from a window of up to 32 bits taken at a bit place
// kept in a register (pi_input.h); the window serves the following codes
// while it holds their bits, and is taken again at the place when it does not.
// The input state is stored back only where something reads it: before
// each call of a stream reader and when the loop ends. Near the block's end,
// or for a length code too long for a window, the stream's own reader takes
// the code from the stored state, and the place is taken up again after it.
// The index image is restrict: its stores touch neither the state nor the
// lists.
// MoveColor is the list move, PiMoveColor or its shuffle form; n is the
// colour count (piColorCount), a constant so that a 16-colour list's move
// and place are known at compile time.
template <void (*MoveColor)(PiListView, int32_t), int32_t n>
__attribute__((always_inline)) inline ptrdiff_t DecodeStepsWith(uint8_t* __restrict p, ptrdiff_t w,
                                                                ptrdiff_t total) {
  static_assert(n == 16 || n == 256, "Pi pictures have 16 or 256 colours");
  const uint8_t* const in = piInput;
  const ColorCodeTable& colorCodes = n == 16 ? kColorCodes16 : kColorCodes256;
  constexpr uint32_t longestColorCode = n == 16 ? 6 : 14;
  uint8_t* const lists = piColorListBlock;
  uint32_t bit = PiBitPlace();
  uint32_t limit = PiWindowLimit();
  // The place the input state stands at; the loop's codes move bit past it.
  uint32_t stored = bit;
  // The next `have` bits from the place, first bit most significant, then
  // zeros. A window is taken only below limit, so its 32 bits end before the
  // block's last byte.
  uint32_t window = 0;
  uint32_t have = 0;

  // Whether the next k bits are in the window, taking it again if need be.
  auto ready = [&](uint32_t k) __attribute__((always_inline)) -> bool {
    if (have >= k) return true;
    if (bit >= limit) return false;
    window = PiWindowAt(in, bit);
    have = 32;
    return true;
  };
  auto take = [&](uint32_t k) __attribute__((always_inline)) {
    window <<= k;
    have -= k;
    bit += k;
  };
  // Before a stream reader, and at the end: the state from the place, once
  // the loop has taken bits since the state was last read. (Only then does
  // the place stand for the state: codes are taken only below a nonzero limit.)
  auto store = [&]() __attribute__((always_inline)) {
    if (bit != stored) PiStoreBitPlace(in, bit);
  };
  // After a stream reader: the place from the state it left.
  auto resume = [&]() __attribute__((always_inline)) {
    bit = PiBitPlace();
    stored = bit;
    limit = PiWindowLimit();
    have = 0;
  };

  // The colour after previous, or a negative result.
  auto readColor = [&](int32_t previous) __attribute__((always_inline)) -> int32_t {
    if (static_cast<uint32_t>(previous) >= static_cast<uint32_t>(n) || !ready(longestColorCode)) {
      store();
      int32_t c = PiReadColor(previous);
      resume();
      return c;
    }
    ColorCodeEntry e = colorCodes.entries[window >> 25];
    uint32_t suffix = (window << e.prefixBits) >> (32 - e.suffixBits);
    take(e.prefixBits + e.suffixBits);
    uint8_t* list = lists + previous * n;
    int32_t at = PiListPosition(static_cast<int32_t>(e.base + suffix), n);
    uint8_t color = list[at];
    MoveColor({list, n}, at);
    return color;
  };

  // Pixel pairs of a length code: k ones, a zero and k bits, 2k + 1 in all.
  // The zeros after the window's bits end the ones, so k counts only ones
  // the window holds; when the code does not fit, a fresh window (32 bits)
  // holds any with up to 15 ones. Longer codes, and codes near the block's
  // end, go to the stream's reader. Negative when the read fails.
  auto readLength = [&]() __attribute__((always_inline)) -> int32_t {
    if (ready(1)) {
      uint32_t k = static_cast<uint32_t>(__builtin_clz(~window | 1));
      if (2 * k + 1 > have && have < 32 && bit < limit) {
        window = PiWindowAt(in, bit);
        have = 32;
        k = static_cast<uint32_t>(__builtin_clz(~window | 1));
      }
      if (2 * k + 1 <= have) {
        uint32_t rest = k == 0 ? 0 : (window << (k + 1)) >> (32 - k);
        take(2 * k + 1);
        return static_cast<int32_t>((uint32_t{1} << k) + rest);
      }
    }
    store();
    int32_t pairs = PiReadLength();
    resume();
    return pairs;
  };

  auto steps = [&]() __attribute__((always_inline)) -> ptrdiff_t {
    ptrdiff_t f = 0;
    int32_t previous = kNoPosition;
    while (f < total) {
      int32_t code;
      if (ready(3)) {
        uint32_t r = window >> 30;
        uint32_t isLong = r == 3;
        code = static_cast<int32_t>(isLong ? 3 + ((window >> 29) & 1) : r);
        take(2 + isLong);
      } else {
        store();
        code = PiReadPosition();
        resume();
        if (code < 0) return f;
      }
      if (code == previous) {
        previous = kNoPosition;
        int32_t more = 1;
        while (more == 1) {
          int32_t c = readColor(p[f - 1]);
          if (c < 0) return f;
          p[f] = static_cast<uint8_t>(c);
          int32_t d = readColor(c);
          if (d < 0) return f + 1;
          if (f + 1 < total) p[f + 1] = static_cast<uint8_t>(d);
          f += 2;
          if (f >= total) return total;
          if (ready(1)) {
            more = static_cast<int32_t>(window >> 31);
            take(1);
          } else {
            store();
            more = PiReadBits(1);
            resume();
            if (more < 0) return f;
          }
        }
        continue;
      }
      previous = code;
      int32_t pairs = readLength();
      if (pairs < 0) return f;
      // 2 x pairs can pass 2^31; the count is cut to what is left first.
      ptrdiff_t left = total - f;
      ptrdiff_t count = static_cast<ptrdiff_t>(pairs) > left / 2 ? left : 2 * static_cast<ptrdiff_t>(pairs);
      CopyRun(p, f, CopyOffset(code, p, f, w), count, total);
      f += count;
    }
    return total;
  };
  const ptrdiff_t decoded = steps();
  store();
  return decoded;
}

ptrdiff_t DecodeStepsWordMoves(uint8_t* __restrict p, ptrdiff_t w, ptrdiff_t total) {
  if (piColorCount == 16) return DecodeStepsWith<PiMoveColor, 16>(p, w, total);
  return DecodeStepsWith<PiMoveColor, 256>(p, w, total);
}

#if HORALUX_X86
// flatten brings the loop and its lambdas into this function, where SSSE3 is
// allowed, so that the shuffle is inlined into them too (a lambda on its own
// is compiled without SSSE3 and may not take it in).
__attribute__((target("ssse3"), flatten)) ptrdiff_t DecodeStepsShuffleMoves(uint8_t* __restrict p, ptrdiff_t w,
                                                                          ptrdiff_t total) {
  if (piColorCount == 16) return DecodeStepsWith<PiMoveColorShuffle, 16>(p, w, total);
  return DecodeStepsWith<PiMoveColorShuffle, 256>(p, w, total);
}
#endif

// The shuffle moves where core/cpu_features allows them.
ptrdiff_t DecodeSteps(uint8_t* p, ptrdiff_t w, ptrdiff_t total) {
#if HORALUX_X86
  if (CpuUseSsse3()) return DecodeStepsShuffleMoves(p, w, total);
#endif
  return DecodeStepsWordMoves(p, w, total);
}

void WriteToView(const uint8_t* image, int32_t w, int32_t h, const PixelView& view, int32_t flags) {
  int32_t x0 = 0, y0 = 0;
  if (flags & kPiAtDrawingPosition) {
    x0 = PlaceCoordinate(view.cursorX, view.width);
    y0 = PlaceCoordinate(view.cursorY, view.height);
  }
  const int64_t cw = ClippedExtent(w, x0, view.width);
  const int64_t ch = ClippedExtent(h, y0, view.height);
  if (cw <= 0 || ch <= 0) return;
  // Blue, green, red of every index in the first three bytes of a word.
  uint32_t pixels[256];
  if (!view.paletteMode) {
    for (int32_t i = 0; i < 256; ++i) {
      const uint8_t* rgb = piPalette[i];
      uint8_t bgr0[4] = {rgb[2], rgb[1], rgb[0], 0};
      std::memcpy(&pixels[i], bgr0, 4);
    }
  }
  for (int64_t r = 0; r < ch; ++r) {
    const uint8_t* source = image + r * w;
    uint8_t* row = RowFromTop(view, static_cast<int32_t>(y0 + r));
    if (view.paletteMode) {
      std::memcpy(row + x0, source, static_cast<size_t>(cw));
      continue;
    }
    uint8_t* out = row + 3 * int64_t{x0};
    // Each pixel is one 4-byte store whose fourth byte the next pixel
    // overwrites; the row's last pixel goes as three bytes.
    for (int64_t x = 0; x + 1 < cw; ++x, out += 3) std::memcpy(out, &pixels[source[x]], 4);
    std::memcpy(out, &pixels[source[cw - 1]], 3);
  }
}
}  // namespace

bool PiLastDecodeComplete() { return piDecodeComplete; }

int32_t PiDecode(const char* fileName, const PixelView& view, int32_t flags) {
  piDecodeComplete = false;
  // The seed area's room depends on the width.
  if (!PiSizeFits(piWidth, piHeight)) return kPiLoadBadWidth;
  int32_t opened = PiOpenInput(fileName);
  if (opened == kPiInputCannotOpen) return kPiLoadCannotReopen;
  if (opened == kPiInputNoData) return kPiLoadNoData;
  if (opened != kPiInputOk) return kPiLoadNoMemory;

  // At most 8,192 x 65,535 pixels: the size fits in 32 bits, but the
  // arithmetic is 64-bit so that no width/height combination can wrap.
  int64_t w = piWidth, h = piHeight;
  int64_t total = w * h;
  piPixels = static_cast<uint8_t*>(PiTake(static_cast<size_t>(total + kSeedRoom)));
  if (!piPixels || !PiInitColorLists()) {
    FreeDecodeState();
    return kPiLoadNoMemory;
  }
  uint8_t* p = piPixels + 4 * w;
  // Pixels the data does not reach show index 0.
  std::memset(p, 0, static_cast<size_t>(total + kSeedRoom - 4 * w));

  int32_t a = PiReadColor(0);
  int32_t b = a < 0 ? a : PiReadColor(a);
  if (b < 0) {
    FreeDecodeState();
    return kPiLoadNoData;
  }
  // P[-k] is a for even k and b for odd k; P[0], P[1] are decoded over.
  // They exist only in a picture of two pixels or more: at width 8,192 the
  // seed area fills the 32,768 spare bytes, so with height 0 they would lie
  // beyond the buffer.
  for (int64_t k = 1; k <= 4 * w; ++k) p[-k] = static_cast<uint8_t>(k % 2 == 0 ? a : b);
  if (total > 0) p[0] = static_cast<uint8_t>(a);
  if (total > 1) p[1] = static_cast<uint8_t>(b);

  const ptrdiff_t decoded = DecodeSteps(p, static_cast<ptrdiff_t>(w), static_cast<ptrdiff_t>(total));
  piDecodeComplete = decoded >= total;
  ClearPastDecoded(p, decoded, static_cast<ptrdiff_t>(total));
  PiCloseInput();
  WriteToView(p, piWidth, piHeight, view, flags);
  FreeDecodeState();
  return kPiLoadOk;
}

PiLoadResult PiLoadView(const char* fileName, const PixelView& view, int32_t flags, uint8_t* paletteBuffer) {
  PiLoadResult result;
  int32_t size[2];
  int32_t header = PiReadHeader(fileName, size);
  piWidth = size[0];
  piHeight = size[1];
  // PiDecode refuses a size the loader does not decode before it opens the file.
  result.status = header != kPiHeaderOk ? header - 1 : PiDecode(fileName, view, flags);
  if (result.status != kPiLoadOk) return result;
  if (view.paletteMode) {
    if (paletteBuffer) std::memcpy(paletteBuffer, piPalette, sizeof piPalette);
    result.palette = paletteBuffer ? paletteBuffer : &piPalette[0][0];
  }
  result.refresh = !(flags & kPiNoRefresh);
  return result;
}

static_assert(kPiMinWidth == 3 && kPiMaxWidth == 8192, "the status text names the width limits");

const char* PiLoadStatusText(int32_t status) {
  switch (status) {
    case kPiLoadOk: return "loaded";
    case kPiLoadBadWidth: return "width outside 3 to 8192, or the file cannot be opened again";
    case kPiLoadNotPi: return "not a Pi file, its header is incomplete, or it holds no data";
    case kPiLoadCannotRead: return "the file cannot be opened or read";
    case kPiLoadNoMemory: return "not enough memory for the picture";
    default: return "unknown status";
  }
}
