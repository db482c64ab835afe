// The GeoTIFF fields GDAL writes for a map grid: the model pixel scale and
// tie point, the GeoKey directory with its double and ASCII parameters, and
// GDAL's no-data field.  They are taken from a one-pixel GeoTIFF that GDAL
// writes in memory, so that the spatial reference of our files is exactly
// the one GDAL would write.
#pragma once

#include <string>
#include <vector>

#include "geocode/map_grid.h"
#include "geocode/tiff_layout.h"

// False with *message when GDAL cannot georeference the grid.
bool GdalGeoTiffFields(const MapGrid& map, float noData, std::vector<TiffField>* georeference,
                       TiffField* noDataField, std::string* message);
