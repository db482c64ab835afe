// Sub-swaths of one extracted product converted: suite header against truth, read back, composed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/imagesar_kestova.h"
#include "convert/imagesar_kestova_internal.h"
#include "extraction/images.h"
#include "host_run.h"
#include "runtime/ckerr.h"
#include "runtime/environment.h"
#include "runtime/error_codes.h"
#include "runtime/suite_state.h"
#include "sample_files.h"
#include "sar_container/general_sar.h"
#include "suite/description_header.h"
#include "suite_fixture.h"
#include "synth_run.h"
#include "truth_math.h"

using namespace vlr_test;

namespace {

// One synthetic product, generated with seed 3 and extracted once per suite into rasters "R1" to
// "R5" with headers and pattern rasters. A temporary installation supplies the host files and the
// working file during the extraction. Tests convert copies of these files in their own folders.
class Conversion : public SuiteTest {
 protected:
  static void SetUpTestSuite() {
    run_ = new synth_test::SynthRun(synth_test::run_synth("--seed 3"));
    ASSERT_EQ(run_->exit_code, 0);
    // The line copy reports its progress to the host's working file.
    NVLR_UTILITY_ResetForTesting();
    // hostFiles() has to run before workingFile() is passed to the suite state, so that the
    // working file the extraction reports to exists.
    host_ = new TempInstallation;
    host_->hostFiles();
    vlr_detail::suite().workingFile = host_->workingFile();
    images_conf conf;
    images ex(conf);
    std::snprintf(ex.input.ASA_level1_filename, kImagesNameSize, "%s", run_->product.c_str());
    std::snprintf(ex.input.ASA_dor_vor, kImagesNameSize, "%s%s", run_->dir.c_str(),
                  Truth(*run_, "Scene", "OrbitFile").c_str());
    std::snprintf(ex.output.OutputFile, kImagesNameSize, "%sR", run_->dir.c_str());
    ASSERT_EQ(ex.run(), 0);
    NVLR_UTILITY_ResetForTesting();
  }
  // Removes the generator's folder and frees the run and the installation.
  static void TearDownTestSuite() {
    synth_test::remove_run(*run_);
    delete run_;
    delete host_;
  }

  void SetUp() override {
    SuiteTest::SetUp();
    // Level-0 reports reach "Process.log"; the allocation table shows leaks.
    init_ckerr_locking();
    init_report(0, "ASAR FOCUSSING", 1);
  }

  // Reads a number from the truth through TruthNumber.
  static double value(const std::string& section, const std::string& key) {
    return TruthNumber(*run_, section, key);
  }

  // Copies raster k with its header and pattern raster to "<working>name".
  std::string copySwath(int k, const std::string& name) const {
    const std::string from = run_->dir + "R" + std::to_string(k);
    const std::string to = work(name);
    // The cp commands are chained with &&, so a failure of any of the three copies shows as a
    // non-zero status.
    EXPECT_EQ(synth_test::shell("cp '" + from + "' '" + to + "' && cp '" + from + ".hdr' '" + to +
                                ".hdr' && cp '" + from + "_pattern' '" + to + "_pattern'"),
              0);
    return to;
  }
  static void editHeader(const std::string& hdr, const std::function<void(GeneralSAR&)>& edit) {
    auto gs = std::make_unique<GeneralSAR>();
    // The ASSERT returns from the helper early, so `edit` and the write are skipped when the read
    // fails.
    ASSERT_EQ(gs->GSread(hdr.c_str()), 0);
    edit(*gs);
    ASSERT_EQ(gs->GSwrite(hdr.c_str()), 0);
  }
  static std::unique_ptr<GeneralSAR> library(const std::string& hdr) {
    auto gs = std::make_unique<GeneralSAR>();
    // Only EXPECTs the read, so a header that could not be read is still returned.
    EXPECT_EQ(gs->GSread(hdr.c_str()), 0);
    return gs;
  }
  static std::unique_ptr<CDescriptionHeader> suiteHeader(const std::string& name) {
    auto h = std::make_unique<CDescriptionHeader>(NVLR_UTILITY_ProductHeaderSections());
    EXPECT_TRUE(readHeader(*h, name.c_str()));
    return h;
  }

  static synth_test::SynthRun* run_;
  static TempInstallation* host_;
};

synth_test::SynthRun* Conversion::run_ = nullptr;
TempInstallation* Conversion::host_ = nullptr;

inline CDescriptionField* F(CDescriptionHeader& h, const char* path) {
  return getField(h, path);
}
inline double D(CDescriptionHeader& h, const char* path, int i = 0) {
  return getDouble(getField(h, path), i);
}
inline int I(CDescriptionHeader& h, const char* path) {
  return getInteger(getField(h, path));
}
inline std::string S(CDescriptionHeader& h, const char* path, int i = 0) {
  return getString(getField(h, path), i);
}
// Pairs of column 0 (key) and column 1 (value), in row order.
inline std::vector<std::pair<std::string, std::string>> OtherInfo(CDescriptionHeader& h) {
  std::vector<std::pair<std::string, std::string>> rows;
  const CDescriptionField* f = getField(h, "RasterInfo.OtherInfo");
  for (int r = 0; r < f->rows(); ++r) rows.emplace_back(getStringAt(f, r, 0), getStringAt(f, r, 1));
  return rows;
}
// The first matching row wins; "<missing>" marks an absent key.
inline std::string OtherInfoValue(CDescriptionHeader& h, const std::string& key) {
  for (const auto& row : OtherInfo(h))
    if (row.first == key) return row.second;
  return "<missing>";
}

TEST_F(Conversion, SubSwathHeaderHoldsEveryMappedValue) {
  const int k = 2;
  const std::string s = SubSwath(k);
  const std::string raster = copySwath(k, "R2");
  const std::string name = raster + "_slc_hdr";
  // A stale orbit header is left under the output name so that the check below can show the
  // conversion removes it.
  WriteFile(name + "_orb.sml", "an older orbit header");
  ASSERT_EQ(writehdr_kestova((raster + ".hdr").c_str(), name.c_str(), kSampleXca.c_str()), 0);
  EXPECT_FALSE(Exists(name + "_orb.sml"));
  // No error records are left over after a successful conversion.
  EXPECT_EQ(ckerr_count(), 0);
  const auto lib = library(raster + ".hdr");
  const auto hp = suiteHeader(name);
  CDescriptionHeader& h = *hp;

  // State vectors: the library's, value for value.
  const GeneralSAROrbit& orbit = lib->orbit;
  ASSERT_EQ(I(h, "nStateVectors"), orbit.n());
  // TimeFirst is a date text; truth::Sec85 turns it into seconds so it can be compared with the
  // orbit's t0 to a microsecond.
  EXPECT_NEAR(truth::Sec85(S(h, "TimeFirst")), orbit.t0(), 1e-6);
  EXPECT_EQ(D(h, "TimeDelta"), orbit.dt());
  const char* components[] = {"pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z"};
  for (int c = 0; c < 6; ++c) {
    ASSERT_EQ(F(h, components[c])->columns(), orbit.n()) << components[c];
    // Positions and velocities are stored as x, y, z per vector, so component c of vector i sits
    // at 3 * i + c % 3; vel_y (c = 4) of vector 2 is velocities()[7].
    const double* v = c < 3 ? orbit.positions() : orbit.velocities();
    for (int i = 0; i < orbit.n(); ++i) EXPECT_EQ(D(h, components[c], i), v[3 * i + c % 3]);
  }
  EXPECT_EQ(std::make_tuple(I(h, "NAzimuthLooks"), I(h, "NRangeLooks")), std::make_tuple(1, 1));

  // Doppler centroid and rate of the sub-swath.
  double dopTime = 0, dopC0 = 0, dopC1 = 0;
  // The truth record holds three numbers: the reference time and the first two centroid
  // coefficients.
  ASSERT_EQ(std::sscanf(Truth(*run_, s, "DopplerRecord0").c_str(), "%lf %lf %lf", &dopTime, &dopC0,
                        &dopC1),
            3);
  ASSERT_EQ(I(h, "nDopCenDataSet"), 2);
  EXPECT_NEAR(truth::Sec85(S(h, "DopCenRefTime")), dopTime, 1e-6);
  EXPECT_NEAR(D(h, "DopCenRgRefTime"), value(s, "DopplerRangeTime"), 1e-12);
  // Index 1 of DopCenPol_nCoeff is read, and that entry has to be 5.
  EXPECT_EQ(getInteger(F(h, "DopCenPol_nCoeff"), 1), 5);
  EXPECT_NEAR(getDoubleAt(F(h, "DopCenRangeCoeff"), 0, 0), dopC0, 1e-3);
  // The first coefficient is held to 1e-3 absolute; the second is held to one part in a million of
  // its own size.
  EXPECT_NEAR(getDoubleAt(F(h, "DopCenRangeCoeff"), 0, 1), dopC1, std::fabs(dopC1) * 1e-6);
  ASSERT_EQ(I(h, "nDopRateDataSet"), 1);
  const char* rate[] = {"FmRateC0", "FmRateC1", "FmRateC2"};
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(getDoubleAt(F(h, "DopRateRangeCoeff"), 0, c), value(s, rate[c]),
                std::fabs(value(s, rate[c])) * 1e-6);

  // Values of the sub-swath (or, with `scene`, of the scene) in the truth.
  const struct {
    // The suite header field to check; `scene` chooses the truth's "Scene" section instead of the
    // sub-swath's, and `tolerance` is absolute.
    const char* field;
    bool scene;
    const char* key;
    double tolerance;
  } reals[] = {{"FastTime", false, "NearRangeTime", 3e-10},
               {"CarrierFrequency", true, "CarrierFrequency", 1e3},
               {"SamplingRate", true, "RangeSamplingRate", 1.0},
               {"PRF", false, "PRF", 1e-3},
               {"PulseDuration", false, "PulseLength", 1e-12},
               {"BandWidth", false, "PulseBandwidth", 1.0},
               {"CalConstProc", false, "ExternalCalibrationFactor", 1e-2},
               {"Acquisition_Start_Time", false, "AcquisitionStartTime", 1e-6},
               {"NoisePower", false, "NoisePower", 1e-6},
               {"ChirpPower", false, "ChirpPower", 1e-6},
               {"Inter_Burst_Time", true, "BurstCycle", 1e-9},
               {"RgFilterCoeff", false, "RangeWindowCoefficient", 1e-6},
               {"AzWinCoeff", false, "AzimuthWindowCoefficient", 1e-6}};
  for (const auto& r : reals)
    EXPECT_NEAR(D(h, r.field), value(r.scene ? "Scene" : s, r.key), r.tolerance) << r.field;
  EXPECT_EQ(I(h, "Order"), 2);  // SS2 is third in the burst sequence
  // These values come from the library header itself, not from the truth.
  EXPECT_EQ(std::make_tuple(D(h, "RO_REF"), I(h, "HeaderOffset"),
                            I(h, "EnvisatTwoWayAntennaElevationPatternTableNbr")),
            std::make_tuple(lib->dataSetInfo.RO_REF, 0, lib->antenna.PatternSamples));
  EXPECT_EQ(D(h, "IncidenceAngle"), lib->geoCoords.Center.incidence);
  EXPECT_EQ(D(h, "RangeLookAngle"), lib->geoCoords.Center.lookAngle);

  // The order of the rows is checked as well as their keys: row 1 holds the sensing start text and
  // row 5 the software.
  const std::vector<std::string> keys = {
      "ORIGIN DATA",       "ACQUISITION TIME",  "UTM_HEMISPHERE",       "UTM_ZONE",
      "SCENE DATA",        "SOFTWARE",          "CORNER POINT 3  X",    "CORNER POINT 3  Y",
      "CORNER POINT 4  X", "CORNER POINT 4  Y", "CORNER POINT 2  X",    "CORNER POINT 2  Y",
      "CORNER POINT 1  X", "CORNER POINT 1  Y", "CENTER SCENE POINT X", "CENTER SCENE POINT Y"};
  const auto rows = OtherInfo(h);
  ASSERT_EQ(rows.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(rows[i].first, keys[i]);
  EXPECT_EQ(rows[1].second, Truth(*run_, "Scene", "SensingStartText"));
  // The writer of the suite header names this program.
  EXPECT_EQ(rows[5].second, kVeloranIdentification);
  // The PRODUCT keyword stays unset here, although a calibration file is given.
  EXPECT_FALSE(isSet(F(h, "EnvisatFixHeader.PRODUCT")));
}

// Scene centres on both sides of the equator and of the date line.
TEST_F(Conversion, UtmZoneFollowsTheSceneCentre) {
  const std::string raster = copySwath(1, "R1");
  const std::string hdr = raster + ".hdr", name = raster + "_slc_hdr";
  const struct {
    double lat, lon;
    const char* hemisphere;
    const char* zone;
  } centres[] = {
      {-0.1, 7.5, "SOUTH", "32"}, {0.0, 187.5, "NORTH", "2"}, {10.0, 180.0, "NORTH", "60"}};
  for (const auto& c : centres) {
    SCOPED_TRACE(c.lon);
    // Each pass rewrites the same library header and suite header, so each result comes from its
    // own centre alone.
    editHeader(hdr,
               [&](GeneralSAR& gs) { gs.geoCoords.Center.set(c.lat, c.lon, 0.0, 20.0, 18.0); });
    ASSERT_EQ(writehdr_kestova(hdr.c_str(), name.c_str(), nullptr), 0);
    const auto h = suiteHeader(name);
    EXPECT_EQ(OtherInfoValue(*h, "UTM_HEMISPHERE"), c.hemisphere);
    EXPECT_EQ(OtherInfoValue(*h, "UTM_ZONE"), c.zone);
  }
}

// Without orbit: no state vectors, no corners, no azimuth spacing rather than a negative one.
TEST_F(Conversion, HeaderWithoutOrbitKeepsOnlyWhatItHolds) {
  const std::string raster = copySwath(1, "R1");
  auto gs = library(raster + ".hdr");
  // Orbit, state vectors and geographic coordinates are all taken out before the header is written
  // again.
  for (const auto o : {GeneralSAR::GS_ORBIT, GeneralSAR::GS_STATEVECTORS, GeneralSAR::GS_GEOCOORDS})
    gs->GSdisable(o);
  const std::string bare = work("N.hdr");
  ASSERT_EQ(gs->GSwrite(bare.c_str()), 0);
  ASSERT_EQ(writehdr_kestova(bare.c_str(), work("N_slc_hdr").c_str(), nullptr), 0);
  const auto h = suiteHeader(work("N_slc_hdr"));
  EXPECT_FALSE(isSet(F(*h, "PixelSpacingAz")));
  EXPECT_FALSE(isSet(F(*h, "LatNorthing")));
  // Zero state vector columns, a velocity of -1, and 4 rows of OtherInfo instead of the 16 listed
  // in the test above.
  EXPECT_EQ(
      std::make_tuple(F(*h, "pos_x")->columns(), D(*h, "ProcessingVelocity"), OtherInfo(*h).size()),
      std::make_tuple(0, -1.0, size_t{4}));
  // The range spacing does not depend on the orbit and is still written.
  EXPECT_NEAR(D(*h, "PixelSpacingRg"), value("Scene", "RangeSpacing"), 1e-6);
}

// Headers the suite cannot describe or read: 1, nothing written; other sample types as they are.
TEST_F(Conversion, HeadersDescribedAsTheyAreOrRefused) {
  // Each factory returns an edit that sets a single header value, so every case differs from the
  // copied header in one field only.
  const auto polarisation = [](const char* p) {
    return [p](GeneralSAR& gs) {
      std::snprintf(gs.dataSetInfo.Polarization, kParStringSize, "%s", p);
    };
  };
  const auto cells = [](int type) {
    return [type](GeneralSAR& gs) { gs.datafile.data.cell_type = type; };
  };
  const struct {
    const char* what;
    std::function<void(GeneralSAR&)> edit;
    // cellType and units are the values the suite header has to state; a null cellType means the
    // conversion must return 1.
    const char* cellType;  // null: refused
    const char* units;
  } cases[] = {{"no polarisation", polarisation(""), nullptr, nullptr},
               {"X/Y", polarisation("X/Y"), nullptr, nullptr},
               {"HH", polarisation("HH"), nullptr, nullptr},
               {"integer complex samples", cells(CT_INT32_COMPLEX), nullptr, nullptr},
               {"float samples", cells(CT_FLOAT32), "FLOAT", "AMPLITUDE"},
               {"short complex samples", cells(CT_SHORT_COMPLEX), "SHORT_COMPLEX", "SLC"},
               {"short samples", cells(CT_INT16), "SHORT", "AMPLITUDE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy under the same name, so one case's edit does not carry
    // into the next.
    const std::string raster = copySwath(1, "E");
    editHeader(raster + ".hdr", c.edit);
    const int code =
        writehdr_kestova((raster + ".hdr").c_str(), (raster + "_slc_hdr").c_str(), nullptr);
    // The error count and depth are 0 after both accepted and refused headers.
    EXPECT_EQ(std::make_tuple(ckerr_count(), ckerr_depth()), std::make_tuple(0, 0));
    if (c.cellType != nullptr) {
      ASSERT_EQ(code, 0);
      const auto h = suiteHeader(raster + "_slc_hdr");
      EXPECT_EQ(std::make_tuple(S(*h, "CellType"), S(*h, "DataUnits")),
                std::make_tuple(c.cellType, c.units));
      continue;
    }
    EXPECT_EQ(code, 1);
    // A refused header leaves neither the ".sml" nor the ".hdr" output behind.
    EXPECT_FALSE(Exists(raster + "_slc.sml"));
    EXPECT_FALSE(Exists(raster + "_slc.hdr"));
  }
  // At least one polarisation refusal wrote this message to the process log.
  EXPECT_NE(processLog().find("PROCESSING ERROR: Wrong Polarization Type"), std::string::npos);

  // A well-formed XML document with no content, next to a file that does not exist and a
  // 600-character name.
  WriteFile(work("empty.hdr"), "<?xml version=\"1.0\"?>\n<TessalXmlDoc/>\n");
  for (const std::string& bad :
       {work("absent.hdr"), work("empty.hdr"), work(std::string(600, 'x'))})
    EXPECT_EQ(writehdr_kestova(bad.c_str(), work("A_hdr").c_str(), nullptr), 1) << bad;
  // A null input name is refused with the same code, 1.
  EXPECT_EQ(writehdr_kestova(nullptr, work("A_hdr").c_str(), nullptr), 1);
  EXPECT_FALSE(Exists(work("A.sml")));
  EXPECT_EQ(ckerr_count(), 0);
}

// Reference times to the microsecond a date text keeps, the rest exactly.
template <class P>
void ExpectSameFamily(const std::vector<P>& a, const std::vector<P>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Only the azimuth reference time passes through a date text, so it is compared to 1e-6; the
    // range time and all seven coefficients have to match exactly.
    EXPECT_NEAR(a[i].taz0_s, b[i].taz0_s, 1e-6);
    EXPECT_EQ(a[i].trg0_s, b[i].trg0_s);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(a[i].pol[c], b[i].pol[c]) << c;
  }
}

// Read back, the suite header gives the library's values (one of each kind the multilook skips).
TEST_F(Conversion, RoundTripGivesBackEachKindOfValue) {
  const std::string raster = copySwath(4, "R4");
  const std::string name = raster + "_slc_hdr";
  ASSERT_EQ(writehdr_kestova((raster + ".hdr").c_str(), name.c_str(), nullptr), 0);
  auto lib = library(raster + ".hdr");
  auto back = std::make_unique<GeneralSAR>();
  // Reads the suite header back into a fresh library object; 0 means it was read.
  ASSERT_EQ(readhdr_kestova(name.c_str(), back.get()), 0);

  const GeneralSAROrbit &o = lib->orbit, &ob = back->orbit;
  ASSERT_EQ(ob.n(), o.n());
  // Three velocity components per state vector, compared exactly.
  for (int i = 0; i < 3 * o.n(); ++i) EXPECT_EQ(ob.velocities()[i], o.velocities()[i]);
  EXPECT_EQ(back->stateVectors.n(), o.n());
  EXPECT_NEAR(back->roi.roi.SlowStartTime, value("SubSwath4", "FirstLineTime"), 1e-6);
  ExpectSameFamily(back->polys.sl2gr, lib->polys.sl2gr);
  ExpectSameFamily(back->polys.sl2theta, lib->polys.sl2theta);
  EXPECT_EQ(
      std::make_tuple(back->swathInfo.Order, back->swathInfo.NoisePower, back->pulse.PulseLength),
      std::make_tuple(lib->swathInfo.Order, lib->swathInfo.NoisePower, lib->pulse.PulseLength));
  // Pointers to members run the same string comparison over the Polarization and SenseDate arrays.
  for (auto m : {&DataSetInfo_Obj::Polarization, &DataSetInfo_Obj::SenseDate})
    EXPECT_STREQ(back->dataSetInfo.*m, lib->dataSetInfo.*m);
  // "SS4" matches sub-swath 4, the one that was copied.
  EXPECT_STREQ(back->dataSetInfo.Swath, "SS4");
  EXPECT_NEAR(back->geoCoords.SouthWest.latitude, lib->geoCoords.SouthWest.latitude, 1e-6);
  EXPECT_NEAR(back->geoCoords.SouthWest.longitude, lib->geoCoords.SouthWest.longitude, 1e-6);
  // The raster named by the read-back header is the converted "_slc" file, not the copied input.
  EXPECT_EQ(back->datafile.data.name(), raster + "_slc");
  EXPECT_FALSE(back->GSexists(GeneralSAR::GS_ANTENNA));
  // Both objects are released before the count, so the check covers the state after they are
  // destroyed.
  back.reset();
  lib.reset();
  EXPECT_EQ(ckerr_count(), 0);
}

// Self-contradicting headers are refused with 1; a field the key files lack raises its code.
TEST_F(Conversion, InconsistentSuiteHeadersAreRefused) {
  const std::string raster = copySwath(1, "R1");
  const std::string name = raster + "_slc_hdr";
  // A valid suite header is written once; each case edits a fresh read of it in memory and never
  // changes the file.
  ASSERT_EQ(writehdr_kestova((raster + ".hdr").c_str(), name.c_str(), nullptr), 0);
  const struct {
    const char* what;
    std::function<void(CDescriptionHeader&)> edit;
  } cases[] = {
      {"more vectors than values",
       [](CDescriptionHeader& h) { setInteger(F(h, "nStateVectors"), 9); }},
      {"unknown cell type", [](CDescriptionHeader& h) { setString(F(h, "CellType"), "float"); }},
      {"six centroid coefficients",
       [](CDescriptionHeader& h) { setInteger(F(h, "DopCenPol_nCoeff"), 0, 6); }},
      {"date that is no date",
       [](CDescriptionHeader& h) { setString(F(h, "AzimuthStartTime"), "yesterday"); }},
      {"more rate polynomials than rows",
       [](CDescriptionHeader& h) { setInteger(F(h, "nDopRateDataSet"), 4); }},
      {"scene data of five texts",
       [](CDescriptionHeader& h) {
         // Row 4 is "SCENE DATA"; it is given five '|'-separated texts.
         CDescriptionField* f = F(h, "RasterInfo.OtherInfo");
         setStringAt(f, 4, 1, "ENVISAT-1|ENVISAT_WSS|SS1|H/H|SLANT_RANGE");
       }},
      {"negative polynomial count",
       [](CDescriptionHeader& h) { setInteger(F(h, "nSl2PhiDataSet"), -1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = suiteHeader(name);
    c.edit(*h);
    auto gs = std::make_unique<GeneralSAR>();
    // Every edited header is refused with 1 and leaves no open error depth.
    EXPECT_EQ(readpar_kestova(*h, raster.c_str(), gs.get()), 1);
    EXPECT_EQ(ckerr_depth(), 0);
  }
  auto gs = std::make_unique<GeneralSAR>();
  // A suite header that does not exist gives 9, not 1.
  EXPECT_EQ(readhdr_kestova(work("nothing_hdr").c_str(), gs.get()), 9);
  EXPECT_EQ(ckerr_count(), 0);

  // An installation whose key file lacks a field the mapping reads.
  writeKeyFile("sar_processing", "[sar_processing]\nRank = I\n");
  EXPECT_EQ(RaisedCode([&] { readhdr_kestova(name.c_str(), gs.get()); }), vlr::kCodeFieldNotFound);
}

// Converts all five sub-swaths under one root: tessal2kestova(root, calibration file, flag)
// returns 0, and each "<root>k_slc" ends up with the extracted raster's bytes.
TEST_F(Conversion, Tessal2kestovaConvertsAndMovesEverySubSwath) {
  const std::string root = work("R");
  for (int k = 1; k <= 5; ++k) copySwath(k, "R" + std::to_string(k));
  // An older R3_slc is in place beforehand; the check below shows it gets replaced by the raster.
  WriteFile(root + "3_slc", "an older raster");
  ASSERT_EQ(tessal2kestova(root.c_str(), kSampleXca.c_str(), 1), 0);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const std::string n = root + std::to_string(k);
    // The content is byte for byte the extracted raster.
    EXPECT_EQ(ReadFile(n + "_slc"), ReadFile(run_->dir + "R" + std::to_string(k)));
    // Lines with a prefix: a virtual raster, no ENVI header.
    EXPECT_FALSE(Exists(n + "_slc.hdr"));
  }
  EXPECT_EQ(ckerr_count(), 0);

  // A raster that is missing is a failure, after the sub-swaths before it.
  const std::string other = work("Q");
  for (int k = 1; k <= 5; ++k) copySwath(k, "Q" + std::to_string(k));
  // Removes only Q3, the raster of sub-swath 3, leaving its header and pattern raster in place.
  std::remove((other + "3").c_str());
  EXPECT_EQ(tessal2kestova(other.c_str(), nullptr), vlr::kLibMissing);
  // Sub-swath 2 was converted before the failure; sub-swath 4 was not reached.
  EXPECT_TRUE(Exists(other + "2_slc"));
  EXPECT_FALSE(Exists(other + "4_slc.sml"));
  EXPECT_NE(processLog().find("Cannot rename file " + other + "3"), std::string::npos);

  // A 510-character root and an empty root are both refused with 1.
  EXPECT_EQ(tessal2kestova(work(std::string(510, 'r')).c_str(), nullptr, 0), 1);
  EXPECT_EQ(tessal2kestova("", nullptr, 0), 1);
}

// A composed product: looks, the orbit's speed and the calibration file's product headers.
TEST_F(Conversion, ComposedProductCarriesTheAuxiliaryFileHeaders) {
  const std::string raster = copySwath(3, "O");
  const std::string hdr = raster + ".hdr";
  // Swath "ALL" makes this a composed product; the equatorial speed is set to 0 and 7 range looks
  // are stated.
  editHeader(hdr, [](GeneralSAR& gs) {
    std::snprintf(gs.dataSetInfo.Swath, kParStringSize, "ALL");
    gs.attitude.Eq_speed = 0.0;
    gs.dataSetInfo.RangeLooks = 7;
  });
  // Not "O_hdr": its ENVI header "O.hdr" would replace the library header.
  const std::string name = work("M_hdr");
  ASSERT_EQ(writehdr_kestova(hdr.c_str(), name.c_str(), kSampleXca.c_str()), 0);
  EXPECT_EQ(ckerr_count(), 0);
  // The two temporary headers used while composing are gone after the call.
  for (const char* temporary : {"_tmp1_hdr", "_tmp2_hdr"})
    EXPECT_FALSE(Exists(name + temporary)) << temporary;
  const auto h = suiteHeader(name);
  // The range looks the multilook states; its lines keep the input spacing.
  EXPECT_EQ(std::make_tuple(I(*h, "NAzimuthLooks"), I(*h, "NRangeLooks")), std::make_tuple(1, 7));
  // The speed expected from the truth is the azimuth spacing over the line time interval; the
  // header has to be within 0.5 % of it.
  const double speed = value("Scene", "AzimuthSpacing") / value("Scene", "LineTimeInterval");
  EXPECT_NEAR(D(*h, "ProcessingVelocity"), speed, 0.005 * speed);
  // The calibration file's own keywords, as its headers write them.
  EXPECT_EQ(S(*h, "EnvisatFixHeader.SENSING_START"), "04-FEB-2007 16:51:13.000000");
  EXPECT_EQ(S(*h, "EnvisatFixHeader.SPH_SIZE"), "+0000000378<bytes>");
  EXPECT_EQ(S(*h, "EnvisatFixHeader.DS_SIZE"), "+00000000000000026552<bytes>");

  // Auxiliary files that cannot give their headers.
  const std::string xca = ReadFile(kSampleXca);
  // Copies of the calibration file cut to 1000 and 1300 bytes; both give code 4.
  WriteFile(work("short_mph"), xca.substr(0, 1000));
  WriteFile(work("short_sph"), xca.substr(0, 1300));
  std::string noSize = xca;
  // Overwrites eight bytes at offset 1104 with "SPH_SIZX"; that file gives 1.
  noSize.replace(1104, 8, "SPH_SIZX");
  WriteFile(work("no_size"), noSize);
  std::string binary = xca;
  // Puts a NUL byte at offset 1257; that file gives 1 as well.
  binary[1247 + 10] = '\0';
  WriteFile(work("binary_sph"), binary);
  const struct {
    std::string aux;
    int code;
  } cases[] = {{work("absent"), 9},  {work("short_mph"), 4},  {work("short_sph"), 4},
               {work("no_size"), 1}, {work("binary_sph"), 1}, {"", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aux);
    EXPECT_EQ(writehdr_kestova(hdr.c_str(), name.c_str(), c.aux.c_str()), c.code);
    // The temporary headers are removed on every failure too.
    for (const char* temporary : {"_tmp1_hdr", "_tmp2_hdr"})
      EXPECT_FALSE(Exists(name + temporary)) << temporary;
    EXPECT_EQ(ckerr_count(), 0);
  }

  // Without orbit a composed product has no speed.
  auto gs = library(hdr);
  gs->GSdisable(GeneralSAR::GS_ORBIT);
  gs->GSdisable(GeneralSAR::GS_STATEVECTORS);
  ASSERT_EQ(gs->GSwrite(work("P.hdr").c_str()), 0);
  // With the orbit and state vectors disabled, the composed product is refused with 1.
  EXPECT_EQ(writehdr_kestova(work("P.hdr").c_str(), work("P_hdr").c_str(), kSampleXca.c_str()), 1);
}

}  // namespace
