// GeoTIFF fields of a map grid, as GDAL writes them.
#include "geocode/geotiff_fields.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Registers GDAL's drivers only on the first call, even when several threads call at once.
std::once_flag gRegistered;
// Gives each call its own in-memory file name, so calls running at the same time never share a
// file.
std::atomic<unsigned> gSerial{0};

constexpr uint16_t kNoDataTag = 42113;
// ModelPixelScale, ModelTiepoint, ModelTransformation, GeoKeyDirectory,
// GeoDoubleParams, GeoAsciiParams.
constexpr uint16_t kGeoTags[] = {33550, 33922, 34264, 34735, 34736, 34737};

// Frees the memory-file buffer that this code takes over, using GDAL's own allocator.
struct VsiFree {
  void operator()(GByte* p) const { CPLFree(p); }
};

// Reads an unsigned little-endian value, starting from the last byte; the bytes {0x08, 0, 0, 0}
// give 8.
uint64_t Le(const GByte* p, int bytes) {
  uint64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

// Returns the bytes per value of a TIFF field type, or 0 for a type it does not know, which
// ReadFields rejects.
size_t TypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

// The fields of the first IFD of a little-endian classic TIFF held in
// memory, those with the tags wanted.  False when the file is not one.
bool ReadFields(const GByte* file, size_t size, std::vector<TiffField>* geo, TiffField* noData) {
  // "II*\0" is the little-endian mark followed by 42, the version of classic TIFF.
  if (size < 8 || std::memcmp(file, "II*\0", 4) != 0) return false;
  const uint64_t ifd = Le(file + 4, 4);
  if (ifd + 2 > size) return false;
  const uint64_t entries = Le(file + ifd, 2);
  // Each classic IFD entry is 12 bytes: tag, type, count and a 4-byte value or offset.
  if (ifd + 2 + entries * 12 > size) return false;
  bool haveNoData = false;
  for (uint64_t k = 0; k < entries; ++k) {
    const GByte* e = file + ifd + 2 + k * 12;
    TiffField f;
    f.tag = static_cast<uint16_t>(Le(e, 2));
    f.type = static_cast<uint16_t>(Le(e + 2, 2));
    f.count = Le(e + 4, 4);
    const bool wanted = f.tag == kNoDataTag || std::find(std::begin(kGeoTags), std::end(kGeoTags),
                                                         f.tag) != std::end(kGeoTags);
    if (!wanted) continue;
    // Because count is at most size and a value is at most 8 bytes, bytes cannot overflow.
    const uint64_t bytes = f.count * TypeSize(f.type);
    if (bytes == 0 || f.count > size) return false;
    const GByte* at = e + 8;
    // Values of up to 4 bytes sit in the entry itself; longer ones are at the offset it holds.
    if (bytes > 4) {
      const uint64_t offset = Le(e + 8, 4);
      if (offset + bytes > size) return false;
      at = file + offset;
    }
    f.bytes.assign(at, at + bytes);
    if (f.tag == kNoDataTag) {
      *noData = f;
      haveNoData = true;
    } else {
      geo->push_back(f);
    }
  }
  // Both kinds of field are required; a later no-data entry replaces an earlier one.
  return haveNoData && !geo->empty();
}

}  // namespace

bool GdalGeoTiffFields(const MapGrid& map, float noData, std::vector<TiffField>* georeference,
                       TiffField* noDataField, std::string* message) {
  std::call_once(gRegistered, [] { GDALAllRegister(); });
  GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (gtiff == nullptr) {
    *message = "GDAL has no GeoTIFF driver";
    return false;
  }
  const std::string name = "/vsimem/geocode_fields_" + std::to_string(gSerial++) + ".tif";
  double gt[6];
  map.geoTransform(gt);
  OGRSpatialReference srs;
  srs.importFromEPSG(map.epsg);
  // Puts easting/longitude first, so the spatial reference matches the geotransform's axis order.
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // Cleared so the error text below can only come from this call.
  CPLErrorReset();
  GDALDataset* ds = gtiff->Create(name.c_str(), 1, 1, 1, GDT_Float32, nullptr);
  bool ok = ds != nullptr && ds->SetGeoTransform(gt) == CE_None &&
            ds->SetSpatialRef(&srs) == CE_None &&
            ds->GetRasterBand(1)->SetNoDataValue(noData) == CE_None;
  // Closing writes the dataset out to the memory file, so this must happen before its buffer is
  // taken.
  if (ds != nullptr) GDALClose(ds);
  vsi_l_offset size = 0;
  // TRUE takes the buffer away from the memory file, so the unlink does not free it.
  std::unique_ptr<GByte, VsiFree> file(VSIGetMemFileBuffer(name.c_str(), &size, TRUE));
  VSIUnlink(name.c_str());
  // ReadFields appends, so old entries are dropped first.
  georeference->clear();
  ok = ok && file != nullptr &&
       ReadFields(file.get(), static_cast<size_t>(size), georeference, noDataField);
  if (!ok) {
    const char* text = CPLGetLastErrorMsg();
    *message = std::string("Cannot georeference the map image") +
               (text != nullptr && *text ? std::string(": ") + text : "");
  }
  return ok;
}
