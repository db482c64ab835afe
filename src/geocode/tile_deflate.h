// A fast DEFLATE encoder for map tiles.
//
// Map values are floating-point amplitudes whose low mantissa bytes are noise:
// a general match search finds almost nothing there and costs most of the
// time. This encoder fits Huffman codes to each block of the input and codes
// runs of a repeated four-byte value (the no-data area, mostly) as
// back-references at distance 4. The output is a zlib stream, as TIFF's
// DEFLATE compression (code 8) holds it, readable by any inflater.
#pragma once

#include <cstddef>
#include <cstdint>

// Most bytes the encoding of `size` bytes can take.
size_t TileDeflateBound(size_t size);

// Encodes `size` bytes of `in` into `out`, which has room for `capacity`
// bytes; answers the encoded size, or 0 when it does not fit.
size_t TileDeflate(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);
