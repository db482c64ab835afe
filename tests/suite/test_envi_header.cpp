// The ENVI header and GDAL virtual raster beside a product, as GDAL reads samples and map.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

#include "suite/envi_header.h"
#include "suite_fixture.h"

using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

using namespace vlr_test;

const std::vector<std::string> kSections = {"RasterInfo",         "InitialGeometry",
                                            "Processing",         "ChannelInfo",
                                            "CartographicSystem", "RegistrationCoordinates"};

// The four bytes of a float in the given order (the host's is least significant first).
std::string floatBytes(float value, bool mostSignificantFirst) {
  // Copies the float's in-memory bytes as they are; reversing the four bytes turns the host's
  // least-significant-first order into the most-significant-first order that an "MSBF" product
  // stores.
  std::string out(reinterpret_cast<const char*>(&value), sizeof value);
  if (mostSignificantFirst) std::reverse(out.begin(), out.end());
  return out;
}

// Adds header builders on top of the suite fixture; each test writes product bytes and headers
// into the working directory and then checks them through the GDAL tools.
class EnviHeaderTest : public SuiteTest {
 protected:
  // Starts from raster(), which sets HeaderOffset, RowPrefix and RowSuffix to 0, then overrides
  // the offset and prefix, so RowSuffix stays 0; order is the BytesOrder text, "MSBF" or "LSBF"
  // here.
  CDescriptionHeader layout(int lines, int pixels, const char* cellType, int prefix,
                            int headerOffset, const char* order) {
    CDescriptionHeader h = raster(lines, pixels, cellType, kSections);
    setInteger(getField(h, "RasterInfo.HeaderOffset"), headerOffset);
    setInteger(getField(h, "RasterInfo.RowPrefix"), prefix);
    setString(getField(h, "RasterInfo.BytesOrder"), order);
    return h;
  }

  // Marks the image geocoded and gives one spacing s to both axes; gdalinfo is then expected to
  // show a pixel size of (s, -s).
  void geocode(CDescriptionHeader& h, const char* state, double e, double n, double s) {
    setString(getField(h, "RasterInfo.GeocodedImage"), "OK");
    setString(getField(h, "CartographicSystem.State"), state);
    setDouble(getField(h, "RegistrationCoordinates.LonEasting"), e);
    setDouble(getField(h, "RegistrationCoordinates.LatNorthing"), n);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLonEast"), s);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLatNorth"), s);
  }
};

TEST_F(EnviHeaderTest, ExactTextOfASlantRangeProduct) {
  CDescriptionHeader h = layout(4, 3, "FLOAT_COMPLEX", 0, 0, "MSBF");
  CDescriptionField* info = getField(h, "RasterInfo.OtherInfo");
  // One row with two columns, key then value; the expected text shows it as "ACQUISITION TIME =
  // ..." inside the description block.
  resize(info, 1, 2);
  setStringAt(info, 0, 0, "ACQUISITION TIME");
  setStringAt(info, 0, 1, "01-MAR-2008 21:55:27.000000");
  setDouble(getField(h, "RasterInfo.NullCellValue"), 0.0);
  setString(getField(h, "RasterInfo.DataUnits"), "SLC");
  setString(getField(h, "InitialGeometry.Projection"), "SLANT_RANGE");
  setDouble(getField(h, "Processing.PixelSpacingRg"), 7.8);
  setDouble(getField(h, "Processing.PixelSpacingAz"), 4.0);
  setDouble(getField(h, "ChannelInfo.IncidenceAngle"), 30.0);
  // The header is named "slc_hdr", but the ENVI file is expected as "slc.hdr": the "_hdr" suffix
  // gives way to ".hdr". Data type 6 and byte order 1 go with FLOAT_COMPLEX and MSBF.
  NVLR_UTILITY_WriteEnviHeader(h, work("slc_hdr").c_str());
  // Ground spacing 7.8 / sin(30 degrees) in doubles is 15.600000000000001.
  EXPECT_EQ(ReadFile(work("slc.hdr")),
            "ENVI\ndescription = {\n"
            "   ACQUISITION TIME = 01-MAR-2008 21:55:27.000000\n"
            "   File generated with Veloran 4.2.000 }\n"
            "samples = 3\nlines = 4\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\n"
            "data type = 6\nsensor type = Unknown\ninterleave = bsq\nbyte order = 1\n"
            "pixel size = {15.600000000000001, 4, units=Meters}\n"
            "Data Ignore Value = 0\ncomplex function = Magnitude\n");
}

TEST_F(EnviHeaderTest, GdalReadsEveryProductRightOrNotAtAll) {
  // Complex floats, most significant byte first, 17-byte line prefixes: read through the
  // virtual raster; by its own name (an earlier ENVI header removed) refused, not shifted.
  std::string bytes, want;
  // Each of the 4 lines is 17 prefix bytes of 0xEE, then 3 complex pixels of two floats each.
  // bytes holds the file as stored, most significant byte first. want holds the same values in
  // host order without prefixes, which is what the ENVI copy in gdalSamples contains.
  for (int line = 0; line < 4; ++line) {
    bytes.append(17, '\xEE');
    for (int pixel = 0; pixel < 3; ++pixel)
      for (float v : {line * 10 + pixel + 0.25f, -(line * 100.0f + pixel) - 0.5f}) {
        bytes += floatBytes(v, true);
        want += floatBytes(v, false);
      }
  }
  WriteFile(work("slc"), bytes);
  // This ENVI header already exists, so the writer must remove it: a prefixed layout is described
  // only by slc.vrt, and gdalinfo on the bare file has to fail rather than read shifted samples.
  WriteFile(work("slc.hdr"),
            "ENVI\nsamples = 3\nlines = 4\nbands = 1\n"
            "header offset = 0\ndata type = 6\nbyte order = 1\n");
  CDescriptionHeader slc = layout(4, 3, "FLOAT_COMPLEX", 17, 0, "MSBF");
  NVLR_UTILITY_WriteEnviHeader(slc, work("slc_hdr").c_str());
  const std::string info = output({"/usr/bin/gdalinfo", work("slc.vrt")});
  EXPECT_THAT(info, AllOf(HasSubstr("Size is 3, 4"), HasSubstr("Type=CFloat32")));
  EXPECT_EQ(gdalSamples(work("slc.vrt")), want);
  EXPECT_FALSE(Exists(work("slc.hdr")));
  EXPECT_NE(RunProgram({"/usr/bin/gdalinfo", work("slc")}, {}, true).status, 0);
  // A header of that name that is not an ENVI header is another program's.
  WriteFile(work("slc.hdr"), "<?xml version=\"1.0\"?>\n");
  // The ".sml" name leads to the same product "slc" as "slc_hdr" did, yet the foreign file must be
  // left byte for byte.
  NVLR_UTILITY_WriteEnviHeader(slc, work("slc.sml").c_str());
  EXPECT_EQ(ReadFile(work("slc.hdr")), "<?xml version=\"1.0\"?>\n");

  // Floats behind an 8-byte header: the ENVI header alone, an earlier virtual raster gone.
  bytes = std::string(8, '\x55');
  want.clear();
  for (int i = 0; i < 12; ++i) {
    // Pixel 5 holds -9999, which matches the NullCellValue set below, so gdalinfo reports it as
    // NoData.
    const float v = i == 5 ? -9999.0f : i * 1.5f - 4.0f;
    bytes += floatBytes(v, false);
    want += floatBytes(v, false);
  }
  // The 8 bytes of 0x55 match the header offset of 8 in the layout. The samples are stored least
  // significant first, so want holds them unchanged.
  WriteFile(work("pwr"), bytes);
  // A stale virtual raster from an earlier export; the writer must delete it, because this layout
  // is described by the ENVI header alone.
  WriteFile(work("pwr.vrt"), "stale");
  CDescriptionHeader pwr = layout(4, 3, "FLOAT", 0, 8, "LSBF");
  setDouble(getField(pwr, "RasterInfo.NullCellValue"), -9999.0);
  NVLR_UTILITY_WriteEnviHeader(pwr, work("pwr.sml").c_str());
  EXPECT_FALSE(Exists(work("pwr.vrt")));
  const std::string pwrInfo = output({"/usr/bin/gdalinfo", work("pwr")});
  EXPECT_THAT(pwrInfo, AllOf(HasSubstr("Type=Float32"), HasSubstr("NoData Value=-9999")));
  EXPECT_EQ(gdalSamples(work("pwr")), want);
}

TEST_F(EnviHeaderTest, GdalReadsTheMapInformation) {
  // Each state comes with the CRS name gdalinfo should print; zone and hemisphere are set for both
  // cases.
  const struct {
    const char* state;
    double easting, northing, spacing;
    const char* expectedCrs;
  } cases[] = {{"GEO-GLOBAL", 7.25, 45.5, 0.001, "WGS 84"},
               {"UTM-GLOBAL", 500000, 4500000, 12.5, "UTM zone 32N"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // 2 lines x 2 pixels x 4 bytes of FLOAT, all zero, so gdalinfo has a file to open.
    WriteFile(work("map"), std::string(2 * 2 * 4, '\0'));
    CDescriptionHeader h = layout(2, 2, "FLOAT", 0, 0, "LSBF");
    geocode(h, c.state, c.easting, c.northing, c.spacing);
    setString(getField(h, "CartographicSystem.Zone"), "32");
    setString(getField(h, "CartographicSystem.Hemisphere"), "NORTH");
    NVLR_UTILITY_WriteEnviHeader(h, work("map_hdr").c_str());
    const std::string info = output({"/usr/bin/gdalinfo", work("map")});
    char origin[128], size[128];
    // gdalinfo prints origin and size with 15 decimals, e.g. 7.25 becomes 7.250000000000000. The
    // north spacing appears negated because rows run southward.
    std::snprintf(origin, sizeof origin, "Origin = (%.15f,%.15f)", c.easting, c.northing);
    std::snprintf(size, sizeof size, "Pixel Size = (%.15f,%.15f)", c.spacing, -c.spacing);
    EXPECT_THAT(info, AllOf(HasSubstr(origin), HasSubstr(size), HasSubstr(c.expectedCrs)));
  }

  // Belgian Lambert 1972: GDAL's reading of the parameters shows their order.
  CDescriptionHeader h = layout(2, 2, "FLOAT", 0, 0, "LSBF");
  geocode(h, "BELGIUM", 150000, 170000, 10);
  setString(getField(h, "CartographicSystem.Projection"), "LAMBERT72");
  setDouble(getField(h, "CartographicSystem.CentralOfProjLongitude"), 4.367486666666666);
  setDouble(getField(h, "CartographicSystem.StandardParallel1"), 51.16666723333333);
  setDouble(getField(h, "CartographicSystem.StandardParallel2"), 49.8333339);
  setDouble(getField(h, "CartographicSystem.ProjectionDatumFalseEasting"), 150000.013);
  setDouble(getField(h, "CartographicSystem.ProjectionDatumFalseNorthing"), 5400088.438);
  NVLR_UTILITY_WriteEnviHeader(h, work("map_hdr").c_str());
  const std::string info = output({"/usr/bin/gdalinfo", work("map")});
  // Each string pairs a GDAL parameter name with a value set above, printed to 15 significant
  // digits (4.367486666666666 becomes 4.36748666666667). The latitude of false origin, 90, is not
  // set by this test.
  for (const char* parameter :
       {"\"Latitude of false origin\",90,", "\"Longitude of false origin\",4.36748666666667,",
        "\"Latitude of 1st standard parallel\",51.1666672333333,",
        "\"Latitude of 2nd standard parallel\",49.8333339,",
        "\"Easting at false origin\",150000.013,", "\"Northing at false origin\",5400088.438,"})
    EXPECT_THAT(info, HasSubstr(parameter));
}

TEST_F(EnviHeaderTest, WhenNothingIsWrittenAndWhenWritingFails) {
  CDescriptionHeader h = layout(2, 2, "FLOAT", 0, 0, "LSBF");
  // A product named "export.tif" gets no ENVI header under either name.
  NVLR_UTILITY_WriteEnviHeader(h, work("export.tif_hdr").c_str());
  EXPECT_FALSE(Exists(work("export.tif.hdr")));
  EXPECT_FALSE(Exists(work("export.hdr")));

  CDescriptionHeader noPrefix = layout(2, 2, "FLOAT", 0, 0, "LSBF");
  // A RowPrefix field with no value is enough for the writer to skip the header.
  getField(noPrefix, "RasterInfo.RowPrefix")->clear();
  NVLR_UTILITY_WriteEnviHeader(noPrefix, work("plain_hdr").c_str());
  EXPECT_FALSE(Exists(work("plain.hdr")));

  // Packed bits with a prefix: neither header describes them.
  CDescriptionHeader bits = layout(2, 9, "BIT", 4, 0, "LSBF");
  WriteFile(work("bits.vrt"), "stale");
  NVLR_UTILITY_WriteEnviHeader(bits, work("bits_hdr").c_str());
  EXPECT_FALSE(Exists(work("bits.hdr")));
  EXPECT_FALSE(Exists(work("bits.vrt")));

  // The directory "no" does not exist; the fixture turns the raise into an exception, which
  // RaisedCode catches.
  EXPECT_EQ(RaisedCode([&] { NVLR_UTILITY_WriteEnviHeader(h, work("no/such_hdr").c_str()); }),
            vlr::kCodeFileWrite);

  // Without the ENVI description file in the installation, the writer silently writes nothing. A
  // raise here would escape and fail the test.
  std::remove((inst_.root() + "/des/ENVI_descriptions_default.des").c_str());
  NVLR_UTILITY_WriteEnviHeader(h, work("nodes_hdr").c_str());
  EXPECT_FALSE(Exists(work("nodes.hdr")));
}

}  // namespace
