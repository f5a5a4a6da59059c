#include "tools/chime_wav.h"

#include <algorithm>
#include <cmath>

namespace {
// Two bell strokes, high then low (A5, E5), each a fundamental with a weaker
// octave, a 5 ms attack against clicks and an exponential decay; the second
// stroke fades to silence by the end.
struct Stroke {
  double start;      // seconds
  double frequency;  // Hz
  double decay;      // seconds for the level to fall to 1/e
};
constexpr Stroke kStrokes[] = {{0.0, 880.0, 0.18}, {0.35, 659.25, 0.25}};
constexpr double kLength = 1.2;  // seconds
constexpr double kAttack = 0.005;
constexpr double kPeak = 0.45;   // of full scale, per stroke

double Sample(double t) {
  const double pi = std::acos(-1.0);
  double value = 0;
  for (const Stroke& s : kStrokes) {
    const double u = t - s.start;
    if (u < 0) continue;
    const double envelope = std::min(1.0, u / kAttack) * std::exp(-u / s.decay);
    value += kPeak * envelope *
             (std::sin(2 * pi * s.frequency * u) + 0.3 * std::sin(4 * pi * s.frequency * u)) / 1.3;
  }
  // The last 50 ms fade linearly to zero, so the file ends in silence.
  const double tail = (kLength - t) / 0.05;
  return tail < 1 ? value * std::max(0.0, tail) : value;
}

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>* out, const char* tag) { out->insert(out->end(), tag, tag + 4); }
}  // namespace

std::vector<uint8_t> ChimeWav() {
  const uint32_t samples = static_cast<uint32_t>(kLength * kChimeSampleRate);
  const uint32_t dataBytes = samples * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(&out, "RIFF");
  Put32(&out, 36 + dataBytes);
  PutTag(&out, "WAVE");
  PutTag(&out, "fmt ");
  Put32(&out, 16);
  Put16(&out, 1);                     // PCM
  Put16(&out, 1);                     // mono
  Put32(&out, kChimeSampleRate);
  Put32(&out, kChimeSampleRate * 2);  // bytes per second
  Put16(&out, 2);                     // bytes per sample frame
  Put16(&out, 16);                    // bits per sample
  PutTag(&out, "data");
  Put32(&out, dataBytes);
  for (uint32_t i = 0; i < samples; ++i) {
    const double v = Sample(static_cast<double>(i) / kChimeSampleRate);
    const long level = std::lround(std::max(-1.0, std::min(1.0, v)) * 32767);
    Put16(&out, static_cast<uint16_t>(static_cast<int16_t>(level)));
  }
  return out;
}
