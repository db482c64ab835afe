// Multilooked scenes against the generator's truth; parameters, look plan and thread split.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <vector>

#include "mlook_fixture.h"
#include "multilook/mlook_parallel.h"
#include "truth_math.h"

namespace mlook_test {
namespace {

// Multilooks synthetic checkerboard and uniform scenes, then compares images, headers and corner
// coordinates with the generator's truth. It also tests parameter reading, the look plan and the
// thread split on their own. The scene tests go through the fixture: product makes the input,
// multilook runs the processor with optional configuration and inspection callbacks, and Grid
// converts between times and output pixels. The uniform-scene class caches one plain slant-range
// run that its tests share. The parameter tests build mlook_conf, mlook_input and an mlook
// directly and call their read, check and look-planning methods without processing. The parallel
// tests drive ParallelChunks and HelperThread with counters shared between threads.
constexpr const char* kChecker = "--size small --pattern checkerboard --band-limit --seed 7";
constexpr int kCheckerEdgeLines = 40;
constexpr double kDegToRad = M_PI / 180.0;

class MultilookGeometry : public MultilookTest {
 protected:
  void CheckCheckerboard(bool ground) {
    const Imported& p = product(kChecker);
    // Resampling times within 0.01 composite sample, the geocoder's radar grid within 0.1 column.
    double worst = 0.0, worstGrid = 0.0;
    // The inspection callback receives the mlook object. In ground range it visits every third
    // line and records two worst cases: the resampling time error in composite samples, and how
    // far the radar grid's inverse lands from each pixel's own column.
    const Output o = multilook(p, ground ? "C_gr" : "C_pwr", ground, nullptr, [&](mlook& ml) {
      MlookRadarGrid rg;
      ASSERT_EQ(ml.radarGrid(&rg), 0);
      // In slant range the loop does not run, so both worst values stay 0.
      for (int line = 0; ground && line < ml.outputLines(); line += 3)
        for (int column = 0; column < ml.outputSamples(); ++column) {
          double az = 0.0, exact = 0.0, used = 0.0;
          ASSERT_EQ(ml.outputPixelTimes(column, line, &az, &exact), 0);
          ASSERT_EQ(ml.resampledRangeTime(column, line, &used), 0);
          // The time error times fs over decimation gives samples of the composite grid. For
          // example, 1e-9 s at an fs of 5e7 with decimation 5 is 0.01.
          worst = std::max(worst, std::fabs(used - exact) * ml.fs / ml.decimation());
          // rg.column of the exact time, at the line's own time, should give back this column.
          worstGrid = std::max(worstGrid, std::fabs(rg.column(exact, rg.time(line)) - column));
        }
    });
    ASSERT_EQ(o.code, 0);
    EXPECT_LT(worst, 0.01);
    EXPECT_LT(worstGrid, 0.1);
    const auto traj = trajectory(p);
    const Grid grid(o, p, ground ? traj.get() : nullptr);
    const Image& im = o.image;
    const double azCell = p.number("Pattern", "AzCell"), rgCell = p.number("Pattern", "RgCell");
    const double contrast = Db(p.number("Pattern", "High") / p.number("Pattern", "Low"));
    const double width = p.swath(4, "FarRangeTime") - p.swath(0, "NearRangeTime");
    // The image ends at the far range of the last sub-swath.
    EXPECT_NEAR(im.samples - 1, grid.column(width), 1.0);
    // Maps an (azimuth, range) time offset from the scene start to (column, line) for the edge
    // checks.
    ExpectCheckerboardEdges(p, im, [&](double daz, double drg) {
      return std::array<double, 2>{grid.column(drg), grid.line(daz)};
    });
    // Contrast per sub-swath: bright against dark cells, away from edges and the first lines.
    double sum[2][kMlookSwaths] = {}, count[2][kMlookSwaths] = {};
    for (int l = kCheckerEdgeLines; l < im.lines - kCheckerEdgeLines; ++l) {
      // a is the azimuth position in cells. A line within 0.05 cell of a boundary ends the inner
      // loop at once, so the whole line is skipped.
      const double a = grid.time(l) / azCell;
      for (int k = 0; k < im.samples && std::fabs(a - std::round(a)) > 0.05; ++k) {
        const double drg = grid.rangeTime(k), r = drg / rgCell;
        // Drops columns outside the composed swath and those within 0.1 cell of a range boundary.
        if (drg < 0.0 || drg > width || std::fabs(r - std::round(r)) < 0.1) continue;
        int swath = 0;
        // Advances to the next sub-swath once drg passes its near range, so an overlap counts
        // toward the later sub-swath.
        while (swath < 4 && drg > p.swath(swath + 1, "NearRangeTime") - p.swath(0, "NearRangeTime"))
          ++swath;
        // Cell parity. Parity 0 is compared as the High cells against parity 1.
        const int dark = static_cast<int>(std::floor(a) + std::floor(r)) % 2;
        sum[dark][swath] += im.power(l, k);
        ++count[dark][swath];
      }
    }
    for (int k = 0; k < kMlookSwaths; ++k) {
      // Each parity needs more than 100 samples in every sub-swath.
      ASSERT_TRUE(count[0][k] > 100 && count[1][k] > 100) << "sub-swath " << k + 1;
      EXPECT_NEAR(Db(sum[0][k] / count[0][k] / (sum[1][k] / count[1][k])), contrast, 0.5)
          << "sub-swath " << k + 1;
    }

    // The header: the composed swath, sampling, start and corners.
    const GeneralSAR& h = *o.header;
    // Samples must be float32, and the header's range looks must equal the look count of the run.
    EXPECT_EQ(std::make_tuple(h.datafile.data.cell_type, h.dataSetInfo.RangeLooks),
              std::make_tuple(CT_FLOAT32, o.looks));
    EXPECT_EQ(std::string(h.dataSetInfo.Swath) + "|" + h.dataSetInfo.ImageType, "ALL|MULTILOOK");
    const double fs = p.number("Scene", "RangeSamplingRate");
    if (ground) {
      // Ground range samples at a fixed ground step, written as a frequency through half the speed
      // of light.
      EXPECT_DOUBLE_EQ(h.sampling.frg_hz, kHalfSpeedOfLight / kGroundStep);
    } else {
      // Slant range output is decimated, and its rate times the decimation must give back the
      // input rate within 1 Hz.
      EXPECT_GT(o.decimation, 1);
      EXPECT_NEAR(h.sampling.frg_hz * o.decimation, fs, 1.0);
    }
    // First line and near range where the scene starts.
    EXPECT_NEAR(h.roi.roi.SlowStartTime, p.number("Scene", "SensingStart"), 1e-6);
    // Allows half an input sample.
    EXPECT_NEAR(h.roi.roi.FastStartTime, p.swath(0, "NearRangeTime"), 0.5 / fs);
    // The tolerance is the diagonal of one azimuth spacing by one ground pixel. In slant range
    // that pixel is the slant sample projected at sub-swath 0's near incidence.
    const double tolerance =
        std::hypot(p.number("Scene", "AzimuthSpacing"),
                   ground ? kGroundStep
                          : kHalfSpeedOfLight / h.sampling.frg_hz /
                                std::sin(p.swath(0, "NearIncidence") * kDegToRad));
    // Pairs each header corner with a truth key prefix, read as prefix+Lat and prefix+Lon.
    const struct {
      const geopoint& point;
      const char* truth;
    } corners[] = {{h.geoCoords.NorthEast, "SphFirstNear"},
                   {h.geoCoords.NorthWest, "SphFirstFar"},
                   {h.geoCoords.SouthEast, "SphLastNear"},
                   {h.geoCoords.SouthWest, "SphLastFar"}};
    // The surface distance from each header corner to its truth point must be within the
    // tolerance.
    for (const auto& c : corners)
      EXPECT_LE(truth::SurfaceDistance(c.point.latitude, c.point.longitude,
                                       p.number("Scene", std::string(c.truth) + "Lat"),
                                       p.number("Scene", std::string(c.truth) + "Lon")),
                tolerance)
          << c.truth;
  }
};

TEST_F(MultilookGeometry, CheckerboardInSlantAndGroundRange) {
  for (bool ground : {false, true}) CheckCheckerboard(ground);
}

// Settings of the uniform scene used by the class below and its cached run.
constexpr const char* kUniform = "--size small --pattern uniform --band-limit --seed 5";
// Lines at either end of the image that fewer bursts cover than elsewhere.
constexpr int kEdgeLines = 60;
constexpr int kPhaseBins = 6;

// Mean power over a column range and a line range. A line1 at or below 0 counts back from the
// image end, so 0 reaches the last line.
double MeanPower(const Image& im, int k0, int k1, int line0 = kEdgeLines, int line1 = -kEdgeLines) {
  if (line1 <= 0) line1 += im.lines;
  double sum = 0.0;
  for (int l = line0; l < line1; ++l)
    for (int k = k0; k < k1; ++k) sum += im.power(l, k);
  return sum / (static_cast<double>(line1 - line0) * (k1 - k0));
}

class MultilookUniformScene : public MultilookTest {
 protected:
  const Output& plain() {
    // Kept for the whole process, and rerun only while the stored code is not 0.
    static Output* o = new Output;
    if (o->code != 0) *o = multilook(product(kUniform), "U_pwr", false);
    return *o;
  }
  // Column of the middle of the overlap of sub-swaths k and k+1.
  static double Seam(const Imported& p, const Grid& grid, int k) {
    // Overlap midpoint of sub-swaths k and k+1, relative to sub-swath 0's near range.
    return grid.column(0.5 * (p.swath(k, "FarRangeTime") + p.swath(k + 1, "NearRangeTime")) -
                       p.swath(0, "NearRangeTime"));
  }
  // Finite, non-negative amplitudes, the same level either side of a seam.
  static void CheckSeams(const Imported& p, const Output& o, const Grid& grid) {
    const Image& im = o.image;
    for (float a : im.v) ASSERT_TRUE(std::isfinite(a) && a >= 0.0f) << a;
    for (int k = 0; k + 1 < kMlookSwaths; ++k) {
      const int seam = static_cast<int>(std::lround(Seam(p, grid, k)));
      // Both 10-column windows must lie inside the image. The three columns at the seam are
      // skipped.
      ASSERT_TRUE(seam > 12 && seam + 12 < im.samples) << seam;
      EXPECT_LE(
          std::fabs(Db(MeanPower(im, seam - 12, seam - 2) / MeanPower(im, seam + 2, seam + 12))),
          0.3)
          << "step at the seam after sub-swath " << k + 1;
    }
  }
};

TEST_F(MultilookUniformScene, SlantRangeHasNoBurstStripesNoSeamsAndNoBadValues) {
  const Imported& p = product(kUniform);
  const Output& o = plain();
  ASSERT_EQ(o.code, 0);
  const Image& im = o.image;
  ASSERT_GT(im.lines, 4 * kEdgeLines);
  const Grid grid(o, p, nullptr);
  CheckSeams(p, o, grid);
  // Far edge of the last sub-swath.
  const double far = grid.column(p.swath(4, "FarRangeTime") - p.swath(0, "NearRangeTime"));
  const double interval = o.header->roi.roi.SlowTimeDelta, start = o.header->roi.roi.SlowStartTime;
  for (int k = 0; k < kMlookSwaths; ++k) {
    // Columns of sub-swath k, folded by the line's phase in its burst cycle.
    const int c0 = static_cast<int>(std::ceil((k == 0 ? 0.0 : Seam(p, grid, k - 1)) + 4));
    const int c1 = static_cast<int>(std::floor((k == 4 ? far : Seam(p, grid, k)) - 4));
    ASSERT_LT(c0 + 20, c1) << k;
    const double cycle = p.swath(k, "BurstCycle"), first = p.swath(k, "FirstLineTime");
    double sum[kPhaseBins] = {};
    int count[kPhaseBins] = {};
    for (int l = kEdgeLines; l < im.lines - kEdgeLines; ++l) {
      // The added 100 cycles keep the fmod argument positive, so the phase lies in [0, 1).
      const double phase = std::fmod(start + l * interval - first + 100.0 * cycle, cycle) / cycle;
      // The min catches a phase that rounds to exactly 1.
      const int bin = std::min(kPhaseBins - 1, static_cast<int>(phase * kPhaseBins));
      sum[bin] += MeanPower(im, c0, c1, l, l + 1);
      ++count[bin];
    }
    double lo = 1e300, hi = 0.0;
    for (int b = 0; b < kPhaseBins; ++b) {
      ASSERT_GT(count[b], 10);
      lo = std::min(lo, sum[b] / count[b]);
      hi = std::max(hi, sum[b] / count[b]);
    }
    // Burst stripes show as differing bin means. The allowed spread is 0.3 in Db.
    EXPECT_LE(Db(hi / lo), 0.3) << "burst stripes in sub-swath " << k + 1;
  }
}

TEST_F(MultilookUniformScene, GroundRangeHasNoSeamsAndNoBadValues) {
  const Imported& p = product(kUniform);
  const Output o = multilook(p, "U_gr", true);
  ASSERT_EQ(o.code, 0);
  const auto traj = trajectory(p);
  // The ground-range run uses a Grid built from the trajectory.
  CheckSeams(p, o, Grid(o, p, traj.get()));
}

// One look: the scene's mean power, range spreading corrected (squared burst weights add to 1).
TEST_F(MultilookUniformScene, OneLookKeepsTheScenePower) {
  const Imported& p = product(kUniform);
  const auto traj = trajectory(p);
  const double referenceTime = 800000.0 / kHalfSpeedOfLight;  // the headers' reference range
  for (bool ground : {false, true}) {
    const Output o = multilook(p, ground ? "U1_gr" : "U1_pwr", ground,
                               [](mlook_conf& c, mlook_input&) { c.GrResolution = 20; });
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(std::make_tuple(o.looks, o.decimation), std::make_tuple(1, 1));
    const Grid grid(o, p, ground ? traj.get() : nullptr);
    for (int k = 0; k < kMlookSwaths; ++k) {
      // r = 1 at the reference range, where the expected power is MeanPower / 3.
      const double tau = p.swath(k, "CentreRangeTime"), r = tau / referenceTime;
      const int column =
          static_cast<int>(std::lround(grid.column(tau - p.swath(0, "NearRangeTime"))));
      EXPECT_NEAR(Db(MeanPower(o.image, column - 10, column + 10) /
                     (p.swath(k, "MeanPower") * r * r * r / 3.0)),
                  0.0, 0.2)
          << (ground ? "ground range, " : "slant range, ") << "sub-swath " << k + 1;
    }
  }
}

// The bursts selected set the output's span; a range beyond the shortest sub-swath is refused.
TEST_F(MultilookUniformScene, BurstSelectionSetsTheOutputSpan) {
  const Imported& p = product(kUniform);
  auto select = [](int skip, int count) {
    return
        [=](mlook_conf&, mlook_input& in) { in.BurstsToSkip = skip, in.BurstsToProcess = count; };
  };
  // The skip plus the count is one more than sub-swath 0's bursts, so the run stops with code 1.
  EXPECT_EQ(
      multilook(p, "B_pwr", false, select(2, static_cast<int>(p.swath(0, "Bursts")) - 1)).code, 1);
  EXPECT_NE(
      processLog().find("Bursts To Skip + Bursts To Process are greater than available bursts"),
      std::string::npos);
  const Output o = multilook(p, "S_pwr", false, select(3, 6));
  ASSERT_EQ(o.code, 0);
  const double cycle = p.number("Scene", "BurstCycle"),
               interval = p.number("Scene", "LineTimeInterval");
  // The start is three burst cycles after sensing start.
  EXPECT_NEAR(o.header->roi.roi.SlowStartTime, p.number("Scene", "SensingStart") + 3 * cycle, 1e-6);
  // To the last line of the latest sixth burst.
  double last = 0.0;
  for (int k = 0; k < kMlookSwaths; ++k)
    last = std::max(last, p.swath(k, "FirstLineTime") + 8 * cycle +
                              (p.swath(k, "LinesPerBurst") - 1) * interval);
  EXPECT_NEAR(o.image.lines - 1, (last - o.header->roi.roi.SlowStartTime) / interval, 1.0);
  // Temporary files are gone, unless they are to be kept.
  const Output kept = multilook(p, "K_pwr", false, [&](mlook_conf& c, mlook_input& in) {
    select(3, 6)(c, in);
    c.DeleteTempFile = 0;
  });
  for (int k = 1; k <= kMlookSwaths; ++k) {
    // The default run removed its SS files, and the kept run left all of them.
    EXPECT_FALSE(Exists(o.name + "SS" + std::to_string(k)));
    EXPECT_TRUE(Exists(kept.name + "SS" + std::to_string(k)));
  }
}

// The extraction's own headers describe the sub-swaths under the extraction's raster names.
TEST_F(MultilookUniformScene, ExtractionHeadersDescribeTheSubSwaths) {
  const Imported& p = product(kUniform);
  for (int k = 1; k <= kMlookSwaths; ++k) {
    const std::string raster = p.root + std::to_string(k);
    // Links the extraction names to the _slc rasters for the reader.
    ASSERT_EQ(symlink((raster + "_slc").c_str(), raster.c_str()), 0);
  }
  mlook_conf conf;
  mlook_input input;
  mlook_output output;
  std::snprintf(input.Level1Filename, kMlookNameSize, "%s", p.root.c_str());
  mlook ml(&conf, &input, &output);
  EXPECT_EQ(ml.readimages(), 0);
  for (int k = 0; k < kMlookSwaths; ++k) {
    EXPECT_EQ(ml.swathPar[k].samples, p.swath(k, "Samples")) << k;
    EXPECT_EQ(ml.swathPar[k].bursts, p.swath(k, "Bursts")) << k;
    // Removes each link after its check.
    unlink((p.root + std::to_string(k + 1)).c_str());
  }
}

TEST_F(MultilookUniformScene, NegativeFlatWeightGivesAnEmptyImage) {
  const Output o = multilook(product(kUniform), "W_pwr", false,
                             [](mlook_conf& c, mlook_input&) { c.W1 = -0.1; });
  ASSERT_EQ(o.code, 0);
  for (float a : o.image.v) ASSERT_EQ(a, 0.0f);
}

// Bursts dated by the burst structure; sub-swaths without a burst cycle or missing are refused.
TEST_F(MultilookUniformScene, BurstTimesFollowTheBurstStructure) {
  const Imported& p = product(kUniform);
  const std::string root = work("T"), raster = root + "2_slc";  // a copy of the sub-swaths
  ASSERT_EQ(
      synth_test::shell("cd '" + p.run.dir + "' && for f in R?_slc R?_slc.sml; do cp \"$f\" '" +
                        root + "'\"${f#R}\"; done"),
      0);
  std::vector<uint8_t> bytes = synth_test::read_file(raster);
  // Each line of sub-swath 2 takes 17 bytes plus 8 per sample.
  const size_t line = 17 + 8 * static_cast<size_t>(p.swath(1, "Samples"));
  // Start of the third burst.
  const size_t third = 2 * static_cast<size_t>(p.swath(1, "LinesPerBurst")) * line;
  ASSERT_LT(third + 12, bytes.size());
  bytes[third + 3] -= 1;  // one day earlier
  WriteFile(raster, std::string(bytes.begin(), bytes.end()));
  const Output damaged = multilook(Imported{p.run, root}, "T_pwr", false);
  ASSERT_EQ(damaged.code, 0);
  // The damaged run must give the same image as the plain run.
  EXPECT_TRUE(damaged.image.v == plain().image.v);
  // Sub-swaths may differ in line interval by rounding (below 1e-3), not by more.
  std::string sml = ReadFile(root + "2_slc.sml");
  // If the tag is missing, npos + 16 wraps to 15 and the next check fails.
  const size_t az = sml.find("<PixelSpacingAz>") + 16;
  ASSERT_GT(az, 16u);
  const double spacing = std::stod(sml.substr(az));
  // Scaling the azimuth spacing by 1.0004 stays within the rounding allowance and is accepted.
  // Scaling by 1.003 is refused as inconsistent.
  for (const auto& [scale, code] : {std::pair{1.0004, 0}, {1.003, vlr::kLibInconsistent}}) {
    std::string edited = sml;
    // Replaces only the number between the tag and the next '<'.
    edited.replace(az, sml.find('<', az) - az, std::to_string(spacing * scale));
    WriteFile(root + "2_slc.sml", edited);
    EXPECT_EQ(multilook(Imported{p.run, root}, "I_pwr", false).code, code) << scale;
  }
  // The refused run logs the reason.
  EXPECT_NE(processLog().find("Sub-swaths with different line intervals"), std::string::npos);
  // A sub-swath header without a burst cycle is refused.
  const size_t at = sml.find("<Inter_Burst_Time>") + 18;
  // When the tag is absent, npos + 18 wraps to 17.
  ASSERT_GT(at, 18u);
  // sml still holds the unedited text, so this header keeps the original spacing and gets a burst
  // cycle of 0.
  WriteFile(root + "2_slc.sml", sml.replace(at, sml.find('<', at) - at, "0"));
  EXPECT_EQ(multilook(Imported{p.run, root}, "Z_pwr", false).code, vlr::kLibInconsistent);
  EXPECT_NE(processLog().find("burst cycle or range time not positive"), std::string::npos);
  ASSERT_EQ(std::remove((root + "3_slc").c_str()), 0);
  // A missing sub-swath 3 must also fail.
  EXPECT_NE(multilook(Imported{p.run, root}, "M_pwr", false).code, 0);
}

TEST_F(MultilookUniformScene, AntennaCorrectionFollowsTheElevationPattern) {
  const Imported& p = product(kUniform);
  const Output& plain = this->plain();
  const Output corrected =
      multilook(p, "A1_pwr", false, [](mlook_conf& c, mlook_input&) { c.RgAnt_flag = 1; });
  ASSERT_EQ(std::make_tuple(plain.code, corrected.code), std::make_tuple(0, 0));
  const auto traj = trajectory(p);
  // Mid-scene time, giving one platform position.
  const double t = 0.5 * (p.number("Scene", "SensingStart") + p.number("Scene", "SensingStop"));
  const ROI_Obj& roi = plain.header->roi.roi;
  const double rate = plain.header->sampling.frg_hz;
  for (int k = 0; k < kMlookSwaths; ++k) {
    const double c = 0.75 + 0.05 * p.swath(k, "XcaSlot");  // the generator's pattern
    // Look angle at which the offset is zero.
    const double reference = p.number("Calibration", "ReferenceAngleSS" + std::to_string(k + 1));
    // Three columns inside the swath, away from the seams.
    for (double f : {0.25, 0.5, 0.75}) {
      const double tau = p.swath(k, "NearRangeTime") +
                         f * (p.swath(k, "FarRangeTime") - p.swath(k, "NearRangeTime"));
      // Column from the range time and the output rate, rounded.
      const int column = static_cast<int>(std::lround((tau - roi.FastStartTime) * rate));
      synth::GroundPoint g;
      ASSERT_TRUE(synth::zero_doppler_point(traj->at(t), roi.FastStartTime + column / rate, &g));
      // An offset of 2 degrees with c = 0.8 expects 3.2 in Db.
      const double offset = g.look_deg - reference;
      // Two-way pattern -c offset^2 dB, corrected in power.
      EXPECT_NEAR(Db(MeanPower(corrected.image, column, column + 1, 40, -40) /
                     MeanPower(plain.image, column, column + 1, 40, -40)),
                  c * offset * offset, 0.1)
          << "sub-swath " << k + 1 << " at " << f;
    }
  }
}

using MultilookParameters = MultilookTest;

TEST_F(MultilookParameters, MissingKeysAndRanges) {
  // W2 missing: refused, the other keys still read, the optional ones kept.
  const std::string text =
      "[mlookConfiguration]\nSl2Gr = 0\nGrSamplingStep = 50\nGrResolution = 100\n"
      "RgWinLen = 10\nW1 = 0.3\nMemory = 64\nReportLevel = 2\nReportFilename = r.txt\n"
      "Incore = 0\nVerbose = 1\n";
  mlook_conf conf;
  WriteFile(work("conf.hdr"), text);
  // With W2 missing, readpar returns 1 but still fills the other keys.
  EXPECT_EQ(conf.readpar(work("conf.hdr").c_str()), 1);
  // Verbose is read from the text, and DeleteTempFile keeps its default of 1.
  EXPECT_EQ(std::make_tuple(conf.Verbose, conf.DeleteTempFile), std::make_tuple(1, 1));
  // The keys that were read pass checkpar.
  EXPECT_EQ(conf.checkpar(), 0);
  // Out of range; no ground resolution is no resolution at all, not one look.
  for (int mlook_conf::*field : {&mlook_conf::Sl2Gr, &mlook_conf::GrSamplingStep,
                                 &mlook_conf::GrResolution, &mlook_conf::RgWinLen})
    for (int bad : {-1, 1001, kMlookUndefinedInt, field == &mlook_conf::GrResolution ? 0 : -1}) {
      mlook_conf c;
      // Sets one field through the member pointer and leaves the rest at their defaults, so any
      // refusal comes from that field alone.
      c.*field = bad;
      EXPECT_EQ(c.checkpar(), 1) << bad;
    }
  // The log names the zero resolution as out of range.
  EXPECT_NE(processLog().find("GrResolution = 0 is outside 1 to 1000"), std::string::npos);
  mlook_input input;
  WriteFile(work("in.hdr"), "[mlookInput]\nLevel1Filename = R\n");
  // With only Level1Filename given, readpar returns 1 and BurstsToProcess stays 0.
  EXPECT_EQ(input.readpar(work("in.hdr").c_str()), 1);
  EXPECT_EQ(input.BurstsToProcess, 0);
  // A sub-swath name longer than the name fields is refused as such, not as a missing file.
  std::snprintf(input.Level1Filename, kMlookNameSize, "%s", std::string(509, 'R').c_str());
  mlook_output output;
  // snprintf keeps at most kMlookNameSize - 1 of the 509 characters. readimages_kestova must
  // refuse that name with kLibInconsistent and log why.
  EXPECT_EQ(mlook(&conf, &input, &output).readimages_kestova(), vlr::kLibInconsistent);
  EXPECT_NE(processLog().find("Sub-swath file name too long"), std::string::npos);
}

TEST_F(MultilookParameters, LookCountFollowsTheWidestSwathAndCentresSpanEachBand) {
  // Ratios 1.3 a / g of the five swaths, resolution, look count (0: refused).
  const struct {
    // m[i] is 1.3 times sub-swath i's processed look band over g.
    double m[kMlookSwaths];
    // A looks value of 0 marks a case that fclook must refuse.
    int resolution, looks;
  } cases[] = {{{1.1, 1.1, 1.1, 1.1, 1.1}, 100, 1},    // every band narrower: one look
               {{3.5, 1.0, 1.0, 2.0, 0.5}, 100, 3},    // m = 4 at most
               {{1.0, 1.0, 15.5, 2.0, 0.5}, 100, 15},  // m = 16
               {{1.0, 1.0, 16.5, 2.0, 0.5}, 100, 0},   // m = 17
               {{1.1, 1.1, 1.1, 1.1, 1.1}, 0, 0},      // no resolution is not one look
               {{4.5, 3.5, 2.5, 1.7, 0.9}, 100, 5}};   // m = 5
  // Resolution bandwidth at incidence 30 degrees and 100 m.
  const double g = kHalfSpeedOfLight / (std::sin(30.0 * M_PI / 180.0) * 100.0);
  for (const auto& c : cases) {
    mlook_conf conf;
    mlook_input input;
    mlook_output output;
    mlook ml(&conf, &input, &output);
    conf.GrResolution = c.resolution;
    for (int i = 0; i < kMlookSwaths; ++i) {
      // The processed band is 0.8 of the bandwidth, so 1.3 * 0.8 * bandwidth / g equals m[i].
      ml.swathPar[i].bandwidth = c.m[i] / 1.3 * g / 0.8;  // processed band 0.8 X
      ml.swathPar[i].incidence = 30.0;
    }
    // fclook returns 1 when it refuses and 0 otherwise.
    ASSERT_EQ(ml.fclook(), c.looks == 0 ? 1 : 0) << c.m[2];
    if (c.looks == 0) continue;
    ASSERT_EQ(ml.looks(), c.looks) << c.m[2];
    for (int i = 0; i < kMlookSwaths && c.looks == 1; ++i)
      EXPECT_NEAR(ml.lookBandwidth(i), 0.8 * ml.swathPar[i].bandwidth, 1e-6);
    for (int i = 0; i < kMlookSwaths && c.looks == 5; ++i) {
      // Centres 0, +f, -f, +2f, -2f; the outer looks end at the band edges.
      const double x = ml.swathPar[i].bandwidth, b = ml.lookBandwidth(i),
                   f = ml.lookFrequency(1, i);
      EXPECT_EQ(ml.lookFrequency(0, i), 0.0);
      EXPECT_DOUBLE_EQ(ml.lookFrequency(2, i), -f);
      EXPECT_NEAR(ml.lookFrequency(3, i), 2 * f, 1e-6 * x);
      EXPECT_DOUBLE_EQ(ml.lookFrequency(4, i), -ml.lookFrequency(3, i));
      // The outermost look at 2f spans b/2 on each side, so its upper edge is the band edge x/2.
      EXPECT_NEAR(2 * f + b / 2, x / 2, 1e-6 * x) << i;
    }
  }
  // The refused m = 17 case leaves this message in the log.
  EXPECT_NE(processLog().find("Number of estimated range looks must be lower than 15, try "
                              "changing Ground Resolution"),
            std::string::npos);
}

using mlook_detail::HelperThread;

TEST(MlookParallel, ChunksCoverEveryItemOnce) {
  // One helper serves every run, while nullptr runs everything on the caller.
  HelperThread helper;
  for (HelperThread* h : {&helper, static_cast<HelperThread*>(nullptr)})
    for (int count : {0, 1, 5, 64, 1001})
      for (int chunk : {1, 4, 7}) {
        // vector(n) value-initialises each counter to 0. The counters are atomic because the
        // helper and the caller may count at the same time.
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        mlook_detail::ParallelChunks(h, count, chunk, [&](int from, int to, int thread) {
          // The only thread indices are 0 and 1: the caller and one helper.
          EXPECT_TRUE(thread == 0 || thread == 1) << thread;
          EXPECT_LE(to - from, chunk);
          for (int i = from; i < to; ++i) ++seen[static_cast<size_t>(i)];
        });
        // Every item must be counted exactly once. A count of 0 leaves nothing to check.
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1)
              << i << " of " << count << " by " << chunk;
      }
}

// Short callers race the helper for the task; slow callers leave it to the helper.
TEST(MlookParallel, HandedTaskRunsOnceWhoeverTakesIt) {
  HelperThread helper;
  std::atomic<int> theirs{0}, mine{0};
  for (int r = 0; r < 3000; ++r) {
    // The first task is handed to the helper and the second runs on the caller. Every 100th round
    // the caller sleeps 1 ms, which leaves the handed task to the helper.
    helper.run([&theirs] { ++theirs; },
               [&mine, r] {
                 if (r % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 ++mine;
               });
    // Once run returns, both tasks must have run exactly once in this round.
    ASSERT_TRUE(theirs.load() == r + 1 && mine.load() == r + 1) << "round " << r;
  }
}

}  // namespace
}  // namespace mlook_test
