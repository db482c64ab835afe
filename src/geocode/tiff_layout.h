// The byte layout of a tiled, single-band float32 Cloud Optimized GeoTIFF
// compressed with DEFLATE, as GDAL lays one out: the TIFF header, GDAL's
// structural metadata block (which tells readers the layout below), every
// IFD with its values (full resolution first, then the overviews in
// decreasing size), then the tile data, smallest overview first and the
// full resolution last, each image's tiles in row-major order.  Each tile
// is preceded by its size as a little-endian uint32 and followed by a copy
// of its last 4 bytes.  BigTIFF only when the file would not fit 4 GiB.
#pragma once

#include <cstdint>
#include <vector>

// A TIFF field with its values as they go in a little-endian file.
struct TiffField {
  uint16_t tag = 0;
  uint16_t type = 0;  // TIFF field type: 2 ASCII, 3 SHORT, 4 LONG, 12 DOUBLE...
  uint64_t count = 0;
  std::vector<uint8_t> bytes;
};

// One image of the file: its size and the compressed size of each of its
// tiles, row-major.
struct CogImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> tileBytes;
};

struct CogLayout {
  std::vector<uint8_t> front;                  // the file up to the first tile's size
  std::vector<std::vector<uint64_t>> offsets;  // of each tile's data, per image
  uint64_t size = 0;                           // of the whole file
  bool bigTiff = false;
};

// Lays out images[0] (full resolution, with the `georeference` fields) and
// its overviews images[1...] (NewSubfileType 1), all with the `everyImage`
// fields, in square tiles of `tile` pixels.
CogLayout LayOutCog(const std::vector<CogImage>& images, int tile,
                    const std::vector<TiffField>& georeference,
                    const std::vector<TiffField>& everyImage);
