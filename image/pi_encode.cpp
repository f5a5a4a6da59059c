// Pi encoder. The parse works on the index image exactly as the decoder will
// hold it (the seed area before pixel 0 included), so every copy it chooses
// reproduces the picture.
//
// The optimal parse is a backward dynamic programme over nodes, the pairs
// where some copy starts or stops matching (and the pair after each): for
// every node and every previous position code it keeps the cheapest way to
// the end, over copies of every code ending at the nearest nodes, the last
// node of the longer length classes and the end of the match, and literal
// runs. Between nodes nothing changes, so a flat picture has few of them.
// A literal's cost depends on the colour lists' move-to-front state, which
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

#include "core/cpu_features.h"
#include "image/pi_codes.h"
#include "image/pi_header.h"
#include "image/pi_list_moves.h"

namespace {
constexpr uint32_t kInfinite = 1u << 30;
// Pairs per programme segment: bounds its memory on very large pictures.
constexpr int64_t kSegmentPairs = int64_t{1} << 22;
// A copy may end at any of this many nodes after its start; farther, at
// its full length and at the last node of each length class ...
constexpr size_t kNearNodes = 8;
// ... of the length classes whose top is at least the whole match / 2^this.
constexpr int32_t kClassReach = 3;
constexpr int32_t kMaxParsePasses = 4;
// Copied pairs in copies at least this long keep their previous literal
// estimate: a literal there would never win.
constexpr uint32_t kLongCopy = 64;
constexpr uint8_t kNoCode = 0x0F;

const uint8_t kWriter[4] = {'H', 'L', 'U', 'X'};

// The decoder's index image as a PiIndexImage holds it: 4w seed bytes, the
// pixels, then padding so that word-wise comparisons may read past the end.
size_t SeedBytes(int64_t width) { return static_cast<size_t>(4 * width); }
constexpr size_t kPaddingBytes = 16;

// An index image with its room filled for the encode.
struct Picture {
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

// The colour lists exactly as the decoder keeps them, and the code of each
// rank.
struct ColorLists {
  std::vector<uint8_t> entries;
  int32_t colors = 16;
  bool vectorSearch = false;  // 16 colours, and core/cpu_features allows SSE2
  PiCode code[257] = {};
};

void InitLists(ColorLists& lists, int32_t colors) {
  lists.colors = colors;
  lists.vectorSearch = colors == 16 && CpuUseSse2();
  for (int32_t n = 1; n <= colors; ++n) lists.code[n] = PiColorCode(n, colors);
  lists.entries.resize(static_cast<size_t>(colors) * colors);
  for (int32_t p = 0; p < colors; ++p) {
    for (int32_t k = 0; k < colors; ++k) lists.entries[static_cast<size_t>(p) * colors + k] = PiInitialListEntry(p, k, colors);
  }
}

uint8_t* ListOf(ColorLists& lists, uint8_t previous) {
  return lists.entries.data() + static_cast<size_t>(previous) * lists.colors;
}

// Place of color in a list. Searched from the recent end, where a picture's
// colours mostly are; sixteen colours are one vector, searched at once.
int32_t PlaceOf(const ColorLists& lists, const uint8_t* list, uint8_t color) {
#ifdef __SSE2__
  if (lists.vectorSearch) {
    const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
    const uint32_t found =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(entries, _mm_set1_epi8(static_cast<char>(color)))));
    return __builtin_ctz(found | 0x8000u);  // every colour is in the list once
  }
#endif
  int32_t at = lists.colors - 1;
  while (list[at] != color) --at;
  return at;
}

// Rank (1 at the most recent end) of color in previous's list.
int32_t RankOf(ColorLists& lists, uint8_t previous, uint8_t color) {
  return lists.colors - PlaceOf(lists, ListOf(lists, previous), color);
}

// RankOf, then the move the decoder makes after reading that rank, by the
// decoder's own word moves (tested against PiMoveToRecent).
inline int32_t TakeColor(ColorLists& lists, uint8_t previous, uint8_t color) {
  uint8_t* list = ListOf(lists, previous);
  if (list[lists.colors - 1] == color) return 1;  // flat areas: no move
  const int32_t at = PlaceOf(lists, list, color);
  PiMoveColor({list, lists.colors}, at);
  return lists.colors - at;
}

// Writes the code of color after previous and moves it as the decoder will.
void PutColor(BitWriter& b, ColorLists& lists, uint8_t previous, uint8_t color) {
  PutCode(b, lists.code[TakeColor(lists, previous, color)]);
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
    PutCode(b, lists.code[1]);
  }
}

// Literal estimates of an all-literal path: the first pass's model.
void EstimateAllLiteral(const Picture& p, const CostTables& t, std::vector<uint16_t>& lit) {
  ColorLists lists;
  InitLists(lists, p.colors);
  // The seeds' codes move the lists first, as in the stream.
  TakeColor(lists, 0, p.seedA);
  TakeColor(lists, p.seedA, p.seedB);
  const int64_t whole = p.total / 2;
  for (int64_t i = 0; i < whole; ++i) {
    // Both ranks as the lists stand before the pair, as the programme was
    // tuned: a colour after itself is costed before its own move.
    const uint8_t c = p.v[2 * i];
    const uint8_t previous = p.v[2 * i - 1];
    const uint8_t next = p.v[2 * i + 1];
    if (previous == c && next == c && ListOf(lists, c)[p.colors - 1] == c) {  // flat: no move
      const uint16_t flat = static_cast<uint16_t>(2 * t.color[1]);
      // Eight flat pairs at a time: pixels 2i - 1 to 2i + 15 all c.
      const uint64_t all = 0x0101010101010101u * c;
      while (2 * i + 16 < p.total) {
        uint64_t a, b;
        std::memcpy(&a, p.v + 2 * i - 1, 8);
        std::memcpy(&b, p.v + 2 * i + 7, 8);
        if (a != all || b != all || p.v[2 * i + 15] != c) break;
        for (int k = 0; k < 8; ++k) lit[static_cast<size_t>(i + k)] = flat;
        i += 8;
      }
      if (i >= whole) break;
      if (p.v[2 * i - 1] == c && p.v[2 * i] == c && p.v[2 * i + 1] == c) {
        lit[static_cast<size_t>(i)] = flat;
        continue;
      }
      --i;  // the pair after the flat ones, from the top
      continue;
    }
    const int32_t early = previous == c && ListOf(lists, c)[p.colors - 1] != c ? RankOf(lists, c, next) : 0;
    const int32_t first = TakeColor(lists, previous, c);
    const int32_t second = TakeColor(lists, c, next);
    lit[static_cast<size_t>(i)] = static_cast<uint16_t>(t.color[first] + t.color[early ? early : second]);
  }
  if (whole < p.pairs) {  // a last lone pixel: its partner takes rank 1
    const int32_t first = TakeColor(lists, p.v[2 * whole - 1], p.v[2 * whole]);
    lit[static_cast<size_t>(whole)] = static_cast<uint16_t>(t.color[first] + t.color[1]);
  }
}

// The six copy sources, code 0's two steps first: bit k of a pair's match
// mask tells whether a copy from offset k reproduces it; bit kLeftEqualBit
// whether the two pixels left of the pair are equal (code 0's step).
constexpr int kSources = 6;
constexpr int kLeftEqualBit = 6;

// Where the sources lie from a pair, in a picture of width w.
struct Sources {
  int64_t offsets[kSources];
};

Sources SourcesOf(int64_t w) { return {{-2, -4, -w, -2 * w, -w + 1, -w - 1}}; }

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

// The match mask of pair i.
uint8_t PairMask(const Picture& p, const int64_t* offsets, int64_t i) {
  if (2 * i + 1 < p.total) return MaskOf(p.v, offsets, i);
  // The last pair's second pixel lies beyond the end: it always matches.
  uint8_t mask = static_cast<uint8_t>(LeftPixelsEqual(p, i) << kLeftEqualBit);
  for (int k = 0; k < kSources; ++k) mask = static_cast<uint8_t>(mask | PairMatches(p, i, offsets[k]) << k);
  return mask;
}

// Fills the masks of pairs first to end (not included), masks[0] first's.
void FindMatches(const Picture& p, int64_t first, int64_t end, uint8_t* masks) {
  const Sources sources = SourcesOf(p.w);
  const int64_t* offsets = sources.offsets;
  int64_t i = first;
#ifdef __SSE2__
  const int64_t whole = std::min(end, p.total / 2);  // pairs with both pixels in the picture
  const uint8_t* v = p.v;
  // Eight pairs at a time: a pair matches where its 16-bit word does.
  const __m128i low = _mm_set1_epi16(0xFF);
  const bool vector = CpuUseSse2();
  for (; vector && i + 8 <= whole; i += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i));
    __m128i mask = _mm_setzero_si128();
    for (int k = 0; k < kSources; ++k) {
      const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i + offsets[k]));
      mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi16(here, from), _mm_set1_epi16(static_cast<short>(1 << k))));
    }
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * i - 2));
    const __m128i leftEqual = _mm_cmpeq_epi16(_mm_and_si128(left, low), _mm_srli_epi16(left, 8));
    mask = _mm_or_si128(mask, _mm_and_si128(leftEqual, _mm_set1_epi16(1 << kLeftEqualBit)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(masks + (i - first)), _mm_packus_epi16(mask, mask));
  }
#endif
  for (; i < end; ++i) masks[i - first] = PairMask(p, offsets, i);
}

// The masks of the greedy parse, found a block at a time as it goes: it
// skips the pairs inside its copies, and needs no mask for every pair.
// Short blocks: on a 4096 x 4096 drawing 64 pairs took 8 ms, 2048 took 14
// and masks for the whole picture 24; on a dithered photo, which visits
// nearly every pair, the size made no difference measured.
struct MaskWindow {
  static constexpr int64_t kPairs = 64;
  int64_t from = 0, to = 0;
  uint8_t masks[kPairs];
};

// Pair i's mask; i never below an earlier call's.
uint8_t MaskAt(const Picture& p, MaskWindow& window, int64_t i) {
  if (i >= window.to) {
    window.from = i;
    window.to = std::min(p.pairs, i + MaskWindow::kPairs);
    FindMatches(p, window.from, window.to, window.masks);
  }
  return window.masks[i - window.from];
}

// Bit c: a copy with position code c reproduces the pair.
inline uint32_t CodeMask(uint8_t sources) {
  const uint32_t step = sources >> kLeftEqualBit & 1 ? sources & 1u : sources >> 1 & 1u;
  return step | (sources >> 1 & 0x1Eu);
}

// The programme runs over nodes, not pairs: a node starts where some
// pair's match mask differs from the one before it, and one pair later, so
// that within a node's stretch every code matches or fails alike. Copies and
// literal runs begin and end only at nodes; a flat picture has few of them.
struct Node {
  uint32_t best1;  // cheapest copy
  uint32_t best2;  // cheapest copy of another code
  uint32_t run;    // cheapest from inside a literal run
  uint8_t codes;   // code of best1 | code of best2 << 4
  uint8_t cont;    // the run goes on after this node's stretch
};

struct Programme {
  std::vector<uint32_t> at;     // first pair of each node (relative), then the segment's end
  std::vector<uint32_t> literal;  // literal bits of each stretch, one run bit a pair included
  std::vector<Node> node;
  std::vector<uint32_t> land1, land2;  // node where best1's and best2's copies end
};

// PiLengthCodeBits for the programme's inner loop, pairs at least 1.
constexpr uint32_t LengthBits(uint32_t pairs) { return 2 * static_cast<uint32_t>(31 - __builtin_clz(pairs)) + 1; }
static_assert(LengthBits(1) == PiLengthCodeBits(1) && LengthBits(2) == PiLengthCodeBits(2) &&
                  LengthBits(255) == PiLengthCodeBits(255) && LengthBits(256) == PiLengthCodeBits(256) &&
                  LengthBits(kPiMaxCopyPairs) == PiLengthCodeBits(kPiMaxCopyPairs),
              "the inner loop's length code agrees with the shared one");

uint32_t AddCost(uint32_t a, uint32_t b) { return std::min(kInfinite, a + b); }

// Cheapest way to the end from node q with previous code g. The node after
// the segment's last holds what its end costs: nothing.
inline uint32_t CostFrom(const Programme& d, const CostTables& t, size_t q, int32_t g) {
  const Node& n = d.node[q];
  const uint32_t copy = (n.codes & kNoCode) == g ? n.best2 : n.best1;
  return std::min(copy, AddCost(t.position[g], n.run));
}

// The source of code c's copy from a pair with this mask.
inline int SourceOf(int32_t code, uint8_t mask) {
  return code == 0 ? (mask >> kLeftEqualBit & 1 ? 0 : 1) : code + 1;
}

// The request's progress hook over the encode's steps (each pass of the
// optimal parse, then the greedy parse), each step a run over the pairs.
struct Meter {
  void (*report)(void* context, double done) = nullptr;
  void* context = nullptr;
  int32_t steps = 1;
  int32_t step = 0;  // under way
  int64_t pairs = 1;
};

void Tell(const Meter& m, int64_t pairsDone) {
  if (!m.report) return;
  m.report(m.context, (m.step + static_cast<double>(pairsDone) / static_cast<double>(m.pairs)) / m.steps);
}

void FindNodes(const Picture& p, const std::vector<uint16_t>& lit, const uint8_t* m, int64_t s0, int64_t s1,
               Programme& d) {
  d.at.clear();
  d.literal.clear();
  uint32_t sum = 0;
  const uint16_t* l = lit.data();
  for (int64_t i = s0; i < s1; ++i) {
    // Eight pairs at a time while the masks stay the same.
    while (i >= s0 + 2 && i + 8 <= s1) {
      uint64_t here, back1, back2;
      std::memcpy(&here, m + i, 8);
      std::memcpy(&back1, m + i - 1, 8);
      std::memcpy(&back2, m + i - 2, 8);
      if (here != back1 || back1 != back2) break;
      for (int k = 0; k < 8; ++k) sum += l[i + k] + 1u;
      i += 8;
    }
    if (i == s1) break;
    if (i < s0 + 2 || m[i] != m[i - 1] || m[i - 1] != m[i - 2]) {
      if (i > s0) d.literal.push_back(sum);
      d.at.push_back(static_cast<uint32_t>(i - s0));
      sum = 0;
    }
    sum += l[i] + 1u;
  }
  if (s1 == p.pairs) --sum;  // the last pair needs no run bit after it
  d.literal.push_back(sum);
  d.at.push_back(static_cast<uint32_t>(s1 - s0));
}

void SolveSegment(const Picture& p, const CostTables& t, const std::vector<uint16_t>& lit,
                  const uint8_t* masks, int64_t s0, int64_t s1, Programme& d, const Meter& meter) {
  FindNodes(p, lit, masks, s0, s1, d);
  const size_t nodes = d.at.size() - 1;
  d.node.assign(nodes + 1, Node{0, 0, 0, kNoCode | kNoCode << 4, 0});
  d.land1.assign(nodes + 1, 0);
  d.land2.assign(nodes + 1, 0);
  const uint32_t* at = d.at.data();
  // Node where each source's matching ends, for the node being solved.
  uint32_t end[kSources] = {};
  uint8_t laterMask = 0;
  // Per length class k (2^k to 2^(k+1) - 1 pairs): the last node within
  // the class's reach of the node being solved.
  size_t reach[32];
  for (size_t& r : reach) r = nodes;
  const bool lastSegment = s1 == p.pairs;
  for (size_t j = nodes; j-- > 0;) {
    const uint32_t x = at[j];
    if ((j & 0xFFFF) == 0) Tell(meter, s1 - x);  // solved backwards from the segment's end
    const uint8_t mask = masks[s0 + x];
    for (int k = 0; k < kSources; ++k) {
      if (!(mask >> k & 1)) {
        end[k] = 0;
      } else if (j + 1 == nodes || !(laterMask >> k & 1)) {
        end[k] = static_cast<uint32_t>(j + 1);
      }
    }
    laterMask = mask;

    Node& n = d.node[j];
    if (j + 1 == nodes) {
      n.run = d.literal[j];
      n.cont = lastSegment ? 0 : 1;  // the run goes on into the next segment
    } else if (d.node[j + 1].run < d.node[j + 1].best1) {
      n.run = AddCost(d.literal[j], d.node[j + 1].run);
      n.cont = 1;
    } else {
      n.run = AddCost(d.literal[j], d.node[j + 1].best1);
      n.cont = 0;
    }

    uint32_t b1 = kInfinite, b2 = kInfinite, l1 = 0, l2 = 0;
    int32_t c1 = kNoCode, c2 = kNoCode;
    for (int32_t c = 0; c < kPiPositionCount; ++c) {
      const int k = SourceOf(c, mask);
      if (!(mask >> k & 1)) continue;
      const size_t last = end[k];
      const uint32_t m = at[last] - x;
      uint32_t best = kInfinite, bestLand = 0;
      // Candidates come in rising order, so a tie goes to the longer copy;
      // without a branch, as the winner is hard to foresee.
      auto consider = [&](size_t q) {
        const uint32_t cost = t.position[c] + LengthBits(at[q] - x) + CostFrom(d, t, q, c);
        const bool take = cost <= best;
        best = take ? cost : best;
        bestLand = take ? static_cast<uint32_t>(q) : bestLand;
      };
      // The nearest nodes, then the farthest node of each longer length
      // class, then the whole match.
      const size_t near = std::min(last, j + kNearNodes);
      for (size_t q = j + 1; q <= near; ++q) consider(q);
      if (near < last) {
        // From the first class whose top reaches past the nearest nodes and
        // an eighth of the match: nearer ones brought no gain measured.
        const uint32_t from = std::max(m >> kClassReach, at[near] - x);
        for (int cls = from == 0 ? 0 : 31 - __builtin_clz(from); cls < 31; ++cls) {
          const uint32_t top = (2u << cls) - 1;
          if (top >= m) break;
          size_t& r = reach[cls];
          while (at[r] > x + top) --r;
          if (r > near && r < last) consider(r);
        }
        consider(last);
      }
      if (best < b1) {
        b2 = b1, l2 = l1, c2 = c1;
        b1 = best, l1 = bestLand, c1 = c;
      } else if (best < b2) {
        b2 = best, l2 = bestLand, c2 = c;
      }
    }
    n.best1 = b1;
    n.best2 = b2;
    d.land1[j] = l1;
    d.land2[j] = l2;
    n.codes = static_cast<uint8_t>(c1 | c2 << 4);
  }
}

struct Emission {
  BitWriter bits;
  ColorLists lists;
  PiEncodeStats stats;
};

// The three writes both parses make, each counted in the stats.
void EmitCopy(Emission& e, int32_t code, uint32_t pairs) {
  PutCode(e.bits, kPiPositionCodes[code]);
  PutLength(e.bits, pairs);
  e.stats.copyBits += static_cast<uint64_t>(kPiPositionCodes[code].count + PiLengthCodeBits(pairs));
  ++e.stats.copies;
}

// The position code g of the last copy again: a literal run starts.
void EmitRunStart(Emission& e, int32_t g) {
  PutCode(e.bits, kPiPositionCodes[g]);
  e.stats.runBits += static_cast<uint64_t>(kPiPositionCodes[g].count);
  ++e.stats.literalRuns;
}

void EmitLiteralPair(Emission& e, const Picture& p, int64_t i) {
  const uint64_t before = e.bits.count;
  PutLiteralPair(e.bits, e.lists, p, i);
  e.stats.colorBits += e.bits.count - before;
  ++e.stats.literalPairs;
}

void NoteCopiedEstimates(const Picture& p, Emission& e, const CostTables& t, std::vector<uint16_t>* lit,
                         int64_t i, uint32_t pairs) {
  if (!lit || pairs >= kLongCopy) return;
  for (uint32_t k = 0; k < pairs && i + k < p.pairs; ++k) {
    (*lit)[static_cast<size_t>(i + k)] = LiteralEstimate(p, e.lists, t, i + k);
  }
}

// Where the emission of the programme's choices stands between two nodes.
struct ParseState {
  enum Kind : uint8_t {
    kNoPosition,  // at the start, or after a literal run: no position code to repeat
    kAfterCopy,   // after a copy of position code `code`
    kInRun,       // inside a literal run
  } kind = kNoPosition;
  int32_t code = kPiNoPosition;
};

// Follows the programme's choices through one segment from *state, writes
// them, and notes the literal estimates along the way for the next pass.
// False if a choice lands outside the segment: the programme is whole, so
// that is a fault of its own, and the caller keeps the greedy stream.
bool EmitSegment(const Picture& p, const CostTables& t, const Programme& d, int64_t s0, ParseState* state,
                 Emission& e, std::vector<uint16_t>* lit) {
  const size_t nodes = d.at.size() - 1;
  ParseState& g = *state;
  size_t j = 0;
  while (j < nodes) {
    if (g.kind == ParseState::kInRun) {
      const int64_t stretchEnd = s0 + d.at[j + 1];
      for (int64_t i = s0 + d.at[j]; i < stretchEnd; ++i) {
        if (lit) (*lit)[static_cast<size_t>(i)] = LiteralEstimate(p, e.lists, t, i);
        EmitLiteralPair(e, p, i);
        if (i + 1 == p.pairs) break;
        Put(e.bits, i + 1 < stretchEnd ? 1 : d.node[j].cont, 1);
        ++e.stats.runBits;
      }
      if (!d.node[j].cont) g = ParseState{};
      ++j;
      continue;
    }
    const Node& n = d.node[j];
    const bool afterCopy = g.kind == ParseState::kAfterCopy;
    const bool other = afterCopy && (n.codes & kNoCode) == g.code;
    const uint32_t copy = other ? n.best2 : n.best1;
    const uint32_t literal = afterCopy ? AddCost(t.position[g.code], n.run) : kInfinite;
    if (literal < copy) {
      EmitRunStart(e, g.code);
      g.kind = ParseState::kInRun;
      continue;
    }
    const int32_t code = other ? n.codes >> 4 : n.codes & kNoCode;
    const size_t land = other ? d.land2[j] : d.land1[j];
    if (code == kNoCode || land <= j || land > nodes) return false;
    const uint32_t pairs = d.at[land] - d.at[j];
    EmitCopy(e, code, pairs);
    NoteCopiedEstimates(p, e, t, lit, s0 + d.at[j], pairs);
    j = land;
    g = ParseState{ParseState::kAfterCopy, code};
  }
  return true;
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

// *file holds the header (its first header bytes); every pass writes after
// a copy of them, and the smallest file is kept in *file.
bool EncodeOptimal(const Picture& p, const uint8_t* masks, int32_t passes, size_t header, std::vector<uint8_t>* file,
                   PiEncodeStats* stats, Meter& meter) {
  CostTables t;
  FillCosts(t, p.colors);
  std::vector<uint16_t> lit(static_cast<size_t>(p.pairs));
  EstimateAllLiteral(p, t, lit);
  Programme d;
  std::vector<uint8_t> out;
  out.reserve(file->capacity());
  for (int32_t pass = 0; pass < passes; ++pass) {
    meter.step = pass;
    Emission e;
    out.assign(file->begin(), file->begin() + static_cast<ptrdiff_t>(header));
    StartEmission(p, e, &out);
    uint64_t estimate = e.bits.count;
    ParseState g;
    std::vector<uint16_t> next;
    if (pass + 1 < passes) next = lit;
    std::vector<uint16_t>* estimates = pass + 1 < passes ? &next : nullptr;
    for (int64_t s0 = 0; s0 < p.pairs; s0 += kSegmentPairs) {
      const int64_t s1 = std::min(p.pairs, s0 + kSegmentPairs);
      Tell(meter, s0);
      SolveSegment(p, t, lit, masks, s0, s1, d, meter);
      estimate += g.kind == ParseState::kInRun        ? d.node[0].run
                  : g.kind == ParseState::kNoPosition ? d.node[0].best1
                                                      : CostFrom(d, t, 0, g.code);
      if (!EmitSegment(p, t, d, s0, &g, e, estimates)) return false;
    }
    FlushBits(e.bits);
    e.stats.dataBits = e.bits.count;
    e.stats.estimatedBits = estimate;
    if (pass == 0 || out.size() < file->size()) {
      file->swap(out);
      *stats = e.stats;
    }
    stats->passes = pass + 1;
    lit.swap(next);
  }
  return true;
}

void EncodeGreedy(const Picture& p, std::vector<uint8_t>* out, PiEncodeStats* stats, const Meter& meter);

// The programme's model can misjudge the colour lists; the greedy parse is
// cheap beside it, so the smaller of the two is kept. *file as for
// EncodeOptimal.
void EncodeBest(const Picture& p, const uint8_t* masks, int32_t passes, size_t header, std::vector<uint8_t>* file,
                PiEncodeStats* stats, Meter& meter) {
  const bool optimal = EncodeOptimal(p, masks, passes, header, file, stats, meter);
  std::vector<uint8_t> greedy;
  greedy.reserve(file->size() + 64);
  greedy.assign(file->begin(), file->begin() + static_cast<ptrdiff_t>(header));
  PiEncodeStats greedyStats;
  meter.step = passes;
  EncodeGreedy(p, &greedy, &greedyStats, meter);
  if (!optimal || greedy.size() < file->size()) {
    greedyStats.passes = stats->passes;
    file->swap(greedy);
    *stats = greedyStats;
  }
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

// Appends the stream to *out.
void EncodeGreedy(const Picture& p, std::vector<uint8_t>* out, PiEncodeStats* stats, const Meter& meter) {
  MaskWindow window;
  Emission e;
  StartEmission(p, e, out);
  int64_t i = 0;
  int32_t g = kPiNoPosition;
  const int64_t tellEvery = p.pairs / 256 + 1;
  int64_t nextTell = 0;
  while (i < p.pairs) {
    if (i >= nextTell) {
      Tell(meter, i);
      nextTell = i + tellEvery;
    }
    int64_t pairs = 0;
    const uint32_t allowed = CodeMask(MaskAt(p, window, i)) & ~(g >= 0 ? 1u << g : 0u);
    const int32_t code = allowed ? LongestCopy(p, i, allowed, &pairs) : kPiNoPosition;
    if (pairs > 0) {
      EmitCopy(e, code, static_cast<uint32_t>(pairs));
      i += pairs;
      g = code;
      continue;
    }
    // No copy: g is a copy's code, since a literal run ends only before a copy.
    EmitRunStart(e, g);
    g = kPiNoPosition;
    for (;;) {
      EmitLiteralPair(e, p, i);
      if (++i == p.pairs) break;
      const bool copyNext = CodeMask(MaskAt(p, window, i)) != 0;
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

// Whether image is one PiMakeIndexImage made for a width x height picture.
bool ImageFits(const PiIndexImage& image, int32_t width, int32_t height) {
  return image.bytes && image.width == width && image.height == height &&
         image.pixels == image.bytes.get() + SeedBytes(width);
}

int32_t CheckRequest(const PiEncodeRequest& r) {
  const int32_t header = PiCheckHeader(r.width, r.height, r.colorCount, r.comment);
  if (header != kPiHeaderFits) return header;
  const size_t total = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  const uint8_t* indices = r.image ? r.image->pixels : r.indices;
  if (r.image ? !ImageFits(*r.image, r.width, r.height) : total > 0 && !indices) return kPiEncodeBadSize;
  if (!r.palette) return kPiEncodeBadColors;
  if (r.colorCount == 16) {
    uint64_t any = 0;  // the bits of every index together, eight at a time
    size_t i = 0;
    for (; i + 8 <= total; i += 8) {
      uint64_t word;
      std::memcpy(&word, indices + i, 8);
      any |= word;
    }
    for (; i < total; ++i) any |= indices[i];
    if (any & 0xF0F0F0F0F0F0F0F0u) return kPiEncodeBadColors;
  }
  return kPiEncodeOk;
}

// Fills the room around the image's pixels: the seed rows as the decoder
// fills its seed area, and the padding, so that no byte a comparison might
// read is left unset.
Picture PrepareRoom(PiIndexImage& image, int32_t colorCount) {
  Picture p;
  p.w = image.width;
  p.total = int64_t{image.width} * image.height;
  p.pairs = (p.total + 1) / 2;
  p.colors = colorCount;
  uint8_t* v = image.pixels;
  p.seedA = p.total > 0 ? v[0] : 0;
  p.seedB = p.total > 1 ? v[1] : p.seedA;
  const size_t seed = SeedBytes(p.w);
  for (size_t k = 1; k <= seed; ++k) v[-static_cast<ptrdiff_t>(k)] = k % 2 == 0 ? p.seedA : p.seedB;
  std::memset(v + p.total, 0, kPaddingBytes);
  p.v = v;
  return p;
}

void AppendHeader(const PiEncodeRequest& r, std::vector<uint8_t>& out) {
  out.insert(out.end(), kPiSignature, kPiSignature + 2);
  out.insert(out.end(), r.comment.begin(), r.comment.end());
  out.push_back(kPiCommentEnd);
  out.push_back(0);                                     // end of the hidden comment
  out.push_back(0);                                     // mode: the palette is stored
  out.push_back(1);                                     // aspect 1:1
  out.push_back(1);
  out.push_back(r.colorCount == 16 ? kPiDepth16 : kPiDepth256);
  out.insert(out.end(), kWriter, kWriter + 4);
  Put16(out, 0);                                        // no extension
  Put16(out, static_cast<uint32_t>(r.width));
  Put16(out, static_cast<uint32_t>(r.height));
  out.insert(out.end(), r.palette, r.palette + 3 * r.colorCount);
}
}  // namespace

bool PiMakeIndexImage(int32_t width, int32_t height, PiIndexImage* image) {
  *image = PiIndexImage{};
  if (!PiSizeFits(width, height)) return false;
  const size_t seed = SeedBytes(width);
  image->bytes.reset(new (std::nothrow) uint8_t[seed + static_cast<size_t>(width) * height + kPaddingBytes]);
  if (!image->bytes) return false;
  image->pixels = image->bytes.get() + seed;
  image->width = width;
  image->height = height;
  return true;
}

int32_t PiEncode(const PiEncodeRequest& request, std::vector<uint8_t>* file, PiEncodeStats* stats) {
  file->clear();
  const int32_t checked = CheckRequest(request);
  if (checked != kPiEncodeOk) return checked;
  PiEncodeStats ignored;
  PiEncodeStats& s = stats ? *stats : ignored;
  s = PiEncodeStats{};
  // Indices are copied into an image of the encoder's own.
  PiIndexImage copy;
  PiIndexImage* image = request.image;
  if (!image) {
    if (!PiMakeIndexImage(request.width, request.height, &copy)) return kPiEncodeNoMemory;
    const size_t total = static_cast<size_t>(request.width) * static_cast<size_t>(request.height);
    if (total > 0) std::memcpy(copy.pixels, request.indices, total);
    image = &copy;
  }
  const Picture p = PrepareRoom(*image, request.colorCount);
  try {
    const int32_t passes = std::clamp(request.passes, 1, kMaxParsePasses);
    Meter meter;
    meter.report = request.progress;
    meter.context = request.progressContext;
    meter.steps = request.parse == PiParse::kGreedy ? 1 : passes + 1;
    meter.pairs = std::max<int64_t>(p.pairs, 1);
    AppendHeader(request, *file);
    const size_t header = file->size();
    // Eight bits a pair: a dithered 16-colour photo takes under six, so the
    // stream seldom moves; what it leaves unwritten is never touched.
    file->reserve(header + static_cast<size_t>(p.pairs) + 64);
    if (request.parse == PiParse::kGreedy) {
      EncodeGreedy(p, file, &s, meter);
    } else {
      std::unique_ptr<uint8_t[]> masks(new uint8_t[static_cast<size_t>(p.pairs)]);
      FindMatches(p, 0, p.pairs, masks.get());
      EncodeBest(p, masks.get(), passes, header, file, &s, meter);
    }
    meter.step = meter.steps;
    Tell(meter, 0);
    file->push_back(0);  // the decoder never uses the file's last byte
    if (file->size() < kPiShortestFile) file->resize(kPiShortestFile, 0);
  } catch (const std::bad_alloc&) {
    file->clear();
    file->shrink_to_fit();
    return kPiEncodeNoMemory;
  }
  return kPiEncodeOk;
}

static_assert(kPiMinWidth == 3 && kPiMaxWidth == 8192 && kPiMaxHeight == 65535 && kPiMaxCommentBytes == 60000,
              "the status texts name the header's limits");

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
