// A uniform scene comes out uniform at its power; other settings and damaged inputs.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "mlook_fixture.h"

namespace mlook_test {
namespace {

// Multilooks one uniform synthetic scene and checks the output against the generator's recorded
// values, using the fixture's product, multilook, trajectory and Grid helpers. The plain
// slant-range run is cached for the whole process and shared by the stripe, damaged-input and
// antenna tests, so it must keep the default settings. MeanPower averages power over a block of
// columns and lines. Seam finds the column between two sub-swaths, and CheckSeams uses both to
// check every value and the level across every seam. Other tests change one setting through the
// configuration callback, or damage copied inputs, and compare against the cached run.
constexpr const char* kUniform = "--size small --pattern uniform --band-limit --seed 5";
// Lines at either end of the image that fewer bursts cover than elsewhere.
constexpr int kEdgeLines = 60;
constexpr int kPhaseBins = 6;

double MeanPower(const Image& im, int k0, int k1, int line0 = kEdgeLines, int line1 = -kEdgeLines) {
  if (line1 <= 0) line1 += im.lines;
  double sum = 0.0;
  for (int l = line0; l < line1; ++l)
    for (int k = k0; k < k1; ++k) sum += im.power(l, k);
  return sum / (static_cast<double>(line1 - line0) * (k1 - k0));
}

class MultilookUniformScene : public MultilookTest {
 protected:
  // The plain slant-range image of the scene, made once.
  const Output& plain() {
    // The heap object is never destroyed, so the returned reference stays valid for every test.
    // The run repeats while the stored code is not 0, and the first successful result is reused
    // after that.
    static Output* o = new Output;
    if (o->code != 0) *o = multilook(product(kUniform), "U_pwr", false);
    return *o;
  }
  // Column of the middle of the overlap of sub-swaths k and k+1.
  static double Seam(const Imported& p, const Grid& grid, int k) {
    // Takes the midpoint between the far range time of sub-swath k and the near range time of k+1,
    // relative to the near range of sub-swath 0, before Grid turns it into a column.
    return grid.column(0.5 * (p.swath(k, "FarRangeTime") + p.swath(k + 1, "NearRangeTime")) -
                       p.swath(0, "NearRangeTime"));
  }
  // Finite, non-negative amplitudes, the same level either side of a seam.
  static void CheckSeams(const Imported& p, const Output& o, const Grid& grid) {
    const Image& im = o.image;
    // Every sample must be finite and non-negative before any ratio is taken.
    for (float a : im.v) ASSERT_TRUE(std::isfinite(a) && a >= 0.0f) << a;
    for (int k = 0; k + 1 < kMlookSwaths; ++k) {
      const int seam = static_cast<int>(std::lround(Seam(p, grid, k)));
      // Keeps both 10-column windows, seam-12 to seam-3 and seam+2 to seam+11, inside the image.
      // The three columns nearest the seam are left out of the comparison.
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
  // Leaves room for both edge margins plus more than twice their size in the middle.
  ASSERT_GT(im.lines, 4 * kEdgeLines);
  const Grid grid(o, p, nullptr);
  CheckSeams(p, o, grid);
  // Column of the far range of sub-swath 4, the right limit of the last sub-swath.
  const double far = grid.column(p.swath(4, "FarRangeTime") - p.swath(0, "NearRangeTime"));
  const double interval = o.header->roi.roi.SlowTimeDelta, start = o.header->roi.roi.SlowStartTime;
  for (int k = 0; k < kMlookSwaths; ++k) {
    // Columns of sub-swath k, folded by the line's phase in its burst cycle.
    const int c0 = static_cast<int>(std::ceil((k == 0 ? 0.0 : Seam(p, grid, k - 1)) + 4));
    const int c1 = static_cast<int>(std::floor((k == 4 ? far : Seam(p, grid, k)) - 4));
    // Each sub-swath needs at least 21 usable columns.
    ASSERT_LT(c0 + 20, c1) << k;
    const double cycle = p.swath(k, "BurstCycle"), first = p.swath(k, "FirstLineTime");
    double sum[kPhaseBins] = {};
    int count[kPhaseBins] = {};
    for (int l = kEdgeLines; l < im.lines - kEdgeLines; ++l) {
      // Adding 100 cycles keeps the fmod argument positive for lines up to 100 cycles before the
      // sub-swath's first line, so the phase lies in [0, 1).
      const double phase = std::fmod(start + l * interval - first + 100.0 * cycle, cycle) / cycle;
      // A phase of 0.5 gives bin 3. The min keeps a phase that rounds to 1.0 in bin 5.
      const int bin = std::min(kPhaseBins - 1, static_cast<int>(phase * kPhaseBins));
      sum[bin] += MeanPower(im, c0, c1, l, l + 1);
      ++count[bin];
    }
    double lo = 1e300, hi = 0.0;
    for (int b = 0; b < kPhaseBins; ++b) {
      // Each bin needs more than 10 lines, or the test stops.
      ASSERT_GT(count[b], 10);
      lo = std::min(lo, sum[b] / count[b]);
      hi = std::max(hi, sum[b] / count[b]);
    }
    // The brightest and darkest bin means may differ by at most 0.3 in Db.
    EXPECT_LE(Db(hi / lo), 0.3) << "burst stripes in sub-swath " << k + 1;
  }
}

TEST_F(MultilookUniformScene, GroundRangeHasNoSeamsAndNoBadValues) {
  const Imported& p = product(kUniform);
  const Output o = multilook(p, "U_gr", true);
  ASSERT_EQ(o.code, 0);
  const auto traj = trajectory(p);
  // Runs the same checks in ground range, where Grid maps columns through the trajectory.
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
    EXPECT_TRUE(o.looks == 1 && o.decimation == 1)
        << o.looks << " looks, decimation " << o.decimation;
    const Grid grid(o, p, ground ? traj.get() : nullptr);
    for (int k = 0; k < kMlookSwaths; ++k) {
      // r is the centre range time over the reference time. At the reference range r = 1, so the
      // expected power is MeanPower / 3.
      const double tau = p.swath(k, "CentreRangeTime"), r = tau / referenceTime;
      const int column =
          static_cast<int>(std::lround(grid.column(tau - p.swath(0, "NearRangeTime"))));
      // Averages 20 columns around the sub-swath's centre column over the lines away from the
      // edges. The ratio must be within 0.2 of 0 in Db.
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
  // Builds a callback that sets the skip and count on the input, so each run below chooses bursts
  // the same way.
  auto select = [](int skip, int count) {
    return
        [=](mlook_conf&, mlook_input& in) { in.BurstsToSkip = skip, in.BurstsToProcess = count; };
  };
  EXPECT_EQ(
      multilook(p, "B_pwr", false, select(2, static_cast<int>(p.swath(0, "Bursts")) - 1)).code, 1);
  EXPECT_NE(
      processLog().find("Bursts To Skip + Bursts To Process are greater than available bursts"),
      std::string::npos);
  // Processes bursts 3 to 8 of each sub-swath.
  const Output o = multilook(p, "S_pwr", false, select(3, 6));
  ASSERT_EQ(o.code, 0);
  const double cycle = p.number("Scene", "BurstCycle"),
               interval = p.number("Scene", "LineTimeInterval");
  // The first output line is three burst cycles after sensing start.
  EXPECT_NEAR(o.header->roi.roi.SlowStartTime, p.number("Scene", "SensingStart") + 3 * cycle, 1e-6);
  // To the last line of the latest sixth burst.
  double last = 0.0;
  for (int k = 0; k < kMlookSwaths; ++k)
    last = std::max(last, p.swath(k, "FirstLineTime") + 8 * cycle +
                              (p.swath(k, "LinesPerBurst") - 1) * interval);
  // The line count must match that span within one line.
  EXPECT_NEAR(o.image.lines - 1, (last - o.header->roi.roi.SlowStartTime) / interval, 1.0);
  // Temporary files are gone.
  for (int k = 1; k <= kMlookSwaths; ++k)
    EXPECT_FALSE(vlr_test::Exists(o.name + "SS" + std::to_string(k)));
}

// The extraction's own headers describe the sub-swaths under the extraction's raster names.
TEST_F(MultilookUniformScene, ExtractionHeadersDescribeTheSubSwaths) {
  const Imported& p = product(kUniform);
  for (int k = 1; k <= kMlookSwaths; ++k) {
    // Links root+k to root+k_slc, so the reader finds the rasters under the names it builds from
    // Level1Filename.
    const std::string raster = p.root + std::to_string(k);
    ASSERT_EQ(symlink((raster + "_slc").c_str(), raster.c_str()), 0);
  }
  mlook_conf conf;
  mlook_input input;
  mlook_output output;
  std::snprintf(input.Level1Filename, kMlookNameSize, "%s", p.root.c_str());
  mlook ml(&conf, &input, &output);
  // readimages fills swathPar from the headers, which are checked against the generator's values
  // below.
  EXPECT_EQ(ml.readimages(), 0);
  for (int k = 0; k < kMlookSwaths; ++k) {
    EXPECT_EQ(ml.swathPar[k].samples, p.swath(k, "Samples")) << k;
    EXPECT_EQ(ml.swathPar[k].bursts, p.swath(k, "Bursts")) << k;
    // Removes each link once it has been checked.
    unlink((p.root + std::to_string(k + 1)).c_str());
  }
}

TEST_F(MultilookUniformScene, NegativeFlatWeightGivesAnEmptyImage) {
  const Output o = multilook(product(kUniform), "W_pwr", false,
                             [](mlook_conf& c, mlook_input&) { c.W1 = -0.1; });
  ASSERT_EQ(o.code, 0);
  for (float a : o.image.v) ASSERT_EQ(a, 0.0f);
}

// Bursts are dated by the burst structure, not by a line time that breaks it; no sub-swath 3: 1.
TEST_F(MultilookUniformScene, BurstTimesFollowTheBurstStructure) {
  const Imported& p = product(kUniform);
  const std::string root = work("T"), raster = root + "2_slc";  // a copy of the sub-swaths
  ASSERT_EQ(
      synth_test::shell("cd '" + p.run.dir + "' && for f in R?_slc R?_slc.sml; do cp \"$f\" '" +
                        root + "'\"${f#R}\"; done"),
      0);
  std::vector<uint8_t> bytes = synth_test::read_file(raster);
  // Bytes per line of sub-swath 2: 17 plus 8 per sample.
  const size_t line = 17 + 8 * static_cast<size_t>(p.swath(1, "Samples"));
  // Offset of the first line of the third burst, two bursts of LinesPerBurst lines in.
  const size_t third = 2 * static_cast<size_t>(p.swath(1, "LinesPerBurst")) * line;
  // The edited byte at third+3 must lie inside the file.
  ASSERT_LT(third + 12, bytes.size());
  bytes[third + 3] -= 1;  // one day earlier
  vlr_test::WriteFile(raster, std::string(bytes.begin(), bytes.end()));
  const Output damaged = multilook(Imported{p.run, root}, "T_pwr", false);
  ASSERT_EQ(damaged.code, 0);
  // The output must be bit-identical to the plain run, so the edited line time moves no burst.
  EXPECT_TRUE(damaged.image.v == plain().image.v);
  // With sub-swath 3 removed, the run must fail.
  ASSERT_EQ(std::remove((root + "3_slc").c_str()), 0);
  EXPECT_NE(multilook(Imported{p.run, root}, "M_pwr", false).code, 0);
}

TEST_F(MultilookUniformScene, AntennaCorrectionFollowsTheElevationPattern) {
  const Imported& p = product(kUniform);
  const Output& plain = this->plain();
  const Output corrected =
      multilook(p, "A1_pwr", false, [](mlook_conf& c, mlook_input&) { c.RgAnt_flag = 1; });
  ASSERT_TRUE(plain.code == 0 && corrected.code == 0);
  const auto traj = trajectory(p);
  // Mid-scene time, giving one platform position for all columns.
  const double t = 0.5 * (p.number("Scene", "SensingStart") + p.number("Scene", "SensingStop"));
  const ROI_Obj& roi = plain.header->roi.roi;
  const double rate = plain.header->sampling.frg_hz;
  for (int k = 0; k < kMlookSwaths; ++k) {
    const double c = 0.75 + 0.05 * p.swath(k, "XcaSlot");  // the generator's pattern
    // Look angle at which this sub-swath's pattern offset is zero.
    const double reference = p.number("Calibration", "ReferenceAngleSS" + std::to_string(k + 1));
    // Three columns inside the swath, away from the seams.
    for (double f : {0.25, 0.5, 0.75}) {
      // Range time at fraction f of the sub-swath's own span.
      const double tau = p.swath(k, "NearRangeTime") +
                         f * (p.swath(k, "FarRangeTime") - p.swath(k, "NearRangeTime"));
      const int column = static_cast<int>(std::lround((tau - roi.FastStartTime) * rate));
      synth::GroundPoint g;
      // Look angle of the ground point at the column's rounded range time, seen from the mid-scene
      // position.
      ASSERT_TRUE(synth::zero_doppler_point(traj->at(t), roi.FastStartTime + column / rate, &g));
      // An offset of 2 degrees with c = 0.8 expects a gain of 3.2 in Db.
      const double offset = g.look_deg - reference;
      // Two-way pattern -c offset^2 dB, corrected in power.
      EXPECT_NEAR(Db(MeanPower(corrected.image, column, column + 1, 40, -40) /
                     MeanPower(plain.image, column, column + 1, 40, -40)),
                  c * offset * offset, 0.1)
          << "sub-swath " << k + 1 << " at " << f;
    }
  }
}

}  // namespace
}  // namespace mlook_test
