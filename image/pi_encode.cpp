// Pi encoder. The parse works on the index image exactly as the decoder will
// hold it (the seed area before pixel 0 included), so every copy it chooses
// reproduces the picture.
//
// The optimal parse is a backward dynamic programme over pixel pairs: for
// every pair and every previous position code it keeps the cheapest way to
// the end, over copies of every code and length class and literal runs. A
// literal's cost depends on the colour lists' move-to-front state, which
// depends on the path; the programme takes it from an estimate (first the
// state of an all-literal path, then the state along the previous pass's
// path), and every pass is emitted exactly, keeping the smallest stream.
#include "image/pi_encode.h"

#include <algorithm>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "image/pi_codes.h"

namespace {
constexpr uint32_t kInfinite = 1u << 30;
// Pairs per programme segment: bounds its memory on very large pictures.
constexpr int64_t kSegmentPairs = int64_t{1} << 22;
// Copies up to this many pairs are tried at every length; longer ones at
// the top of each length class and at their full length.
constexpr uint32_t kEveryLengthUpTo = 8;
constexpr int32_t kMaxParsePasses = 4;
// A copy this long is taken as it stands, at its full length: the programme
// runs only between such copies, which keeps flat pictures fast. Shorter
// thresholds cost size on drawings (64 pairs: 5% larger files).
constexpr uint32_t kNiceCopy = 256;
// Copied pairs in copies at least this long keep their previous literal
// estimate: a literal there would never win.
constexpr uint32_t kLongCopy = 64;
constexpr int32_t kInRun = 5;  // parse state: inside a literal run
constexpr uint8_t kNoCode = 0x0F;
constexpr int32_t kEmitFailed = -2;

const uint8_t kSignature[2] = {'P', 'i'};
constexpr uint8_t kCommentEnd = 0x1A;
constexpr uint8_t kDepth16 = 4, kDepth256 = 8;
const uint8_t kWriter[4] = {'H', 'L', 'U', 'X'};
// The loader refuses shorter files; the decoder never uses the last byte.
constexpr size_t kShortestFile = 70;

// The decoder's index image: 4w seed bytes, the pixels, then padding so
// that word-wise comparisons may read past the end.
struct Picture {
  std::vector<uint8_t> buffer;
  const uint8_t* v = nullptr;  // pixel 0
  int64_t w = 0, total = 0, pairs = 0;
  int32_t colors = 16;
  uint8_t seedA = 0, seedB = 0;
};

struct BitWriter {
  std::vector<uint8_t>* out = nullptr;
  uint64_t acc = 0;
  int32_t pending = 0;  // bits in acc not yet written
  uint64_t count = 0;
};

// Keeps fewer than 32 bits pending, so a code of up to 32 bits always fits.
void Put(BitWriter& b, uint32_t bits, int32_t count) {
  b.acc = (b.acc << count) | bits;
  b.pending += count;
  b.count += static_cast<uint64_t>(count);
  if (b.pending >= 32) {
    b.pending -= 32;
    const uint32_t word = static_cast<uint32_t>(b.acc >> b.pending);
    const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                              static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    b.out->insert(b.out->end(), bytes, bytes + 4);
    b.acc &= (uint64_t{1} << b.pending) - 1;
  }
}

void PutCode(BitWriter& b, const PiCode& code) { Put(b, code.bits, code.count); }

void PutLength(BitWriter& b, uint32_t pairs) {
  const int32_t k = PiFloorLog2(pairs);
  if (k == 0) return Put(b, 0, 1);
  Put(b, (1u << k) - 1, k);
  Put(b, 0, 1);
  Put(b, pairs - (1u << k), k);
}

void FlushBits(BitWriter& b) {
  while (b.pending >= 8) {
    b.pending -= 8;
    b.out->push_back(static_cast<uint8_t>(b.acc >> b.pending));
  }
  if (b.pending > 0) b.out->push_back(static_cast<uint8_t>(b.acc << (8 - b.pending)));
  b.pending = 0;
  b.acc = 0;
}

// The colour lists exactly as the decoder keeps them.
struct ColorLists {
  std::vector<uint8_t> entries;
  int32_t colors = 16;
};

void InitLists(ColorLists& lists, int32_t colors) {
  lists.colors = colors;
  lists.entries.resize(static_cast<size_t>(colors) * colors);
  for (int32_t p = 0; p < colors; ++p) {
    for (int32_t k = 0; k < colors; ++k) lists.entries[static_cast<size_t>(p) * colors + k] = PiInitialListEntry(p, k, colors);
  }
}

uint8_t* ListOf(ColorLists& lists, uint8_t previous) {
  return lists.entries.data() + static_cast<size_t>(previous) * lists.colors;
}

// Rank (1 at the most recent end) of color in previous's list. Searched
// from the recent end, where a picture's colours mostly are.
int32_t RankOf(ColorLists& lists, uint8_t previous, uint8_t color) {
  const uint8_t* list = ListOf(lists, previous);
  int32_t at = lists.colors - 1;
  while (list[at] != color) --at;
  return lists.colors - at;
}

// Writes the code of color after previous and moves it as the decoder will.
void PutColor(BitWriter& b, ColorLists& lists, uint8_t previous, uint8_t color) {
  const int32_t n = RankOf(lists, previous, color);
  PutCode(b, PiColorCode(n, lists.colors));
  PiMoveToRecent(ListOf(lists, previous), lists.colors, PiListPosition(n, lists.colors));
}

struct CostTables {
  uint8_t color[257] = {};  // bits of the colour code of rank n
  uint8_t position[kPiPositionCount] = {};
};

void FillCosts(CostTables& t, int32_t colors) {
  for (int32_t n = 1; n <= colors; ++n) t.color[n] = static_cast<uint8_t>(PiColorCode(n, colors).count);
  for (int32_t c = 0; c < kPiPositionCount; ++c) t.position[c] = static_cast<uint8_t>(kPiPositionCodes[c].count);
}

bool LeftPixelsEqual(const Picture& p, int64_t pair) { return p.v[2 * pair - 2] == p.v[2 * pair - 1]; }

int64_t OffsetAt(const Picture& p, int32_t code, int64_t pair) {
  return PiCopyOffset(code, p.w, LeftPixelsEqual(p, pair));
}

// Does a copy from offset s reproduce pair i? Pixels at the end and beyond
// are dropped by the decoder and so always match.
bool PairMatches(const Picture& p, int64_t i, int64_t s) {
  const int64_t j = 2 * i;
  if (p.v[j + s] != p.v[j]) return false;
  return j + 1 >= p.total || p.v[j + 1 + s] == p.v[j + 1];
}

// Pairs from pair i that a copy from offset s reproduces, at most limit.
int64_t MatchPairs(const Picture& p, int64_t i, int64_t s, int64_t limit) {
  const int64_t j0 = 2 * i;
  int64_t j = j0;
  const int64_t end = std::min(p.total, j0 + 2 * limit);
  while (j + 8 <= end) {
    uint64_t a, b;
    std::memcpy(&a, p.v + j, 8);
    std::memcpy(&b, p.v + j + s, 8);
    if (a != b) break;
    j += 8;
  }
  while (j < end && p.v[j] == p.v[j + s]) ++j;
  if (j >= p.total) return std::min(limit, (p.total - j0 + 1) / 2);
  return std::min(limit, (j - j0) / 2);
}

// Literal estimate of pair i under the lists as they stand, without moving.
uint16_t LiteralEstimate(const Picture& p, ColorLists& lists, const CostTables& t, int64_t i) {
  const int64_t j = 2 * i;
  const uint8_t c = p.v[j];
  uint32_t bits = t.color[RankOf(lists, p.v[j - 1], c)];
  bits += j + 1 < p.total ? t.color[RankOf(lists, c, p.v[j + 1])] : t.color[1];
  return static_cast<uint16_t>(bits);
}

// Writes literal pair i. A second pixel beyond the end takes rank 1, the
// cheapest code: the decoder drops it.
void PutLiteralPair(BitWriter& b, ColorLists& lists, const Picture& p, int64_t i) {
  const int64_t j = 2 * i;
  const uint8_t c = p.v[j];
  PutColor(b, lists, p.v[j - 1], c);
  if (j + 1 < p.total) {
    PutColor(b, lists, c, p.v[j + 1]);
  } else {
    PutCode(b, PiColorCode(1, lists.colors));
  }
}

// Literal estimates of an all-literal path: the first pass's model.
void EstimateAllLiteral(const Picture& p, const CostTables& t, std::vector<uint16_t>& lit) {
  ColorLists lists;
  InitLists(lists, p.colors);
  // The seeds' codes move the lists first, as in the stream.
  PiMoveToRecent(ListOf(lists, 0), p.colors, PiListPosition(RankOf(lists, 0, p.seedA), p.colors));
  PiMoveToRecent(ListOf(lists, p.seedA), p.colors,
                 PiListPosition(RankOf(lists, p.seedA, p.seedB), p.colors));
  for (int64_t i = 0; i < p.pairs; ++i) {
    lit[static_cast<size_t>(i)] = LiteralEstimate(p, lists, t, i);
    const int64_t j = 2 * i;
    const uint8_t c = p.v[j];
    PiMoveToRecent(ListOf(lists, p.v[j - 1]), p.colors, PiListPosition(RankOf(lists, p.v[j - 1], c), p.colors));
    if (j + 1 < p.total) {
      PiMoveToRecent(ListOf(lists, c), p.colors, PiListPosition(RankOf(lists, c, p.v[j + 1]), p.colors));
    }
  }
}

// The programme's tables for one segment, indexed from its first pair.
// What the programme reads of a later pair, in one cache line's quarter.
struct Node {
  uint32_t best1;  // cheapest copy
  uint32_t best2;  // cheapest copy of another code
  uint32_t run;    // cheapest from inside a literal run
  uint8_t codes;   // code of best1 | code of best2 << 4
  uint8_t cont;    // the run goes on after this pair
};

struct Programme {
  std::vector<Node> node;
  std::vector<uint32_t> len1, len2;
};

// PiLengthCodeBits for the programme's inner loop.
inline uint32_t LengthBits(uint32_t pairs) { return 2 * static_cast<uint32_t>(31 - __builtin_clz(pairs)) + 1; }
static_assert(PiLengthCodeBits(1) == 1 && PiLengthCodeBits(2) == 3 && PiLengthCodeBits(255) == 15, "length code");

uint32_t AddCost(uint32_t a, uint32_t b) { return std::min(kInfinite, a + b); }

// Cheapest way to the end from pair index x (relative) with previous code g.
// The node after the segment's last pair holds what its end costs: nothing,
// or the long copy that follows.
inline uint32_t CostFrom(const Programme& d, const CostTables& t, size_t x, int32_t g) {
  const uint32_t copy = (d.node[x].codes & kNoCode) == g ? d.node[x].best2 : d.node[x].best1;
  return std::min(copy, AddCost(t.position[g], d.node[x].run));
}

// The long copy at a segment's end: the longest code and the longest of
// another code, each at its full length.
struct LongCopy {
  uint32_t cost[2] = {kInfinite, kInfinite};
  uint32_t pairs[2] = {0, 0};
  int32_t code[2] = {kNoCode, kNoCode};
};

LongCopy LongCopyAt(const Picture& p, const CostTables& t, int64_t a) {
  LongCopy l;
  for (int32_t code = 0; code < kPiPositionCount; ++code) {
    const uint32_t m = static_cast<uint32_t>(MatchPairs(p, a, OffsetAt(p, code, a), kPiMaxCopyPairs));
    if (m == 0) continue;
    const uint32_t cost = t.position[code] + static_cast<uint32_t>(PiLengthCodeBits(m));
    if (m > l.pairs[0]) {
      l.pairs[1] = l.pairs[0], l.cost[1] = l.cost[0], l.code[1] = l.code[0];
      l.pairs[0] = m, l.cost[0] = cost, l.code[0] = code;
    } else if (m > l.pairs[1]) {
      l.pairs[1] = m, l.cost[1] = cost, l.code[1] = code;
    }
  }
  return l;
}

// The six copy sources, code 0's two steps first: bit k of a pair's match
// mask tells whether a copy from offset k reproduces it; bit kLeftEqualBit
// whether the two pixels left of the pair are equal (code 0's step).
constexpr int kSources = 6;
constexpr int kLeftEqualBit = 6;

uint8_t MaskOf(const uint8_t* v, const int64_t* offsets, int64_t i) {
  uint16_t a, b;
  std::memcpy(&a, v + 2 * i, 2);
  uint32_t mask = 0;
  for (int k = 0; k < kSources; ++k) {
    std::memcpy(&b, v + 2 * i + offsets[k], 2);
    mask |= static_cast<uint32_t>(a == b) << k;
  }
  return static_cast<uint8_t>(mask | static_cast<uint32_t>(v[2 * i - 2] == v[2 * i - 1]) << kLeftEqualBit);
}

void FindMatches(const Picture& p, std::vector<uint8_t>& masks) {
  masks.resize(static_cast<size_t>(p.pairs));
  const int64_t w = p.w;
  const int64_t offsets[kSources] = {-2, -4, -w, -2 * w, -w + 1, -w - 1};
  uint8_t* m = masks.data();
  const int64_t whole = p.total / 2;  // pairs with both pixels in the picture
  const uint8_t* v = p.v;
  int64_t i = 0;
#ifdef __SSE2__
  // Eight pairs at a time: a pair matches where its 16-bit word does.
  const __m128i low = _mm_set1_epi16(0xFF);
  for (; i + 8 <= whole; i += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i));
    __m128i mask = _mm_setzero_si128();
    for (int k = 0; k < kSources; ++k) {
      const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i + offsets[k]));
      mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi16(here, from), _mm_set1_epi16(static_cast<short>(1 << k))));
    }
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i - 2));
    const __m128i leftEqual = _mm_cmpeq_epi16(_mm_and_si128(left, low), _mm_srli_epi16(left, 8));
    mask = _mm_or_si128(mask, _mm_and_si128(leftEqual, _mm_set1_epi16(1 << kLeftEqualBit)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + i), _mm_packus_epi16(mask, mask));
  }
#endif
  for (; i < whole; ++i) m[i] = MaskOf(v, offsets, i);
  if (whole < p.pairs) {  // the last pair's second pixel lies beyond the end: it always matches
    uint8_t mask = static_cast<uint8_t>(LeftPixelsEqual(p, whole) << kLeftEqualBit);
    for (int k = 0; k < kSources; ++k) mask = static_cast<uint8_t>(mask | PairMatches(p, whole, offsets[k]) << k);
    m[whole] = mask;
  }
}

// Bit c: a copy with position code c reproduces the pair.
inline uint32_t CodeMask(uint8_t sources) {
  const uint32_t step = sources >> kLeftEqualBit & 1 ? sources & 1u : sources >> 1 & 1u;
  return step | (sources >> 1 & 0x1Eu);
}

// Marks the pairs from which some code copies at least kNiceCopy pairs.
void MarkLongCopies(const Picture& p, const std::vector<uint8_t>& masks, std::vector<uint8_t>& marks) {
  marks.assign(static_cast<size_t>(p.pairs), 0);
  uint32_t runs[kSources] = {};
  for (int64_t i = p.pairs - 1; i >= 0; --i) {
    const uint8_t mask = masks[static_cast<size_t>(i)];
    for (int k = 0; k < kSources; ++k) runs[k] = mask >> k & 1 ? std::min(runs[k] + 1, kNiceCopy) : 0;
    const uint32_t pairStep = LeftPixelsEqual(p, i) ? runs[0] : runs[1];
    const uint32_t longest = std::max({pairStep, runs[2], runs[3], runs[4], runs[5]});
    marks[static_cast<size_t>(i)] = longest >= kNiceCopy;
  }
}

void SolveSegment(const Picture& p, const CostTables& t, const std::vector<uint16_t>& lit,
                  const std::vector<uint8_t>& masks, int64_t s0, int64_t s1, const LongCopy* after,
                  Programme& d) {
  const size_t n = static_cast<size_t>(s1 - s0);
  d.node.assign(n + 1, Node{0, 0, 0, kNoCode | kNoCode << 4, 0});
  if (after) {
    // No literal run may go on into the long copy.
    d.node[n] = Node{after->cost[0], after->cost[1], kInfinite,
                     static_cast<uint8_t>(after->code[0] | after->code[1] << 4), 0};
  }
  d.len1.assign(n + 1, 0);
  d.len2.assign(n + 1, 0);
  uint32_t runs[kSources] = {};  // matching pairs from the current pair, cut at the segment's end
  for (int64_t i = s1 - 1; i >= s0; --i) {
    const size_t x = static_cast<size_t>(i - s0);
    const uint8_t mask = masks[static_cast<size_t>(i)];
    for (int k = 0; k < kSources; ++k) runs[k] = mask >> k & 1 ? runs[k] + 1 : 0;

    const uint32_t literal = lit[static_cast<size_t>(i)];
    if (i + 1 == p.pairs) {
      d.node[x].run = literal;  // the end needs no closing bit
    } else if (x + 1 == n && !after) {
      d.node[x].run = literal + 1;  // the run goes on into the next segment
      d.node[x].cont = 1;
    } else if (d.node[x + 1].run < d.node[x + 1].best1) {
      d.node[x].run = AddCost(literal + 1, d.node[x + 1].run);
      d.node[x].cont = 1;
    } else {
      d.node[x].run = AddCost(literal + 1, d.node[x + 1].best1);
    }

    const uint32_t lengths[kPiPositionCount] = {LeftPixelsEqual(p, i) ? runs[0] : runs[1], runs[2], runs[3],
                                                runs[4], runs[5]};
    uint32_t b1 = kInfinite, b2 = kInfinite, l1 = 0, l2 = 0;
    int32_t c1 = kNoCode, c2 = kNoCode;
    for (int32_t c = 0; c < kPiPositionCount; ++c) {
      const uint32_t m = lengths[c];
      if (m == 0) continue;
      uint32_t best = kInfinite, bestLen = 0;
      auto consider = [&](uint32_t len) {
        const uint32_t cost = t.position[c] + LengthBits(len) + CostFrom(d, t, x + len, c);
        if (cost < best || (cost == best && len > bestLen)) {
          best = cost;
          bestLen = len;
        }
      };
      const uint32_t every = std::min(m, kEveryLengthUpTo);
      for (uint32_t len = 1; len <= every; ++len) consider(len);
      if (m > kEveryLengthUpTo) {
        for (uint32_t top = 2 * kEveryLengthUpTo - 1; top < m; top = 2 * top + 1) consider(top);
        consider(m);
      }
      if (best < b1) {
        b2 = b1, l2 = l1, c2 = c1;
        b1 = best, l1 = bestLen, c1 = c;
      } else if (best < b2) {
        b2 = best, l2 = bestLen, c2 = c;
      }
    }
    d.node[x].best1 = b1;
    d.node[x].best2 = b2;
    d.len1[x] = l1;
    d.len2[x] = l2;
    d.node[x].codes = static_cast<uint8_t>(c1 | c2 << 4);
  }
}

struct Emission {
  BitWriter bits;
  ColorLists lists;
  PiEncodeStats stats;
};

void NoteCopiedEstimates(const Picture& p, Emission& e, const CostTables& t, std::vector<uint16_t>* lit,
                         int64_t i, uint32_t pairs) {
  if (!lit || pairs >= kLongCopy) return;
  for (uint32_t k = 0; k < pairs && i + k < p.pairs; ++k) {
    (*lit)[static_cast<size_t>(i + k)] = LiteralEstimate(p, e.lists, t, i + k);
  }
}

// Follows the programme's choices through one segment from state g, writes
// them, and notes the literal estimates along the way for the next pass.
int32_t EmitSegment(const Picture& p, const CostTables& t, const Programme& d, int64_t s0, int64_t s1,
                    int32_t g, Emission& e, std::vector<uint16_t>* lit) {
  const size_t n = static_cast<size_t>(s1 - s0);
  int64_t i = s0;
  while (i < s1) {
    const size_t x = static_cast<size_t>(i - s0);
    if (g == kInRun) {
      if (lit) (*lit)[static_cast<size_t>(i)] = LiteralEstimate(p, e.lists, t, i);
      const uint64_t before = e.bits.count;
      PutLiteralPair(e.bits, e.lists, p, i);
      e.stats.colorBits += e.bits.count - before;
      ++e.stats.literalPairs;
      ++i;
      if (i == p.pairs) break;
      Put(e.bits, d.node[x].cont, 1);
      ++e.stats.runBits;
      if (!d.node[x].cont) g = kPiNoPosition;
      continue;
    }
    const bool other = g != kPiNoPosition && (d.node[x].codes & kNoCode) == g;
    const uint32_t copy = other ? d.node[x].best2 : d.node[x].best1;
    const uint32_t literal = g == kPiNoPosition ? kInfinite : AddCost(t.position[g], d.node[x].run);
    if (literal < copy) {
      PutCode(e.bits, kPiPositionCodes[g]);
      e.stats.runBits += static_cast<uint64_t>(kPiPositionCodes[g].count);
      ++e.stats.literalRuns;
      g = kInRun;
      continue;
    }
    const int32_t code = other ? d.node[x].codes >> 4 : d.node[x].codes & kNoCode;
    const uint32_t pairs = other ? d.len2[x] : d.len1[x];
    if (code == kNoCode || pairs == 0 || x + pairs > n) return kEmitFailed;  // the programme is whole: never
    PutCode(e.bits, kPiPositionCodes[code]);
    PutLength(e.bits, pairs);
    e.stats.copyBits += static_cast<uint64_t>(kPiPositionCodes[code].count + PiLengthCodeBits(pairs));
    ++e.stats.copies;
    NoteCopiedEstimates(p, e, t, lit, i, pairs);
    i += pairs;
    g = code;
  }
  return g;
}

void StartEmission(const Picture& p, Emission& e, std::vector<uint8_t>* out) {
  e.bits = BitWriter{};
  e.bits.out = out;
  e.stats = PiEncodeStats{};
  InitLists(e.lists, p.colors);
  PutColor(e.bits, e.lists, 0, p.seedA);
  PutColor(e.bits, e.lists, p.seedA, p.seedB);
  e.stats.colorBits = e.bits.count;
}

bool EncodeOptimal(const Picture& p, const std::vector<uint8_t>& masks, int32_t passes, std::vector<uint8_t>* data,
                   PiEncodeStats* stats) {
  CostTables t;
  FillCosts(t, p.colors);
  std::vector<uint16_t> lit(static_cast<size_t>(p.pairs));
  EstimateAllLiteral(p, t, lit);
  std::vector<uint8_t> longCopies;
  MarkLongCopies(p, masks, longCopies);
  Programme d;
  std::vector<uint8_t> out;
  bool have = false;
  for (int32_t pass = 0; pass < passes; ++pass) {
    Emission e;
    out.clear();
    StartEmission(p, e, &out);
    uint64_t estimate = e.bits.count;
    int32_t g = kPiNoPosition;
    std::vector<uint16_t> next;
    if (pass + 1 < passes) next = lit;
    std::vector<uint16_t>* estimates = pass + 1 < passes ? &next : nullptr;
    int64_t s0 = 0;
    while (s0 < p.pairs) {
      // The segment ends at the next long copy, or after kSegmentPairs.
      const int64_t limit = std::min(p.pairs, s0 + kSegmentPairs);
      int64_t s1 = s0;
      while (s1 < limit && !longCopies[static_cast<size_t>(s1)]) ++s1;
      LongCopy after;
      const bool anchored = s1 < limit;
      if (anchored) after = LongCopyAt(p, t, s1);
      SolveSegment(p, t, lit, masks, s0, s1, anchored ? &after : nullptr, d);
      estimate += g == kInRun          ? d.node[0].run
                  : g == kPiNoPosition ? d.node[0].best1
                                       : CostFrom(d, t, 0, g);
      g = EmitSegment(p, t, d, s0, s1, g, e, estimates);
      if (g == kEmitFailed) return false;
      s0 = s1;
      if (!anchored) continue;
      const int k = g == after.code[0] ? 1 : 0;
      if (after.code[k] == kNoCode || g == kInRun) return false;  // the programme avoids it: never
      PutCode(e.bits, kPiPositionCodes[after.code[k]]);
      PutLength(e.bits, after.pairs[k]);
      e.stats.copyBits += after.cost[k];
      ++e.stats.copies;
      s0 += after.pairs[k];
      g = after.code[k];
    }
    FlushBits(e.bits);
    e.stats.dataBits = e.bits.count;
    e.stats.estimatedBits = estimate;
    e.stats.passes = pass + 1;
    if (!have || out.size() < data->size()) {
      data->swap(out);
      *stats = e.stats;
      have = true;
    }
    stats->passes = pass + 1;
    lit.swap(next);
  }
  return true;
}

void EncodeGreedy(const Picture& p, const std::vector<uint8_t>& masks, std::vector<uint8_t>* data,
                  PiEncodeStats* stats);

// The programme's model can misjudge the colour lists; the greedy parse is
// cheap beside it, so the smaller of the two is kept.
bool EncodeBest(const Picture& p, const std::vector<uint8_t>& masks, int32_t passes, std::vector<uint8_t>* data,
                PiEncodeStats* stats) {
  const bool optimal = EncodeOptimal(p, masks, passes, data, stats);
  std::vector<uint8_t> greedy;
  greedy.reserve(data->size() + 64);
  PiEncodeStats greedyStats;
  EncodeGreedy(p, masks, &greedy, &greedyStats);
  if (!optimal || greedy.size() < data->size()) {
    greedyStats.passes = stats->passes;
    data->swap(greedy);
    *stats = greedyStats;
  }
  return true;
}

// Longest copy at pair i over the codes in `codes`; 0 pairs if none.
int32_t LongestCopy(const Picture& p, int64_t i, uint32_t codes, int64_t* pairs) {
  int32_t best = kPiNoPosition;
  *pairs = 0;
  for (int32_t code = 0; code < kPiPositionCount; ++code) {
    if (!(codes >> code & 1)) continue;
    const int64_t m = MatchPairs(p, i, OffsetAt(p, code, i), kPiMaxCopyPairs);
    if (m > *pairs) {
      *pairs = m;
      best = code;
    }
  }
  return best;
}

void EncodeGreedy(const Picture& p, const std::vector<uint8_t>& masks, std::vector<uint8_t>* data,
                  PiEncodeStats* stats) {
  Emission e;
  StartEmission(p, e, data);
  int64_t i = 0;
  int32_t g = kPiNoPosition;
  while (i < p.pairs) {
    int64_t pairs = 0;
    const uint32_t allowed = CodeMask(masks[static_cast<size_t>(i)]) & ~(g >= 0 ? 1u << g : 0u);
    const int32_t code = allowed ? LongestCopy(p, i, allowed, &pairs) : kPiNoPosition;
    if (pairs > 0) {
      PutCode(e.bits, kPiPositionCodes[code]);
      PutLength(e.bits, static_cast<uint32_t>(pairs));
      e.stats.copyBits += static_cast<uint64_t>(kPiPositionCodes[code].count +
                                                PiLengthCodeBits(static_cast<uint32_t>(pairs)));
      ++e.stats.copies;
      i += pairs;
      g = code;
      continue;
    }
    // No copy: g is a copy's code, since a literal run ends only before a copy.
    PutCode(e.bits, kPiPositionCodes[g]);
    e.stats.runBits += static_cast<uint64_t>(kPiPositionCodes[g].count);
    ++e.stats.literalRuns;
    g = kPiNoPosition;
    for (;;) {
      const uint64_t before = e.bits.count;
      PutLiteralPair(e.bits, e.lists, p, i);
      e.stats.colorBits += e.bits.count - before;
      ++e.stats.literalPairs;
      if (++i == p.pairs) break;
      const bool copyNext = CodeMask(masks[static_cast<size_t>(i)]) != 0;
      Put(e.bits, copyNext ? 0 : 1, 1);
      ++e.stats.runBits;
      if (copyNext) break;
    }
  }
  FlushBits(e.bits);
  e.stats.dataBits = e.bits.count;
  e.stats.passes = 1;
  *stats = e.stats;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

int32_t CheckRequest(const PiEncodeRequest& r) {
  if (r.width < 3 || r.width > 8192 || r.height < 0 || r.height > 65535) return kPiEncodeBadSize;
  if (r.colorCount != 16 && r.colorCount != 256) return kPiEncodeBadColors;
  const size_t total = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  if (total > 0 && !r.indices) return kPiEncodeBadSize;
  if (!r.palette) return kPiEncodeBadColors;
  if (r.colorCount == 16) {
    for (size_t i = 0; i < total; ++i) {
      if (r.indices[i] >= 16) return kPiEncodeBadColors;
    }
  }
  if (r.comment.size() > kPiMaxCommentBytes || r.comment.find(static_cast<char>(kCommentEnd)) != std::string::npos ||
      r.comment.compare(0, 3, "DMY") == 0) {
    return kPiEncodeBadComment;
  }
  return kPiEncodeOk;
}

void MakePicture(const PiEncodeRequest& r, Picture& p) {
  p.w = r.width;
  p.total = int64_t{r.width} * r.height;
  p.pairs = (p.total + 1) / 2;
  p.colors = r.colorCount;
  p.seedA = p.total > 0 ? r.indices[0] : 0;
  p.seedB = p.total > 1 ? r.indices[1] : p.seedA;
  const size_t seed = static_cast<size_t>(4 * p.w);
  p.buffer.assign(seed + static_cast<size_t>(p.total) + 16, 0);
  for (size_t k = 1; k <= seed; ++k) p.buffer[seed - k] = k % 2 == 0 ? p.seedA : p.seedB;
  if (p.total > 0) std::memcpy(p.buffer.data() + seed, r.indices, static_cast<size_t>(p.total));
  p.v = p.buffer.data() + seed;
}

void AppendHeader(const PiEncodeRequest& r, std::vector<uint8_t>& out) {
  out.insert(out.end(), kSignature, kSignature + 2);
  out.insert(out.end(), r.comment.begin(), r.comment.end());
  out.push_back(kCommentEnd);
  out.push_back(0);                                     // end of the hidden comment
  out.push_back(0);                                     // mode: the palette is stored
  out.push_back(1);                                     // aspect 1:1
  out.push_back(1);
  out.push_back(r.colorCount == 16 ? kDepth16 : kDepth256);
  out.insert(out.end(), kWriter, kWriter + 4);
  Put16(out, 0);                                        // no extension
  Put16(out, static_cast<uint32_t>(r.width));
  Put16(out, static_cast<uint32_t>(r.height));
  out.insert(out.end(), r.palette, r.palette + 3 * r.colorCount);
}
}  // namespace

int32_t PiEncode(const PiEncodeRequest& request, std::vector<uint8_t>* file, PiEncodeStats* stats) {
  file->clear();
  const int32_t checked = CheckRequest(request);
  if (checked != kPiEncodeOk) return checked;
  PiEncodeStats ignored;
  PiEncodeStats& s = stats ? *stats : ignored;
  s = PiEncodeStats{};
  try {
    Picture p;
    MakePicture(request, p);
    std::vector<uint8_t> masks;
    FindMatches(p, masks);
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(p.pairs / 2) + 64);
    if (request.parse == PiParse::kGreedy) {
      EncodeGreedy(p, masks, &data, &s);
    } else if (!EncodeBest(p, masks, std::clamp(request.passes, 1, kMaxParsePasses), &data, &s)) {
      return kPiEncodeNoMemory;
    }
    AppendHeader(request, *file);
    file->insert(file->end(), data.begin(), data.end());
    file->push_back(0);  // the decoder never uses the file's last byte
    if (file->size() < kShortestFile) file->resize(kShortestFile, 0);
  } catch (const std::bad_alloc&) {
    file->clear();
    file->shrink_to_fit();
    return kPiEncodeNoMemory;
  }
  return kPiEncodeOk;
}

const char* PiEncodeStatusText(int32_t status) {
  switch (status) {
    case kPiEncodeOk: return "encoded";
    case kPiEncodeBadSize: return "width outside 3 to 8192 or height above 65535";
    case kPiEncodeBadColors: return "colour count not 16 or 256, or an index beyond the palette";
    case kPiEncodeBadComment: return "the comment holds the byte 0x1A, begins with DMY, or is longer than 60000 bytes";
    case kPiEncodeNoMemory: return "not enough memory to encode the picture";
    default: return "unknown status";
  }
}
