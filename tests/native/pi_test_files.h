#pragma once
// Scratch files and a screen for the Pi tests.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/pixel_view.h"
#include "image/pi_decode.h"
#include "tests/native/scratch_folder.h"
#include "tests/fixtures/pi_encoder.h"

// The Pi tests' name for the native tests' scratch folder.
using PiScratch = ScratchFolder;

// A simulated host screen: bottom-up rows, 4-byte padded, that records what
// the load asks to install and whether it asks for a refresh, as the export
// then does.
struct PiTestScreen {
  PiTestScreen(int32_t width, int32_t height, bool palette, uint8_t fill = 0xAB) {
    bytes.assign(static_cast<size_t>(HostRowStride(width, palette ? 1 : 3)) * (height > 0 ? height : 0), fill);
    view = ViewOfPixels(bytes.data(), width, height, palette);
  }
  const uint8_t* At(int32_t x, int32_t y) const { return PixelAt(view, x, y); }
  int32_t Load(const std::string& path, int32_t flags = 0, uint8_t* paletteBuffer = nullptr) {
    const PiLoadResult loaded = PiLoadView(path.c_str(), view, flags, paletteBuffer);
    if (loaded.palette) {
      installed.assign(loaded.palette, loaded.palette + 768);
      ++installs;
    }
    refreshes += loaded.refresh;
    return loaded.status;
  }

  PixelView view;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> installed;
  int installs = 0;
  int refreshes = 0;
};
