#pragma once
// The clock's alarm chime: a short two-note bell as a WAV file (16-bit PCM,
// mono), drawn by the project's own code so that the release rings out of
// the box.
#include <cstdint>
#include <vector>

constexpr int kChimeSampleRate = 22050;

// The whole file: RIFF header, fmt chunk and the samples.
std::vector<uint8_t> ChimeWav();
