// FFT wrappers against a direct DFT; lengths, spectrum shifts, polynomials, interpolation kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "signal/fft_lengths.h"
#include "signal/fft_wrappers.h"
#include "signal/glsf.h"
#include "signal/polval.h"

namespace {

using cd = std::complex<double>;
using Matrix = std::vector<fcomplex>;

constexpr double kPi = 3.14159265358979323846;
// Relative L2 error allowed between a single-precision FFT and the DFT.
constexpr double kTol = 1e-5;

// Direct DFT; directions as FftDirection: 1 forward, -1 backward divided by n, -2 backward.
std::vector<cd> Dft(const std::vector<cd>& x, int dir) {
  const size_t n = x.size();
  std::vector<cd> w(n), out(n);
  for (size_t m = 0; m < n; ++m) w[m] = std::polar(1.0, (dir == 1 ? -2.0 : 2.0) * kPi * m / n);
  for (size_t k = 0; k < n; ++k) {
    for (size_t j = 0; j < n; ++j) out[k] += x[j] * w[j * k % n];
    if (dir == -1) out[k] /= static_cast<double>(n);
  }
  return out;
}

FftDirection Dir(int code) {
  return static_cast<FftDirection>(code);
}

Matrix Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix m(n);
  for (fcomplex& v : m) v = fcomplex(u(rng), u(rng));
  return m;
}

double RelError(const Matrix& got, const std::vector<cd>& want) {
  double e = 0.0, w = 0.0;
  for (size_t i = 0; i < want.size(); ++i) {
    e += std::norm(cd(got[i]) - want[i]);
    w += std::norm(want[i]);
  }
  return std::sqrt(e / (w > 0.0 ? w : 1.0));
}

struct Geometry {
  int rowStride, rowLen, rows, colLen, rowDir, colDir;
};

// Row DFTs, then column DFTs, over the first rowLen elements of the first colLen rows.
std::vector<cd> Reference(const Matrix& in, const Geometry& g) {
  std::vector<cd> m(in.begin(), in.end());
  const size_t s = static_cast<size_t>(g.rowStride);
  for (int r = 0; r < g.colLen && g.rowDir != 0; ++r) {
    const std::vector<cd> row = Dft({m.begin() + r * s, m.begin() + r * s + g.rowLen}, g.rowDir);
    std::copy(row.begin(), row.end(), m.begin() + r * s);
  }
  for (int c = 0; c < g.rowLen && g.colDir != 0; ++c) {
    std::vector<cd> col(g.colLen);
    for (int r = 0; r < g.colLen; ++r) col[r] = m[r * s + c];
    col = Dft(col, g.colDir);
    for (int r = 0; r < g.colLen; ++r) m[r * s + c] = col[r];
  }
  return m;
}

// Runs the plan in place and out of place (sentinels outside the region must stay).
void CheckPlan(const Geometry& g) {
  SCOPED_TRACE(::testing::Message() << g.rowStride << "x" << g.rows << " len " << g.rowLen << "x"
                                    << g.colLen << " dirs " << g.rowDir << "," << g.colDir);
  const Matrix in = Random(static_cast<size_t>(g.rowStride) * g.rows, g.rowLen * 131 + g.colLen);
  const fcomplex sentinel(7.0f, -7.0f);
  const std::vector<cd> reference = Reference(in, g);
  for (int inPlace : {1, 0}) {
    fft_plan_c plan;
    ASSERT_EQ(fft_makep_c(&plan, g.rowStride, g.rowLen, g.rows, g.colLen, Dir(g.rowDir),
                          Dir(g.colDir), inPlace),
              0);
    Matrix work = in, out(in.size(), sentinel);
    ASSERT_EQ(pfft_c(&plan, work.data(), inPlace ? work.data() : out.data()), 0);
    std::vector<cd> want = reference;
    for (size_t i = 0; i < want.size() && !inPlace; ++i)
      if (static_cast<int>(i % g.rowStride) >= g.rowLen ||
          static_cast<int>(i / g.rowStride) >= g.colLen)
        want[i] = cd(sentinel);
    EXPECT_LT(RelError(inPlace ? work : out, want), kTol) << "in place " << inPlace;
    if (!inPlace) {
      EXPECT_EQ(work, in) << "input changed";
    }
  }
}

TEST(FftWrappers, SingleAndBatchedTransformsMatchTheDft) {
  for (int n : {1, 2, 3, 5, 7, 64, 96, 125, 5626})
    for (int dir : {1, -1, -2}) {
      CheckPlan({n, n, 1, 1, dir, 0});  // one row
      CheckPlan({3, 1, n, n, 0, dir});  // one column, stride 3
    }
  // Strided batches over rows, columns and both, on part of the array.
  CheckPlan({100, 96, 12, 9, -1, 0});
  CheckPlan({70, 64, 130, 125, 0, 1});
  CheckPlan({20, 15, 10, 8, -1, -1});
  CheckPlan({100, 96, 130, 125, 1, -2});
}

TEST(FftWrappers, ArraysThatDoNotFitThePlan) {
  Matrix in = Random(32, 3), out(32), got(32);
  fft_plan_c plan;
  // A dimension of length 1 is the identity: out of place it still fills out.
  ASSERT_EQ(fft_makep_c(&plan, 1, 1, 32, 1, Dir(1), Dir(0), 0), 0);
  EXPECT_FALSE(plan.hasRowTransform());
  EXPECT_EQ(pfft_c(&plan, in.data(), out.data()), 0);
  EXPECT_EQ(out[0], in[0]);
  // An in-place plan given two arrays fills out and leaves the input.
  const Matrix before = in;
  ASSERT_EQ(fft_c(32, 32, 1, 1, Dir(1), Dir(0), in.data(), out.data()), 0);
  ASSERT_EQ(fft_makep_c(&plan, 32, 32, 1, 1, Dir(1), Dir(0), 1), 0);
  EXPECT_EQ(pfft_c(&plan, in.data(), got.data()), 0);
  EXPECT_EQ(in, before);
  EXPECT_EQ(got, out);
  // An out-of-place plan needs two arrays; a moved-from or released plan does not run.
  ASSERT_EQ(fft_makep_c(&plan, 32, 32, 1, 1, Dir(1), Dir(0), 0), 0);
  EXPECT_EQ(pfft_c(&plan, in.data(), in.data()), 1);
  EXPECT_EQ(pfft_c(&plan, in.data(), nullptr), 1);
  fft_plan_c moved(std::move(plan));
  EXPECT_EQ(pfft_c(&plan, in.data(), got.data()), 1);
  EXPECT_EQ(pfft_c(&moved, in.data(), got.data()), 0);
  EXPECT_EQ(got, out);
  EXPECT_EQ(fft_destp_c(&moved), 0);
  EXPECT_EQ(pfft_c(&moved, in.data(), got.data()), 1);
}

// One plan through all cases: a failed planning leaves it empty.
TEST(FftWrappers, PlanningCodes) {
  // rowStride, rowLen, rows, colLen, rowDir, colDir, code
  const int cases[][7] = {{8, 8, 4, 4, -2, -1, 0}, {0, 0, 4, 4, 1, 0, 1}, {8, 8, 0, 0, 1, 0, 1},
                          {8, 9, 4, 4, 1, 0, 2},   {8, 8, 4, 5, 1, 0, 3}, {8, 0, 4, 4, 1, 0, 4},
                          {8, 8, 4, 4, 2, 0, 4},   {8, 8, 4, 0, 0, 1, 5}, {8, 8, 4, 4, 0, -3, 5},
                          {1, 1, 1, 1, 1, 1, 0}};
  fft_plan_c plan;
  for (const auto& c : cases) {
    EXPECT_EQ(fft_makep_c(&plan, c[0], c[1], c[2], c[3], Dir(c[4]), Dir(c[5]), 0), c[6])
        << c[0] << c[1];
    EXPECT_EQ(plan.made(), c[6] == 0);
  }
}

// One element off the allocator's alignment: the unaligned plan serves.
TEST(FftWrappers, MisalignedArrays) {
  const Geometry g{2048, 2048, 8, 8, 1, 0};
  fft_plan_c plan;
  ASSERT_EQ(fft_makep_c(&plan, g.rowStride, g.rowLen, g.rows, g.colLen, Dir(1), Dir(0), 1), 0);
  Matrix raw = Random(2048 * 8 + 1, 23);
  const Matrix src(raw.begin() + 1, raw.end());
  ASSERT_EQ(pfft_c(&plan, raw.data() + 1, raw.data() + 1), 0);
  EXPECT_LT(RelError(Matrix(raw.begin() + 1, raw.end()), Reference(src, g)), kTol);
}

TEST(FftWrappers, WisdomRoundTrip) {
  char dirTemplate[] = "/tmp/fft_wisdom_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate, file = dir + "/fftwf_wisdom.txt";
  EXPECT_EQ(fft_import_wisdom(dir.c_str()), 0);  // nothing saved yet
  ASSERT_EQ(fft_set_effort(kFftMeasure), 0);
  fft_plan_c plan;
  ASSERT_EQ(fft_makep_c(&plan, 96, 96, 4, 4, Dir(1), Dir(0), 0), 0);
  EXPECT_EQ(fft_set_effort(7), 1);
  ASSERT_EQ(fft_set_effort(kFftEstimate), 0);
  EXPECT_EQ(fft_export_wisdom(dir.c_str()), 0);
  EXPECT_EQ(fft_import_wisdom((dir + "/").c_str()), 0);
  std::ofstream(file) << "not wisdom\n";
  EXPECT_EQ(fft_import_wisdom(dir.c_str()), 4);
  EXPECT_EQ(fft_export_wisdom((dir + "/missing/").c_str()), 9);
  std::remove(file.c_str());
  std::remove(dir.c_str());
}

// Every number 2^a 3^b 5^c up to INT_MAX, ascending, built by enumeration.
std::vector<int64_t> SmoothNumbers() {
  std::vector<int64_t> v;
  for (int64_t a = 1; a <= INT_MAX; a *= 2)
    for (int64_t b = a; b <= INT_MAX; b *= 3)
      for (int64_t c = b; c <= INT_MAX; c *= 5) v.push_back(c);
  std::sort(v.begin(), v.end());
  return v;
}

// The first smooth number on the walk n, n + step, ...; 5625 is skipped.
int64_t ExpectedLength(const std::vector<int64_t>& smooth, int64_t n, int64_t step) {
  for (int64_t m : smooth) {
    if (m < n || (m - n) % step != 0) continue;
    if (m == 5625) return ExpectedLength(smooth, 5626, step);
    return m;
  }
  return 0;
}

TEST(Genpow, NextSmoothLengthFromAnEnumeratedTable) {
  const std::vector<int64_t> smooth = SmoothNumbers();
  for (int step : {1, 2, 3, 7})
    for (int n = 1; n <= 7000; ++n)
      ASSERT_EQ(genpow(n, step), ExpectedLength(smooth, n, step)) << n << " step " << step;
  EXPECT_EQ(std::make_tuple(genpow(5621, 4), genpow(0, 1), genpow(-8, 1)),
            std::make_tuple(6250, 0, 0));
  EXPECT_EQ(genpow(97, 0), 100);  // a step below 1 counts as 1
  // The largest length an int holds is found; beyond it there is none.
  EXPECT_EQ(
      std::make_tuple(genpow(static_cast<int>(smooth.back()), 1),
                      genpow(static_cast<int>(smooth.back()) + 1, 1), genpow(INT_MAX - 1, INT_MAX)),
      std::make_tuple(smooth.back(), 0, 0));
}

TEST(SpectrumShift, PositionRuleAndRoundTrip) {
  for (int n : {1, 2, 5, 6, 7}) {
    const int rows = 3;
    std::vector<fcomplex> data(static_cast<size_t>(n) * rows);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < n; ++k) data[r * n + k] = fcomplex(static_cast<float>(k), r);
    const std::vector<fcomplex> original = data;
    fftshift(data.data(), n, rows);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < n; ++k)
        ASSERT_EQ(data[r * n + (k + n / 2) % n], original[r * n + k]) << n << " " << k;
    std::vector<fcomplex> other = original;
    ifftshift(other.data(), n, rows);
    if (n % 2 == 0) {
      EXPECT_EQ(other, data) << "even lengths swap the halves both ways";
    }
    ifftshift(data.data(), n, rows);
    EXPECT_EQ(data, original) << n;
  }
}

TEST(Polval, AscendingCoefficients) {
  const double c[] = {1.5, -2.0, 0.25, 3.0};
  EXPECT_NEAR(polval(c, 3, -2.5), 1.5 + 5.0 + 0.25 * 6.25 - 3.0 * 15.625, 1e-12);
  EXPECT_EQ(std::make_tuple(polval(c, 0, 9.0), polval(c, -1, 9.0)), std::make_tuple(1.5, 0.0));
}

// Taps from an independent double-precision solution of the same system (Python).
TEST(GlsF, MatchesAnIndependentSolutionOrRefuses) {
  const float want[] = {-4.2012185e-02f, 5.6719719e-02f,  -6.2593938e-02f, 5.2199413e-02f,
                        -1.3859406e-02f, -8.9552497e-02f, 7.8122277e-01f,  4.1834570e-01f,
                        -1.6504089e-01f, 7.6616007e-02f,  -2.6375909e-02f, -2.9929401e-03f,
                        1.7324163e-02f};
  float k[13];
  ASSERT_EQ(glsF(k, 13, 0.3, 0.8, 0.15), 0);
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(k[i], want[i], 2e-6) << i;
  EXPECT_EQ(glsF(k, 0, 0.0, 0.8, 0.15), 1);
  EXPECT_EQ(glsF(k, 5000, 0.0, 0.8, 0.15), 1);
  EXPECT_EQ(glsF(nullptr, 8, 0.0, 0.8, 0.15), 1);
  EXPECT_EQ(glsF(k, 8, std::nan(""), 0.8, 0.15), 1);
  EXPECT_EQ(glsF(k, 8, 0.1, 0.0, 0.15), 1);  // no band: singular system
  ASSERT_EQ(glsF(k, 1, 0.3, 0.8, 0.15), 0);
  EXPECT_EQ(k[0], 1.0f);
}

}  // namespace
