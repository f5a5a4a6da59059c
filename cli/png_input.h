#pragma once
// PNG pictures in for horalux-encode, through libpng's full read API with
// explicit transforms: every depth, colour type and interlace to 8-bit RGB.
#include <cstdint>
#include <string>

#include "cli/picture_rows.h"
#include "cli/input_header.h"

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Width and height from the IHDR chunk alone. Returns an empty string or
// the reason the header is unusable.
std::string ReadPngHeader(const std::string& path, InputHeader* header);

// The picture whose header ReadPngHeader has given, into sink band by band
// (an interlaced one is read whole first: its passes need it). 16-bit
// samples are scaled to 8 bits, v -> (v x 255 + 32767) / 65535, with no gamma
// change; palette and grey pictures are expanded, tRNS becomes alpha, and
// alpha is composed onto black in the file's own encoding:
// c -> (c x a + 127) / 255.
std::string ReadPngRows(const std::string& path, const InputHeader& header, const RowSink& sink);
