#pragma once
// Whole words loaded from and stored to byte buffers at any alignment, the
// way the Pi decoder copies pixels and moves list entries a word at a time.
#include <cstdint>
#include <cstring>

// Machine words: 8 bytes natively, 4 in the DLL.
using MachineWord = uintptr_t;
constexpr int32_t kMachineWordBytes = sizeof(MachineWord);

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words hold their first byte lowest");

template <typename T>
inline T LoadUnaligned(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void StoreUnaligned(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
