#pragma once
// Binary PPM (P6) pictures in for horalux-encode: any maximum value, one or
// two bytes a sample.
#include <string>

#include "cli/picture_rows.h"
#include "cli/input_header.h"

// Width and height from the text header. Returns an empty string or the
// reason the header is unusable.
std::string ReadPpmHeader(const std::string& path, InputHeader* header);

// The picture whose header ReadPpmHeader has given, into sink band by band.
// A sample v of a file whose maximum is m becomes (v x 255 + m / 2) / m: for
// m = 65535 the same scaling as a 16-bit PNG's. The file's length is checked
// against the header before memory is taken for the picture.
std::string ReadPpmRows(const std::string& path, const InputHeader& header, const RowSink& sink);
