// Checkerboard edges where the generator's geometry puts them; headers that describe the image.
#include <algorithm>
#include <cmath>

#include "mlook_fixture.h"
#include "truth_math.h"

namespace mlook_test {
namespace {

// The arguments are also the product cache key, so both tests share one import.
constexpr const char* kChecker = "--size small --pattern checkerboard --band-limit --seed 7";
// Lines skipped at the top and at the bottom of the image before contrast is measured.
constexpr int kEdgeLines = 40;
constexpr double kDegToRad = M_PI / 180.0;

class MultilookGeometry : public MultilookTest {
 protected:
  // `ground` selects ground-range output, checked through the trajectory's ground table, or
  // slant-range power, checked through the header's linear range mapping.
  void CheckCheckerboard(bool ground) {
    const Imported& p = product(kChecker);
    // Resampling times within 0.01 composite sample of the exact ones; the geocoder's radar grid
    // within a tenth of a column.
    double worst = 0.0, worstGrid = 0.0;
    // The inspector runs after run() and before writepar(); its ASSERTs leave only the lambda.
    const Output o = multilook(p, ground ? "C_gr" : "C_pwr", ground, nullptr, [&](mlook& ml) {
      MlookRadarGrid rg;
      ASSERT_EQ(ml.radarGrid(&rg), 0);
      // The resampling and radar-grid checks cover every third line, and only in ground range,
      // since the loop condition includes `ground`.
      for (int line = 0; ground && line < ml.outputLines(); line += 3)
        for (int column = 0; column < ml.outputSamples(); ++column) {
          double az = 0.0, exact = 0.0, used = 0.0;
          ASSERT_EQ(ml.outputPixelTimes(column, line, &az, &exact), 0);
          ASSERT_EQ(ml.resampledRangeTime(column, line, &used), 0);
          // Range-time error expressed in decimated output samples: seconds times fs / decimation.
          worst = std::max(worst, std::fabs(used - exact) * ml.fs / ml.decimation());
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
    ExpectCheckerboardEdges(p, im, [&](double daz, double drg) {
      return std::array<double, 2>{grid.column(drg), grid.line(daz)};
    });
    // Contrast per sub-swath: bright against dark cells, away from edges and the first lines.
    double sum[2][kMlookSwaths] = {}, count[2][kMlookSwaths] = {};
    for (int l = kEdgeLines; l < im.lines - kEdgeLines; ++l) {
      const double a = grid.time(l) / azCell;
      // A whole line is skipped when its time lies within 5% of an azimuth cell boundary, because
      // the loop condition fails at once.
      for (int k = 0; k < im.samples && std::fabs(a - std::round(a)) > 0.05; ++k) {
        const double drg = grid.rangeTime(k), r = drg / rgCell;
        if (drg < 0.0 || drg > width || std::fabs(r - std::round(r)) < 0.1) continue;
        int swath = 0;
        while (swath < 4 && drg > p.swath(swath + 1, "NearRangeTime") - p.swath(0, "NearRangeTime"))
          ++swath;
        // Parity 0 cells are compared as the bright ones: sum[0]/sum[1] is checked against
        // High/Low.
        const int dark = static_cast<int>(std::floor(a) + std::floor(r)) % 2;
        sum[dark][swath] += im.power(l, k);
        ++count[dark][swath];
      }
    }
    for (int k = 0; k < kMlookSwaths; ++k) {
      // More than 100 pixels of each parity per sub-swath keep the mean power stable.
      ASSERT_TRUE(count[0][k] > 100 && count[1][k] > 100) << "sub-swath " << k + 1;
      EXPECT_NEAR(Db(sum[0][k] / count[0][k] / (sum[1][k] / count[1][k])), contrast, 0.5)
          << "sub-swath " << k + 1;
    }

    // The header: the composed swath, sampling, start and corners.
    const GeneralSAR& h = *o.header;
    EXPECT_EQ(h.datafile.data.cell_type, CT_FLOAT32);
    EXPECT_STREQ(h.dataSetInfo.Swath, "ALL");
    EXPECT_EQ(h.dataSetInfo.RangeLooks, o.looks);
    EXPECT_STREQ(h.dataSetInfo.ImageType, "MULTILOOK");
    const double fs = p.number("Scene", "RangeSamplingRate");
    if (ground) {
      // Ground sampling as a range-time rate: half the speed of light over 75 m.
      EXPECT_DOUBLE_EQ(h.sampling.frg_hz, kHalfSpeedOfLight / kGroundStep);
    } else {
      EXPECT_GT(o.decimation, 1);
      EXPECT_NEAR(h.sampling.frg_hz * o.decimation, fs, 1.0);
    }
    // First line and near range where the scene starts.
    EXPECT_NEAR(h.roi.roi.SlowStartTime, p.number("Scene", "SensingStart"), 1e-6);
    EXPECT_NEAR(h.roi.roi.FastStartTime, p.swath(0, "NearRangeTime"), 0.5 / fs);
    // The corner names below map to first or last line and near or far range only for a descending
    // pass.
    ASSERT_EQ(text(p.run, "Scene", "Pass"), "DESCENDING");
    // One azimuth spacing combined with one range pixel on the ground; slant pixels are projected
    // through the near-range incidence.
    const double tolerance =
        std::hypot(p.number("Scene", "AzimuthSpacing"),
                   ground ? kGroundStep
                          : kHalfSpeedOfLight / h.sampling.frg_hz /
                                std::sin(p.swath(0, "NearIncidence") * kDegToRad));
    const struct {
      const geopoint& point;
      const char* truth;
    } corners[] = {{h.geoCoords.NorthEast, "SphFirstNear"},
                   {h.geoCoords.NorthWest, "SphFirstFar"},
                   {h.geoCoords.SouthEast, "SphLastNear"},
                   {h.geoCoords.SouthWest, "SphLastFar"}};
    for (const auto& c : corners)
      EXPECT_LE(truth::SurfaceDistance(c.point.latitude, c.point.longitude,
                                       p.number("Scene", std::string(c.truth) + "Lat"),
                                       p.number("Scene", std::string(c.truth) + "Lon")),
                tolerance)
          << c.truth;
  }
};

TEST_F(MultilookGeometry, CheckerboardInSlantRange) {
  CheckCheckerboard(false);
}

TEST_F(MultilookGeometry, CheckerboardInGroundRange) {
  CheckCheckerboard(true);
}

}  // namespace
}  // namespace mlook_test
