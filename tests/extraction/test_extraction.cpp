// WSS, IMS and APS products extracted against their bytes and truth; damage, patterns, parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "extraction/asar_annotation.h"
#include "extraction/elevation_pattern.h"
#include "extraction/images.h"
#include "host_run.h"
#include "metadata_sections/antenna_pattern.h"
#include "metadata_sections/poly_sar.h"
#include "raster/cell_type.h"
#include "raster/data_file.h"
#include "runtime/ckerr.h"
#include "runtime/suite_state.h"
#include "sar_container/general_sar.h"
#include "suite_fixture.h"
#include "synth_run.h"
#include "truth_math.h"

namespace {

using synth_test::SynthRun;

using namespace vlr_test;

// Extracts a generated product into <dir>R, with its own orbit file unless another is given.
int Extract(const SynthRun& run, images_conf& conf, images* out, const char* orbit = nullptr) {
  // The `%s` copies truncate names longer than the field at `kImagesNameSize` and always terminate
  // them.
  std::snprintf(out->input.ASA_level1_filename, kImagesNameSize, "%s", run.product.c_str());
  // With no orbit given, the generator's own orbit file in the run directory is used; any other
  // path is used as it stands.
  const std::string orbitFile =
      orbit == nullptr ? run.dir + Truth(run, "Scene", "OrbitFile") : std::string(orbit);
  std::snprintf(out->input.ASA_dor_vor, kImagesNameSize, "%s", orbitFile.c_str());
  std::snprintf(out->input.ASA_INS_Filename, kImagesNameSize, "%s%s", run.dir.c_str(),
                Truth(run, "Scene", "InsFile").c_str());
  // `R` is the base name of the output; rasters become R, or R1 to Rn when there are several
  // images.
  std::snprintf(out->output.OutputFile, kImagesNameSize, "%sR", run.dir.c_str());
  conf.Verbose = 1;
  // The return value is the run's code: 0 on success, otherwise a nonzero code such as the 1 or 4
  // that BadProducts expects.
  return out->run();
}

// The host's working file that the line copy reports its progress to.
class HostWorkingFile : public ::testing::Environment {
  // Creates the installation's host files and points the suite's working file at them before any
  // test runs. `inst_` lives as long as the environment, so the file stays in place while the line
  // copy writes its progress.
  void SetUp() override {
    inst_.hostFiles();
    vlr_detail::suite().workingFile = inst_.workingFile();
  }
  TempInstallation inst_;
};
::testing::Environment* const kHostWorkingFile =
    ::testing::AddGlobalTestEnvironment(new HostWorkingFile);

// Bytes of the time and quality prefix of every line.
constexpr size_t kPrefix = 17;

// Every MDS record in the raster: prefix unchanged, big-endian int16 as floats.
void ExpectRasterHoldsEveryRecord(const SynthRun& run, const std::vector<uint8_t>& product,
                                  const std::string& section, const std::string& raster) {
  // Each input record is the 17-byte prefix and `samples` complex int16 pairs; each output record
  // is the same prefix and the pairs as 4-byte floats. With 1000 samples that is 4017 bytes in and
  // 8017 bytes out.
  const int samples = static_cast<int>(TruthNumber(run, section, "Samples"));
  const int records = static_cast<int>(TruthNumber(run, section, "Records"));
  const size_t offset = static_cast<size_t>(TruthNumber(run, section, "MdsOffset"));
  const size_t inRecord = kPrefix + 4 * static_cast<size_t>(samples);
  const size_t outRecord = kPrefix + 8 * static_cast<size_t>(samples);
  const std::vector<uint8_t> out = synth_test::read_file(raster);
  // The raster is records only, with no header, and holds exactly one output record per input
  // record.
  ASSERT_EQ(out.size(), outRecord * records) << raster;
  ASSERT_LE(offset + inRecord * records, product.size());
  for (int r = 0; r < records; ++r) {
    const uint8_t* in = product.data() + offset + inRecord * r;
    const uint8_t* line = out.data() + outRecord * r;
    // The time and quality prefix is copied byte for byte.
    ASSERT_EQ(std::memcmp(in, line, kPrefix), 0) << raster << " prefix of record " << r;
    // There are two components per sample. Each float, read in host order, must equal its
    // big-endian int16 exactly. The first mismatch stops the check.
    for (int s = 0; s < 2 * samples; ++s) {
      float v;
      std::memcpy(&v, line + kPrefix + 4 * s, 4);
      ASSERT_EQ(v, static_cast<float>(synth_test::be16(in + kPrefix + 2 * s)))
          << raster << " record " << r << " component " << s;
    }
  }
}

// The elevation pattern against the generator's parabola in dB.
void ExpectElevationPattern(const SynthRun& run, const std::string& s, const std::string& hdr,
                            const std::string& referenceKey) {
  AntennaPattern_Obj p;
  ASSERT_EQ(p.readhdr(hdr.c_str()), 0);
  // At least three samples must be present before the shape of the curve is compared.
  ASSERT_GE(p.PatternSamples, 3);
  std::vector<float> gains(static_cast<size_t>(p.PatternSamples));
  ASSERT_EQ(p.getPatternArray(gains.data()), 0);
  const double slot = TruthNumber(run, s, "XcaSlot");
  const double centre = TruthNumber(run, "Calibration", referenceKey);
  for (int i = 0; i < p.PatternSamples; ++i) {
    const double offset = p.StartAngle + i * p.DeltaAngle - centre;
    // The parabola's curvature grows with the calibration slot: slot 2 gives 0.85 dB per square
    // degree. One degree from the reference angle that is −0.85 dB, an amplitude gain of
    // 10^(−0.85/20) ≈ 0.907.
    const double db = -(0.75 + 0.05 * slot) * offset * offset;
    EXPECT_NEAR(gains[static_cast<size_t>(i)], std::pow(10.0, db / 20.0), 1e-6) << i;
  }
}

// A generated product, its number of images and its acquisition mode.
struct Kind {
  const char* args;
  int images;
  const char* mode;
};

// gtest prints each parameter by its generator arguments, which names the failing product.
void PrintTo(const Kind& k, std::ostream* os) {
  *os << k.args;
}

class Extraction : public ::testing::TestWithParam<Kind> {};

TEST_P(Extraction, RastersAndHeadersOfEveryImageMatchTheTruth) {
  const Kind& kind = GetParam();
  const SynthRun run = synth_test::run_synth(kind.args);
  // On failure the generator's log is shown.
  ASSERT_EQ(run.exit_code, 0) << synth_test::read_text(run.dir + "synth.log");
  const bool wss = Truth(run, "Scene", "ProductType") == "WSS";
  images_conf conf;
  images ex(conf);
  ASSERT_EQ(Extract(run, conf, &ex), 0);
  ASSERT_EQ(ex.imageCount(), kind.images);
  const std::vector<uint8_t> product = synth_test::read_file(run.product);
  const double interval = TruthNumber(run, "Scene", "LineTimeInterval");
  // The slant-range spacing divided by half the speed of light (149896229 m/s) gives the two-way
  // time between range samples, e.g. 7.80397367 m → about 5.206e-8 s.
  const double rangeInterval = TruthNumber(run, "Scene", "RangeSpacing") / 149896229.0;
  const bool ascending = Truth(run, "Scene", "Pass") == "ASCENDING";
  for (int k = 1; k <= kind.images; ++k) {
    const std::string s = (wss ? "SubSwath" : "Image") + std::to_string(k);
    SCOPED_TRACE(s);
    // A single image is named after the output itself, several are numbered.
    const std::string raster = run.dir + (kind.images == 1 ? "R" : "R" + std::to_string(k));
    const std::string hdr = raster + ".hdr";
    // The names are indexed from 0 while the images are counted from 1.
    EXPECT_EQ(std::make_tuple(ex.rasterName(k - 1), ex.headerName(k - 1)),
              std::make_tuple(raster, hdr));
    ExpectRasterHoldsEveryRecord(run, product, s, raster);

    GeneralSAR gs;  // every section of the header, the pattern where the product has one
    ASSERT_EQ(gs.GSread(hdr.c_str()), 0);
    // Every section of the header must be present, except the antenna pattern, which only
    // wide-swath images and the first image of the other products carry.
    for (int o = 0; o < GeneralSAR::kObjects; ++o)
      EXPECT_EQ(gs.GSexists(GeneralSAR::GSObject(o)), o != GeneralSAR::GS_ANTENNA || wss || k == 1)
          << o;
    const DataSetInfo_Obj& info = gs.dataSetInfo;
    const std::string swathName = wss ? "SS" + std::to_string(k) : Truth(run, s, "Swath");
    EXPECT_EQ(info.Swath, swathName);
    // The SPH descriptor, at most padded to its 28-character field.
    const std::string description = info.Description;
    // Trailing blanks are stripped before the comparison; the field itself may not exceed 28
    // characters.
    EXPECT_EQ(description.substr(0, description.find_last_not_of(' ') + 1),
              wss ? "ASA WSS" : Truth(run, "Scene", "Descriptor"));
    EXPECT_LE(description.size(), 28u);
    EXPECT_EQ(info.Polarization,
              Truth(run, wss ? "Scene" : s, "Polarisation"));  // H/V for the second APS image
    EXPECT_EQ(info.SceneID, Truth(run, "Scene", "Product"));
    EXPECT_EQ(info.OrbitConfiguration, Truth(run, "Scene", "Pass"));
    // The five texts are joined and compared at once.
    EXPECT_EQ(std::string(info.SensorName) + "|" + info.AcquisitionMode + "|" + info.UnitType +
                  "|" + info.ImageType + "|" + info.Projection,
              std::string("ASAR|") + kind.mode + "|VOLTcomplex|AZIMUTH FOCUSED|SLANT RANGE");
    EXPECT_NEAR(info.ExternalCalibrationFactor, TruthNumber(run, s, "ExternalCalibrationFactor"),
                1e-2);

    const SwathInfo& swath = gs.swathInfo;
    EXPECT_NEAR(swath.Acquisition_Start_Time, TruthNumber(run, s, "AcquisitionStartTime"), 1e-6);
    EXPECT_NEAR(swath.NoisePower, TruthNumber(run, s, "NoisePower"), 1e-6);
    EXPECT_NEAR(swath.ProcessorGain, TruthNumber(run, s, "ProcessorGain"), 1e-6);
    if (wss) {
      EXPECT_EQ(std::make_tuple(swath.Lines_per_burst, swath.Bursts, swath.Rank),
                std::make_tuple(TruthNumber(run, s, "LinesPerBurst"), TruthNumber(run, s, "Bursts"),
                                TruthNumber(run, s, "Rank")));
      EXPECT_EQ(swath.Echoes_per_burst, TruthNumber(run, s, "EchoesPerBurst"));
      // The burst sequence runs SS1, SS4, SS2, SS5, SS3, so sub-swath k sits at place kOrder[k −
      // 1].
      constexpr int kOrder[] = {0, 2, 4, 1, 3};  // place in the burst sequence
      EXPECT_EQ(swath.Order, kOrder[k - 1]);
      EXPECT_NEAR(swath.ChirpPower, TruthNumber(run, s, "ChirpPower"), 1e-6);
    }

    const SamplingConstants_Obj& sc = gs.sampling;
    EXPECT_NEAR(sc.prf_hz, TruthNumber(run, s, "PRF"), 1e-3);
    // A burst cycle exists only for a wide swath; other products must report 0.
    EXPECT_NEAR(sc.bri_s, wss ? TruthNumber(run, "Scene", "BurstCycle") : 0.0, 1e-9);
    EXPECT_NEAR(sc.fc_hz, TruthNumber(run, "Scene", "CarrierFrequency"), 1e3);
    EXPECT_NEAR(sc.frg_hz, TruthNumber(run, "Scene", "RangeSamplingRate"), 1.0);
    EXPECT_NEAR(sc.Brg_hz, TruthNumber(run, s, "PulseBandwidth"), 1.0);
    const SpectralWindows_Obj& sw = gs.spectralWindows;
    EXPECT_NEAR(sw.RgLookBandwidth, TruthNumber(run, s, "RangeLookBandwidth"), 1.0);
    EXPECT_NEAR(sw.AzLookBandwidth, TruthNumber(run, s, "AzimuthLookBandwidth"), 1e-3);
    EXPECT_EQ(std::string(sw.RgMatchedFilterType) + "|" + sw.AzMatchedFilterType,
              Truth(run, s, "RangeWindowType") + "|" + Truth(run, s, "AzimuthWindowType"));
    EXPECT_NEAR(sw.RgMatchedFilterCoef, TruthNumber(run, s, "RangeWindowCoefficient"), 1e-6);
    EXPECT_NEAR(sw.AzMatchedFilterCoef, TruthNumber(run, s, "AzimuthWindowCoefficient"), 1e-6);
    const SARPulse_Obj& pulse = gs.pulse;
    EXPECT_NEAR(pulse.PulseLength, TruthNumber(run, s, "PulseLength"), 1e-12);

    // First and last line past blank records (else the SPH's), range extent.
    const double first = TruthNumber(run, s, "FirstLineTime"),
                 last = TruthNumber(run, s, "LastLineTime");
    const double nearTime = TruthNumber(run, s, "NearRangeTime");
    const GSRoi_Obj& roi = gs.roi;
    EXPECT_NEAR(roi.roi.SlowStartTime, first, 1e-6);
    EXPECT_NEAR(roi.roi.SlowTimeLength, last - first, 1e-6);
    EXPECT_DOUBLE_EQ(roi.roi.SlowTimeDelta, interval);
    // A wide swath's region is the zero-Doppler line grid, not its records.
    EXPECT_EQ(roi.roi.Lines, wss ? std::lround((last - first) / interval) + 1
                                 : std::lround(TruthNumber(run, s, "Records")));
    EXPECT_EQ(roi.roi.Samples, TruthNumber(run, s, "Samples"));
    EXPECT_NEAR(roi.roi.FastStartTime, nearTime, 3e-10);
    EXPECT_NEAR(roi.roi.FastTimeLength, TruthNumber(run, s, "FarRangeTime") - nearTime, 3e-10);
    EXPECT_NEAR(roi.roi.FastTimeDelta, rangeInterval, 1e-15);

    // Every Doppler record with the sub-swath's offset; the image's FM rate.
    const polySAR& polys = gs.polys;
    // There is one Doppler polynomial per Doppler record. Each truth record holds a time and two
    // coefficients.
    ASSERT_EQ(polys.ndc, TruthNumber(run, "Doppler", "Records"));
    for (int j = 0; j < polys.ndc; ++j) {
      double dopTime = 0.0, dopC0 = 0.0, dopC1 = 0.0;
      ASSERT_EQ(std::sscanf(Truth(run, s, "DopplerRecord" + std::to_string(j)).c_str(),
                            "%lf %lf %lf", &dopTime, &dopC0, &dopC1),
                3);
      EXPECT_NEAR(polys.dc[j].taz0_s, dopTime, 1e-6) << j;
      EXPECT_NEAR(polys.dc[j].trg0_s, TruthNumber(run, s, "DopplerRangeTime"), 1e-12) << j;
      EXPECT_NEAR(polys.dc[j].pol[0], dopC0, 1e-3) << j;
      // The linear coefficient is checked with a relative tolerance of one part in a million.
      EXPECT_NEAR(polys.dc[j].pol[1], dopC1, std::fabs(dopC1) * 1e-6) << j;
    }
    // A single FM rate polynomial is expected; the truth's third coefficient is compared with
    // `pol[4]`.
    ASSERT_EQ(polys.nfr, 1);
    const double rate[] = {TruthNumber(run, s, "FmRateC0"), TruthNumber(run, s, "FmRateC1"),
                           TruthNumber(run, s, "FmRateC2")};
    EXPECT_NEAR(polys.fr[0].pol[0], rate[0], 1e-3);
    EXPECT_NEAR(polys.fr[0].pol[1], rate[1], std::fabs(rate[1]) * 1e-6);
    EXPECT_NEAR(polys.fr[0].pol[4], rate[2], std::fabs(rate[2]) * 1e-6);
    EXPECT_NEAR(polys.fr[0].trg0_s, TruthNumber(run, s, "FmRateRangeTime"), 1e-12);

    // State vectors that span the image's lines.
    const GeneralSAROrbit& orbit = gs.orbit;
    // The state vectors are evenly spaced by `dt`. The first must be no later than the first line
    // and the last no earlier than the last line.
    ASSERT_GE(orbit.n(), 5);
    EXPECT_LE(orbit.t0(), first);
    EXPECT_GE(orbit.t0() + (orbit.n() - 1) * orbit.dt(), last);

    // Corners (west at near range on an ascending pass), centre, angles, heading.
    const geoCoords_Obj& gc = gs.geoCoords;
    // Each corner of the header is paired with its truth prefix. On an ascending pass the first
    // line at near range is the south-west corner; on a descending pass the mapping is mirrored.
    const struct {
      const geopoint& point;
      std::string truth;
    } points[] = {{ascending ? gc.SouthWest : gc.NorthEast, "FirstNear"},
                  {ascending ? gc.SouthEast : gc.NorthWest, "FirstFar"},
                  {ascending ? gc.NorthWest : gc.SouthEast, "LastNear"},
                  {ascending ? gc.NorthEast : gc.SouthWest, "LastFar"},
                  {gc.Center, "Centre"}};
    for (const auto& c : points)
      EXPECT_LT(truth::SurfaceDistance(c.point.latitude, c.point.longitude,
                                       TruthNumber(run, s, c.truth + "Lat"),
                                       TruthNumber(run, s, c.truth + "Lon")),
                1.0)
          << c.truth;
    // Geocentric against the generator's geodetic incidence: up to 0.19°.
    EXPECT_NEAR(gc.Center.incidence, TruthNumber(run, s, "CentreIncidence"), 0.2);
    EXPECT_NEAR(gc.Center.lookAngle, TruthNumber(run, s, "CentreLookAngle"), 1e-3);
    EXPECT_NEAR(info.SceneHeading, TruthNumber(run, s, "CentreHeading"), 0.1);

    // An image-mode product's one pattern table is that of its first image.
    if (wss || k == 1) ExpectElevationPattern(run, s, hdr, "ReferenceAngle" + swathName);
  }
  // The run is only removed if every assertion above passed.
  synth_test::remove_run(run);
}

constexpr const char* kWss = "SCANSAR";
constexpr const char* kIms = "STRIPMAP";
constexpr const char* kAps = "DOUBLE POLARIZATION";

// Twelve products: WSS, IMS and APS, with varied seeds, passes, polarisations, tie samples and
// ranges of blank lines. Some of these ranges start after they end or cover every line.
INSTANTIATE_TEST_SUITE_P(
    Products, Extraction,
    ::testing::Values(
        Kind{"--seed 1", 5, kWss}, Kind{"--seed 5 --pass ascending --polarisation VV", 5, kWss},
        Kind{"--seed 2 --blank-start 20 --blank-end 30", 5, kWss},
        Kind{"--seed 4 --blank-start 70 --blank-end 120 --blank-zero-time", 5, kWss},
        Kind{"--seed 9 --blank-start 130 --blank-end 75 --blank-zero-time", 5, kWss},
        Kind{"--seed 6 --first-tie-sample 7 --pass ascending", 5, kWss},
        Kind{"--product IMS", 1, kIms},
        Kind{"--product IMS --seed 5 --pass ascending --polarisation VV --first-tie-sample 9", 1,
             kIms},
        Kind{"--product IMS --size small --seed 2 --blank-start 12 --blank-end 7 --blank-zero-time",
             1, kIms},
        // Every line blank: the line times come from the SPH.
        Kind{"--product IMS --seed 6 --blank-start 400", 1, kIms},
        Kind{"--product APS --seed 3", 2, kAps},
        Kind{"--product APS --seed 4 --orbit kepler --pass ascending --polarisation VV "
             "--blank-start 3 --blank-end 9",
             2, kAps}));

// Pattern records that do not fit are left out, no Doppler records give no polynomial; success.
TEST(DamagedAnnotation, RecordsThatDoNotFitAreLeftOut) {
  // `--zero-count 2` empties the second annotation table, the Doppler table, so no sub-swath gets
  // a Doppler polynomial.
  const SynthRun run = synth_test::run_synth("--seed 3 --zero-count 2");
  ASSERT_EQ(run.exit_code, 0);
  const std::vector<uint8_t> original = synth_test::read_file(run.product);
  std::string bytes(original.begin(), original.end());
  const size_t dsd = bytes.find("DS_NAME=\"MDS1 ANTENNA ELEV PATT ADS");
  ASSERT_NE(dsd, std::string::npos);
  // Reads the 21-character DS_OFFSET value of the antenna pattern descriptor; `stoull` accepts its
  // leading '+'.
  const size_t offset = std::stoull(bytes.substr(bytes.find("DS_OFFSET=", dsd) + 10, 21));
  // Each pattern record is 162 bytes, with the beam name at byte 13 and the first gain at byte
  // 104.
  constexpr size_t kRecord = 162, kBeam = 13, kFirstGain = 104;
  // The second record is relabelled SS3, which leaves sub-swath 2 without a pattern.
  bytes.replace(offset + kRecord + kBeam, 3, "SS3");
  const char quietNaN[4] = {0x7f, static_cast<char>(0xc0), 0, 0};
  // A NaN in the third gain of the fourth record makes sub-swath 4's pattern unusable.
  bytes.replace(offset + 3 * kRecord + kFirstGain + 8, 4, quietNaN, 4);
  WriteFile(run.product, bytes);

  images_conf conf;
  images ex(conf);
  ASSERT_EQ(Extract(run, conf, &ex), 0);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const std::string hdr = run.dir + "R" + std::to_string(k) + ".hdr";
    polySAR polys;
    ASSERT_EQ(polys.readhdr(hdr.c_str()), 0);
    // The empty Doppler table leaves no Doppler polynomial, while the one FM rate remains.
    EXPECT_EQ(std::make_tuple(polys.ndc, polys.nfr), std::make_tuple(0, 1));
    // Only the two damaged sub-swaths lack a pattern; the extraction as a whole still succeeds.
    if (k == 2 || k == 4)
      EXPECT_NE(AntennaPattern_Obj().readhdr(hdr.c_str()), 0);
    else
      ExpectElevationPattern(run, "SubSwath" + std::to_string(k), hdr,
                             "ReferenceAngleSS" + std::to_string(k));
  }
  synth_test::remove_run(run);
}

// Damaged products: a documented code, and no raster or header left, of any image.
TEST(BadProducts, RefusedWithACodeAndNoOutputLeft) {
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"--truncate 300000", 4},                  // inside the measurement data
      {"--truncate 20000", 4},                   // inside the annotation
      {"--dsd-beyond-end 1", 4},                 // main processing parameters
      {"--dsd-beyond-end 9", 4},                 // third measurement data set
      {"--zero-count 1", 1},                     // no main processing parameters
      {"--zero-count 5", 1},                     // no geolocation grid
      {"--mds-count 4", 1},                      // four sub-swaths
      {"--wrong-type ASA_IMS_1P", 1},            //
      {"--product IMS --zero-count 2", 1},       // no main processing parameters
      {"--product IMS --zero-count 8", 1},       // no geolocation grid
      {"--product IMS --dsd-beyond-end 10", 4},  // first MDS
      {"--product IMS --truncate 100000", 4},    // inside the measurement data
      {"--product IMS --truncate 9000", 4},      // inside the annotation
      {"--product APS --dsd-beyond-end 2", 4},   // main processing parameters
      {"--product APS --dsd-beyond-end 11", 4},  // second MDS
      {"--product APS --truncate 400000", 4},    // inside the second MDS
  };
  // Each damaged product must give its code and leave no raster and no header, under any of the
  // names an extraction could have used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const SynthRun run = synth_test::run_synth(c.args);
    ASSERT_EQ(run.exit_code, 0);
    images_conf conf;
    images ex(conf);
    EXPECT_EQ(Extract(run, conf, &ex), c.code);
    for (const char* name : {"R", "R1", "R2", "R3", "R4", "R5"}) {
      EXPECT_FALSE(Exists(run.dir + name)) << name;
      EXPECT_FALSE(Exists(run.dir + name + ".hdr")) << name;
    }
    synth_test::remove_run(run);
  }
}

// Without the copy an image is described in the product; a failing run removes only its header.
TEST(WithoutExtraction, SingleImageProductIsDescribedInPlace) {
  const SynthRun run = synth_test::run_synth("--product IMS --seed 8");
  ASSERT_EQ(run.exit_code, 0);
  const std::vector<uint8_t> before = synth_test::read_file(run.product);
  images_conf conf;
  // With ExtractData at 0 nothing is copied; the image is described where it lies in the product.
  conf.ExtractData = 0;
  images ex(conf);
  ASSERT_EQ(Extract(run, conf, &ex), 0);
  ASSERT_EQ(ex.imageCount(), 1);
  // Both names refer to the product itself, and the product's bytes stay unchanged.
  EXPECT_EQ(std::make_tuple(ex.rasterName(0), ex.headerName(0)),
            std::make_tuple(run.product, run.product + ".hdr"));
  EXPECT_FALSE(Exists(run.dir + "R"));
  EXPECT_FALSE(Exists(run.dir + "R.hdr"));
  EXPECT_EQ(synth_test::read_file(run.product), before);
  DataFile df;  // the first measurement data set, big-endian, inside the product
  ASSERT_EQ(df.read_hdr(run.product.c_str()), 0);
  EXPECT_EQ(df.header_offset, TruthNumber(run, "Image1", "MdsOffset"));
  // The header gives the first MDS's offset in the product, short complex cells and a byte order
  // of 1.
  EXPECT_EQ(std::make_tuple(df.cell_type, df.byte_order), std::make_tuple(CT_SHORT_COMPLEX, 1));

  images_conf failing;
  failing.ExtractData = 0;
  images late(failing);
  // With the preliminary orbit sample as the orbit file, the run fails after naming its raster. It
  // must leave the product as it was and no header behind.
  EXPECT_NE(Extract(run, failing, &late, kSamplePor.c_str()), 0);
  EXPECT_EQ(late.rasterName(0), run.product);  // the failure came after the names
  EXPECT_EQ(synth_test::read_file(run.product), before);
  EXPECT_FALSE(Exists(run.product + ".hdr"));
  synth_test::remove_run(run);
}

constexpr int kPoints = asar::antenna::kPoints;

// Writes the float's bits most significant byte first, e.g. 1.0f → 3f 80 00 00.
void PutFloat(std::vector<unsigned char>* b, size_t offset, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 4; ++i) (*b)[offset + i] = static_cast<unsigned char>(u >> (24 - 8 * i));
}

// A pattern record with the given angles and their gains.
std::vector<unsigned char> MakeRecord(const std::vector<double>& angles,
                                      const std::vector<double>& db) {
  // A record of the minimum size, all zero except its beam name and `kPoints` angles and gains.
  std::vector<unsigned char> b(asar::antenna::kMinRecordSize, 0);
  std::memcpy(&b[asar::antenna::kBeamId], "SS1", 3);
  for (int i = 0; i < kPoints; ++i) {
    PutFloat(&b, asar::antenna::kElevationAngles + 4 * i, static_cast<float>(angles[i]));
    PutFloat(&b, asar::antenna::kPatternDb + 4 * i, static_cast<float>(db[i]));
  }
  return b;
}

// Angles 18.2 .. 21.9 degrees, not evenly spaced.
std::vector<double> Angles() {
  std::vector<double> a;
  for (int i = 0; i < kPoints; ++i) {
    const double u = i / (kPoints - 1.0);
    // The angles are strictly increasing from 18.2 to 21.9; the midpoint is 20.124 instead of the
    // even 20.05.
    a.push_back(18.2 + 3.7 * (u + 0.08 * u * (1.0 - u)));
  }
  return a;
}

TEST(ElevationPattern, RecordsThatCannotMakeAPatternAreNamed) {
  using Points = std::vector<double>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(Points&, Points&)> edit;  // angles, gains
  } cases[] = {
      {"angle not a number", [&](Points& a, Points&) { a[4] = nan; }},
      {"gain not a number", [&](Points&, Points& g) { g[7] = nan; }},
      {"implausible gain", [](Points&, Points& g) { g[2] = 1e6; }},
      {"repeated angle", [](Points& a, Points&) { a[5] = a[4]; }},
      {"span beyond 90 degrees", [](Points& a, Points&) { a[10] = 150.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every gain starts at −1 dB, and each case then breaks a single point.
    Points angles = Angles(), db(kPoints, -1.0);
    c.edit(angles, db);
    const std::vector<unsigned char> bytes = MakeRecord(angles, db);
    AntennaPattern_Obj p;
    std::string problem;
    // Each broken record returns 1, names a problem and leaves the pattern empty.
    EXPECT_EQ(ElevationPatternOfRecord(asar::Record(bytes.data(), bytes.size()), &p, &problem), 1);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(p.patternSize(), 0);
  }
}

// The three parameter blocks read from a parameter file: every key but "ExtractData" is needed.
TEST(ImagesParameters, BlocksReadFromAParameterFile) {
  const TempInstallation inst;
  const std::string full = inst.working() + "full.par", part = inst.working() + "part.par";
  WriteFile(full,
            "[imagesConfiguration]\nMemory = 512\nReportLevel = 3\nReportFilename = r.txt\n"
            "Incore = 1\nVerbose = 1\n\n[imagesInput]\nASA_level1_filename = p.N1\n"
            "ASA_dor_vor = orbit\nASA_INS_Filename = ins\n\n[imagesOutput]\nOutputFile = out/R\n");
  // The partial file has no ReportFilename and no input or output blocks, and it sets ExtractData
  // to 0.
  WriteFile(part,
            "[imagesConfiguration]\nMemory = 512\nReportLevel = 3\nIncore = 1\n"
            "Verbose = 1\nExtractData = 0\n");
  images_conf c;
  images_input in;
  images_output out;
  ASSERT_EQ(c.readpar(full.c_str()), 0);
  // ExtractData reads as 1 when the file does not give it.
  EXPECT_EQ(std::make_tuple(c.Memory, c.ReportLevel, c.Verbose, c.ExtractData),
            std::make_tuple(512, 3, 1, 1));
  EXPECT_STREQ(c.ReportFilename, "r.txt");
  ASSERT_EQ(in.readpar(full.c_str()), 0);
  ASSERT_EQ(out.readpar(full.c_str()), 0);
  EXPECT_EQ(std::string(in.ASA_level1_filename) + " " + in.ASA_dor_vor + " " + in.ASA_INS_Filename +
                " " + out.OutputFile,
            "p.N1 orbit ins out/R");

  images_conf missing;
  // The read fails, but the ExtractData value present in the file is still taken.
  EXPECT_EQ(missing.readpar(part.c_str()), 1);  // no ReportFilename
  EXPECT_EQ(missing.ExtractData, 0);
  EXPECT_EQ(images_input().readpar(part.c_str()), 1);
  EXPECT_EQ(images_output().readpar(part.c_str()), 1);
  EXPECT_EQ(c.writepar(full.c_str()), 0);
  EXPECT_EQ(c.checkpar(), 0);

  // An empty product or orbit name gives 10, or with reports on raises its own code.
  EXPECT_EQ(in.checkpar(), 0);
  images_input noProduct = in, noOrbit = in;
  noProduct.ASA_level1_filename[0] = '\0';
  noOrbit.ASA_dor_vor[0] = '\0';
  const std::pair<images_input*, int> blanks[] = {{&noProduct, 1305605}, {&noOrbit, 1305602}};
  // The report level is saved and then restored after the loop, so later tests see it unchanged.
  const int level = ckflg_report();
  for (const auto& [blank, code] : blanks) {
    set_flg_report(0);
    EXPECT_EQ(blank->checkpar(), 10);
    set_flg_report(1);
    // Structured bindings cannot be captured by a lambda in C++17, so `blank` is copied into a
    // capture of its own.
    EXPECT_EQ(RaisedCode([blank = blank] { blank->checkpar(); }), code);
  }
  set_flg_report(level);
}

}  // namespace
