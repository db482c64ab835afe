// Metadata sections: older parameter form, hostile headers, regions, chirp, bandwidths.
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "metadata_sections/antenna_pattern.h"
#include "metadata_sections/data_set_info.h"
#include "metadata_sections/file_roi.h"
#include "metadata_sections/geo_coords.h"
#include "metadata_sections/gs_data_file.h"
#include "metadata_sections/gs_roi.h"
#include "metadata_sections/processed_bandwidth.h"
#include "metadata_sections/quick_look.h"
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

// One row per section type: what to build, how its keys are named in the older form, and which
// keys it needs or may lack.
struct SectionCase {
  const char* section;
  // A factory rather than an object, so every read below starts from a fresh section.
  std::function<std::unique_ptr<GeneralSAR_Base>()> make;
  std::map<std::string, std::string> keys;  // parameter-file keys that differ from the fields
  const char* failingField;                 // a field whose key the older form needs
  const char* optionalField;                // one it may lack (nullptr: none)
};

template <class T>
std::function<std::unique_ptr<GeneralSAR_Base>()> maker() {
  // The new object is handed out through its GeneralSAR_Base base.
  return [] { return std::unique_ptr<GeneralSAR_Base>(new T); };
}

// Fills the section, allocating what its counts ask for.
void fillSection(GeneralSAR_Base& s, int seed) {
  // The first pass sets the counts and createBuffers allocates for them. The second fills the
  // allocated buffers as well. Fixing Swst_changes and PatternSamples after each fill keeps the
  // buffer sizes small and the same on both passes.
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

// failingField must make the older-form read fail when its key is left out. optionalField, when
// given, may be left out without failing.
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

// The older parameter-file form restores every field; a missing needed key or file fails the read.
TEST_F(Sections, OlderParameterFormRestoresEveryFieldOrFails) {
  for (const SectionCase& c : cases()) {
    SCOPED_TRACE(c.section);
    auto written = c.make();
    // Seed 1 gives the reference values that the read-back object is compared against.
    fillSection(*written, 1);
    // Parameter files are cached by name: each variant gets its own.
    const auto par = [&](const char* variant, const std::set<std::string>& skip) {
      const std::string file = path(std::string(c.section) + variant + ".par");
      spit(file, legacyText(*written, c.section, c.keys, skip));
      return file;
    };
    auto legacy = c.make();
    // LookDirection is always left out of the older form, and the read still succeeds without it.
    // It is copied over afterwards so that the field comparison covers everything else.
    ASSERT_EQ(legacy->readhdr(par("", {"LookDirection"}).c_str()), 0);
    if (auto* info = dynamic_cast<DataSetInfo_Obj*>(legacy.get()))
      info->LookDirection = dynamic_cast<DataSetInfo_Obj*>(written.get())->LookDirection;
    expectSameFields(*written, *legacy);
    // Leaving out the needed key as well makes the read fail with 1.
    EXPECT_EQ(c.make()->readhdr(par("_broken", {c.failingField, "LookDirection"}).c_str()), 1);
    EXPECT_EQ(c.make()->readhdr(path("none.hdr").c_str()), 1);
    if (c.optionalField == nullptr) continue;
    EXPECT_EQ(c.make()->readhdr(par("_partial", {c.optionalField, "LookDirection"}).c_str()), 0);
  }
  // The quick look is the exception here: an absent file gives 0 and leaves QL_AzimuthML at 1.
  QuickLook_Obj ql;
  EXPECT_EQ(ql.readhdr(path("none.hdr").c_str()), 0);
  EXPECT_EQ(ql.QL_AzimuthML, 1);
}

TEST_F(Sections, OverLongTextsOfTheOlderFormAreRefusedNotCut) {
  DataSetInfo_Obj info;
  fill(info, 5);
  const std::string longText(600, 'x');
  // The text leaves out the two keys that are appended below with chosen values, plus
  // LookDirection.
  const std::string text =
      legacyText(info, "DataSetInfo", {}, {"LookDirection", "SensorName", "Track"});
  spit(path("long_optional.par"), text + "Track = 12\nSensorName = " + longText + "\n");
  DataSetInfo_Obj optional;
  // A 600-character SensorName is not cut to fit. It is refused, the field falls back to its
  // unknown text, and the read still succeeds because the key is optional.
  EXPECT_EQ(optional.readhdr(path("long_optional.par").c_str()), 0);
  EXPECT_EQ(std::string(optional.Track) + "|" + optional.SensorName, "12|SENSOR UNKNOWN");
  spit(path("long_track.par"), text + "Track = " + longText + "\n");
  // Track is needed, so an over-long Track fails the whole read.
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
    // After a refused count, no pattern storage is left behind.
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
  // With zero samples the call fails with 1 and does not write to the output.
  EXPECT_EQ(none.getPatternArray(&gain), 1);
  EXPECT_EQ(gain, -1.0f);
  SwathInfo swath;
  fill(swath, 1);
  const std::string par = path("swath.par");
  std::string text = legacyText(swath, "SwathInfo");
  // The replacement assumes that fill with seed 1 stored 171 changes. The count becomes a billion,
  // the read fails, and no burst buffer is left.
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
  // NorthEast is written in braces and the others without. SouthWest is absent, and the
  // expectations show it is read before SouthEast.
  spit(par,
       "[GeoGridSize]\nEastingGridSize = 1\nNorthingGridSize = 2\n[Coordinates]\n"
       "NorthWest = 1 2 3 4 5\nNorthEast = {6 7 8 9 10}\nSouthEast = 11 12 13 14 15\n"
       "Center = 16 17 18 19 20\n");
  geoCoords_Obj legacy;
  EXPECT_EQ(legacy.readhdr(par.c_str()), 1);
  geopoint copy;
  ASSERT_EQ(legacy.NorthEast.clone(&copy), 0);
  // Incidence is the fourth of the five numbers, 9 for NorthEast, and the clone carries it.
  EXPECT_EQ(std::make_tuple(legacy.NorthEast.incidence, copy.incidence), std::make_tuple(9, 9));
  // SouthEast is present in the file but is never reached, so it keeps -999.
  EXPECT_EQ(legacy.SouthEast.latitude, -999);
  spit(path("nogrid.par"), "[Coordinates]\nNorthWest = 1 2 3 4 5\n");
  // Without the grid-size section, the read fails before any point is read.
  EXPECT_EQ(geoCoords_Obj().readhdr(path("nogrid.par").c_str()), 1);
}

// Region and raster share the raster's header; older-form headers need at least the samples.
TEST_F(Sections, RegionAndRasterShareTheRasterHeader) {
  const std::string hdr = path("image.hdr");
  GSDataFile_Obj raster;
  // The name set here is not written to the header: reading back yields the header's own stem.
  raster.data.set_name(path("elsewhere").c_str());
  raster.data.pixels_per_line = 1000;
  raster.data.lines_per_image = 20;
  raster.data.row_prefix = 17;
  raster.data.cell_type = CT_SHORT_COMPLEX;
  ASSERT_EQ(raster.writehdr(hdr.c_str()), 0);
  GSRoi_Obj roi;
  roi.roi.SetFastAxe(0.005, 1e-7, 1000);
  roi.roi.SetSlowAxe(7e8, 0.01, 20);
  // The region is written into the same header as the raster, and the raster's fields still read
  // back afterwards.
  ASSERT_EQ(roi.writehdr(hdr.c_str()), 0);
  EXPECT_EQ(GSDataFile_Obj().readhdr("x.h"), 1);
  GSDataFile_Obj rasterBack;
  GSRoi_Obj roiBack;
  ASSERT_EQ(rasterBack.readhdr(hdr.c_str()), 0);
  ASSERT_EQ(roiBack.readhdr(hdr.c_str()), 0);
  EXPECT_EQ(std::make_tuple(roiBack.roi.Lines, rasterBack.data.row_prefix),
            std::make_tuple(20, 17));
  EXPECT_EQ(rasterBack.data.name(), path("image"));
  FileROI_Obj both;
  both.fileName = path("image");
  // read_roi finds image.hdr from the bare name and fills both the raster and the region.
  EXPECT_EQ(both.read_roi(), 0);
  EXPECT_EQ(both.data.name() + "|" + std::to_string(both.roi.Lines), path("image") + "|20");
  FileROI_Obj missing;  // neither part present: still 0, the members keep their values
  missing.fileName = path("absent");
  missing.roi.Samples = 5;
  EXPECT_EQ(missing.read_roi(), 0);
  EXPECT_EQ(missing.roi.Samples, 5);

  const std::string legacy = path("legacy.hdr");
  spit(legacy,
       "\n[ROI]\nSlowStartTime = 10.5\nFastStartTime = 0.004\nSlowTimeDelta = 0.001\n"
       "FastTimeDelta = 1e-7\nSlowTimeLength = 0.1\nFastTimeLength = 1e-5\nSamples = 100\n");
  ROI_Obj old;
  old.Lines = 33;
  // The older ROI section has no Lines key, so Lines keeps its 33 while Samples becomes 100.
  ASSERT_EQ(old.read_roi(legacy.c_str(), "ROI"), 0);
  EXPECT_EQ(std::make_tuple(old.SlowStartTime, old.Samples, old.Lines),
            std::make_tuple(10.5, 100, 33));
  ROI_Obj none;
  EXPECT_EQ(none.read_roi(legacy.c_str(), "Other"), 1);
  spit(path("nosamples.hdr"), "\n[ROI]\nLines = 5\nSlowStartTime = 1\n");
  // Lines alone is not enough: without Samples the read fails.
  EXPECT_EQ(none.read_roi(path("nosamples.hdr").c_str(), "ROI"), 1);

  // The geographic region of older headers: corner points (longitude, latitude) and steps.
  spit(path("cl.hdr"),
       "\n[Coordinates]\nUpLeft = {7.0 46.0}\nUpRight = {9.0 46.0}\nDownRight = {9.0 45.7}\n"
       "Latitude_SamplingStep = -0.1\nLongitude_SamplingStep = 0.5\n");
  ROI_Coords coords;
  ASSERT_EQ(coords.readhdr(path("cl.hdr").c_str()), 0);
  EXPECT_NEAR(coords.FastTimeLength, -0.3, 1e-12);
  EXPECT_EQ(std::vector<double>({coords.FastStartTime, coords.SlowStartTime, coords.SlowTimeLength,
                                 1.0 * coords.Lines, 1.0 * coords.Samples}),
            std::vector<double>({46, 7, 2, 4, 3}));
  spit(path("ci.hdr"), "\n[Coordinates]\nUpLeft = {7.0 46.0}\n");
  // A single corner point is not enough to build the region.
  EXPECT_EQ(ROI_Coords().readhdr(path("ci.hdr").c_str()), 1);
}

TEST(Region, IndicesRoundHalfAwayFromZero) {
  ROI_Obj r;
  EXPECT_EQ(r.isNULL(), 1);
  r.SetFastAxe(0.005, 1e-7, 1000);
  r.SetSlowAxe(0.5, 0.25, 4);  // binary fractions: half steps are exact
  // The fast length is samples times step: 1000 * 1e-7 = 1e-4.
  EXPECT_NEAR(r.FastTimeLength, 1e-4, 1e-18);
  EXPECT_EQ(std::make_tuple(r.SlowTimeLength, r.isNULL(), r.GetFastIndex(0.00505)),
            std::make_tuple(1.0, 0, 500));
  // (0.375 - 0.5) / 0.25 = -0.5, which rounds away from zero to -1.
  EXPECT_EQ(r.GetSlowIndex(0.375), -1);  // half a step before the start
  // Rounding gives 0.5 to 1, 0.375 / 0.25 = 1.5 to 2, and 2.5e-7 / 1e-7 = 2.5 to 3.
  EXPECT_EQ(std::make_tuple(r.GetSlowIndex(0.625), r.GetSlowRange(0.375), r.GetFastRange(2.5e-7)),
            std::make_tuple(1, 2, 3));
  // Up and Down are the two ends of the fast axis, Left and Right those of the slow axis. The far
  // ends are start plus length, and the centre is start plus half the length.
  const struct {
    int (ROI_Obj::*corner)(double*, double*) const;
    double fast, slow;
  } corners[] = {{&ROI_Obj::GetUpLeft, 0.005, 0.5},
                 {&ROI_Obj::GetUpRight, 0.005, 1.5},
                 {&ROI_Obj::GetDownLeft, 0.0051, 0.5},
                 {&ROI_Obj::GetDownRight, 0.0051, 1.5},
                 {&ROI_Obj::GetCenter, 0.00505, 1.0}};
  for (const auto& c : corners) {
    double f = 0, sl = 0;
    EXPECT_EQ((r.*c.corner)(&f, &sl), 0);
    EXPECT_NEAR(f, c.fast, 1e-15);
    EXPECT_EQ(sl, c.slow);
  }
  r.ResetROI();
  EXPECT_EQ(r.isNULL(), 1);
  ROI_Obj zero;  // a zero step: no usable index, and no undefined conversion
  // With a zero step there is no usable index, so the index is INT_MAX and the range count is 0.
  EXPECT_EQ(std::make_tuple(zero.GetFastIndex(1.0), zero.GetSlowRange(0.0)),
            std::make_tuple(INT_MAX, 0));
}

TEST(Region, Intersections) {
  ROI_Obj a, b, out;
  a.SetFastAxe(0.005, 1e-7, 1000);
  // The fast axis spans 0.005 to 0.0051 s. The slow axis covers 5000 lines of 1/1652 s.
  a.SetSlowAxe(7.0e8, 1.0 / 1652.0, 5000);
  // With itself: the same region, in spite of the rounding of the end times.
  ASSERT_EQ(IntersectROI(&a, &a, &out), 0);
  EXPECT_EQ(std::make_tuple(out.Samples, out.Lines), std::make_tuple(1000, 5000));
  // Partial overlap on both axes, steps taken from the first region.
  b.SetFastAxe(0.00505, 2e-7, 1000);
  b.SetSlowAxe(7.0e8 - 1.0, 1.0 / 1652.0, 1652 * 2);
  ASSERT_EQ(IntersectROI(&a, &b, &out), 0);
  EXPECT_EQ(std::vector<double>({out.FastStartTime, out.SlowStartTime, out.FastTimeDelta,
                                 1.0 * out.Samples, 1.0 * out.Lines}),
            std::vector<double>({0.00505, 7.0e8, 1e-7, 500, 1652}));
  EXPECT_NEAR(out.FastTimeLength, 500 * 1e-7, 1e-18);

  // A part of a step does not count; apart or touching on one axis, the overlap is empty.
  const std::tuple<double, int, int> fast[] = {
      {0.005 + 0.25e-7, 999, 1652}, {0.0052, 0, 0}, {0.005 + 1e-4, 0, 0}};
  for (const auto& [fastStart, samples, lines] : fast) {
    b.SetFastAxe(fastStart, 1e-7, 10000);
    IntersectROI(&a, &b, &out);
    EXPECT_EQ(std::make_tuple(out.Samples, out.Lines), std::make_tuple(samples, lines))
        << fastStart;
  }

  b.SetFastAxe(0.00505, 1e-7, 1000);  // the output may be one of the inputs
  b.SetSlowAxe(7.0e8, 1.0 / 1652.0, 10);
  IntersectROI(&a, &b, &a);
  EXPECT_EQ(std::make_tuple(a.Samples, a.Lines), std::make_tuple(500, 10));
  ROI_Obj unset;  // a region without a step intersects to nothing
  IntersectROI(&unset, &b, &out);
  EXPECT_EQ(out.isNULL(), 1);
}

// A pulse with only the three values that the chirp depends on.
SARPulse_Obj pulse(double length, double bandwidth, double rate) {
  SARPulse_Obj p;
  p.PulseLength = length;
  p.Bandwidth = bandwidth;
  p.PulseSamplingRate = rate;
  return p;
}

// |sample| = 1 / sqrt(N fs / B), phase pi B/T t^2, symmetric about the centre; written as a line.
TEST_F(Sections, ChirpFollowsTheLinearFrequencyModulationAndIsWrittenAsOneComplexLine) {
  const SARPulse_Obj p = pulse(10e-6, 16e6, 20e6);
  // 10e-6 s at 20e6 Hz gives 200 samples.
  ASSERT_EQ(p.chirpSamples(), 200);
  std::vector<fcomplex> c(200);
  ASSERT_EQ(p.generateChirp(c.data(), 200), 0);
  // The amplitude divisor is sqrt(200 * 20e6 / 16e6) = sqrt(250).
  const double g = std::sqrt(200 * 20e6 / 16e6);
  for (int n = 0; n < 200; n += 37) {
    // Time is measured from the centre at sample 99.5, so sample n pairs with sample 199 - n.
    const double t = (n - 99.5) / 20e6;
    const double phi = M_PI * 16e6 / 10e-6 * t * t;
    EXPECT_NEAR(c[n].real(), std::cos(phi) / g, 1e-5) << n;
    EXPECT_NEAR(c[n].imag(), std::sin(phi) / g, 1e-5) << n;
    EXPECT_LT(std::abs(c[n] - c[199 - n]), 1e-6f) << n;
  }
  const std::string file = path("chirp");
  ASSERT_EQ(p.writeChirp(file.c_str()), 0);
  DataFile raster;
  ASSERT_EQ(raster.read_hdr(file.c_str()), 0);
  EXPECT_EQ(std::make_tuple(raster.pixels_per_line, raster.lines_per_image, raster.cell_type),
            std::make_tuple(200, 1, CT_FLOAT_COMPLEX));
  // The file after the header holds exactly the 200 raw samples that generateChirp produced.
  EXPECT_EQ(slurp(file), std::string(reinterpret_cast<const char*>(c.data()), 200 * sizeof c[0]));
  EXPECT_EQ(SARPulse_Obj().writeChirp(path("none").c_str()), 1);
  std::vector<fcomplex> down(200);
  // A negative bandwidth gives the down-chirp: the same real parts with negated imaginary parts.
  ASSERT_EQ(pulse(10e-6, -16e6, 20e6).generateChirp(down.data()), 0);
  EXPECT_NEAR(down[3].imag(), -c[3].imag(), 1e-6f);
  EXPECT_NEAR(down[3].real(), c[3].real(), 1e-6f);
  // Both half-sample counts round up, 200.5 to 201 and 0.5 to 1.
  EXPECT_EQ(pulse(10.025e-6, 16e6, 20e6).chirpSamples(), 201);  // 200.5
  EXPECT_EQ(pulse(1e-6, 1e6, 0.5e6).chirpSamples(), 1);         // 0.5
}

TEST(Chirp, PulsesThatDescribeNoChirpAreRefused) {
  std::vector<fcomplex> c(16, fcomplex(5, 5));
  // The pulses refused are the default one, a zero length, a zero bandwidth, a negative rate and a
  // NaN length, plus 0.1 samples, which rounds to none, and a count of 1e9 samples.
  for (const SARPulse_Obj& p :
       {SARPulse_Obj(), pulse(0, 16e6, 20e6), pulse(1e-6, 0, 20e6), pulse(1e-6, 16e6, -20e6),
        pulse(NAN, 16e6, 20e6), pulse(1e-6, 16e6, 0.1e6), pulse(1.0, 1e6, 1e9)})
    EXPECT_EQ(std::make_tuple(p.chirpSamples(), p.generateChirp(c.data(), 16)),
              std::make_tuple(-1, 1));
  EXPECT_EQ(pulse(10e-6, 16e6, 20e6).generateChirp(c.data(), 16), 1);  // buffer too short
  // Every refused call leaves the buffer as it was.
  EXPECT_EQ(c[0], fcomplex(5, 5));
}

TEST(ProcessedBandwidth, WeightedAxesTakeTheSmallerBandwidth) {
  SamplingConstants_Obj sampling;
  sampling.Brg_hz = 16e6, sampling.Baz_hz = 1700;
  SpectralWindows_Obj windows;
  windows.RgMatchedFilterCoef = 0, windows.RgLookBandwidth = 10e6;
  windows.AzMatchedFilterCoef = 0.75, windows.AzLookBandwidth = 1200;
  double az = 0, rg = 0;
  EXPECT_EQ(GetProcessedBandwidth(sampling, windows, &az, &rg), 0);
  // A range coefficient of 0 leaves the whole 16 MHz. An azimuth coefficient of 0.75 takes the
  // smaller of 1700 and 1200.
  EXPECT_EQ(std::make_tuple(rg, az), std::make_tuple(16e6, 1200));
  windows.RgMatchedFilterCoef = 0.75, windows.AzLookBandwidth = 2000;
  GetProcessedBandwidth(sampling, windows, &az, &rg);
  // Once weighted, range takes min(16e6, 10e6). Azimuth now takes 1700, which is smaller than the
  // look bandwidth of 2000.
  EXPECT_EQ(std::make_tuple(rg, az), std::make_tuple(10e6, 1700));
}

void setText(char* field, const char* text) {
  // Bounded by kParStringSize, so longer texts are cut and the field stays terminated; the field
  // must be at least that long.
  std::snprintf(field, kParStringSize, "%s", text);
}

// The swath and polarisation numbers that select the slots of the calibration files.
TEST(DataSetInfo, SwathAndPolarisationNumbers) {
  DataSetInfo_Obj info;
  // Only exact upper-case names without trailing spaces are recognised. IS1 to IS7 map to 0 to 6
  // and SS1 to 7, while SS2 and SS5 map to 2 and 5. Anything else gives 666.
  const std::pair<const char*, int> swaths[] = {
      {"IS1", 0}, {"IS3", 2},   {"IS7", 6},   {"SS1", 7},    {"SS2", 2},
      {"SS5", 5}, {"IS8", 666}, {"ss1", 666}, {"SS1 ", 666}, {"NOT_AVAILABLE", 666}};
  for (const auto& [swath, slot] : swaths) {
    setText(info.Swath, swath);
    EXPECT_EQ(info.getISNbr(), slot) << swath;
  }
  const char* polarisations[] = {"H/H", "V/V", "H/V", "V/H"};
  for (int i = 0; i < 4; ++i) {
    setText(info.Polarization, polarisations[i]);
    EXPECT_EQ(info.getPolarizationNbr(), i);
  }
  // Without the slash, the polarisation is not recognised.
  setText(info.Polarization, "HH");
  EXPECT_EQ(info.getPolarizationNbr(), 666);
}

// Typed setters store texts the predicates recognise; the reference system only when geocoded.
TEST(DataSetInfo, TypedSettersAndPredicatesAgree) {
  DataSetInfo_Obj info;
  info.SetType(DS_IMAGE_MULTILOOK, DS_SENSOR_ASAR, DS_ACQ_SCANSAR, DS_PROJECTION_GEOCODED,
               DS_UNIT_VOLT, DS_REFSYS_WGS84);
  EXPECT_TRUE(info.IsType(DS_IMAGE_MULTILOOK, DS_SENSOR_ASAR, DS_ACQ_SCANSAR,
                          DS_PROJECTION_GEOCODED, DS_UNIT_VOLT, DS_REFSYS_WGS84));
  info.SetType(DS_IMAGE_MULTILOOK, DS_SENSOR_ASAR, DS_ACQ_SCANSAR, DS_PROJECTION_SLANT_RANGE,
               DS_UNIT_VOLT, DS_REFSYS_EGM84);
  // With a slant-range projection, the EGM84 given is not stored, and the WGS84 from the geocoded
  // call stays.
  EXPECT_TRUE(info.IsRefSys(DS_REFSYS_WGS84));
  EXPECT_FALSE(info.IsProjection(DS_PROJECTION_GEOCODED));
}

}  // namespace
