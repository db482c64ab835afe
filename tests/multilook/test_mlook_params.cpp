// Parameter blocks, the look plan, and the two-thread split of the loops (every item and handed
// task runs exactly once).
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "mlook_fixture.h"
#include "multilook/mlook_parallel.h"

namespace mlook_test {
namespace {

using MultilookParameters = MultilookTest;

TEST_F(MultilookParameters, MissingKeysAndRanges) {
  // W2 missing: refused, the other keys still read, the optional ones kept.
  const std::string text =
      "[mlookConfiguration]\nSl2Gr = 0\nGrSamplingStep = 50\nGrResolution = 100\n"
      "RgWinLen = 10\nW1 = 0.3\nMemory = 64\nReportLevel = 2\nReportFilename = r.txt\n"
      "Incore = 0\nVerbose = 1\n";
  mlook_conf conf;
  vlr_test::WriteFile(work("conf.hdr"), text);
  EXPECT_EQ(conf.readpar(work("conf.hdr").c_str()), 1);
  EXPECT_EQ(conf.Verbose, 1);
  EXPECT_EQ(conf.DeleteTempFile, 1);
  EXPECT_EQ(conf.checkpar(), 0);
  // Out of range; no ground resolution is no resolution at all, not one look.
  for (int mlook_conf::*field : {&mlook_conf::Sl2Gr, &mlook_conf::GrSamplingStep,
                                 &mlook_conf::GrResolution, &mlook_conf::RgWinLen})
    for (int bad : {-1, 1001, kMlookUndefinedInt, field == &mlook_conf::GrResolution ? 0 : -1}) {
      mlook_conf c;
      c.*field = bad;
      EXPECT_EQ(c.checkpar(), 1) << bad;
    }
  EXPECT_NE(processLog().find("GrResolution = 0 is outside 1 to 1000"), std::string::npos);
  mlook_input input;
  vlr_test::WriteFile(work("in.hdr"), "[mlookInput]\nLevel1Filename = R\n");
  EXPECT_EQ(input.readpar(work("in.hdr").c_str()), 1);
  EXPECT_EQ(input.BurstsToProcess, 0);
}

TEST_F(MultilookParameters, LookCountFollowsTheWidestSwathAndCentresSpanEachBand) {
  // Ratios 1.3 a / g of the five swaths, resolution, look count (0: refused).
  const struct {
    double m[kMlookSwaths];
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
      ml.swathPar[i].bandwidth = c.m[i] / 1.3 * g / 0.8;  // processed band 0.8 X
      ml.swathPar[i].incidence = 30.0;
    }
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
      EXPECT_NEAR(2 * f + b / 2, x / 2, 1e-6 * x) << i;
    }
  }
  EXPECT_NE(processLog().find("Number of estimated range looks must be lower than 15, try "
                              "changing Ground Resolution"),
            std::string::npos);
}

using mlook_detail::HelperThread;

TEST(MlookParallel, ChunksCoverEveryItemOnce) {
  HelperThread helper;
  for (HelperThread* h : {&helper, static_cast<HelperThread*>(nullptr)})
    for (int count : {0, 1, 5, 64, 1001})
      for (int chunk : {1, 4, 7}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        mlook_detail::ParallelChunks(h, count, chunk, [&](int from, int to, int thread) {
          EXPECT_TRUE(thread == 0 || thread == 1) << thread;
          EXPECT_LE(to - from, chunk);
          for (int i = from; i < to; ++i) ++seen[static_cast<size_t>(i)];
        });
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
    helper.run([&theirs] { ++theirs; },
               [&mine, r] {
                 if (r % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 ++mine;
               });
    ASSERT_TRUE(theirs.load() == r + 1 && mine.load() == r + 1) << "round " << r;
  }
}

}  // namespace
}  // namespace mlook_test
