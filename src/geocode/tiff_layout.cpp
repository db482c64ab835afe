// Layout of a Cloud Optimized GeoTIFF: header, structural metadata, IFDs.
#include "geocode/tiff_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// GDAL's structural metadata block, right after the header.  Its size
// field counts the text after the first line.
constexpr char kGhost[] =
    "GDAL_STRUCTURAL_METADATA_SIZE=000140 bytes\n"
    "LAYOUT=IFDS_BEFORE_DATA\n"
    "BLOCK_ORDER=ROW_MAJOR\n"
    "BLOCK_LEADER=SIZE_AS_UINT4\n"
    "BLOCK_TRAILER=LAST_4_BYTES_REPEATED\n"
    "KNOWN_INCOMPATIBLE_EDITION=NO\n ";

enum : uint16_t { kShort = 3, kLong = 4, kLong8 = 16 };

template <class T>
void Put(std::vector<uint8_t>& out, T value) {
  for (size_t k = 0; k < sizeof(T); ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

template <class T>
TiffField Field(uint16_t tag, uint16_t type, const std::vector<T>& values) {
  TiffField f;
  f.tag = tag;
  f.type = type;
  f.count = values.size();
  for (T v : values) {
    if (type == kShort)
      Put(f.bytes, static_cast<uint16_t>(v));
    else if (type == kLong)
      Put(f.bytes, static_cast<uint32_t>(v));
    else
      Put(f.bytes, static_cast<uint64_t>(v));
  }
  return f;
}

TiffField Scalar(uint16_t tag, uint16_t type, uint64_t value) {
  return Field(tag, type, std::vector<uint64_t>{value});
}

// The fields of one image, sorted by tag as TIFF wants them.
std::vector<TiffField> ImageFields(const CogImage& image, bool overview, int tile, bool big,
                                   const std::vector<uint64_t>& offsets,
                                   const std::vector<TiffField>& extra) {
  const uint16_t size = image.width > 65535 || image.height > 65535 ? kLong : kShort;
  std::vector<TiffField> f;
  if (overview) f.push_back(Scalar(254, kLong, 1));  // reduced-resolution image
  f.push_back(Scalar(256, size, static_cast<uint64_t>(image.width)));
  f.push_back(Scalar(257, size, static_cast<uint64_t>(image.height)));
  f.push_back(Scalar(258, kShort, 32));  // bits per sample
  f.push_back(Scalar(259, kShort, 8));   // DEFLATE
  f.push_back(Scalar(262, kShort, 1));   // min is black
  f.push_back(Scalar(277, kShort, 1));   // one sample per pixel
  f.push_back(Scalar(284, kShort, 1));   // chunky
  f.push_back(Scalar(317, kShort, 1));   // no predictor
  f.push_back(Scalar(322, kShort, static_cast<uint64_t>(tile)));
  f.push_back(Scalar(323, kShort, static_cast<uint64_t>(tile)));
  f.push_back(Field(324, big ? kLong8 : kLong, offsets));
  f.push_back(Field(325, big ? kLong8 : kLong, image.tileBytes));
  f.push_back(Scalar(339, kShort, 3));  // IEEE floating point
  f.insert(f.end(), extra.begin(), extra.end());
  std::stable_sort(f.begin(), f.end(),
                   [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  return f;
}

// Writes the front of the file for the given tile offsets; the size of the
// front does not depend on their values.
std::vector<uint8_t> Front(const std::vector<CogImage>& images, int tile, bool big,
                           const std::vector<std::vector<uint64_t>>& offsets,
                           const std::vector<TiffField>& georeference,
                           const std::vector<TiffField>& everyImage) {
  const size_t inlineBytes = big ? 8 : 4, entryBytes = big ? 20 : 12;
  std::vector<std::vector<TiffField>> ifds;
  for (size_t i = 0; i < images.size(); ++i) {
    std::vector<TiffField> extra = everyImage;
    if (i == 0) extra.insert(extra.end(), georeference.begin(), georeference.end());
    ifds.push_back(ImageFields(images[i], i > 0, tile, big, offsets[i], extra));
  }
  std::vector<uint8_t> out{'I', 'I'};
  if (big) {
    Put<uint16_t>(out, 43);
    Put<uint16_t>(out, 8);
    Put<uint16_t>(out, 0);
    Put<uint64_t>(out, 0);  // first IFD, set below
  } else {
    Put<uint16_t>(out, 42);
    Put<uint32_t>(out, 0);
  }
  out.insert(out.end(), kGhost, kGhost + sizeof kGhost - 1);
  auto align = [&] {
    if (out.size() % 2 != 0) out.push_back(0);
  };
  auto putOffset = [&](size_t at, uint64_t value) {
    for (size_t k = 0; k < inlineBytes; ++k) out[at + k] = static_cast<uint8_t>(value >> (8 * k));
  };
  align();
  // Where each field's value offset goes, for the values laid out after all
  // IFDs (the tile offsets and sizes, as GDAL places them).
  struct Deferred {
    size_t slot;
    const TiffField* field;
  };
  std::vector<Deferred> deferred;
  size_t link = big ? 8 : 4;
  for (const std::vector<TiffField>& fields : ifds) {
    align();
    putOffset(link, out.size());
    if (big)
      Put<uint64_t>(out, fields.size());
    else
      Put<uint16_t>(out, static_cast<uint16_t>(fields.size()));
    const size_t entries = out.size();
    out.resize(entries + fields.size() * entryBytes + inlineBytes, 0);
    link = entries + fields.size() * entryBytes;
    std::vector<Deferred> here;
    for (size_t k = 0; k < fields.size(); ++k) {
      const TiffField& f = fields[k];
      size_t at = entries + k * entryBytes;
      out[at] = static_cast<uint8_t>(f.tag);
      out[at + 1] = static_cast<uint8_t>(f.tag >> 8);
      out[at + 2] = static_cast<uint8_t>(f.type);
      out[at + 3] = static_cast<uint8_t>(f.type >> 8);
      at += 4;
      for (size_t b = 0; b < inlineBytes; ++b)
        out[at + b] = static_cast<uint8_t>(f.count >> (8 * b));
      at += inlineBytes;
      if (f.bytes.size() <= inlineBytes)
        std::copy(f.bytes.begin(), f.bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
      else if (f.tag == 324 || f.tag == 325)
        deferred.push_back({at, &f});
      else
        here.push_back({at, &f});
    }
    // The image's other values right after its IFD.
    for (const Deferred& d : here) {
      align();
      putOffset(d.slot, out.size());
      out.insert(out.end(), d.field->bytes.begin(), d.field->bytes.end());
    }
  }
  for (const Deferred& d : deferred) {
    align();
    putOffset(d.slot, out.size());
    out.insert(out.end(), d.field->bytes.begin(), d.field->bytes.end());
  }
  align();
  return out;
}

}  // namespace

CogLayout LayOutCog(const std::vector<CogImage>& images, int tile,
                    const std::vector<TiffField>& georeference,
                    const std::vector<TiffField>& everyImage) {
  CogLayout layout;
  for (bool big : {false, true}) {
    layout.offsets.assign(images.size(), {});
    for (size_t i = 0; i < images.size(); ++i)
      layout.offsets[i].assign(images[i].tileBytes.size(), 0);
    layout.front = Front(images, tile, big, layout.offsets, georeference, everyImage);
    // Smallest overview first, each tile between its size and its last
    // four bytes.
    uint64_t at = layout.front.size();
    for (size_t i = images.size(); i-- > 0;)
      for (size_t t = 0; t < images[i].tileBytes.size(); ++t) {
        layout.offsets[i][t] = at + 4;
        at += 4 + uint64_t{images[i].tileBytes[t]} + 4;
      }
    layout.size = at;
    layout.bigTiff = big;
    if (big || at <= 0xffffffffu) break;
  }
  layout.front = Front(images, tile, layout.bigTiff, layout.offsets, georeference, everyImage);
  return layout;
}
