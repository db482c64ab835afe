// The suite header of a converted sub-swath against the truth and the library header.
#include <cmath>
#include <string>
#include <vector>

#include "convert_fixture.h"
#include "runtime/environment.h"

namespace {

using namespace convert_test;

// Sub-swath 2 is converted with the sample calibration file, and each mapped field of the
// resulting suite header is checked against the generator's truth or against the library header
// read from the ENVI header.
TEST_F(Conversion, SubSwathHeaderHoldsEveryMappedValue) {
  const int k = 2;
  const std::string s = swath(k);
  const std::string raster = copySwath(k, "R2");
  const std::string name = raster + "_slc_hdr";
  // A stale orbit header is placed under the output name first, so the check below proves the
  // conversion does not leave it behind.
  vlr_test::WriteFile(name + "_orb.sml", "an older orbit header");
  ASSERT_EQ(writehdr_kestova((raster + ".hdr").c_str(), name.c_str(), vlr_test::kSampleXca.c_str()),
            0);
  EXPECT_FALSE(vlr_test::Exists(name + "_orb.sml"));
  EXPECT_EQ(ckerr_count(), 0);
  const auto lib = library(raster + ".hdr");
  const auto hp = suiteHeader(name);
  CDescriptionHeader& h = *hp;

  // State vectors: the library's, value for value.
  const GeneralSAROrbit& orbit = lib->orbit;
  ASSERT_EQ(I(h, "nStateVectors"), orbit.n());
  // TimeFirst is a date text that truth::Sec85 turns into seconds. The text keeps only
  // microseconds, hence the 1e-6 tolerance.
  EXPECT_NEAR(truth::Sec85(S(h, "TimeFirst")), orbit.t0(), 1e-6);
  EXPECT_EQ(D(h, "TimeDelta"), orbit.dt());
  const char* components[] = {"pos_x", "pos_y", "pos_z", "vel_x", "vel_y", "vel_z"};
  for (int c = 0; c < 6; ++c) {
    ASSERT_EQ(F(h, components[c])->columns(), orbit.n()) << components[c];
    // Positions and velocities are interleaved x, y, z per vector, so component c of vector i is
    // v[3 * i + c % 3]. For example, vel_y (c = 4) of vector 2 reads velocities()[7].
    const double* v = c < 3 ? orbit.positions() : orbit.velocities();
    for (int i = 0; i < orbit.n(); ++i) EXPECT_EQ(D(h, components[c], i), v[3 * i + c % 3]);
  }
  EXPECT_EQ(I(h, "NAzimuthLooks"), 1);
  EXPECT_EQ(I(h, "NRangeLooks"), 1);

  // Doppler centroid and rate of the sub-swath.
  double dopTime = 0, dopC0 = 0, dopC1 = 0;
  // The truth's first Doppler record holds three space-separated numbers: reference time, then
  // centroid coefficients 0 and 1.
  ASSERT_EQ(
      std::sscanf(truth(s, "DopplerRecord0").c_str(), "%lf %lf %lf", &dopTime, &dopC0, &dopC1), 3);
  ASSERT_EQ(I(h, "nDopCenDataSet"), 2);
  EXPECT_NEAR(truth::Sec85(S(h, "DopCenRefTime")), dopTime, 1e-6);
  EXPECT_NEAR(D(h, "DopCenRgRefTime"), value(s, "DopplerRangeTime"), 1e-12);
  // Index 1 is the second centroid data set, which must carry 5 coefficients.
  EXPECT_EQ(getInteger(F(h, "DopCenPol_nCoeff"), 1), 5);
  // Coefficient 0 gets an absolute tolerance, while coefficient 1 gets a relative one of one part
  // in a million.
  EXPECT_NEAR(getDoubleAt(F(h, "DopCenRangeCoeff"), 0, 0), dopC0, 1e-3);
  EXPECT_NEAR(getDoubleAt(F(h, "DopCenRangeCoeff"), 0, 1), dopC1, std::fabs(dopC1) * 1e-6);
  ASSERT_EQ(I(h, "nDopRateDataSet"), 1);
  const char* rate[] = {"FmRateC0", "FmRateC1", "FmRateC2"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(getDoubleAt(F(h, "DopRateRangeCoeff"), 0, c), value(s, rate[c]),
                std::fabs(value(s, rate[c])) * 1e-6);
  }

  // Values of the sub-swath (or, with `scene`, of the scene) in the truth.
  const struct {
    // The header field name; its value is read as a double.
    const char* field;
    // When set, the truth key is looked up in the "Scene" section instead of the sub-swath's own
    // section.
    bool scene;
    const char* key;
    // An absolute tolerance, in the field's own units.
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
  EXPECT_EQ(D(h, "RO_REF"), lib->dataSetInfo.RO_REF);
  EXPECT_EQ(I(h, "HeaderOffset"), 0);
  EXPECT_EQ(I(h, "EnvisatTwoWayAntennaElevationPatternTableNbr"), lib->antenna.PatternSamples);
  EXPECT_EQ(D(h, "IncidenceAngle"), lib->geoCoords.Center.incidence);
  EXPECT_EQ(D(h, "RangeLookAngle"), lib->geoCoords.Center.lookAngle);

  // The OtherInfo rows must come in exactly this order. The corners run 3, 4, 2, 1, with two
  // spaces before X or Y.
  const std::vector<std::string> keys = {
      "ORIGIN DATA",       "ACQUISITION TIME",  "UTM_HEMISPHERE",       "UTM_ZONE",
      "SCENE DATA",        "SOFTWARE",          "CORNER POINT 3  X",    "CORNER POINT 3  Y",
      "CORNER POINT 4  X", "CORNER POINT 4  Y", "CORNER POINT 2  X",    "CORNER POINT 2  Y",
      "CORNER POINT 1  X", "CORNER POINT 1  Y", "CENTER SCENE POINT X", "CENTER SCENE POINT Y"};
  const auto rows = OtherInfo(h);
  ASSERT_EQ(rows.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(rows[i].first, keys[i]);
  // Row 1 is ACQUISITION TIME and must equal the scene's sensing start text.
  EXPECT_EQ(rows[1].second, truth("Scene", "SensingStartText"));
  // The writer of the suite header names this program.
  EXPECT_EQ(rows[5].second, kVeloranIdentification);
  // Even though a calibration file was passed, a single sub-swath header leaves the fixed product
  // header unset.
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
    // Each case rewrites the centre in the library header and converts again to the same output
    // name, so each header read is the one just written.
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
  // Disabling these three groups before writing leaves a library header with no orbit, state
  // vectors or geocoordinates.
  for (const auto o : {GeneralSAR::GS_ORBIT, GeneralSAR::GS_STATEVECTORS, GeneralSAR::GS_GEOCOORDS})
    gs->GSdisable(o);
  const std::string bare = work("N.hdr");
  ASSERT_EQ(gs->GSwrite(bare.c_str()), 0);
  ASSERT_EQ(writehdr_kestova(bare.c_str(), work("N_slc_hdr").c_str(), nullptr), 0);
  const auto h = suiteHeader(work("N_slc_hdr"));
  // With no state vectors, each component field has zero columns.
  EXPECT_EQ(F(*h, "pos_x")->columns(), 0);
  EXPECT_FALSE(isSet(F(*h, "PixelSpacingAz")));
  // -1 marks a processing velocity that cannot be derived without an orbit.
  EXPECT_EQ(D(*h, "ProcessingVelocity"), -1.0);
  EXPECT_FALSE(isSet(F(*h, "LatNorthing")));
  // Only 4 of the 16 rows of a full header remain.
  EXPECT_EQ(OtherInfo(*h).size(), 4u);
  // Range spacing needs no orbit and is still written.
  EXPECT_NEAR(D(*h, "PixelSpacingRg"), value("Scene", "RangeSpacing"), 1e-6);
}

// Headers the suite cannot describe or read: 1, nothing written; other sample types as they are.
TEST_F(Conversion, HeadersDescribedAsTheyAreOrRefused) {
  // This returns an edit that writes p into the polarisation text. An empty p clears the field.
  const auto polarisation = [](const char* p) {
    return [p](GeneralSAR& gs) {
      std::snprintf(gs.dataSetInfo.Polarization, kParStringSize, "%s", p);
    };
  };
  // This returns an edit that only changes the raster's cell type.
  const auto cells = [](int type) {
    return [type](GeneralSAR& gs) { gs.datafile.data.cell_type = type; };
  };
  const struct {
    const char* what;
    std::function<void(GeneralSAR&)> edit;
    const char* cellType;  // null: refused
    const char* units;
  } cases[] = {{"no polarisation", polarisation(""), nullptr, nullptr},
               {"X/Y", polarisation("X/Y"), nullptr, nullptr},
               {"HH", polarisation("HH"), nullptr, nullptr},
               {"integer complex samples", cells(CT_INT32_COMPLEX), nullptr, nullptr},
               {"float samples", cells(CT_FLOAT32), "FLOAT", "AMPLITUDE"},
               {"short complex samples", cells(CT_SHORT_COMPLEX), "SHORT_COMPLEX", "SLC"},
               {"short samples", cells(CT_INT16), "SHORT", "AMPLITUDE"}};
  // Each case edits a fresh copy made by copySwath, so the outcome depends on that case's edit
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string raster = copySwath(1, "E");
    editHeader(raster + ".hdr", c.edit);
    const int code =
        writehdr_kestova((raster + ".hdr").c_str(), (raster + "_slc_hdr").c_str(), nullptr);
    // Even a refused header raises no counted error and leaves the error stack empty; the refusal
    // is seen only in the return code.
    EXPECT_EQ(ckerr_count(), 0);
    EXPECT_EQ(ckerr_depth(), 0);
    if (c.cellType != nullptr) {
      ASSERT_EQ(code, 0);
      const auto h = suiteHeader(raster + "_slc_hdr");
      EXPECT_EQ(S(*h, "CellType"), c.cellType);
      EXPECT_EQ(S(*h, "DataUnits"), c.units);
      continue;
    }
    // A refusal returns 1 and must write neither the suite header nor an ENVI header.
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(vlr_test::Exists(raster + "_slc.sml"));
    EXPECT_FALSE(vlr_test::Exists(raster + "_slc.hdr"));
  }
  // This is checked once after the loop: at least one polarisation case logs this message.
  EXPECT_NE(processLog().find("PROCESSING ERROR: Wrong Polarization Type"), std::string::npos);

  // This is an XML file with an empty root element, readable as a document but holding no header.
  vlr_test::WriteFile(work("empty.hdr"), "<?xml version=\"1.0\"?>\n<TessalXmlDoc/>\n");
  // A missing file, an empty document and an overlong name each return 1.
  for (const std::string& bad :
       {work("absent.hdr"), work("empty.hdr"), work(std::string(600, 'x'))})
    EXPECT_EQ(writehdr_kestova(bad.c_str(), work("A_hdr").c_str(), nullptr), 1) << bad;
  // A null input path is also refused with 1, and no output header appears under the A root.
  EXPECT_EQ(writehdr_kestova(nullptr, work("A_hdr").c_str(), nullptr), 1);
  EXPECT_FALSE(vlr_test::Exists(work("A.sml")));
  EXPECT_EQ(ckerr_count(), 0);
}

}  // namespace
