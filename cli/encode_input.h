#pragma once
// Pictures in for horalux-encode: PNG through libpng, binary PPM, and BMP,
// JPEG and Pi through the library's own loaders, all as 8-bit red, green, blue.
#include <cstdint>
#include <string>

#include "cli/picture_rows.h"

// Reads path's header and then its rows into sink; *format gets the format's
// name. Returns an empty string on success, else the reason (with the
// system's own words where the system refused). A size no Pi file holds is
// refused from the header, before memory is taken for the pixels.
std::string ReadPictureRows(const std::string& path, const RowSink& sink, std::string* format);

// The whole picture through WholePictureSink.
std::string ReadRgbPicture(const std::string& path, RgbPicture* picture);

// Whether the file's first bytes name a format ReadRgbPicture reads.
bool IsEncoderInput(const std::string& path);

// The picture's size from its header alone; false when the file is not one
// ReadRgbPicture reads or its header does not tell.
bool ReadInputSize(const std::string& path, int64_t* width, int64_t* height);
