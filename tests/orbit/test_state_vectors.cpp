#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "orbit/earth_constants.h"
#include "orbit/state_vectors.h"
#include "orbit_test_files.h"

using namespace orbit_test;

namespace {

// One polynomial through all vectors: within a millimetre up to 11 vectors
// 5 s apart (beyond that rounding grows: 2 mm with 13, 0.15 m with 31).
TEST(StateVectors, ClosedFormOrbitWithinAMillimetre) {
  CircularOrbit orbit;
  const struct {
    int n;
    double dt;
  } grids[] = {{5, 5.0}, {11, 5.0}, {5, 10.0}};
  for (const auto& g : grids) {
    for (double start : {orbit.tNode - 300.0, orbit.tNode + 1500.0}) {
      SAROrbitStateVectors_Obj sv;
      Sample(orbit, start, g.dt, g.n, &sv);
      double p[3];
      EXPECT_EQ(sv.SVGetPos(start, p), 1);  // not fitted yet
      ASSERT_EQ(sv.SVPolyCompute(), 0);
      std::vector<double> times;
      const double span = (g.n - 1) * g.dt;
      for (double s = 0.0; s <= span; s += span / 97.0) times.push_back(start + s);
      double worstP = 0.0, worstV = 0.0;
      WorstErrors(orbit, &sv, times, &worstP, &worstV);
      EXPECT_LT(worstP, 1e-3) << g.n << " vectors " << g.dt << " s apart";
      EXPECT_LT(worstV, 1e-3) << g.n << " vectors " << g.dt << " s apart";
    }
  }
}

class StateVectorHeaders : public ScratchTest {};

// Headers keep the vectors exactly, also far more than one polynomial can
// follow (a long scene's orbit, or any count up to the largest a header may
// declare); those are refused by the polynomial with a code rather than
// fitted at a degree where it is kilometres off, takes minutes or exhausts
// memory.  A clone is independent of its source and fitted when it can be.
TEST_F(StateVectorHeaders, HeadersAndClonesKeepTheVectors) {
  const CircularOrbit orbit;
  const double t0 = orbit.tNode + 200.123456, dt = 5.0;
  for (int n : {7, kMaxFitStateVectors + 1, kMaxStateVectors}) {
    SCOPED_TRACE(n);
    SAROrbitStateVectors_Obj written;
    Sample(orbit, t0, dt, n, &written);
    written.setLookSign(-1);
    // The longest is built in memory only: its header would be large.
    SAROrbitStateVectors_Obj read;
    SAROrbitStateVectors_Obj* sv = &written;
    if (n < kMaxStateVectors) {
      const std::string file = path("sv" + std::to_string(n) + ".xml");
      ASSERT_EQ(written.writehdr(file.c_str()), 0);
      const std::string text = Slurp(file);
      for (const char* name : {"StateVectorData", "pSV_m", "vSV_mOs", "t0SV_s", "dtSV_s", "nSV_n"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
      ASSERT_EQ(read.readhdr(file.c_str()), 0);
      EXPECT_FALSE(read.isFitted());  // reading does not fit
      EXPECT_EQ(read.t0(), t0);
      EXPECT_EQ(read.dt(), dt);
      read.setLookSign(-1);
      sv = &read;
    }
    ASSERT_EQ(sv->n(), n);
    const size_t bytes = 3 * static_cast<size_t>(n) * sizeof(double);
    EXPECT_EQ(std::memcmp(sv->positions(), written.positions(), bytes), 0);
    EXPECT_EQ(std::memcmp(sv->velocities(), written.velocities(), bytes), 0);
    SAROrbitStateVectors_Obj copy;
    ASSERT_EQ(sv->clone(&copy), 0);
    if (sv == &read) read.SVDestroy();
    ASSERT_EQ(copy.n(), n);
    EXPECT_EQ(copy.lookSign(), -1);
    EXPECT_EQ(std::memcmp(copy.velocities(), written.velocities(), bytes), 0);
    double p[3];
    if (n > kMaxFitStateVectors) {
      EXPECT_FALSE(copy.isFitted());
      EXPECT_EQ(copy.SVPolyCompute(), 1);
      EXPECT_EQ(copy.SVGetPos(t0, p), 1);
      continue;
    }
    ASSERT_EQ(copy.SVGetPos(t0 + 30.0, p), 0);
    EXPECT_NEAR(p[0], written.positions()[18], 1e-3);
  }
}

// Legacy keys read as they stand; incomplete sections and counts that no
// allocation should follow are refused.
TEST_F(StateVectorHeaders, LegacyAndInvalidHeaders) {
  const std::string head = "[StateVectorData]\nTimeFirst = 730000000.5\nTimeDelta = 10\n";
  const struct {
    std::string text;
    int code;
  } cases[] = {
      {head + "nStateVectors = 2\npos = {1 2 3 4 5 6}\nvel = {-1 -2 -3 -4 -5 -6}\n", 0},
      {"[StateVectorData]\nTimeFirst = 1\nnStateVectors = 1\npos = {1 2 3}\nvel = {1 2 3}\n", 4},
      {head + "nStateVectors = 2\npos = {1 2 3}\nvel = {1 2 3 4 5 6}\n", 4},
      {head + "nStateVectors = 1\npos = {1 2 3}\n", 4},
      {head + "nStateVectors = 2000000000\n", 1},
      {head + "nStateVectors = -3\n", 1},
      {"no section at all\n", 4},
  };
  int i = 0;
  for (const auto& c : cases) {
    // A file of its own each: headers are cached by name.
    const std::string file = path("sv" + std::to_string(i++) + ".hdr");
    spit(file, c.text);
    SAROrbitStateVectors_Obj sv;
    EXPECT_EQ(sv.readhdr(file.c_str()), c.code) << c.text;
    if (c.code != 0) {
      EXPECT_TRUE(sv.positions() == nullptr) << c.text;
      continue;
    }
    EXPECT_EQ(sv.t0(), 730000000.5);
    EXPECT_EQ(sv.dt(), 10.0);
    ASSERT_EQ(sv.n(), 2);
    EXPECT_EQ(sv.positions()[5], 6.0);
    EXPECT_EQ(sv.velocities()[4], -5.0);
  }
  // An XML section with a huge count.
  SAROrbitStateVectors_Obj sv;
  Sample(CircularOrbit(), 0.0, 1.0, 1, &sv);
  const std::string xml = path("huge.xml");
  ASSERT_EQ(sv.writehdr(xml.c_str()), 0);
  std::string text = Slurp(xml);
  const size_t at = text.find("<nSV_n>1<");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "<nSV_n>999999999<");
  spit(xml, text);
  SAROrbitStateVectors_Obj back;
  EXPECT_NE(back.readhdr(xml.c_str()), 0);
  EXPECT_TRUE(back.positions() == nullptr);
  EXPECT_EQ(back.SVCreate(0.0, 1.0, -1), 1);
}

}  // namespace
