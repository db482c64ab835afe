// The orbit model against a closed-form circular orbit; the fitting and geometry beneath it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "metadata_sections/geo_coords.h"
#include "metadata_sections/gs_roi.h"
#include "metadata_sections/poly_families.h"
#include "orbit/earth_constants.h"
#include "orbit/general_sar_orbit.h"
#include "orbit/geodetic.h"
#include "orbit/gr_pt.h"
#include "orbit/gr_pt_lat_lon.h"
#include "orbit/orbit_fit.h"
#include "orbit/poly_fit.h"
#include "orbit/rtbis.h"
#include "orbit/state_vectors.h"
#include "orbit_test_files.h"
#include "truth_math.h"

using namespace orbit_test;

namespace {

constexpr double kDt = 5.0;
constexpr int kN = 31;

double Dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class OrbitModel : public ::testing::Test {
 protected:
  void SetUp() override {
    t0_ = orbit_.tNode + 900.0;  // descending through mid latitudes
    Sample(orbit_, t0_, kDt, kN, &o_);
    ASSERT_EQ(o_.computeApproximateSV(), 0);
    // 0.3 ms (45 km of slant range) from a look angle of 30 degrees.
    roi_.SetFastAxe(6.2e-3, 1e-8, 30000);
    roi_.SetSlowAxe(t0_ + 50.0, 1e-3, 20000);
    dc_.pol[0] = 300.0;
    dc_.pol[1] = -2e5;
    dc_.trg0_s = 6.2e-3;
  }
  double last() const { return t0_ + (kN - 1) * kDt; }
  double az() const { return t0_ + 60.0; }
  double fdc(double rt) const { return 300.0 - 2e5 * (rt - 6.2e-3); }

  CircularOrbit orbit_;
  double t0_ = 0.0;
  GeneralSAROrbit o_;
  ROI_Obj roi_;
  polyDC dc_;
};

TEST_F(OrbitModel, ClosedFormOrbitWithinAMillimetre) {
  // Forward, backward and jumping queries, up to half a spacing beyond both ends.
  std::vector<double> times;
  for (double t = t0_ - 0.5 * kDt; t <= last() + 0.5 * kDt; t += 0.37) times.push_back(t);
  for (double t = last() + 0.5 * kDt; t >= t0_ - 0.5 * kDt; t -= 0.41) times.push_back(t);
  for (int i = 0; i < 200; ++i) times.push_back(t0_ + std::fmod(i * 53.17, 150.0));
  double worstP = 0.0, worstV = 0.0;
  for (double t : times) {
    double p[3], v[3];
    ASSERT_EQ(o_.SVGetPos(t, p), 0) << t;
    ASSERT_EQ(o_.SVGetVel(t, v), 0) << t;
    Track(orbit_, t, p, v, &worstP, &worstV);
  }
  EXPECT_LT(worstP, 1e-3);
  EXPECT_LT(worstV, 1e-3);
  // Sequential queries stay 0.6 to 3.4 spacings past the window start; switches move it by two.
  for (double step : {0.05 * kDt, -0.05 * kDt}) {
    int switches = 0;
    for (int i = 0; i < 500; ++i) {
      const double t = (step > 0 ? t0_ + kDt : last() - kDt) + i * step, before = o_.windowStart();
      double p[3];
      o_.SVGetPos(t, p);
      ASSERT_GE(t - o_.windowStart(), 0.6 * kDt - 1e-9) << t;
      ASSERT_LE(t - o_.windowStart(), 3.4 * kDt + 1e-9) << t;
      switches += o_.windowStart() != before;
    }
    EXPECT_LE(switches, 14) << step;
  }
}

// Ground point on the range sphere, ellipsoid and Doppler cone, on the look side; its angles.
TEST_F(OrbitModel, GroundPointAndAnglesOfTheTrueOrbit) {
  const double lambda = GeneralSAROrbit::kDefaultLambda;
  for (int side : {1, -1}) {
    o_.setLookSign(side);
    for (double t : {t0_ + 1.0, t0_ + 71.3, last() - 0.2}) {
      for (double tau : {5.6e-3, 6.1e-3, 6.8e-3}) {
        for (double fdc : {0.0, 420.0, -1300.0}) {
          double G[3], P[3], V[3];
          ASSERT_EQ(o_.sat2earth(t, tau, fdc, G), 0);
          orbit_.at(t, P, V);
          const double D[3] = {G[0] - P[0], G[1] - P[1], G[2] - P[2]};
          const double range = std::sqrt(Dot(D, D)), rs = std::sqrt(Dot(P, P)),
                       rg = std::sqrt(Dot(G, G));
          EXPECT_NEAR(range, tau * kHalfSpeedOfLight, 1e-4);
          EXPECT_NEAR((G[0] * G[0] + G[1] * G[1]) / kWgs84A2 + G[2] * G[2] / kWgs84B2, 1.0, 1e-12);
          EXPECT_NEAR(2.0 / lambda * Dot(V, D) / range, fdc, 1e-3);
          double right[3] = {V[1] * P[2] - V[2] * P[1], V[2] * P[0] - V[0] * P[2],
                             V[0] * P[1] - V[1] * P[0]};
          EXPECT_GT(Dot(D, right) * side, 0.0);
          double inc = 0.0, look = 0.0;
          ASSERT_EQ(o_.SVGetAngles(t, tau, fdc, &inc, &look), 0);
          const double lookTrue =
              std::acos((rs * rs + range * range - rg * rg) / (2.0 * rs * range)) * kRadToDeg;
          const double incTrue =
              std::acos((rs * rs - rg * rg - range * range) / (2.0 * rg * range)) * kRadToDeg;
          EXPECT_NEAR(look, lookTrue, 1e-4);
          EXPECT_NEAR(inc, incTrue, 1e-4);
        }
      }
    }
  }
}

TEST_F(OrbitModel, RoundTripThroughTheInverseSearch) {
  for (double fdc : {0.0, 350.0, -1200.0}) {
    for (double t : {t0_ + 0.3, t0_ + 64.4, last() - 0.1}) {
      for (double tau : {5.6e-3, 6.7e-3}) {
        double G[3];
        ASSERT_EQ(o_.sat2earth(t, tau, fdc, G), 0);
        double ta = 0.0, ra = 0.0;
        ASSERT_EQ(o_.earth2sat(G, &ta, &ra, fdc), 0) << t << " " << tau << " " << fdc;
        EXPECT_NEAR(ta, t, 1e-6);
        EXPECT_NEAR(ra, tau, 1e-10);
        // The precise form's first search on the whole orbit may step beyond its ends.
        if (t - t0_ > 1.0 && last() - t > 1.0) {
          ASSERT_EQ(o_.earth2satPrecise(G, &ta, &ra, fdc), 0);
          EXPECT_NEAR(ta, t, 1e-6);
          EXPECT_NEAR(ra, tau, 1e-10);
        }
        // The straight-line estimate is good enough to choose the window.
        ASSERT_EQ(o_.earth2satLinear(G, &ta, &ra, fdc), 0);
        EXPECT_NEAR(ta, t, 0.5 * kDt);
        EXPECT_NEAR(ra, tau, 1e-5);
        if (fdc == 0.0) {
          EXPECT_NEAR(o_.earth2satAzimuth(G[0], G[1], G[2]), t, 1e-6);
          EXPECT_NEAR(o_.earth2satRange(G), tau, 1e-10);
        }
      }
    }
  }
}

TEST_F(OrbitModel, PolynomialsFollowTheDirectGeometry) {
  polyFR fr, fr2;
  ASSERT_EQ(o_.SVGetFRpoly(&roi_, &dc_, &fr), 0);
  ASSERT_EQ(o_.SVGetFRpoly_v2(&roi_, &dc_, &fr2), 0);
  EXPECT_EQ(std::make_tuple(fr.trg0_s, fr.taz0_s), std::make_tuple(6.2e-3, az()));
  polySL2GR sl2gr;
  polyGR2SL gr2sl;
  ASSERT_EQ(o_.SVGetGroundToSlantPolys(&roi_, &dc_, &sl2gr, &gr2sl), 0);
  polySL2THETA theta;
  polySL2PHI phi;
  ASSERT_EQ(o_.SVGetSlantToAnglesPolys(&roi_, &dc_, &theta, &phi), 0);

  // Ground range from the near edge, by fine steps of the direct geometry.
  double previous[3];
  ASSERT_EQ(o_.sat2earth(az(), 6.2e-3, fdc(6.2e-3), previous), 0);
  double ground = 0.0;
  for (int i = 1; i <= 60; ++i) {
    const double rt = 6.2e-3 + i * 5e-6;
    double G[3];
    ASSERT_EQ(o_.sat2earth(az(), rt, fdc(rt), G), 0);
    const double d[3] = {G[0] - previous[0], G[1] - previous[1], G[2] - previous[2]};
    ground += std::sqrt(Dot(d, d));
    for (int a = 0; a < 3; ++a) previous[a] = G[a];
    if (i % 7 != 3) continue;
    double value = 0.0;
    sl2gr.EvaluatePoly(rt, az(), &value);
    // A parabola over 70 km of ground: within 3e-4 of the ground range.
    EXPECT_NEAR(value, ground, 25.0) << rt;
    gr2sl.EvaluatePoly(ground, az(), &value);
    EXPECT_NEAR(value, rt, 3e-8) << rt;  // 4.5 m of slant range
    const double rate = o_.SVGetFR(az(), rt, fdc(rt));
    fr.EvaluatePoly(rt, az(), &value);
    EXPECT_NEAR(value, rate, 1e-4 * std::fabs(rate)) << rt;
    fr2.EvaluatePoly(rt, az(), &value);
    EXPECT_NEAR(value, rate, 1e-4 * std::fabs(rate)) << rt;
    double inc = 0.0, look = 0.0;
    ASSERT_EQ(o_.SVGetAngles(az(), rt, fdc(rt), &inc, &look), 0);
    theta.EvaluatePoly(rt, az(), &value);
    EXPECT_NEAR(value, inc, 5e-4) << rt;
    phi.EvaluatePoly(rt, az(), &value);
    EXPECT_NEAR(value, look, 5e-4) << rt;
  }
}

// Points and times outside the orbit, ranges short of the Earth and empty regions.
TEST_F(OrbitModel, BadQueriesGiveTheirCodes) {
  double P[3], V[3], G[3], t = 0.0, tau = 0.0, lat = 0.0, lon = 0.0;
  // The end windows extrapolate half a spacing, no further.
  EXPECT_EQ(o_.SVGetPos(last() + 0.5 * kDt, P), 0);
  EXPECT_EQ(o_.SVGetPos(last() + 0.6 * kDt, P), -1);
  EXPECT_EQ(o_.SVGetPos(t0_ - 0.5 * kDt, P), 0);
  EXPECT_EQ(o_.SVGetPos(t0_ - 0.6 * kDt, P), -1);
  EXPECT_TRUE(std::isnan(o_.SVGetVel(t0_ - 3600.0)[0]));
  orbit_.at(last() + 120.0, P, V);  // seen two minutes after the last vector
  ASSERT_EQ(gr_pt(P, V, 5.6e-3, 0.0, 0.05, 0.0, 1, kWgs84A, kWgs84B, G), 0);
  EXPECT_EQ(o_.earth2sat(G, &t, &tau), 12);
  EXPECT_EQ(t, -1.0);
  EXPECT_EQ(o_.earth2satPrecise(G, &t, &tau), 12);
  EXPECT_EQ(o_.earth2satAzimuth(G), -1.0);
  const double bad[3] = {NAN, 0.0, 0.0};
  EXPECT_EQ(o_.earth2sat(bad, &t, &tau), 12);
  EXPECT_EQ(o_.SVGetLatLon(last() + 0.6 * kDt, 5.6e-3, &lat, &lon), -1);
  EXPECT_EQ(o_.SVGetLatLon(t0_ - 0.5 * kDt, 5.6e-3, &lat, &lon), 0);
  EXPECT_EQ(o_.sat2earth(t0_ - 100.0, 5.6e-3, G), -1);
  EXPECT_TRUE(std::isnan(o_.sat2earthX(t0_ - 100.0, 5.6e-3)));
  EXPECT_EQ(o_.sat2earth(t0_ + 50.0, 1e-3, G), 2);

  polyFR fr;
  ROI_Obj flat = roi_, late = roi_;
  flat.SetFastAxe(6.2e-3, 0.0, 100);
  EXPECT_EQ(o_.SVGetFRpoly(&flat, &dc_, &fr), 1);
  flat.FastTimeLength = NAN;
  EXPECT_EQ(o_.SVGetFRpoly_v2(&flat, &dc_, &fr), 1);
  late.SlowStartTime = last() + 100.0;
  EXPECT_EQ(o_.SVGetFRpoly(&late, &dc_, &fr), -1);
  geoCoords_Obj gc;
  GSRoi_Obj region;
  region.roi = roi_;
  region.roi.SlowTimeLength = -1.0;
  EXPECT_EQ(o_.SVGetGeoCoords(&gc, &region), 1);
  region.roi = roi_;
  region.roi.SlowStartTime = 0.0;  // relative times are not on the orbit
  EXPECT_EQ(o_.SVGetGeoCoords(&gc, &region), -1);
}

TEST(GeneralSAROrbit, VectorsFromTheOrbitFileOrTheirCodes) {
  GeneralSAROrbit o;
  double p[3], t = 0.0, tau = 0.0, lat = 0.0, lon = 0.0;
  EXPECT_EQ(o.SVCreate(7.3e8, kDt, 4), 1);
  EXPECT_EQ(o.SVCreate(7.3e8, 0.0, 5), 1);
  EXPECT_TRUE(o.positions() == nullptr);
  EXPECT_EQ(o.computeApproximateSV(), 1);
  double v = 0.0;
  EXPECT_EQ(o.SVGetSatSpeed(7.3e8, 5e-3, &v), 1);
  EXPECT_EQ(o.SVGetSatSpeed(7.3e8, 5e-3), -1.0);
  EXPECT_TRUE(std::isnan(o.SVGetLat(7.3e8, 5e-3)));
  EXPECT_EQ(o.SVGetLatLon(7.3e8, 5e-3, &lat, &lon), 1);
  EXPECT_EQ(o.sat2earth(7.3e8, 5e-3, p), 1);
  const double G[3] = {6.4e6, 0.0, 0.0};
  EXPECT_EQ(o.earth2sat(G, &t, &tau), 1);
  // Vectors that are not finite are refused by the fit.
  Sample(CircularOrbit(), 7.3e8, kDt, 5, &o);
  o.positions()[7] = NAN;
  EXPECT_EQ(o.computeApproximateSV(), 1);
  EXPECT_EQ(o.SVGetPos(7.3e8, p), 1);
  // Vectors of a scene from the real orbit file.
  const double start = truth::Sec85(2008, 3, 2, 10);
  ASSERT_EQ(o.GetStateVectorsENVI(kVor.c_str(), start, 100.0), 0);
  // Outside the file's validity (the old vectors are gone), no file, a duration not a number.
  EXPECT_EQ(o.GetStateVectorsENVI(kVor.c_str(), start + 864000.0, 100.0), 13);
  EXPECT_EQ(o.SVGetPos(start, p), 1);
  EXPECT_EQ(o.GetStateVectorsENVI("/nonexistent/orbit", start, 100.0), 9);
  EXPECT_EQ(o.GetStateVectorsENVI(kVor.c_str(), start, NAN), 1);
}

class OrbitHeaders : public ScratchTest {};

// Header and clone give the same positions and keep wavelength and look side.
TEST_F(OrbitHeaders, ReadWriteAndCloneKeepTheOrbit) {
  GeneralSAROrbit o(0.031);
  o.setLookSign(-1);
  Sample(CircularOrbit(), 7.3e8 + 100.25, kDt, 9, &o);
  ASSERT_EQ(o.computeApproximateSV(), 0);
  ASSERT_EQ(o.writehdr(path("orbit.xml").c_str()), 0);
  const double t = 7.3e8 + 117.55;
  double p[3], q[3], r[3];
  ASSERT_EQ(o.SVGetPos(t, p), 0);
  GeneralSAROrbit back, copy;
  ASSERT_EQ(back.readhdr(path("orbit.xml").c_str()), 0);  // fitted on reading
  ASSERT_EQ(back.SVGetPos(t, q), 0);
  ASSERT_EQ(o.clone(&copy), 0);
  o.SVDestroy();
  EXPECT_EQ(std::make_tuple(copy.lambda(), copy.lookSign()), std::make_tuple(0.031, -1));
  ASSERT_EQ(copy.SVGetPos(t, r), 0);
  EXPECT_EQ(std::make_tuple(std::memcmp(p, q, sizeof p), std::memcmp(p, r, sizeof p)),
            std::make_tuple(0, 0));
  spit(path("four.hdr"),
       "[StateVectorData]\nTimeFirst = 1\nTimeDelta = 10\nnStateVectors = 4\n"
       "pos = {1 2 3 4 5 6 7 8 9 10 11 12}\nvel = {1 2 3 4 5 6 7 8 9 10 11 12}\n");
  EXPECT_EQ(back.readhdr(path("four.hdr").c_str()), 1);
  EXPECT_TRUE(back.positions() == nullptr);
}

TEST(GroundPoint, SphericalCaseMatchesTheTriangleOrFails) {
  // A satellite over a spherical Earth, moving north.
  const double re = 6371000.0, rs = 7150000.0;
  const double lambda = 0.0562356;
  for (double range : {830000.0, 900000.0, 1000000.0}) {
    gr_pt_record rec{};
    // Five positions 5 s apart on a circle in the x-z plane.
    const double w = 7450.0 / rs;
    for (int i = 0; i < 5; ++i) {
      const double u = 0.2 + w * 5.0 * i;
      rec.positions[3 * i] = rs * std::cos(u);
      rec.positions[3 * i + 1] = 0.0;
      rec.positions[3 * i + 2] = rs * std::sin(u);
    }
    rec.tw = 1000.0;
    rec.dt = 5.0;
    rec.t = 1010.0;
    rec.tau = range / kHalfSpeedOfLight;
    rec.lambda = lambda;
    rec.lookSign = 1.0;
    ASSERT_EQ(gr_pt_lat_lon(&rec, re, re), 0);
    const double look = std::acos((rs * rs + range * range - re * re) / (2.0 * rs * range));
    const double inc = std::acos((rs * rs - re * re - range * range) / (2.0 * re * range));
    EXPECT_NEAR(rec.look, look * kRadToDeg, 1e-4) << range;
    EXPECT_NEAR(rec.incidence, inc * kRadToDeg, 1e-4) << range;
    // On the sphere, at the range.
    const double* g = rec.ground;
    EXPECT_NEAR(std::sqrt(Dot(g, g)), re, 1e-3);
    // Right of a northbound track at longitude 0 is east (y > 0).
    EXPECT_GT(g[1], 0.0);
    // At zero Doppler, with gamma the central angle: R R'' = w^2 rs re cos(gamma).
    const double v = w * rs;
    const double cosGamma = (rs * rs + re * re - range * range) / (2.0 * rs * re);
    EXPECT_NEAR(rec.groundSpeed, v * re / rs, 1e-6);
    EXPECT_NEAR(rec.effectiveSpeed, v * re * cosGamma / rs, 1e-3);
    EXPECT_NEAR(rec.dopplerRate, -2.0 / lambda * w * w * rs * re * cosGamma / range, 1e-3);
  }
  // Without velocity there is no Doppler plane.
  const double P[3] = {6494931.106, 578715.148, -2977719.455}, still[3] = {0.0, 0.0, 0.0};
  double G[3];
  EXPECT_EQ(gr_pt(P, still, 5.9e-3, 0.0, 0.0562, 0.0, 1, kWgs84A, kWgs84B, G), 1);
}

TEST(Geodetic, EllipsoidPointsBothWaysAndPoles) {
  for (double lat = -90.0; lat <= 90.0; lat += 7.5) {
    for (double lon : {-179.9, -45.0, 0.0, 12.5, 180.0}) {
      const double llh[3] = {lat / kRadToDeg, lon / kRadToDeg, 0.0};
      truth::Vec3 g;
      double back[2];
      geo2cart(g.data(), llh);
      EXPECT_LT(truth::Distance(g, truth::EarthFixed(lat, lon)), 1e-6) << lat << " " << lon;
      xyz2geo(g.data(), back, kWgs84A, kWgs84B);
      EXPECT_NEAR(back[0] * kRadToDeg, lat, 1e-9) << lat << " " << lon;
      if (std::fabs(lat) < 90.0) {
        EXPECT_NEAR(std::remainder(back[1] * kRadToDeg - lon, 360.0), 0.0, 1e-9);
      }
    }
  }
  double out[2];
  const double north[3] = {0.0, 0.0, kWgs84B}, south[3] = {0.0, 0.0, -kWgs84B};
  xyz2geo(north, out, kWgs84A, kWgs84B);
  EXPECT_EQ(out[0], kPi / 2.0);
  xyz2geo(south, out, kWgs84A, kWgs84B);
  EXPECT_EQ(out[0], -kPi / 2.0);
}

TEST(PolyFit, RecoversAPolynomialAndItsResidualOrFails) {
  // y = 2 - 3x + 0.5x^2 + 0.25x^3 at ten points.
  double x[10], y[10];
  for (int i = 0; i < 10; ++i) {
    x[i] = -2.0 + 0.7 * i;
    y[i] = 2.0 - 3.0 * x[i] + 0.5 * x[i] * x[i] + 0.25 * x[i] * x[i] * x[i];
  }
  const double want[4] = {2.0, -3.0, 0.5, 0.25};
  double c[4];
  ASSERT_EQ(dpolfit(x, y, 10, c, 3), 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[k], want[k], 1e-12) << k;
  // A line through (0,0), (1,1), (2,0): y = 1/3, residual 2/3.
  const double lx[3] = {0, 1, 2}, ly[3] = {0, 1, 0};
  double sse = -1.0;
  ASSERT_EQ(gen_polfit(2, lx, ly, 3, c, &sse), 0);
  EXPECT_NEAR(c[0], 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(c[1], 0.0, 1e-14);
  EXPECT_NEAR(sse, 2.0 / 3.0, 1e-14);
  // Too few or coincident points.
  const double same[3] = {1, 1, 1};
  for (int degree : {3, 1, -1}) EXPECT_EQ(dpolfit(same, ly, 3, c, degree), 1) << degree;
  EXPECT_EQ(polfit(same, ly, 0, c, 0), 1);
}

TEST(OrbitFit, CoefficientLayouts) {
  // Axis a: y = (a + 1) + (a - 1) t + 0.01 a t^2 at t = 10 + 2 i; coefficients by power, then axis.
  const int m = 6;
  double pos[3 * m], vel[3 * m];
  for (int i = 0; i < m; ++i) {
    const double t = 10.0 + 2.0 * i;
    for (int a = 0; a < 3; ++a) {
      pos[3 * i + a] = (a + 1) + (a - 1) * t + 0.01 * a * t * t;
      vel[3 * i + a] = (a - 1) + 0.02 * a * t;
    }
  }
  const double wantPos[9] = {1, 2, 3, -1, 0, 1, 0, 0.01, 0.02},
               wantVel[6] = {-1, 0, 1, 0, 0.02, 0.04};
  double cpos[9], cvel[9], ssePos[3], sseVel[3];
  ASSERT_EQ(orbffit(pos, vel, 10.0, 2.0, m, cpos, cvel, 3, ssePos, sseVel), 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(cpos[k], wantPos[k], 1e-9) << k;
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(cvel[k], wantVel[k], 1e-10) << k;
  for (int a = 0; a < 3; ++a) EXPECT_LT(ssePos[a] + sseVel[a], 1e-16) << a;
  // Velocities are optional.
  ASSERT_EQ(orbffit(pos, nullptr, 10.0, 2.0, m, cpos, nullptr, 3, nullptr, nullptr), 0);
  EXPECT_EQ(orbffit(pos, nullptr, 10.0, 2.0, m, cpos, nullptr, 7, nullptr, nullptr), 1);
}

TEST(Rtbis, RootEitherWayRoundOrAFailureCode) {
  double (*const cosine)(double) = [](double x) { return std::cos(x); };
  double root = -1.0;
  EXPECT_EQ(rtbis([](double x) { return 1.0 + x * x; }, -1.0, 1.0, 1e-6, &root), 1);
  EXPECT_EQ(root, -1.0);
  for (double a : {0.0, 3.0}) {
    ASSERT_EQ(rtbis(cosine, a, 3.0 - a, 1e-10, &root), 0);
    EXPECT_NEAR(root, M_PI / 2.0, 1e-10);
  }
  // An accuracy that halving never reaches.
  EXPECT_EQ(rtbis(cosine, 0.0, 3.0, 0.0, &root), 1);
}

// One polynomial through all vectors: within a millimetre up to 11 vectors 5 s apart.
TEST(StateVectors, ClosedFormOrbitWithinAMillimetre) {
  CircularOrbit orbit;
  const std::pair<int, double> grids[] = {{5, 5.0}, {11, 5.0}, {5, 10.0}};  // vectors, spacing
  for (const auto& [n, dt] : grids) {
    for (double start : {orbit.tNode - 300.0, orbit.tNode + 1500.0}) {
      SAROrbitStateVectors_Obj sv;
      Sample(orbit, start, dt, n, &sv);
      double p[3], v[3];
      EXPECT_EQ(sv.SVGetPos(start, p), 1);  // not fitted yet
      ASSERT_EQ(sv.SVPolyCompute(), 0);
      const double span = (n - 1) * dt;
      double worstP = 0.0, worstV = 0.0;
      for (double s = 0.0; s <= span; s += span / 97.0) {
        ASSERT_EQ(sv.SVGetPos(start + s, p), 0);
        ASSERT_EQ(sv.SVGetVel(start + s, v), 0);
        Track(orbit, start + s, p, v, &worstP, &worstV);
      }
      EXPECT_LT(worstP, 1e-3) << n << " vectors " << dt << " s apart";
      EXPECT_LT(worstV, 1e-3) << n << " vectors " << dt << " s apart";
    }
  }
}

// Ground point at the slant range and zero Doppler, on the look side, half a spacing beyond.
TEST(StateVectors, GroundPointOfTheFirstFiveVectors) {
  CircularOrbit orbit;
  const double t0 = orbit.tNode + 800.0, dt = 5.0;
  SAROrbitStateVectors_Obj sv;
  Sample(orbit, t0, dt, 9, &sv);
  const double tau = 850000.0 / kHalfSpeedOfLight;
  const double lambda = 0.05623564240544047;
  double lat = 0, lon = 0;
  for (int sign : {1, -1}) {
    sv.setLookSign(sign);
    for (double t : {t0 - 0.5 * dt, t0 + 7.3, t0 + 4.5 * dt}) {
      ASSERT_EQ(sv.SVGetLatLon(t, tau, lambda, &lat, &lon), 0);
      const truth::Vec3 g = truth::EarthFixed(lat, lon);
      double p[3], v[3];
      orbit.at(t, p, v);
      const double d[3] = {p[0] - g[0], p[1] - g[1], p[2] - g[2]};
      const double r = std::sqrt(Dot(d, d));
      EXPECT_NEAR(r, 850000.0, 1e-3);
      EXPECT_LT(std::fabs(Dot(v, d) / r), 1e-5);  // m/s
      // Left of the track is along P x V.
      const double left[3] = {p[1] * v[2] - p[2] * v[1], p[2] * v[0] - p[0] * v[2],
                              p[0] * v[1] - p[1] * v[0]};
      EXPECT_LT(-Dot(d, left) * sign, 0.0) << sign;
      double inc = 0, look = 0;
      ASSERT_EQ(sv.SVGetAngles(t, tau, lambda, &inc, &look), 0);
      EXPECT_GT(inc, look);
    }
  }
  EXPECT_EQ(sv.SVGetLatLon(t0 - 0.51 * dt, tau, lambda, &lat, &lon), -1);
  EXPECT_EQ(sv.SVGetLatLon(t0 + 4.51 * dt, tau, lambda, &lat, &lon), -1);
  SAROrbitStateVectors_Obj few;
  Sample(orbit, t0, dt, 4, &few);
  EXPECT_EQ(few.SVGetLatLon(t0, tau, lambda, &lat, &lon), 1);
}

// Headers and clones keep the vectors exactly, also beyond what one polynomial can fit.
TEST_F(OrbitHeaders, HeadersAndClonesKeepTheVectors) {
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
      const std::string text = slurp(file);
      for (const char* name : {"StateVectorData", "pSV_m", "vSV_mOs", "t0SV_s", "dtSV_s", "nSV_n"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
      ASSERT_EQ(read.readhdr(file.c_str()), 0);
      EXPECT_FALSE(read.isFitted());  // reading does not fit
      read.setLookSign(-1);
      sv = &read;
    }
    ASSERT_EQ(sv->n(), n);
    const size_t bytes = 3 * static_cast<size_t>(n) * sizeof(double);
    EXPECT_EQ(std::memcmp(sv->positions(), written.positions(), bytes), 0);
    SAROrbitStateVectors_Obj copy;
    ASSERT_EQ(sv->clone(&copy), 0);
    if (sv == &read) read.SVDestroy();
    ASSERT_EQ(copy.n(), n);
    EXPECT_EQ(copy.lookSign(), -1);
    EXPECT_EQ(std::memcmp(copy.velocities(), written.velocities(), bytes), 0);
    double p[3];
    if (n > kMaxFitStateVectors) {
      EXPECT_EQ(copy.SVPolyCompute(), 1);
      EXPECT_EQ(copy.SVGetPos(t0, p), 1);
      continue;
    }
    ASSERT_EQ(copy.SVGetPos(t0 + 30.0, p), 0);
    EXPECT_NEAR(p[0], written.positions()[18], 1e-3);
  }
}

// Legacy keys read as they stand; incomplete sections and absurd counts are refused.
TEST_F(OrbitHeaders, LegacyAndInvalidHeaders) {
  const std::string head = "[StateVectorData]\nTimeFirst = 730000000.5\nTimeDelta = 10\n";
  const std::pair<std::string, int> cases[] = {
      {head + "nStateVectors = 2\npos = {1 2 3 4 5 6}\nvel = {-1 -2 -3 -4 -5 -6}\n", 0},
      {"[StateVectorData]\nTimeFirst = 1\nnStateVectors = 1\npos = {1 2 3}\nvel = {1 2 3}\n", 4},
      {head + "nStateVectors = 2\npos = {1 2 3}\nvel = {1 2 3 4 5 6}\n", 4},
      {head + "nStateVectors = 1\npos = {1 2 3}\n", 4},
      {head + "nStateVectors = 2000000000\n", 1},
      {head + "nStateVectors = -3\n", 1},
      {"no section at all\n", 4},
  };
  int i = 0;
  for (const auto& [text, code] : cases) {
    // A file of its own each: headers are cached by name.
    const std::string file = path("sv" + std::to_string(i++) + ".hdr");
    spit(file, text);
    SAROrbitStateVectors_Obj sv;
    EXPECT_EQ(sv.readhdr(file.c_str()), code) << text;
    if (code != 0) {
      EXPECT_TRUE(sv.positions() == nullptr) << text;
      continue;
    }
    ASSERT_EQ(sv.n(), 2);
    EXPECT_EQ(std::vector<double>({sv.t0(), sv.dt(), sv.positions()[5], sv.velocities()[4]}),
              std::vector<double>({730000000.5, 10.0, 6.0, -5.0}));
  }
  SAROrbitStateVectors_Obj sv;
  EXPECT_EQ(sv.SVCreate(0.0, 1.0, -1), 1);
}

}  // namespace
