// The 8-bit GeoTIFF export as GDAL reads it: documented grey levels, control points, map data.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "suite/raster_to_geotiff.h"
#include "suite_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace vlr_test;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The documented grey level of display value w for black `low` and white `high`.
unsigned char grey(double w, double low, double high) {
  const double t = std::fmin(1.0, std::fmax(0.0, (w - low) / (high - low)));
  return static_cast<unsigned char>(1 + std::floor(254.0 * t + 0.5));
}

std::string floats(const std::vector<double>& values) {
  std::string bytes;
  for (double v : values) {
    const float f = static_cast<float>(v);
    bytes.append(reinterpret_cast<const char*>(&f), sizeof f);
  }
  return bytes;
}

struct Raster {
  int lines, pixels;
  const char* cellType;
  const char* units;        // null: unset
  double nullValue = kNaN;  // NaN: "NullCellValue" unset
};

struct Reference {
  const char* geocoded;  // "RasterInfo.GeocodedImage"; null leaves it unset
  const char* state;
  const char* hemisphere;
  const char* zone;
};

class GeoTiffTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    inst_.hostFiles();
  }

  std::string product(const std::string& name, const Raster& r, const std::string& bytes) {
    CDescriptionHeader h = raster(r.lines, r.pixels, r.cellType);
    if (r.units) setString(getField(h, "RasterInfo.DataUnits"), r.units);
    if (!std::isnan(r.nullValue)) setDouble(getField(h, "RasterInfo.NullCellValue"), r.nullValue);
    writeHeader(h, work(name + "_hdr").c_str());
    WriteFile(work(name), bytes);
    return work(name);
  }

  std::string mapDir() const { return inst_.root() + "/maps/"; }

  // 2 lines, 3 pixels, corner (7.25 E, 45.5 N), spacing 0.5 east and 0.25 north.
  std::string product(const std::string& name, const Reference& r) {
    CDescriptionHeader h =
        raster(2, 3, "FLOAT", {"RasterInfo", "RegistrationCoordinates", "CartographicSystem"});
    if (r.geocoded) setString(getField(h, "RasterInfo.GeocodedImage"), r.geocoded);
    setDouble(getField(h, "RegistrationCoordinates.LonEasting"), 7.25);
    setDouble(getField(h, "RegistrationCoordinates.LatNorthing"), 45.5);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLonEast"), 0.5);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLatNorth"), 0.25);
    const std::pair<const char*, const char*> system[] = {
        {"State", r.state}, {"Hemisphere", r.hemisphere}, {"Projection", "NONE"},
        {"Zone", r.zone},   {"Ellipsoid", "WGS84"},       {"DatumShift", "NONE"}};
    for (const auto& [field, value] : system)
      setString(getField(h, (std::string("CartographicSystem.") + field).c_str()), value);
    writeHeader(h, work(name + "_hdr").c_str());
    WriteFile(work(name), floats({1, 2, 3, 4, 5, 6}));
    return work(name);
  }

  // Exports the product; returns the code raised, 0 when none.
  int exportCode(const std::string& name, const Reference& r) {
    const std::string path = product(name, r);
    return RaisedCode([&] { NVLR_UTILITY_RasterToGeoTiff(path.c_str(), nullptr, 0.0); });
  }
};

TEST_F(GeoTiffTest, ARampMapsAsDocumentedAndIsRecorded) {
  // 1..400 and a null pixel ("NullCellValue" or NaN) ending each line.  At 10 %
  // saturation white is sorted value floor(0.9 * 399) = 359, that is 360.
  const Raster r = {4, 101, "FLOAT", "AMPLITUDE", -1.0};
  std::vector<double> values;
  std::string want;
  for (int line = 0; line < 4; ++line) {
    for (int p = 0; p < 100; ++p) {
      values.push_back(line * 100 + p + 1);
      want += static_cast<char>(grey(values.back(), 0.0, 360.0));
    }
    values.push_back(line % 2 ? kNaN : -1.0);
    want += '\0';
  }
  const std::string path = product("ramp", r, floats(values));
  NVLR_UTILITY_RasterToGeoTiff(path.c_str(), (path + ".tif").c_str(), 10.0);

  EXPECT_EQ(gdalSamples(path + ".tif"), want);
  const std::string info = output({"/usr/bin/gdalinfo", path + ".tif"});
  EXPECT_THAT(info, HasSubstr("Type=Byte, ColorInterp=Gray"));
  EXPECT_THAT(info, HasSubstr("NoData Value=0"));

  const std::string record =
      "\nMAKE TIFF OF FILE [" + path + "]     TIFF  NAME  [" + path +
      ".tif]      Data Units : AMPLITUDE  ;  Data Type : FLOAT  ;  Number of Line : 4  ;  "
      "Number of Pixels : 101\t\tSTATISTICS   Scale : 0.002778  ;  Exponent : 1.000000  ;  "
      "Min : 1.000000  ;  Mean : 200.500000  ;  Max : 400.000000    ;   TIFF  Saturation : "
      "10.000000  ;  Scale : 0.002778  ;  Exponent    : 1.000000\n";
  EXPECT_THAT(processLog(), HasSubstr(record));

  // The exported header, beside the TIFF and without an ENVI header.
  EXPECT_TRUE(Exists(path + ".tif.sml"));
  EXPECT_FALSE(Exists(path + ".tif.hdr"));
  EXPECT_FALSE(Exists(path + ".tif.tif"));
  CDescriptionHeader exported(std::vector<std::string>{"RasterInfo"});
  ASSERT_TRUE(readHeader(exported, (path + ".tif_hdr").c_str()));
  EXPECT_EQ(getString(getField(exported, "RasterInfo.CellType")), "UNSIGNED_BYTE");
  EXPECT_EQ(getDouble(getField(exported, "RasterInfo.TiffMinValue")), 0.0);
  EXPECT_DOUBLE_EQ(getDouble(getField(exported, "RasterInfo.TiffMaxValue")), 360.0);
  EXPECT_DOUBLE_EQ(getDouble(getField(exported, "RasterInfo.TiffScale")), 1.0 / 360.0);
  const CDescriptionField* other = getField(exported, "RasterInfo.OtherInfo");
  ASSERT_EQ(other->rows(), 2);  // "SOFTWARE", then the description
  EXPECT_EQ(getStringAt(other, 1, 1), "Image generated with : " + NVLR_UTILITY_Identification());
}

TEST_F(GeoTiffTest, PowerComplexAndSignedImages) {
  auto expectGrey = [&](const char* name, const Raster& r, const std::string& bytes,
                        double saturation, const std::string& want) {
    const std::string path = product(name, r, bytes);
    NVLR_UTILITY_RasterToGeoTiff(path.c_str(), path.c_str(), saturation);
    EXPECT_EQ(gdalSamples(path + ".tif"), want) << name;
  };
  // Power k^2 is shown as amplitude k; saturation 0 stands for 2 %: white is 196.
  std::vector<double> squares;
  std::string want;
  for (int k = 1; k <= 200; ++k) {
    squares.push_back(double(k) * k);
    want += static_cast<char>(grey(k, 0.0, 196.0));
  }
  expectGrey("power", {2, 100, "FLOAT", "POWER"}, floats(squares), 0.0, want);

  // Magnitudes 5, 10 and 15 around a null pixel; at 50 % white is 10.
  expectGrey("complex", {1, 4, "FLOAT_COMPLEX", "SLC"}, floats({3, 4, 0, 0, 6, 8, 9, 12}), 50.0,
             {static_cast<char>(grey(5, 0, 10)), '\0', '\xff', '\xff'});

  // -100..99: black and white at sorted index floor(0.05 * 199) and floor(0.95 * 199).
  std::vector<double> heights;
  want.clear();
  for (int v = -100; v < 100; ++v) {
    heights.push_back(v);
    want += static_cast<char>(grey(v, -91.0, 89.0));
  }
  expectGrey("dem", {1, 200, "FLOAT", "DEM", -9999.0}, floats(heights), 5.0, want);

  // A constant image is mid grey; "SHORT" cells, no data units.
  expectGrey("constant", {2, 3, "SHORT", nullptr, -1.0},
             std::string("\x07\x00\x07\x00\xff\xff\x07\x00\x07\x00\x07\x00", 12), 2.0,
             std::string("\x80\x80\x00\x80\x80\x80", 6));
}

TEST_F(GeoTiffTest, EmptyAndSparseImages) {
  // Every pixel null: refused, nothing written.
  const std::string empty =
      product("empty", {2, 2, "FLOAT", "POWER"}, floats({0.0, 0.0, kNaN, 0.0}));
  EXPECT_EQ(Raised([&] { NVLR_UTILITY_RasterToGeoTiff(empty.c_str(), nullptr, 2.0); }),
            std::make_pair(130560, "Error: 0 non null points in the input file : " + empty));
  EXPECT_FALSE(Exists(empty + ".tif"));
  EXPECT_FALSE(Exists(empty + ".tif.part"));

  // Sampled every second line and pixel, 1.5 million pixels; the one valid pixel is on an odd line.
  const int pixels = 500000;
  std::string bytes(static_cast<size_t>(3 * pixels), '\0');
  bytes[pixels + 333333] = 9;
  const std::string sparse = product("sparse", {3, pixels, "UNSIGNED_BYTE", nullptr}, bytes);
  NVLR_UTILITY_RasterToGeoTiff(sparse.c_str(), nullptr, 2.0);
  std::string want(bytes.size(), '\0');
  want[pixels + 333333] = static_cast<char>(128);
  EXPECT_EQ(gdalSamples(sparse + ".tif"), want);
}

TEST_F(GeoTiffTest, GroundControlPointsLocateAnImageThatIsNotGeocoded) {
  const Raster r = {20, 30, "FLOAT", "POWER"};
  const std::vector<double> ones(20 * 30, 1.0);
  const std::string path = product("gcp", r, floats(ones));
  const std::vector<CVlrGroundControlPoint> gcps = {{0, 0, 10.0, 50.0},
                                                    {29, 0, 11.0, 50.25},
                                                    {0, 19, 9.75, 49.0},
                                                    {29, 19, 10.75, 49.25},
                                                    {15, 10, 10.375, 49.625}};
  NVLR_UTILITY_RasterToGeoTiff(path.c_str(), nullptr, 2.0, gcps);
  const std::string info = output({"/usr/bin/gdalinfo", path + ".tif"});
  // Pixel centres lie half a pixel from the corner of the grid.
  for (const char* text :
       {"GCP Projection = \nGEOGCRS[\"WGS 84\"", "ID[\"EPSG\",4326]", "(0.5,0.5) -> (10,50,0)",
        "(29.5,0.5) -> (11,50.25,0)", "(0.5,19.5) -> (9.75,49,0)", "(29.5,19.5) -> (10.75,49.25,0)",
        "(15.5,10.5) -> (10.375,49.625,0)"})
    EXPECT_THAT(info, HasSubstr(text));
  // A point off the earth is refused.
  const std::vector<CVlrGroundControlPoint> bad = {{0, 0, 10.0, 95.0}};
  EXPECT_EQ(RaisedCode([&] { NVLR_UTILITY_RasterToGeoTiff(path.c_str(), nullptr, 2.0, bad); }),
            130560);
}

// Map references as GDAL reads them, and the KML overlay of geographic images.
TEST_F(GeoTiffTest, GeographicProductGetsItsReferenceGridAndOverlay) {
  // "ok" in lower case counts as geocoded.
  ASSERT_EQ(exportCode("geo", {"ok", "GEO-GLOBAL", "NORTH", "0"}), 0);
  const std::string info = output({"/usr/bin/gdalinfo", work("geo.tif")});
  EXPECT_THAT(info, HasSubstr("ID[\"EPSG\",4326]"));
  EXPECT_THAT(info, HasSubstr("Origin = (7.250000000000000,45.500000000000000)"));
  EXPECT_THAT(info, HasSubstr("Pixel Size = (0.500000000000000,-0.250000000000000)"));

  // The overlay by Python's XML parser: 3 x 0.5 degrees east, 2 x 0.25 north of the corner.
  WriteFile(work("kml.py"), R"PY(
import sys, xml.etree.ElementTree as ET
ns = {'k': 'http://earth.google.com/kml/2.0'}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == '{http://earth.google.com/kml/2.0}kml', root.tag
o = root.find('k:GroundOverlay', ns)
for path in ['k:description', 'k:name', 'k:LookAt/k:range', 'k:LookAt/k:tilt',
             'k:LookAt/k:heading', 'k:visibility', 'k:LatLonBox/k:rotation']:
    assert o.find(path, ns) is not None, path
v = lambda p: o.find(p, ns).text
print(v('k:Icon/k:href'), v('k:color'), float(v('k:LatLonBox/k:north')),
      float(v('k:LatLonBox/k:south')), float(v('k:LatLonBox/k:east')),
      float(v('k:LatLonBox/k:west')), float(v('k:LookAt/k:longitude')),
      float(v('k:LookAt/k:latitude')))
)PY");
  EXPECT_EQ(output({"/usr/bin/python3", work("kml.py"), work("geo.kml")}),
            "geo.tif ffffffff 45.5 45.0 8.75 7.25 8.0 45.25\n");
  EXPECT_EQ(ReadFile(work("geo.kml")).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), 0u);
  // An overlay lost when its file is closed on a full disk is reported.
  ASSERT_EQ(symlink("/dev/full", work("full.kml").c_str()), 0);
  EXPECT_EQ(exportCode("full", {"ok", "GEO-GLOBAL", "NORTH", "0"}), vlr::kCodeFileWrite);
}

TEST_F(GeoTiffTest, UtmZonesOtherStatesAndImagesNotGeocoded) {
  for (int north = 0; north < 2; ++north) {
    ASSERT_EQ(exportCode("utm", {"OK", "UTM-GLOBAL", north ? "NORTH" : "SOUTH", "32"}), 0);
    const std::string info = output({"/usr/bin/gdalinfo", work("utm.tif")});
    EXPECT_THAT(info, HasSubstr(north ? "ID[\"EPSG\",32632]" : "ID[\"EPSG\",32732]"));
    EXPECT_FALSE(Exists(work("utm.kml")));
  }

  // Zones outside 1..60, where a site allows them, are described by their citation, in metres.
  writeKeyFile("zone", "[zone]\nzone_0 = S\nzone_32 = S\nzone_61 = S\n");
  std::string map = ReadFile(mapDir() + "UTM-GLOBAL_map.sml");
  map.insert(map.find("   <zone>\n") + 10,
             "      <zone_0>0</zone_0>\n      <zone_61>61</zone_61>\n");
  WriteFile(mapDir() + "UTM-GLOBAL_map.sml", map);
  for (const char* zone : {"0", "61"}) {
    ASSERT_EQ(exportCode("other", {"OK", "UTM-GLOBAL", "NORTH", zone}), 0);
    const std::string info = output({"/usr/bin/gdalinfo", work("other.tif")});
    EXPECT_THAT(info, HasSubstr(std::string("ENGCRS[\" | State = UTM-GLOBAL | Hemisphere = NORTH | "
                                            "Projection = NONE | Zone = ") +
                                zone + " | Ellipsoid = WGS84 | DatumShift = NONE\""));
    EXPECT_THAT(info, HasSubstr("LENGTHUNIT[\"metre\""));
  }

  // Not geocoded: only the citation, no grid, and the reference is not checked.
  for (const char* geocoded : {"NO", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(exportCode("plain", {geocoded, "NOWHERE", "EAST", "99"}), 0);
    const std::string info = output({"/usr/bin/gdalinfo", work("plain.tif")});
    EXPECT_THAT(info, HasSubstr("ENGCRS[\"No Geocoded Image\""));
    EXPECT_THAT(info, Not(HasSubstr("Origin =")));
  }
}

TEST_F(GeoTiffTest, ReferencesTheInstallationDoesNotKnowAreRefused) {
  const Reference utm = {"OK", "UTM-GLOBAL", "NORTH", "32"};
  const std::string mars = product("x", {"OK", "MARS-GLOBAL", "NORTH", "32"});
  EXPECT_EQ(
      Raised([&] { NVLR_UTILITY_RasterToGeoTiff(mars.c_str(), nullptr, 0.0); }),
      std::make_pair(456960,
                     std::string("State specified in the Image header or GCP File is invalid.")));
  EXPECT_EQ(exportCode("x", {"OK", "UTM-GLOBAL", "EAST", "32"}), 130560);
  EXPECT_EQ(exportCode("x", {"OK", "UTM-GLOBAL", "NORTH", "61"}), 130560);

  // A map file without any allowed ellipsoid cannot answer the lookup.
  std::string map = ReadFile(mapDir() + "UTM-GLOBAL_map.sml");
  const std::string withEllipsoid = map;
  map.erase(map.find("      <ellipsoid_WGS84>"),
            std::string("      <ellipsoid_WGS84>WGS84</ellipsoid_WGS84>\n").size());
  WriteFile(mapDir() + "UTM-GLOBAL_map.sml", map);
  EXPECT_EQ(exportCode("x", utm), 195840);
  WriteFile(mapDir() + "UTM-GLOBAL_map.sml", withEllipsoid);

  WriteFile(mapDir() + "map_list", "GEO-GLOBAL\nUTM-GLOBAL\nPOLAR\n");
  EXPECT_EQ(exportCode("x", {"OK", "POLAR", "NORTH", "0"}), 261122);

  // A list of blank lines names no state; "GEO-GLOBAL" needs none.
  WriteFile(mapDir() + "map_list", "\n  \n");
  EXPECT_EQ(exportCode("x", utm), 783360);
  EXPECT_EQ(exportCode("x", {"OK", "GEO-GLOBAL", "NORTH", "0"}), 0);
  // Nothing of a refused export is left behind.
  WriteFile(mapDir() + "map_list", "");
  ASSERT_EQ(exportCode("refused", utm), 783360);
  EXPECT_FALSE(Exists(work("refused.tif")));
  EXPECT_FALSE(Exists(work("refused.tif.part")));
}

}  // namespace
