// The metadata container: which sections a header enables, write and read
// back, clones, damaged headers.
#include <cmath>
#include <set>
#include <string>

#include "metadata_fixture.h"
#include "sar_container/general_sar.h"
#include "section_fields.h"

namespace {

using section_test::expectSameFields;
using section_test::fill;
using GS = GeneralSAR;

std::set<int> enabledSet(const GeneralSAR& gs) {
  std::set<int> on;
  for (int i = 0; i < GS::kObjects; ++i)
    if (gs.GSexists(static_cast<GS::GSObject>(i))) on.insert(i);
  return on;
}

std::set<int> allBut(std::set<int> off) {
  std::set<int> on;
  for (int i = 0; i < GS::kObjects; ++i)
    if (off.count(i) == 0) on.insert(i);
  return on;
}

void enableOnly(GeneralSAR& gs, const std::set<int>& on) {
  for (int i = 0; i < GS::kObjects; ++i)
    on.count(i) ? gs.GSenable(static_cast<GS::GSObject>(i))
                : gs.GSdisable(static_cast<GS::GSObject>(i));
}

// Position and velocity at time t on an inclined circular orbit.
void circularOrbit(double t, double* p, double* v) {
  const double r = 7.07e6, w = 7500.0 / r, inc = 98.5 * M_PI / 180.0;
  const double a = 0.3 + w * (t - 1000.0), c = std::cos(inc), s = std::sin(inc);
  const double pv[6] = {r * std::cos(a),      r * std::sin(a) * c,     r * std::sin(a) * s,
                        -r * w * std::sin(a), r * w * std::cos(a) * c, r * w * std::cos(a) * s};
  for (int k = 0; k < 3; ++k) p[k] = pv[k], v[k] = pv[3 + k];
}

// Seven vectors 10 s apart from t = 1000.
template <class Orbit>
void fillVectors(Orbit& o) {
  ASSERT_EQ(o.SVCreate(1000.0, 10.0, 7), 0);
  for (int i = 0; i < 7; ++i)
    circularOrbit(1000.0 + 10.0 * i, o.positions() + 3 * i, o.velocities() + 3 * i);
}

// Every section of the container with distinct values.
void fillContainer(GeneralSAR& gs) {
  DataFile& d = gs.datafile.data;
  d.pixels_per_line = 120, d.lines_per_image = 40, d.row_prefix = 17, d.cell_type = 2;
  gs.bufferfile.setSamples(120), gs.bufferfile.setLines(40), gs.bufferfile.setRowPrefix(17);
  gs.bufferfile.setType(static_cast<BufferFile::UnitType>(2));
  gs.roi.roi.SetFastAxe(5.6e-3, 5e-8, 120), gs.roi.roi.SetSlowAxe(1000.0, 1e-3, 40);
  ASSERT_EQ(gs.polys.CreatePolys(2, 1, 1, 1, 1, 1, 1, 1), 0);
  gs.polys.dc[1].pol[0] = 300.0, gs.polys.dc[1].taz0_s = 1010.0, gs.polys.frExt[0].extPol[13] = 2.5;
  fill(gs.sampling, 1), fill(gs.pulse, 2), fill(gs.dataSetInfo, 3), fill(gs.attitude, 4);
  fill(gs.spectralWindows, 5), fill(gs.geoCoords, 6), fill(gs.geoCoords.Center, 7);
  fill(gs.swathInfo, 8);
  gs.swathInfo.Swst_changes = 0;
  gs.sampling.lambda_m = 0.0566;
  gs.dataSetInfo.LookDirection = -1;
  fillVectors(gs.orbit);
  ASSERT_EQ(gs.orbit.computeApproximateSV(), 0);
  fillVectors(gs.stateVectors);
  gs.antenna.StartAngle = 20.0, gs.antenna.DeltaAngle = 0.05, gs.antenna.PatternSamples = 5;
  ASSERT_EQ(gs.antenna.createBuffers(), 0);
}

class SarContainer : public MetadataTest {
 protected:
  // A copy of `file` with every `from` replaced by `to`.
  std::string edited(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = slurp(file);
    EXPECT_NE(text.find(from), std::string::npos) << from;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    const std::string out = path("edited" + std::to_string(++edits_) + ".hdr");
    spit(out, text);
    return out;
  }
  int edits_ = 0;
};

TEST_F(SarContainer, WriteThenReadRestoresSectionsAndFlags) {
  GeneralSAR src;
  fillContainer(src);
  // Sections sharing a block go together (raster and data file, vectors and orbit).
  const std::set<int> some = {GS::GS_ROI,   GS::GS_POLYSAR,     GS::GS_STATEVECTORS,
                              GS::GS_ORBIT, GS::GS_DATASETINFO, GS::GS_SWATHINFO};
  for (const std::set<int>& wanted : {allBut({}), some}) {
    enableOnly(src, wanted);
    const std::string file = path("scene" + std::to_string(wanted.size()) + ".hdr");
    ASSERT_EQ(src.GSwrite(file.c_str()), 0);
    GeneralSAR back;
    ASSERT_EQ(back.GSread(file.c_str()), 0);
    ASSERT_EQ(enabledSet(back), wanted);
    expectSameFields(back.polys, src.polys);
    EXPECT_EQ(back.polys.frExt[0].extPol[13], 2.5);
    EXPECT_EQ(back.orbit.positions()[20], src.orbit.positions()[20]);
    // The look side reaches both orbit sections, the wavelength needs the sampling.
    EXPECT_EQ(back.orbit.lookSign(), -1);
    EXPECT_EQ(back.stateVectors.lookSign(), -1);
    EXPECT_EQ(back.orbit.lambda(), wanted.size() == 14 ? 0.0566 : GeneralSAROrbit::kDefaultLambda);
  }
  // What the container adds: the raster names and the shared blocks.
  GeneralSAR back;
  ASSERT_EQ(back.GSread(path("scene14.hdr").c_str()), 0);
  EXPECT_EQ(back.antenna.PatternSamples, 5);
  EXPECT_EQ(back.bufferfile.filename(), path("scene14"));
}

TEST_F(SarContainer, CloneCopiesEnabledSectionsOnly) {
  GeneralSAR src;
  fillContainer(src);
  enableOnly(src, {GS::GS_POLYSAR, GS::GS_SAMPLING, GS::GS_ORBIT});
  GeneralSAR dst;
  ASSERT_EQ(src.GSclone(&dst), 0);
  EXPECT_EQ(enabledSet(dst), enabledSet(src));
  expectSameFields(dst.sampling, src.sampling);
  EXPECT_EQ(dst.orbit.positions()[4], src.orbit.positions()[4]);
  EXPECT_EQ(dst.stateVectors.n(), -999);  // disabled: not copied
  EXPECT_STREQ(dst.dataSetInfo.Track, "NOT_AVAILABLE");
  src.GSdestroy();  // the copy owns its own buffers
  EXPECT_EQ(src.polys.ndc, 0);
  EXPECT_EQ(dst.polys.dc[1].pol[0], 300.0);
  EXPECT_EQ(dst.orbit.n(), 7);
}

TEST_F(SarContainer, MissingDamagedAndHostileHeaders) {
  GeneralSAR gs;
  gs.GSenable(GS::GS_PULSE);
  EXPECT_EQ(gs.GSread(path("absent.hdr").c_str()), 1);
  EXPECT_EQ(gs.GSread(dir_.c_str()), 1);
  EXPECT_EQ(gs.GSread(nullptr), 1);
  EXPECT_TRUE(gs.GSexists(GS::GS_PULSE));  // a refused read changes nothing

  GeneralSAR full;
  fillContainer(full);
  enableOnly(full, allBut({}));
  const std::string good = path("full.hdr");
  ASSERT_EQ(full.GSwrite(good.c_str()), 0);
  // Not a header at all, and a truncated one: every section disabled.
  spit(path("binary.hdr"), std::string("\x00\xff<\x01TessalXmlDoc\x7f", 17));
  spit(path("truncated.hdr"), slurp(good).substr(0, slurp(good).size() / 2));
  for (const char* name : {"binary.hdr", "truncated.hdr"}) {
    ASSERT_EQ(gs.GSread(path(name).c_str()), 0);
    EXPECT_TRUE(enabledSet(gs).empty()) << name;
  }
  // Absurd counts disable the sections that hold them and nothing else.
  struct Hostile {
    const char *from, *to;
    std::set<int> off;
  };
  const Hostile cases[] = {
      {"<ndc>2</ndc>", "<ndc>1000000000</ndc>", {GS::GS_POLYSAR}},
      {"<PatternSamples>5<", "<PatternSamples>1000000000<", {GS::GS_ANTENNA}},
      {"<NrOfPixelsPerLine>120<", "<NrOfPixelsPerLine>-7<", {GS::GS_DATAFILE, GS::GS_BUFFERFILE}},
      {"<nSV_n>7<", "<nSV_n>1000000000<", {GS::GS_STATEVECTORS, GS::GS_ORBIT}},
      {"<nSV_n>7<", "<nSV_n>3<", {GS::GS_ORBIT}},  // fewer vectors than the orbit needs
  };
  for (const Hostile& h : cases) {
    ASSERT_EQ(gs.GSread(edited(good, h.from, h.to).c_str()), 0);
    EXPECT_EQ(enabledSet(gs), allBut(h.off)) << h.to;
  }
}

// A clone copies an orbit of 100000 state vectors whole; its model follows the orbit.
TEST_F(SarContainer, LongOrbitsCloneWhole) {
  const int n = kMaxStateVectors;
  const double dt = 5.0;
  GeneralSAR src;
  ASSERT_EQ(src.orbit.SVCreate(1000.0, dt, n), 0);
  for (int i = 0; i < n; ++i)
    circularOrbit(1000.0 + i * dt, src.orbit.positions() + 3 * i, src.orbit.velocities() + 3 * i);
  ASSERT_EQ(src.orbit.computeApproximateSV(), 0);
  enableOnly(src, {GS::GS_ORBIT});
  GeneralSAR copy;
  ASSERT_EQ(src.GSclone(&copy), 0);
  ASSERT_EQ(copy.orbit.n(), n);
  for (double t : {1002.5, 251234.5, 1000.0 + (n - 1) * dt - 0.3}) {
    double p[3], truth[3], v[3];
    ASSERT_EQ(copy.orbit.SVGetPos(t, p), 0) << t;
    circularOrbit(t, truth, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], truth[k], 1e-3) << t;
  }
}

}  // namespace
