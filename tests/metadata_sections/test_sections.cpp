// The metadata sections of a SAR data set: their older parameter-file form,
// failing and optional keys, shared headers and hostile headers.
#include <cstdio>
#include <functional>
#include <memory>

#include "metadata_fixture.h"
#include "metadata_sections/antenna_pattern.h"
#include "metadata_sections/data_set_info.h"
#include "metadata_sections/geo_coords.h"
#include "metadata_sections/gs_data_file.h"
#include "metadata_sections/gs_roi.h"
#include "metadata_sections/sampling_constants.h"
#include "metadata_sections/sar_pulse.h"
#include "metadata_sections/sensor_attitude.h"
#include "metadata_sections/spectral_windows.h"
#include "metadata_sections/swath_info.h"
#include "section_fields.h"

namespace {

using section_test::expectSameFields;
using section_test::fill;
using section_test::legacyText;

struct SectionCase {
  const char* section;
  std::function<std::unique_ptr<GeneralSAR_Base>()> make;
  std::map<std::string, std::string> keys;  // parameter-file keys that differ from the fields
  const char* failingField;                 // a field whose key the older form needs
  const char* optionalField;                // one it may lack (nullptr: none)
};

template <class T>
std::function<std::unique_ptr<GeneralSAR_Base>()> maker() {
  return [] { return std::unique_ptr<GeneralSAR_Base>(new T); };
}

// Fills the section, allocating what its counts ask for.
void fillSection(GeneralSAR_Base& s, int seed) {
  for (int pass = 0; pass < 2; ++pass) {
    fill(s, seed);
    if (auto* swath = dynamic_cast<SwathInfo*>(&s)) swath->Swst_changes = 3;
    if (auto* pattern = dynamic_cast<AntennaPattern_Obj*>(&s)) pattern->PatternSamples = 7;
    if (pass == 0) {
      ASSERT_EQ(s.createBuffers(), 0);
    }
  }
}

// Parameter-file keys of the sampling constants that differ from the field names.
const std::map<std::string, std::string> kSamplingKeys = {
    {"fc_hz", "CarrierFrequency"},   {"frg_hz", "SamplingRate"}, {"Brg_hz", "RangeBandWidth"},
    {"Trg_s", "RangeTSamplingStep"}, {"prf_hz", "PRF"},          {"pri_s", "PRI"},
    {"Baz_hz", "AzimuthBandwidth"},  {"brf_hz", "BRF"},          {"bri_s", "BRI"},
    {"lambda_m", "WaveLength"}};

std::vector<SectionCase> cases() {
  return {
      {"SamplingConstants", maker<SamplingConstants_Obj>(), kSamplingKeys, "bri_s", nullptr},
      {"Pulse", maker<SARPulse_Obj>(), {}, "PulseEnergy", nullptr},
      {"SensorAttitude", maker<SensorAttitude_Obj>(), {}, "DroopGain", nullptr},
      {"SpectralWindows", maker<SpectralWindows_Obj>(), {}, "RgMatchedFilterType", nullptr},
      {"SwathInfo", maker<SwathInfo>(), {}, "Swst_changes_bursts", nullptr},
      {"AntennaPattern", maker<AntennaPattern_Obj>(), {}, "DeltaAngle", "PatternSamples"},
      {"DataSetInfo", maker<DataSetInfo_Obj>(), {}, "Track", "MissingLines"},
  };
}

class Sections : public MetadataTest {};

// The older "[Section]" and "key = value" form restores every field; a missing needed key, file or
// section fails the read, a missing optional key does not.
TEST_F(Sections, OlderParameterFormRestoresEveryFieldOrFails) {
  for (const SectionCase& c : cases()) {
    SCOPED_TRACE(c.section);
    auto written = c.make();
    fillSection(*written, 1);
    // Parameter files are cached by name: each variant gets its own.
    const auto par = [&](const char* variant, const std::set<std::string>& skip) {
      const std::string file = path(std::string(c.section) + variant + ".par");
      spit(file, legacyText(*written, c.section, c.keys, skip));
      return file;
    };
    auto legacy = c.make();
    ASSERT_EQ(legacy->readhdr(par("", {"LookDirection"}).c_str()), 0);
    if (auto* info = dynamic_cast<DataSetInfo_Obj*>(legacy.get()))
      info->LookDirection = dynamic_cast<DataSetInfo_Obj*>(written.get())->LookDirection;
    expectSameFields(*written, *legacy);
    EXPECT_EQ(c.make()->readhdr(par("_broken", {c.failingField, "LookDirection"}).c_str()), 1);
    EXPECT_EQ(c.make()->readhdr(path("none.hdr").c_str()), 1);
    if (c.optionalField == nullptr) continue;
    EXPECT_EQ(c.make()->readhdr(par("_partial", {c.optionalField, "LookDirection"}).c_str()), 0);
  }
}

TEST_F(Sections, OverLongTextsOfTheOlderFormAreRefusedNotCut) {
  DataSetInfo_Obj info;
  fill(info, 5);
  const std::string longText(600, 'x');
  const std::string text =
      legacyText(info, "DataSetInfo", {}, {"LookDirection", "SensorName", "Track"});
  spit(path("long_optional.par"), text + "Track = 12\nSensorName = " + longText + "\n");
  DataSetInfo_Obj optional;
  EXPECT_EQ(optional.readhdr(path("long_optional.par").c_str()), 0);
  EXPECT_STREQ(optional.Track, "12");
  EXPECT_STREQ(optional.SensorName, "SENSOR UNKNOWN");
  spit(path("long_track.par"), text + "Track = " + longText + "\n");
  EXPECT_EQ(DataSetInfo_Obj().readhdr(path("long_track.par").c_str()), 1);
}

TEST_F(Sections, HostileCountsFailWithoutAllocating) {
  // Neither form reads absurd or negative counts.
  for (const char* count : {"1000000000", "-5", "10001"}) {
    const std::string xml = path(std::string("pattern") + count + ".hdr");
    spit(xml,
         "<TessalXmlDoc><NumberOfChannels>1</NumberOfChannels><Description>d</Description>"
         "<Channel Number=\"1\"><AntennaPattern><StartAngle>1</StartAngle>"
         "<DeltaAngle>0.05</DeltaAngle><PatternSamples>" +
             std::string(count) + "</PatternSamples></AntennaPattern></Channel></TessalXmlDoc>");
    AntennaPattern_Obj pattern;
    EXPECT_EQ(pattern.readhdr(xml.c_str()), 1) << count;
    EXPECT_EQ(pattern.patternSize(), 0);

    const std::string par = path(std::string("pattern") + count + ".par");
    spit(par, "[AntennaPattern]\nStartAngle = 1\nDeltaAngle = 2\nPatternSamples = " +
                  std::string(count) + "\n");
    EXPECT_NE(pattern.readhdr(par.c_str()), 0) << count;
    EXPECT_EQ(pattern.patternSize(), 0);
  }
  // A header may hold no pattern (0 samples): there are no gains to hand out.
  AntennaPattern_Obj none;
  none.PatternSamples = 0;
  float gain = -1.0f;
  EXPECT_EQ(none.getPatternArray(&gain), 1);
  EXPECT_EQ(gain, -1.0f);
  SwathInfo swath;
  fill(swath, 1);
  const std::string par = path("swath.par");
  std::string text = legacyText(swath, "SwathInfo");
  text.replace(text.find("Swst_changes = "), std::string("Swst_changes = 171").size(),
               "Swst_changes = 1000000000");
  spit(par, text);
  SwathInfo read;
  EXPECT_NE(read.readhdr(par.c_str()), 0);
  EXPECT_EQ(read.swstChangesBursts(), nullptr);
}

TEST_F(Sections, GroundCornersStopAtTheFirstMissingPoint) {
  // Older form: the third point missing stops the read before the fourth.
  const std::string par = path("corners.par");
  spit(par,
       "[GeoGridSize]\nEastingGridSize = 1\nNorthingGridSize = 2\n[Coordinates]\n"
       "NorthWest = 1 2 3 4 5\nNorthEast = {6 7 8 9 10}\nSouthEast = 11 12 13 14 15\n"
       "Center = 16 17 18 19 20\n");
  geoCoords_Obj legacy;
  EXPECT_EQ(legacy.readhdr(par.c_str()), 1);
  EXPECT_EQ(legacy.NorthEast.incidence, 9);
  EXPECT_EQ(legacy.SouthEast.latitude, -999);
  spit(path("nogrid.par"), "[Coordinates]\nNorthWest = 1 2 3 4 5\n");
  EXPECT_EQ(geoCoords_Obj().readhdr(path("nogrid.par").c_str()), 1);
}

// Region and raster description share the raster's header, which names the raster beside it.
// In the older "[ROI]" form missing keys keep their members, but the samples are needed.
TEST_F(Sections, RegionAndRasterShareTheRasterHeader) {
  const std::string hdr = path("image.hdr");
  GSDataFile_Obj raster;
  raster.data.set_name(path("elsewhere").c_str());
  raster.data.pixels_per_line = 1000;
  raster.data.lines_per_image = 20;
  raster.data.row_prefix = 17;
  raster.data.cell_type = CT_SHORT_COMPLEX;
  ASSERT_EQ(raster.writehdr(hdr.c_str()), 0);
  EXPECT_EQ(raster.data.name(), path("elsewhere"));
  GSRoi_Obj roi;
  roi.roi.SetFastAxe(0.005, 1e-7, 1000);
  roi.roi.SetSlowAxe(7e8, 0.01, 20);
  ASSERT_EQ(roi.writehdr(hdr.c_str()), 0);
  EXPECT_EQ(GSDataFile_Obj().readhdr("x.h"), 1);
  GSDataFile_Obj rasterBack;
  GSRoi_Obj roiBack;
  ASSERT_EQ(rasterBack.readhdr(hdr.c_str()), 0);
  ASSERT_EQ(roiBack.readhdr(hdr.c_str()), 0);
  EXPECT_EQ(roiBack.roi.Lines, 20);
  EXPECT_EQ(rasterBack.data.row_prefix, 17);
  EXPECT_EQ(rasterBack.data.name(), path("image"));

  const std::string legacy = path("legacy.hdr");
  spit(legacy,
       "\n[ROI]\nSlowStartTime = 10.5\nFastStartTime = 0.004\nSlowTimeDelta = 0.001\n"
       "FastTimeDelta = 1e-7\nSlowTimeLength = 0.1\nFastTimeLength = 1e-5\nSamples = 100\n");
  ROI_Obj old;
  old.Lines = 33;
  ASSERT_EQ(old.read_roi(legacy.c_str(), "ROI"), 0);
  EXPECT_EQ(old.SlowStartTime, 10.5);
  EXPECT_EQ(old.Samples, 100);
  EXPECT_EQ(old.Lines, 33);
  ROI_Obj none;
  EXPECT_EQ(none.read_roi(legacy.c_str(), "Other"), 1);
  spit(path("nosamples.hdr"), "\n[ROI]\nLines = 5\nSlowStartTime = 1\n");
  EXPECT_EQ(none.read_roi(path("nosamples.hdr").c_str(), "ROI"), 1);
}

void setText(char* field, const char* text) {
  std::snprintf(field, kParStringSize, "%s", text);
}

// The swath and polarisation numbers that select the slots of the calibration files.
TEST(DataSetInfo, SwathAndPolarisationNumbers) {
  DataSetInfo_Obj info;
  const struct {
    const char* swath;
    int slot;
  } swaths[] = {{"IS1", 0}, {"IS3", 2},   {"IS7", 6},   {"SS1", 7},    {"SS2", 2},
                {"SS5", 5}, {"IS8", 666}, {"ss1", 666}, {"SS1 ", 666}, {"NOT_AVAILABLE", 666}};
  for (const auto& s : swaths) {
    setText(info.Swath, s.swath);
    EXPECT_EQ(info.getISNbr(), s.slot) << s.swath;
  }
  const char* polarisations[] = {"H/H", "V/V", "H/V", "V/H"};
  for (int i = 0; i < 4; ++i) {
    setText(info.Polarization, polarisations[i]);
    EXPECT_EQ(info.getPolarizationNbr(), i);
  }
  setText(info.Polarization, "HH");
  EXPECT_EQ(info.getPolarizationNbr(), 666);
}

}  // namespace
