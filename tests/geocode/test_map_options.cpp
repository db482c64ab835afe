// Map options that cannot make a map are refused with a reason; the UTM zone of a point.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "geocode/map_grid.h"
#include "geocode/tiff_layout.h"
#include "orbit/general_sar_orbit.h"
#include "runtime/ckerr.h"

namespace {

struct ZoneCase {
  double lat, lon;
  int epsg;
};

TEST(UtmZone, BandOfTheLongitudeAndHemisphereOfTheLatitude) {
  const ZoneCase cases[] = {
      {45.0, 5.999, 32631},   {45.0, 6.001, 32632},    {-33.9, 18.4, 32734},
      {0.0, 0.0, 32631},      {-0.001, -0.001, 32730}, {77.6, 179.99, 32660},
      {77.6, -179.99, 32601}, {10.0, 180.0, 32601},    {-45.1, 127.6, 32752},
  };
  for (const ZoneCase& c : cases) EXPECT_EQ(UtmEpsg(c.lat, c.lon), c.epsg) << c.lat << " " << c.lon;
}

struct OptionCase {
  int epsg;
  double spacing, height, groundStep;
  const char* reason;  // null: accepted
};

TEST(GeocodeOptions, RefusedWithAReason) {
  init_report(0, "ASAR FOCUSSING", 1);
  const OptionCase cases[] = {
      {0, 0.0, 0.0, 75.0, nullptr},
      {4326, 0.001, 0.0, 75.0, nullptr},
      {3857, 100.0, 250.0, 75.0, nullptr},
      {99999, 0.0, 0.0, 75.0, "99999"},  // no such code
      {9001, 0.0, 0.0, 75.0, "9001"},    // a unit, not a reference system
      {4978, 0.0, 0.0, 75.0, "4978"},    // geocentric
      {-5, 0.0, 0.0, 75.0, "-5"},
      {0, -75.0, 0.0, 75.0, "spacing"},
      {0, NAN, 0.0, 75.0, "spacing"},
      {0, 0.0, 0.0, 0.0, "spacing"},  // no spacing and no default
      {0, 0.0, NAN, 75.0, "height"},
  };
  for (const OptionCase& c : cases) {
    GeocodeOptions o;
    o.epsg = c.epsg;
    o.spacing = c.spacing;
    o.height = c.height;
    std::string message;
    const int code = CheckGeocodeOptions(o, c.groundStep, &message);
    if (c.reason == nullptr) {
      EXPECT_EQ(code, 0) << c.epsg << ": " << message;
    } else {
      EXPECT_NE(code, 0) << c.epsg;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
  // Good options, but an image without its radar grid.
  std::string message;
  MapGrid map;
  EXPECT_NE(ChooseMapGrid(MlookRadarGrid(), GeneralSAROrbit(), GeocodeOptions(), 75.0, &map,
                          &message),
            0);
  EXPECT_EQ(message, "The image has no radar geometry");
}

// A sparse file past 4 GiB of a map 65536 pixels wide, as GDAL reads its structure.
TEST(CogLayout, BigTiffOfAWideMapOpensInGdal) {
  const std::vector<CogImage> images{{65536, 600, std::vector<uint32_t>(256, 20u << 20)},
                                     {32768, 300, std::vector<uint32_t>(64, 1000)}};
  const CogLayout layout = LayOutCog(images, 512, {}, {});
  ASSERT_TRUE(layout.bigTiff);
  char name[] = "/tmp/vlr_layout_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const bool written = write(fd, layout.front.data(), layout.front.size()) ==
                           static_cast<ssize_t>(layout.front.size()) &&
                       ftruncate(fd, static_cast<off_t>(layout.size)) == 0;
  close(fd);
  GDALAllRegister();
  GDALDataset* ds = written ? GDALDataset::Open(name, GDAL_OF_RASTER) : nullptr;
  unlink(name);
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(std::make_tuple(ds->GetRasterXSize(), ds->GetRasterYSize(),
                            ds->GetRasterBand(1)->GetOverviewCount()),
            std::make_tuple(65536, 600, 1));
  const char* cog = ds->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE");
  EXPECT_STREQ(cog != nullptr ? cog : "", "COG");
  GDALClose(ds);
}

}  // namespace
