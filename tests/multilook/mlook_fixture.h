// Generator products imported once per program, multilooked in each test's own installation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/imagesar_kestova.h"
#include "extraction/images.h"
#include "host_run.h"
#include "multilook/mlook.h"
#include "runtime/ckerr.h"
#include "runtime/suite_state.h"
#include "suite_fixture.h"
#include "synth_geometry.h"
#include "synth_run.h"

namespace mlook_test {

using namespace vlr_test;
// Ground sampling step of the installed parameter file, m.
constexpr double kGroundStep = 75.0;

// Decibels of a power ratio, with no guard against zero or negative input: Db(100) is 20, and a
// High/Low of 4 gives about 6.02.
inline double Db(double x) {
  return 10.0 * std::log10(x);
}

// A generated product, its sub-swaths extracted and converted ("<root>k_slc").
struct Imported {
  synth_test::SynthRun run;
  std::string root;
  double number(const std::string& section, const std::string& key) const {
    return synth_test::truth_number(run.truth, section, key);
  }
  // `k` counts from zero, so swath(4, "FarRangeTime") reads section "SubSwath5".
  double swath(int k, const std::string& key) const {
    return number("SubSwath" + std::to_string(k + 1), key);
  }
};

// A float raster read whole: lines x samples.
struct Image {
  int samples = 0, lines = 0;
  std::vector<float> v;
  double noData = NAN;
  // Row-major with no bounds check; the index is formed in size_t so that line * samples cannot
  // overflow int on large rasters.
  float at(int line, int sample) const { return v[static_cast<size_t>(line) * samples + sample]; }
  double power(int line, int sample) const {
    return static_cast<double>(at(line, sample)) * at(line, sample);
  }
  // Bilinear amplitude at column x, line y; NaN outside or next to no data.
  double sample(double x, double y) const {
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    // Both neighbours must exist, so the last column and the last line always give NaN.
    if (i < 0 || j < 0 || i + 1 >= samples || j + 1 >= lines) return NAN;
    const double u = x - i, w = y - j;
    const double a = at(j, i), b = at(j, i + 1), c = at(j + 1, i), d = at(j + 1, i + 1);
    // With the default NaN, no pixel ever compares equal here, and only explicitly set values mark
    // pixels as empty.
    if (a == noData || b == noData || c == noData || d == noData) return NAN;
    return (1 - w) * ((1 - u) * a + u * b) + w * ((1 - u) * c + u * d);
  }
};

// Result of one multilook run.
struct Output {
  // Stays -1 until the processor has run; any nonzero value means `header` and `image` were left
  // unset.
  int code = -1;
  std::string name;  // the output raster
  Image image;
  std::unique_ptr<GeneralSAR> header;  // "<name>.hdr"
  int looks = 0, decimation = 0;
};

class MultilookTest : public SuiteTest {
 protected:
  // The base setup runs first, then error-block locking and the report are initialised, then the
  // installed host files are set up, and the working file is published to the shared suite state.
  void SetUp() override {
    SuiteTest::SetUp();
    init_ckerr_locking();
    init_report(0, "ASAR FOCUSSING", 1);
    inst_.hostFiles();
    vlr_detail::suite().workingFile = inst_.workingFile();
  }
  // Deletes every cached generator run and empties the cache, so a later product() call generates
  // and imports again.
  static void TearDownTestSuite() {
    for (auto& p : products()) synth_test::remove_run(p.second->run);
    products().clear();
  }

  // The product of the generator arguments, imported on first use.
  const Imported& product(const std::string& args) {
    auto& cache = products();
    if (cache.count(args) != 0) return *cache[args];
    auto p = std::make_unique<Imported>();
    p->run = synth_test::run_synth(args);
    EXPECT_EQ(p->run.exit_code, 0) << args;
    images_conf conf;
    images ex(conf);
    std::snprintf(ex.input.ASA_level1_filename, kImagesNameSize, "%s", p->run.product.c_str());
    std::snprintf(ex.input.ASA_dor_vor, kImagesNameSize, "%s%s", p->run.dir.c_str(),
                  Truth(p->run, "Scene", "OrbitFile").c_str());
    // Extraction writes under this root inside the run directory, and the conversion reads it
    // back, together with the XCA file.
    p->root = p->run.dir + "R";
    std::snprintf(ex.output.OutputFile, kImagesNameSize, "%s", p->root.c_str());
    EXPECT_EQ(ex.run(), 0);
    EXPECT_EQ(tessal2kestova(p->root.c_str(), xca(*p).c_str()), 0);
    // The map owns the object, so the returned reference stays valid until TearDownTestSuite
    // clears the cache.
    return *(cache[args] = std::move(p));
  }
  static std::string xca(const Imported& p) { return p.run.dir + Truth(p.run, "Scene", "XcaFile"); }

  // Multilooks `p` into "<working>name"; `edit` changes the blocks, `inspect` sees the processor.
  Output multilook(const Imported& p, const std::string& name, bool ground,
                   const std::function<void(mlook_conf&, mlook_input&)>& edit = nullptr,
                   const std::function<void(mlook&)>& inspect = nullptr) {
    Output out;
    mlook_conf conf;
    // The installed parameter file is read again on every call, so each run starts from the same
    // defaults before Sl2Gr and `edit` override them.
    const std::string file = SourceDir() + "/data/install/parameters_multilook.hdr";
    EXPECT_EQ(conf.readpar(file.c_str()), 0);
    EXPECT_EQ(conf.checkpar(), 0);
    conf.Sl2Gr = ground ? 1 : 0;
    mlook_input input;
    mlook_output output;
    std::snprintf(input.Level1Filename, kMlookNameSize, "%s", p.root.c_str());
    std::snprintf(input.ASA_XCA_Filename, kMlookNameSize, "%s", xca(p).c_str());
    out.name = work(name);
    std::snprintf(output.OutputFilename, kMlookNameSize, "%s", out.name.c_str());
    // Runs after the defaults and the paths are filled in, so `edit` can replace any of them.
    if (edit) edit(conf, input);
    // The number of live checked blocks before the processor exists, compared after its scope
    // ends.
    const int blocks = ckerr_count();
    int kept = 0;
    {
      mlook ml(&conf, &input, &output);
      // Each stage runs only if all earlier stages returned 0; the first nonzero code is the one
      // reported.
      out.code = ml.readimages_kestova();
      if (out.code == 0) out.code = ml.run();
      const int before = ckerr_count();
      if (out.code == 0 && inspect) inspect(ml);
      // Blocks allocated inside `inspect` are expected to outlive the processor; everything else
      // must be freed.
      kept = ckerr_count() - before;  // blocks the caller takes over
      if (out.code == 0) out.code = ml.writepar();
      // freeimages() always runs, also after a failure, but its code counts only when nothing
      // failed before it.
      if (const int freed = ml.freeimages(); out.code == 0) out.code = freed;
      // Read on failure too, so a refused run still reports its look plan.
      out.looks = ml.looks(), out.decimation = ml.decimation();
    }
    // Every checked block of the run is released, on failure too.
    EXPECT_EQ(ckerr_count(), blocks + kept);
    // On failure the caller gets only the code, the name and the look counts.
    if (out.code != 0) return out;
    out.header = std::make_unique<GeneralSAR>();
    EXPECT_EQ(out.header->GSread((out.name + ".hdr").c_str()), 0);
    Image& im = out.image;
    im.samples = out.header->datafile.data.pixels_per_line;
    im.lines = out.header->datafile.data.lines_per_image;
    // The raster is headerless 4-byte floats in native byte order, sized by the header's samples
    // and lines; the vector takes its length from the file.
    const std::vector<uint8_t> bytes = synth_test::read_file(out.name);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(im.samples) * im.lines * 4) << out.name;
    im.v.resize(bytes.size() / 4);
    std::memcpy(im.v.data(), bytes.data(), im.v.size() * 4);
    return out;
  }

  // The generator's own trajectory of the product, for ground positions.
  static std::unique_ptr<synth::DorisTrajectory> trajectory(const Imported& p) {
    auto t = std::make_unique<synth::DorisTrajectory>();
    std::string error;
    // Uses the same orbit file that extraction was given; the trajectory is returned even if
    // loading fails.
    EXPECT_TRUE(t->load(p.run.dir + Truth(p.run, "Scene", "OrbitFile"), &error)) << error;
    return t;
  }

 private:
  // A function-local static map, shared by every fixture derived from MultilookTest.
  static std::map<std::string, std::unique_ptr<Imported>>& products() {
    static std::map<std::string, std::unique_ptr<Imported>> cache;
    return cache;
  }
};

// Image position (column, line) of a time and range time from the scene's start and near range.
using ScenePosition = std::function<std::array<double, 2>(double daz, double drg)>;

// Each checkerboard edge within one pixel of where `at` puts it, edges in every sub-swath.
inline void ExpectCheckerboardEdges(const Imported& p, const Image& im, const ScenePosition& at) {
  const double span = p.number("Scene", "SensingStop") - p.number("Scene", "SensingStart");
  const double near = p.swath(0, "NearRangeTime");
  const double width = p.swath(4, "FarRangeTime") - near;
  const double azCell = p.number("Pattern", "AzCell"), rgCell = p.number("Pattern", "RgCell");
  // 32 quarter-pixel steps reach 8 pixels on each side of the edge; 48 points along the edge are
  // summed into one profile.
  constexpr int kPoints = 48, kReach = 32;  // profile steps of a quarter pixel
  // `range` selects an edge at fixed range time, walked along azimuth from `from` to `to`;
  // otherwise an edge at fixed azimuth time, walked along range.
  auto offset = [&](bool range, double fixed, double from, double to) -> double {
    std::vector<double> profile(2 * kReach + 1, 0.0);
    // The points a tenth of a cell before and after the edge give the local normal direction in
    // the image.
    const double d = 0.1 * (range ? rgCell : azCell);
    for (int q = 0; q < kPoints; ++q) {
      const double along = from + (to - from) * q / (kPoints - 1.0);
      const auto a = range ? at(along, fixed - d) : at(fixed - d, along);
      const auto b = range ? at(along, fixed + d) : at(fixed + d, along);
      const auto c = range ? at(along, fixed) : at(fixed, along);
      const double n = std::hypot(b[0] - a[0], b[1] - a[1]);
      for (int s = -kReach; s <= kReach; ++s) {
        const double v =
            im.sample(c[0] + 0.25 * s * (b[0] - a[0]) / n, c[1] + 0.25 * s * (b[1] - a[1]) / n);
        // One sample outside the image or next to no data drops the whole edge, and callers count
        // NaN as not found.
        if (std::isnan(v)) return NAN;
        profile[static_cast<size_t>(s + kReach)] += v * v;
      }
    }
    // The middle of a band-limited step: the profile at the mean amplitude of its sides.
    double left = 0.0, right = 0.0;
    // Each side sums steps 12 to 32 (3 to 8 pixels out), 21 entries, so the division by kReach −
    // 11 turns level into a per-entry power.
    for (int i = 12; i <= kReach; ++i) left += profile[kReach - i], right += profile[kReach + i];
    const double level = std::pow(0.5 * (std::sqrt(left) + std::sqrt(right)), 2) / (kReach - 11);
    double best = NAN;
    // Only crossings within 12 steps (3 pixels) of the expected position count; the loop keeps the
    // one nearest the centre.
    for (int i = kReach - 12; i < kReach + 12; ++i) {
      // Linear interpolation of the crossing: a = 2, b = −2 at i = kReach + 1 gives x = 1.5 steps,
      // which is 0.375 pixel.
      const double a = profile[i] - level, b = profile[i + 1] - level, x = i + a / (a - b) - kReach;
      // The negated comparison is true while best is still NaN, so the first crossing is always
      // taken.
      if (a * b <= 0.0 && a != b && !(std::fabs(x) >= std::fabs(best))) best = x;
    }
    return 0.25 * best;
  };
  // Range and azimuth edges, away from the scene's ends (fewer bursts).
  const double margin = 0.5;
  int rangeEdges[kMlookSwaths] = {}, azimuthEdges = 0;
  // `a` indexes azimuth cells and `r` indexes range cells of the checkerboard; each cell gives its
  // leading range edge and its leading azimuth edge.
  for (int a = 0; a * azCell < span; ++a)
    for (int r = 0; r * rgCell < width; ++r) {
      // The middle 40% of the cell keeps the profile away from the corners, where the edges cross.
      const double az0 = (a + 0.3) * azCell, az1 = (a + 0.7) * azCell;
      // r = 0 is the near-range border of the scene, not a cell edge.
      if (r > 0 && az0 >= margin && az1 <= span - margin) {
        const double x = offset(true, r * rgCell, az0, az1);
        EXPECT_TRUE(std::isnan(x) || std::fabs(x) <= 1.0) << "range edge " << r << ", cell " << a;
        int swath = 0;
        while (swath < 4 && near + r * rgCell > p.swath(swath + 1, "NearRangeTime")) ++swath;
        rangeEdges[swath] += std::isnan(x) ? 0 : 1;
      }
      // The edge must keep a fifth of a cell inside the margins at both ends of the scene.
      if (a > 0 && a * azCell >= margin + azCell * 0.2 &&
          a * azCell <= span - margin - azCell * 0.2) {
        const double x =
            offset(false, a * azCell, (r + 0.3) * rgCell, std::min((r + 0.7) * rgCell, width));
        EXPECT_TRUE(std::isnan(x) || std::fabs(x) <= 1.0) << "azimuth edge " << a << ", cell " << r;
        azimuthEdges += std::isnan(x) ? 0 : 1;
      }
    }
  // Each sub-swath needs at least one edge that was found, and the azimuth edges need more than
  // ten in all.
  for (int k = 0; k < kMlookSwaths; ++k) EXPECT_GT(rangeEdges[k], 0) << "sub-swath " << k + 1;
  EXPECT_GT(azimuthEdges, 10);
}

// Output pixel coordinates of scene times from the output header, in ground range by the truth's.
class Grid {
 public:
  // Without a trajectory, range maps linearly through the header's fast start time and sampling
  // rate (slant range); with one, it goes through the ground-range table built below.
  Grid(const Output& o, const Imported& p, const synth::Trajectory* traj)
      : t0_(p.number("Scene", "SensingStart")),
        near_(p.swath(0, "NearRangeTime")),
        start_(o.header->roi.roi.SlowStartTime),
        interval_(o.header->roi.roi.SlowTimeDelta),
        first_(o.header->roi.roi.FastStartTime),
        rate_(o.header->sampling.frg_hz) {
    if (traj == nullptr) return;
    // Ground range at fine steps, summed from chords between ground points.
    const synth::State s = traj->at(0.5 * (t0_ + p.number("Scene", "SensingStop")));
    // The extra 1e-6 lets the table reach just past the far range, so the last column still falls
    // inside it.
    step_ = (p.swath(4, "FarRangeTime") + 1e-6 - near_) / kSteps;
    synth::GroundPoint previous, g;
    synth::zero_doppler_point(s, near_, &previous);
    for (int i = 0; i <= kSteps; ++i, previous = g) {
      synth::zero_doppler_point(s, near_ + i * step_, &g);
      // ground_[i] is the ground distance from near range to near + i·step, summed over chords;
      // ground_[0] is 0 because the first chord joins the near point to itself.
      ground_.push_back((i > 0 ? ground_.back() : 0.0) + synth::norm(g.x - previous.x));
    }
  }
  double line(double daz) const { return (t0_ + daz - start_) / interval_; }
  double time(int line) const { return start_ + line * interval_ - t0_; }
  double column(double drg) const {
    // In slant range, e.g. drg = 0 with FastStartTime equal to the near range gives column 0.
    if (ground_.empty()) return (near_ + drg - first_) * rate_;
    const double x = drg / step_;
    // The index is clamped to [0, kSteps − 1], so drg outside the table extrapolates along its
    // first or last segment; drg = 2.5 steps lands halfway between ground_[2] and ground_[3].
    const int i = std::min(std::max(static_cast<int>(std::floor(x)), 0), kSteps - 1);
    return (ground_[i] + (ground_[i + 1] - ground_[i]) * (x - i)) / kGroundStep;
  }
  double rangeTime(int column) const {
    if (ground_.empty()) return first_ + column / rate_ - near_;
    const double g = column * kGroundStep;
    // lower_bound finds the first entry ≥ g, and the clamp to [1, kSteps] keeps segment i − 1..i
    // valid; column 0 gives g = 0, index 0, clamped to 1, and range time 0.
    const int i = std::min(
        std::max(
            static_cast<int>(std::lower_bound(ground_.begin(), ground_.end(), g) - ground_.begin()),
            1),
        kSteps);
    return step_ * (i - 1 + (g - ground_[i - 1]) / (ground_[i] - ground_[i - 1]));
  }

 private:
  static constexpr int kSteps = 4000;
  // step_ is used only when ground_ is filled.
  double t0_, near_, start_, interval_, first_, rate_, step_ = 0.0;
  std::vector<double> ground_;
};

}  // namespace mlook_test
