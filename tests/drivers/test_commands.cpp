// Import and multilook as the host runs them, read by Python and GDAL against generator truth.
#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "host_run.h"
#include "synth_geometry.h"
#include "truth_math.h"

using ::testing::HasSubstr;
using ::testing::Not;

using synth_test::SynthRun;

namespace vlr_test {
namespace {

// Argument positions of the import, then of the multilook.
constexpr size_t kImportDoris = 1, kImportXca = 2, kImportRoot = 3, kImportIns = 4;
constexpr size_t kProduct = 0, kRoot = 1, kDoris = 2, kGroundRange = 6, kTiff = 12,
                 kSaturation = 13;
constexpr const char* kOK = "OK";
// "GrSamplingStep" of the installed parameter file, metres.
constexpr double kGroundStep = 75.0;
// "GrResolution" of the slant range run: 5 range looks, the installed 120 m 3.
constexpr int kSlantResolution = 150;
// A descending scene on the real DOR_VOR orbit, an ascending one on DOR_POR.
constexpr const char* kVor = "--size tiny --pass descending";
const std::string kPor =
    "--size tiny --pass ascending --polarisation VV --seed 3 --orbit " + kSamplePor;

// The time and quality prefix of every line, and a complex float sample.
constexpr size_t kLinePrefix = 17, kRasterSample = 8;
// The first slant-range time is a 32-bit float of nanoseconds: 0.5 ns is 0.075 m.
constexpr double kSlantRangeTolerance = 0.1;
constexpr const char* kAscending =
    "--size tiny --pass ascending --polarisation VV --seed 2 --blank-start 3 --blank-end 2";

std::string Swath(const std::string& root, int k) {
  return root + std::to_string(k) + "_slc";
}

// The 14 import arguments: the product, the orbit and the output root, the rest "NotOK".
std::vector<std::string> ImportArguments(const SynthRun& run, const std::string& orbit,
                                         const std::string& root) {
  std::vector<std::string> a(14, kNotOK);
  a[kProduct] = run.product;
  a[kImportDoris] = orbit;
  a[kImportRoot] = root;
  return a;
}

// A command's arguments and what its run left.
struct CommandRun {
  std::vector<std::string> args;
  Outcome outcome;
};

class Import : public HostRunTest {
 protected:
  static const SynthRun& descending() { return scene(kVor); }
  static Outcome runTool(const std::vector<std::string>& args) {
    return RunAsHost(inst(), kImport, args);
  }
};

void ExpectImportSuccess(const Outcome& o, const std::vector<std::string>& args) {
  ExpectSuccessRecords(o, "Import ESA Products",
                       "\nINPUT ASA : [ " + args[kProduct] + " ]\nINPUT DORIS : [ " +
                           args[kImportDoris] + " ]\nINPUT ASA_XCA : [ " + args[kImportXca] +
                           " ]\nOUTPUT ROOT NAME : [ " + args[kImportRoot] + " ]");
}

// The two-way elevation gains 10^(dB/20) at 0.05-degree steps against the generator's parabola.
void ExpectElevationPattern(const SynthRun& run, const std::string& s, const SmlFields& f) {
  const long count = std::lround(Number(f, "EnvisatTwoWayAntennaElevationPatternTableNbr"));
  ASSERT_GE(count, 3);
  ASSERT_EQ(count % 2, 1);
  const double reference = Number(f, "EnvisatReferenceElevationAngle");
  EXPECT_NEAR(reference, TruthNumber(run, s, "CentreLookAngle"), 0.1);
  const double slot = TruthNumber(run, s, "XcaSlot");
  const double centre =
      TruthNumber(run, "Calibration", "ReferenceAngleSS" + s.substr(s.size() - 1));
  const std::string table = Field(f, "EnvisatTwoWayAntennaElevationPatternTable");
  ASSERT_EQ(std::count(table.begin(), table.end(), '|'), count - 1);
  for (long i = 0; i < count; ++i) {
    const double offset = reference + (i - (count - 1) / 2) * 0.05 - centre;
    const double db = -(0.75 + 0.05 * slot) * offset * offset;
    const double gain = Number(f, "EnvisatTwoWayAntennaElevationPatternTable", i);
    ASSERT_NEAR(gain, std::pow(10.0, db / 20.0), 1e-6) << "value " << i << " of " << count;
  }
}

// Metres between the point of two header fields and a truth point.
double Off(const SmlFields& f, const std::string& lat, const std::string& lon, double trueLat,
           double trueLon) {
  return truth::SurfaceDistance(Number(f, lat), Number(f, lon), trueLat, trueLon);
}

// The list file and five sub-swaths of an import; without an orbit no vectors, corners or centre.
void ExpectSubSwaths(const SynthRun& run, const std::string& root, bool withOrbit) {
  std::string list;
  for (int k = 1; k <= kSubSwaths; ++k) list += Swath(root, k) + "\n";
  EXPECT_EQ(ReadFile(root), list);
  const bool ascending = Truth(run, "Scene", "Pass") == "ASCENDING";
  for (int k = 1; k <= kSubSwaths; ++k) {
    SCOPED_TRACE("sub-swath " + std::to_string(k));
    const std::string s = SubSwath(k);
    const std::string raster = Swath(root, k);
    EXPECT_FALSE(Exists(root + std::to_string(k)));  // the raster under its final name
    EXPECT_EQ(ReadFile(raster).size(),
              std::lround(TruthNumber(run, s, "Records")) *
                  (kLinePrefix + kRasterSample * std::lround(TruthNumber(run, s, "Samples"))));

    const SmlFields f = ReadSml(raster + ".sml");
    EXPECT_EQ(Number(f, "RowPrefix"), double(kLinePrefix));
    EXPECT_NEAR(truth::Sec85(Field(f, "AzimuthStartTime")), TruthNumber(run, s, "FirstLineTime"),
                2e-6);
    EXPECT_NEAR(truth::Sec85(Field(f, "AzimuthStopTime")), TruthNumber(run, s, "LastLineTime"),
                2e-6);
    // Near, middle and far slant range.
    const double nearRange = TruthNumber(run, s, "NearRangeTime") * kHalfSpeedOfLight;
    const double farRange = TruthNumber(run, s, "FarRangeTime") * kHalfSpeedOfLight;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(Number(f, "SlantRange", i), nearRange + 0.5 * i * (farRange - nearRange),
                  kSlantRangeTolerance);
    const struct {
      const char* field;
      const char* truth;
      double tolerance;
    } counts[] = {{"NrOfLinesPerImage", "Records", 0},       {"NrOfPixelsPerLine", "Samples", 0},
                  {"PixelSpacingRg", "RangeSpacing", 1e-6},  {"PRFExtracted", "PRF", 1e-6},
                  {"Lines_per_burst", "LinesPerBurst", 0},   {"Bursts", "Bursts", 0},
                  {"Echoes_per_burst", "EchoesPerBurst", 0}, {"Rank", "Rank", 0}};
    for (const auto& c : counts)
      EXPECT_NEAR(Number(f, c.field), TruthNumber(run, s, c.truth), c.tolerance) << c.field;
    EXPECT_EQ(Field(f, "OtherInfo.SCENE DATA"), "ENVISAT-1|ENVISAT_WSS|SS" + std::to_string(k) +
                                                    "|" + Truth(run, "Scene", "Polarisation") +
                                                    "|" + Truth(run, "Scene", "Pass") +
                                                    "|SLANT_RANGE");
    ExpectElevationPattern(run, s, f);

    if (!withOrbit) {
      EXPECT_EQ(Number(f, "nStateVectors"), 0.0);
      EXPECT_EQ(Number(f, "SceneHeading"), -999.0);
      EXPECT_EQ(Field(f, "PixelSpacingAz"), "");
      EXPECT_EQ(f.count("OtherInfo.CORNER POINT 1  X"), 0u);
      continue;
    }
    EXPECT_GT(Number(f, "nStateVectors"), 0.0);
    EXPECT_NEAR(Number(f, "PixelSpacingAz"), TruthNumber(run, "Scene", "AzimuthSpacing"),
                0.01 * TruthNumber(run, "Scene", "AzimuthSpacing"));

    // Corners 3 NW, 4 NE, 2 SW, 1 SE; looking right, a descending pass starts in
    // the north with near range to the east, an ascending one the other way.
    const struct {
      const char* number;
      const char* descending;
      const char* ascending;
    } corners[] = {{"3", "FirstFar", "LastNear"},
                   {"4", "FirstNear", "LastFar"},
                   {"2", "LastFar", "FirstNear"},
                   {"1", "LastNear", "FirstFar"}};
    for (const auto& c : corners) {
      const std::string corner = ascending ? c.ascending : c.descending;
      const std::string key = std::string("OtherInfo.CORNER POINT ") + c.number + "  ";
      EXPECT_LT(Off(f, key + "Y", key + "X", TruthNumber(run, s, corner + "Lat"),
                    TruthNumber(run, s, corner + "Lon")),
                1.0)
          << "corner " << c.number << " against " << corner;
    }
    const double lat = TruthNumber(run, s, "CentreLat");
    const double lon = TruthNumber(run, s, "CentreLon");
    EXPECT_LT(Off(f, "OtherInfo.CENTER SCENE POINT Y", "OtherInfo.CENTER SCENE POINT X", lat, lon),
              1.0);
    EXPECT_NEAR(Number(f, "SceneHeading"), TruthNumber(run, s, "CentreHeading"), 0.1);
    EXPECT_LT(Off(f, "LatNorthing", "LonEasting", lat, lon), 1.0);
  }
}

// GDAL reads the product's I and Q via the virtual raster; by the raster's name the same or none.
void ExpectGdalReadsTheProductSamples(const SynthRun& run, const std::string& root,
                                      const std::string& scratch) {
  const std::vector<uint8_t> product = synth_test::read_file(run.product);
  for (int k = 1; k <= kSubSwaths; ++k) {
    SCOPED_TRACE("sub-swath " + std::to_string(k));
    const std::string s = SubSwath(k);
    const size_t samples = static_cast<size_t>(TruthNumber(run, s, "Samples"));
    const size_t records = static_cast<size_t>(TruthNumber(run, s, "Records"));
    const size_t offset = static_cast<size_t>(TruthNumber(run, s, "MdsOffset"));
    const size_t recordSize = static_cast<size_t>(TruthNumber(run, s, "RecordSize"));
    ASSERT_EQ(recordSize, kLinePrefix + 4 * samples);
    ASSERT_LE(offset + recordSize * records, product.size());
    const std::string raw = scratch + "gdal_" + std::to_string(k) + ".bin";
    ASSERT_EQ(
        synth_test::shell("gdal_translate -q -of ENVI '" + Swath(root, k) + ".vrt' '" + raw + "'"),
        0);
    const std::vector<uint8_t> out = synth_test::read_file(raw);
    ASSERT_EQ(out.size(), records * samples * kRasterSample);
    size_t mismatches = 0;
    for (size_t r = 0; r < records; ++r) {
      const uint8_t* in = product.data() + offset + recordSize * r + kLinePrefix;
      for (size_t i = 0; i < 2 * samples; ++i) {
        float v;
        std::memcpy(&v, out.data() + (r * 2 * samples + i) * sizeof(float), sizeof(float));
        if (v != static_cast<float>(synth_test::be16(in + 2 * i))) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0u);

    const std::string byName = raw + ".by_name";
    if (synth_test::shell("gdal_translate -q -of ENVI '" + Swath(root, k) + "' '" + byName +
                          "' 2> /dev/null") == 0) {
      EXPECT_TRUE(synth_test::read_file(byName) == out) << "GDAL reads another image";
    }
  }
}

// Descending with listed auxiliary files, ascending with blank records and named ones, no orbit.
TEST_F(Import, SubSwathsMatchTheGeneratorsTruth) {
  for (const char* kind : {"descending", "ascending", "no orbit"}) {
    SCOPED_TRACE(kind);
    const bool up = std::string(kind) == "ascending", orbit = std::string(kind) != "no orbit";
    const SynthRun& run = up ? scene(kAscending) : descending();
    std::vector<std::string> args =
        ImportArguments(run, orbit ? orbitOf(run) : kNotOK, folder(kind) + "R");
    useAuxiliaryListOf(descending());
    if (up) {
      args[kImportXca] = run.dir + Truth(run, "Scene", "XcaFile");
      args[kImportIns] = run.dir + Truth(run, "Scene", "InsFile");
    }
    ExpectImportSuccess(runTool(args), args);
    ExpectSubSwaths(run, args[kImportRoot], orbit);
    if (orbit) ExpectGdalReadsTheProductSamples(run, args[kImportRoot], folder("gdal"));
  }
}

TEST_F(Import, ASecondImportOverTheSameRootReplacesEverything) {
  const SynthRun& first = descending();
  const SynthRun& second = scene("--size small --seed 4");
  ASSERT_NE(TruthNumber(first, SubSwath(1), "Records"),
            TruthNumber(second, SubSwath(1), "Records"));
  const std::string dir = folder("twice");
  const std::string root = dir + "R";
  useAuxiliaryListOf(first);
  ExpectImportSuccess(runTool(ImportArguments(first, orbitOf(first), root)),
                      ImportArguments(first, orbitOf(first), root));
  useAuxiliaryListOf(second);
  const std::vector<std::string> args = ImportArguments(second, orbitOf(second), root);
  ExpectImportSuccess(runTool(args), args);
  ExpectSubSwaths(second, root, true);
  // Nothing else: the library headers and pattern rasters stay beside them.
  std::set<std::string> expected = {"R"};
  for (int k = 1; k <= kSubSwaths; ++k) {
    for (const char* suffix : {".hdr", "_pattern", "_slc", "_slc.sml", "_slc.vrt"})
      expected.insert("R" + std::to_string(k) + suffix);
  }
  EXPECT_EQ(FolderNames(dir), expected);

  // A failing import over the same root takes the list file with it.
  std::vector<std::string> failing = args;
  failing[kProduct] = folder("twice_bad") + "bad.N1";
  std::string bytes = ReadFile(second.product);
  bytes[bytes.find("MDS1_TX_RX_POLAR=\"") + 18] = 'X';  // no import knows "X/H"
  WriteFile(failing[kProduct], bytes);
  ExpectFailureRecords(runTool(failing), 1, "", "Import ESA Products", "Wrong Polarization Type");
  EXPECT_FALSE(Exists(root));
}

// The zero-Doppler point at time t `distance` m along the ground from that of range time nearTau.
synth::Vec3 GroundRangePoint(const synth::Trajectory& orbit, double t, double nearTau,
                             double distance) {
  // Over slant-range steps of 10 m the ground is straight to under a millimetre.
  constexpr double kStep = 10.0 / kHalfSpeedOfLight;
  const synth::State s = orbit.at(t);
  const double step = distance >= 0.0 ? kStep : -kStep;
  synth::GroundPoint a, b;
  synth::zero_doppler_point(s, nearTau, &a);
  double travelled = 0.0;
  for (double tau = nearTau + step;; tau += step) {
    if (!synth::zero_doppler_point(s, tau, &b)) return {};
    const double piece = synth::norm(b.x - a.x);
    if (travelled + piece >= std::fabs(distance)) {
      const double f = (std::fabs(distance) - travelled) / piece;
      return a.x + f * (b.x - a.x);
    }
    travelled += piece;
    a = b;
  }
}

// A ground control point as gdalinfo lists it.
struct Gcp {
  double pixel = 0, line = 0, lon = 0, lat = 0;
};

class MultilookCommand : public HostRunTest {
 protected:
  void TearDown() override { parameters({}); }
  static const SynthRun& vor() { return scene(kVor); }
  static const SynthRun& por() { return scene(kPor); }
  static std::vector<std::string> arguments(const SynthRun& run, const std::string& root) {
    std::vector<std::string> a(14, kNotOK);
    a[kProduct] = run.product;
    a[kRoot] = root;
    a[kDoris] = orbitOf(run);
    return a;
  }
  // A run over a new folder with the parameter file edited and arguments set.
  static CommandRun runWith(const SynthRun& run, const std::string& name,
                            const std::map<std::string, std::string>& edits,
                            const std::map<size_t, std::string>& set) {
    CommandRun m{arguments(run, folder(name) + "R"), {}};
    for (const auto& [at, value] : set) m.args[at] = value;
    parameters(edits);
    useAuxiliaryListOf(run);
    m.outcome = RunAsHost(inst(), kMultilook, m.args);
    parameters({});
    return m;
  }
  // Ground range asked for by the command, slant range by the parameter file.
  static const CommandRun& groundRun() {
    static const CommandRun r = runWith(vor(), "ground", {{"Sl2Gr", "0"}},
                                        {{kGroundRange, kOK}, {kTiff, kOK}, {kSaturation, "2"}});
    return r;
  }
  // The other way round; "ok" is not "OK" for either switch.
  static const CommandRun& slantRun() {
    static const CommandRun r = runWith(
        vor(), "slant", {{"Sl2Gr", "1"}, {"GrResolution", std::to_string(kSlantResolution)}},
        {{kGroundRange, "ok"}, {kTiff, "ok"}});
    return r;
  }
  // The preliminary orbit, ground range and TIFF, installed parameters.
  static const CommandRun& porRun() {
    static const CommandRun r = runWith(por(), "por", {}, {{kGroundRange, kOK}, {kTiff, kOK}});
    return r;
  }
};

void ExpectSuccess(const Outcome& o, const std::vector<std::string>& args) {
  ExpectSuccessRecords(o, "Multilooking ASA WSS",
                       "\nINPUT ASA_RS : [ " + args[kProduct] + " ]\nOUTPUT ROOT NAME : [ " +
                           args[kRoot] + " ]\nINPUT DORIS : [ " + args[kDoris] + " ]");
}

// The output over root ("_gr" or "_pwr") beside the import's list file, no other geometry's files.
SmlFields ExpectOutput(const SynthRun& run, const std::string& root, bool ground) {
  std::string list;
  for (int k = 1; k <= kSubSwaths; ++k) list += root + std::to_string(k) + "_slc\n";
  EXPECT_EQ(ReadFile(root), list);
  const std::string output = root + (ground ? "_gr" : "_pwr");
  EXPECT_FALSE(Exists(root + (ground ? "_pwr" : "_gr")));
  for (int k = 1; k <= kSubSwaths; ++k) EXPECT_FALSE(Exists(output + "SS" + std::to_string(k)));

  const SmlFields f = ReadSml(output + ".sml");
  const long lines = std::lround(Number(f, "NrOfLinesPerImage"));
  const long samples = std::lround(Number(f, "NrOfPixelsPerLine"));
  EXPECT_EQ(ReadFile(output).size(), static_cast<size_t>(lines * samples) * sizeof(float));
  EXPECT_EQ(Field(f, "Projection"), ground ? "GROUND_RANGE" : "SLANT_RANGE");
  // A ground-range image states its ground spacing as it is.
  if (ground) {
    EXPECT_THAT(ReadFile(output + ".hdr"), HasSubstr("\npixel size = {75, "));
  }
  EXPECT_EQ(Field(f, "OrbitConfiguration"), Truth(run, "Scene", "Pass"));
  EXPECT_NEAR(std::atof(Field(f, "SceneHeading").c_str()),
              TruthNumber(run, "Scene", "CentreHeading"), 0.1);

  EXPECT_EQ(Field(f, "OtherInfo.SCENE DATA"),
            "ENVISAT-1|ENVISAT_WSM|ALL|" + Truth(run, "Scene", "Polarisation") + "|" +
                Truth(run, "Scene", "Pass") + (ground ? "|GROUND_RANGE" : "|SLANT_RANGE"));
  EXPECT_EQ(Field(f, "OtherInfo.ORIGIN DATA"), ground ? "ENVISAT_WS_GR" : "ENVISAT_WS_SR");
  // The fixed header comes from the calibration file chosen from the list.
  std::string product = Field(f, "PRODUCT");
  product.erase(product.find_last_not_of(' ') + 1);
  EXPECT_EQ(product, Truth(run, "Scene", "XcaFile"));

  // One output line per input line interval over the scene.
  const double span =
      TruthNumber(run, "Scene", "SensingStop") - TruthNumber(run, "Scene", "SensingStart");
  EXPECT_NEAR(lines, span / TruthNumber(run, "Scene", "LineTimeInterval") + 1.0, 1.0);
  return f;
}

// Ground range from the near to the far edge at time t (default: the first line).
double SwathWidthOnGround(const SynthRun& run, double t = NAN) {
  synth::DorisTrajectory orbit;
  std::string error;
  EXPECT_TRUE(orbit.load(run.dir + Truth(run, "Scene", "OrbitFile"), &error)) << error;
  const synth::State s = orbit.at(std::isnan(t) ? TruthNumber(run, "Scene", "SensingStart") : t);
  const double near = TruthNumber(run, SubSwath(1), "NearRangeTime");
  const double far = TruthNumber(run, SubSwath(kSubSwaths), "FarRangeTime");
  constexpr int kPieces = 1000;
  double width = 0.0;
  synth::GroundPoint a, b;
  synth::zero_doppler_point(s, near, &a);
  for (int i = 1; i <= kPieces; ++i) {
    synth::zero_doppler_point(s, near + (far - near) * i / kPieces, &b);
    width += synth::norm(b.x - a.x);
    a = b;
  }
  return width;
}

// The floats of a raster file in host order.
std::vector<float> Floats(const std::string& path) {
  const std::vector<uint8_t> bytes = synth_test::read_file(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// What GDAL reads from `source` by that name; empty when it refuses it.
std::vector<uint8_t> GdalCopy(const std::string& source, const std::string& copy) {
  if (synth_test::shell("gdal_translate -q -of ENVI '" + source + "' '" + copy + "'") != 0)
    return {};
  return synth_test::read_file(copy);
}

// A ground-range TIFF: control points within a pixel of the generator's ground, also at corners.
void ExpectTiff(const SynthRun& run, const std::string& output) {
  SCOPED_TRACE(output);
  const SmlFields f = ReadSml(output + ".sml");
  const long lines = std::lround(Number(f, "NrOfLinesPerImage"));
  const long samples = std::lround(Number(f, "NrOfPixelsPerLine"));
  EXPECT_EQ(Field(ReadSml(output + ".tif.sml"), "CellType"), "UNSIGNED_BYTE");

  const RunResult r = RunProgram({"/usr/bin/env", "gdalinfo", output + ".tif"}, {}, true);
  ASSERT_EQ(r.status, 0) << r.err;
  int width = 0, height = 0;
  std::vector<Gcp> gcps;
  std::istringstream info(r.out);
  for (std::string line; std::getline(info, line);) {
    Gcp g;
    double z = 0;
    if (std::sscanf(line.c_str(), "Size is %d, %d", &width, &height) == 2) continue;
    // "          (0.5,0.5) -> (12.3,45.6,0)"
    if (std::sscanf(line.c_str(), " (%lf,%lf) -> (%lf,%lf,%lf)", &g.pixel, &g.line, &g.lon, &g.lat,
                    &z) == 5)
      gcps.push_back(g);
  }
  EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(samples, lines));
  ASSERT_FALSE(gcps.empty()) << "no ground control points:\n" << r.out;
  EXPECT_THAT(r.out, HasSubstr("WGS 84"));

  synth::DorisTrajectory orbit;
  std::string error;
  ASSERT_TRUE(orbit.load(run.dir + Truth(run, "Scene", "OrbitFile"), &error)) << error;
  const double start = TruthNumber(run, "Scene", "SensingStart");
  const double interval = TruthNumber(run, "Scene", "LineTimeInterval");
  const double nearTau = TruthNumber(run, SubSwath(1), "NearRangeTime");
  const double pixel = std::hypot(kGroundStep, TruthNumber(run, "Scene", "AzimuthSpacing"));
  // GDAL places pixel i between i and i + 1: its centre is at i + 0.5.
  for (const Gcp& g : gcps) {
    const double t = start + (g.line - 0.5) * interval;
    const synth::Vec3 truth = GroundRangePoint(orbit, t, nearTau, (g.pixel - 0.5) * kGroundStep);
    EXPECT_LE(truth::Distance(truth::EarthFixed(g.lat, g.lon), {truth.x, truth.y, truth.z}), pixel)
        << "GCP (" << g.pixel << ", " << g.line << ") -> (" << g.lon << ", " << g.lat << ")";
  }
  const struct {
    double pixel, line;
    const char* truth;
  } corners[] = {{0.5, 0.5, "SphFirstNear"},
                 {samples - 0.5, 0.5, "SphFirstFar"},
                 {0.5, lines - 0.5, "SphLastNear"},
                 {samples - 0.5, lines - 0.5, "SphLastFar"}};
  for (const auto& c : corners) {
    SCOPED_TRACE(c.truth);
    const auto at = std::find_if(gcps.begin(), gcps.end(), [&](const Gcp& g) {
      return std::hypot(g.pixel - c.pixel, g.line - c.line) <= 1.0;
    });
    ASSERT_NE(at, gcps.end()) << "no ground control point at this corner";
    EXPECT_LE(truth::SurfaceDistance(at->lat, at->lon,
                                     TruthNumber(run, "Scene", std::string(c.truth) + "Lat"),
                                     TruthNumber(run, "Scene", std::string(c.truth) + "Lon")),
              pixel);
  }
}

// Ground and slant range of the descending scene, ground range of the ascending one.
TEST_F(MultilookCommand, OutputsMatchTheGeneratedScene) {
  ExpectSuccess(porRun().outcome, porRun().args);
  ExpectOutput(por(), porRun().args[kRoot], true);
  ExpectSuccess(groundRun().outcome, groundRun().args);
  const SmlFields ground = ExpectOutput(vor(), groundRun().args[kRoot], true);
  // Samples every GrSamplingStep from the near edge to the far edge.
  EXPECT_NEAR(std::lround(Number(ground, "NrOfPixelsPerLine")),
              SwathWidthOnGround(vor()) / kGroundStep + 1.0, 1.0);

  ExpectSuccess(slantRun().outcome, slantRun().args);
  const SmlFields slant = ExpectOutput(vor(), slantRun().args[kRoot], false);
  // The slant range of the five sub-swaths, plus at most the fifth one's padding.
  const double near = TruthNumber(vor(), SubSwath(1), "NearRangeTime");
  const double lastNear = TruthNumber(vor(), SubSwath(kSubSwaths), "NearRangeTime");
  const double far = TruthNumber(vor(), SubSwath(kSubSwaths), "FarRangeTime");
  const double span = (far - near) * kHalfSpeedOfLight;
  const double padding = 0.1 * (far - lastNear) * kHalfSpeedOfLight;
  const double spacing = std::atof(Field(slant, "PixelSpacingRg").c_str());
  const double width = std::lround(Number(slant, "NrOfPixelsPerLine")) * spacing;
  EXPECT_GE(width, span - spacing);
  EXPECT_LE(width, span + padding + spacing);
  EXPECT_FALSE(Exists(slantRun().args[kRoot] + "_pwr.tif"));
  EXPECT_THAT(slantRun().outcome.log, Not(HasSubstr("MAKE TIFF OF FILE")));
  // The range looks of the resolution asked for, one azimuth look.
  EXPECT_EQ(std::make_tuple(Field(ground, "NRangeLooks"), Field(slant, "NRangeLooks"),
                            Field(ground, "NAzimuthLooks"), Field(slant, "NAzimuthLooks")),
            std::make_tuple("3", "5", "1", "1"));
}

// A long scene at a fine step: as wide as its widest line, every line ending at its own far edge.
TEST_F(MultilookCommand, GroundRangeKeepsTheFarEdgeOfEveryLine) {
  constexpr double kFineStep = 10.0;  // m
  constexpr long kMargin = 40;        // lines at either end that the burst taper darkens
  const SynthRun& run = scene("--size small --bursts 90 --pass descending");
  const CommandRun m = runWith(run, "long", {{"GrSamplingStep", "10"}, {"GrResolution", "30"}},
                               {{kGroundRange, kOK}});
  ExpectSuccess(m.outcome, m.args);
  const std::string output = m.args[kRoot] + "_gr";
  const SmlFields f = ReadSml(output + ".sml");
  const long lines = std::lround(Number(f, "NrOfLinesPerImage"));
  const long samples = std::lround(Number(f, "NrOfPixelsPerLine"));
  ASSERT_GT(lines, 2 * kMargin);
  const std::vector<float> image = Floats(output);
  ASSERT_EQ(image.size(), static_cast<size_t>(lines * samples));
  // The last sample of a line that holds data.
  auto lastData = [&](long line) {
    long k = samples - 1;
    while (k >= 0 && image[line * samples + k] == 0.0f) --k;
    return k;
  };
  // The generator's far edge of a line, in output samples.
  const double start = TruthNumber(run, "Scene", "SensingStart");
  const double interval = TruthNumber(run, "Scene", "LineTimeInterval");
  auto edge = [&](long line) {
    return SwathWidthOnGround(run, start + line * interval) / kFineStep;
  };
  const double first = edge(0), last = edge(lines - 1);
  ASSERT_GT(std::fabs(first - last), 8.0) << "the scene is too short to show the far edge move";
  EXPECT_NEAR(samples, std::max(first, last) + 1.0, 1.5);
  // Within about half an input sample of the last input sample's position.
  for (const long line : {kMargin, lines / 2, lines - 1 - kMargin})
    EXPECT_NEAR(lastData(line), edge(line), 1.5) << "line " << line;
}

// Blank records at either end, their times zero or nominal, change nothing of the grid.
TEST_F(MultilookCommand, BlankRecordsAtEitherEndMultilook) {
  const SmlFields plain = ReadSml(groundRun().args[kRoot] + "_gr.sml");
  for (const bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "zero times" : "nominal times");
    // The whole first burst and the first line of the last one are blank.
    const SynthRun& run = scene(std::string("--size tiny --pass descending --blank-start 60 "
                                            "--blank-end 60") +
                                (zero ? " --blank-zero-time" : ""));
    const CommandRun m =
        runWith(run, zero ? "blank_zero" : "blank_nominal", {}, {{kGroundRange, kOK}});
    ExpectSuccess(m.outcome, m.args);
    const SmlFields f = ExpectOutput(run, m.args[kRoot], true);
    EXPECT_EQ(Field(f, "NrOfLinesPerImage"), Field(plain, "NrOfLinesPerImage"));
    EXPECT_EQ(Field(f, "NrOfPixelsPerLine"), Field(plain, "NrOfPixelsPerLine"));
  }
}

// The antenna flag changes nothing; "<root>_geo.tif" is written only when asked for.
TEST_F(MultilookCommand, ParameterFileSwitches) {
  const CommandRun antenna = runWith(
      vor(), "antenna",
      {{"Sl2Gr", "1"}, {"RgAnt_flag", "1"}, {"GrResolution", std::to_string(kSlantResolution)}},
      {});
  ExpectSuccess(antenna.outcome, antenna.args);
  const std::string flagged = ReadFile(antenna.args[kRoot] + "_pwr");
  ASSERT_FALSE(flagged.empty());
  EXPECT_TRUE(flagged == ReadFile(slantRun().args[kRoot] + "_pwr"))
      << "the antenna correction changed the image";

  EXPECT_FALSE(Exists(groundRun().args[kRoot] + "_geo.tif"));
  const CommandRun geocoded = runWith(vor(), "geocoded", {{"Geocode", "1"}},
                                      {{kGroundRange, kOK}, {kTiff, kOK}, {kSaturation, "2"}});
  ExpectSuccess(geocoded.outcome, geocoded.args);
  EXPECT_TRUE(Exists(geocoded.args[kRoot] + "_geo.tif"));
  EXPECT_TRUE(Exists(geocoded.args[kRoot] + "_geo.tif.sml"));
  // The other outputs are those of a run without it.
  EXPECT_TRUE(ReadFile(geocoded.args[kRoot] + "_gr") == ReadFile(groundRun().args[kRoot] + "_gr"));
}

TEST_F(MultilookCommand, TiffOpensInGdalWithControlPointsOnTheScene) {
  ExpectTiff(vor(), groundRun().args[kRoot] + "_gr");  // descending scene, DOR_VOR
  ExpectTiff(por(), porRun().args[kRoot] + "_gr");     // ascending scene, DOR_POR
  EXPECT_THAT(groundRun().outcome.log,
              HasSubstr("MAKE TIFF OF FILE [" + groundRun().args[kRoot] + "_gr]"));
}

// Withdrawn in any phase, a run ends with 326400 leaving no file; an earlier run's outputs stay.
TEST_F(MultilookCommand, AWithdrawnRunLeavesNothingBehind) {
  ASSERT_EQ(groundRun().outcome.status, 0) << groundRun().outcome.error;
  const std::string earlierDir = folder("ground");
  const std::map<std::string, std::string> earlier = FolderFiles(earlierDir);
  ASSERT_GT(earlier.size(), 20u);

  const struct {
    const char* word;
    const char* phase;  // the working file's message or the process label
    int percent = 50;
    bool byTiffCheck = false;  // stopped by the check before the export
  } cases[] = {{kImport, "Extracting data..."},
               {kMultilook, "MULTILOOK PROCESSING"},
               {kMultilook, "MULTILOOK SWATHS RECOMPOSITION"},
               {kMultilook, "Tiff generation ..."},
               {kMultilook, "GEOCODING", 0, true}};
  parameters({{"Geocode", "1"}});
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    const std::string dir = folder("withdrawn" + std::to_string(++n));
    const bool import = std::string(c.word) != kMultilook;
    std::vector<std::string> args =
        import ? ImportArguments(vor(), orbitOf(vor()), dir + "R") : arguments(vor(), dir + "R");
    if (!import) args[kGroundRange] = args[kTiff] = kOK;
    useAuxiliaryListOf(vor());
    const Outcome o = RunAsHost(
        inst(), c.word, args,
        {{"VELORAN_TEST_WITHDRAW_AT", std::string(c.phase) + "@" + std::to_string(c.percent)}});
    ExpectFailureRecords(o, 326400, c.byTiffCheck ? "" : inst().workingFile() + "\n",
                         import ? "Import ESA Products" : "Multilooking ASA WSS",
                         "[ERROR ID : 326400]");
    EXPECT_EQ(FolderNames(dir), std::set<std::string>());
  }
  parameters({});
  EXPECT_TRUE(FolderFiles(earlierDir) == earlier) << "an earlier run's outputs changed";
  EXPECT_TRUE(Exists(vor().product));
}

// By name GDAL reads the power images' floats and the TIFF: 0 at nulls, greys in amplitude order.
TEST_F(MultilookCommand, EveryOutputOpensInGdalByItsOwnName) {
  const std::string copy = folder("gdal") + "copy";
  for (const std::string& output :
       {groundRun().args[kRoot] + "_gr", slantRun().args[kRoot] + "_pwr"}) {
    SCOPED_TRACE(output);
    const SmlFields f = ReadSml(output + ".sml");
    ASSERT_EQ(Field(f, "CellType"), "FLOAT");
    EXPECT_TRUE(GdalCopy(output, copy) == synth_test::read_file(output))
        << "GDAL does not read the image's own floats";
  }

  const std::string image = groundRun().args[kRoot] + "_gr";
  const std::vector<float> values = Floats(image);
  const std::vector<uint8_t> grey = GdalCopy(image + ".tif", copy);
  ASSERT_EQ(grey.size(), values.size());
  std::vector<size_t> order;
  size_t nullMismatches = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if ((grey[i] == 0) != (values[i] == 0.0f)) ++nullMismatches;
    if (values[i] != 0.0f) order.push_back(i);
  }
  EXPECT_EQ(nullMismatches, 0u);
  ASSERT_GT(order.size(), values.size() / 2);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  size_t inversions = 0;
  for (size_t j = 1; j < order.size(); ++j)
    if (grey[order[j]] < grey[order[j - 1]]) ++inversions;
  EXPECT_EQ(inversions, 0u);
}

// Each way either command ends early: its code in the records, nothing the run began left.
TEST_F(MultilookCommand, EveryFailureEndsWithItsCodeInTheRecords) {
  const SynthRun& run = vor();
  const std::string xca = run.dir + Truth(run, "Scene", "XcaFile");
  const std::string product = ReadFile(run.product);
  const std::string missingOrbit = folder("failures") + "DOR_VOR_AXVF-P_missing";
  using Prepare = std::function<void(const std::string& dir, std::vector<std::string>& args)>;
  struct Case {
    const char* word;  // the command
    const char* what;
    int code;
    std::string extra;    // text after "[EC : code]\n" in the error file
    std::string logText;  // text in Process.log
    Prepare prepare;      // readies the case in its folder (ends with '/')
  };
  auto argument = [](size_t at, const std::string& value) -> Prepare {
    return [=](const std::string&, std::vector<std::string>& a) { a[at] = value; };
  };
  auto inTheWay = [](const std::string& name) -> Prepare {
    return [=](const std::string& dir, std::vector<std::string>&) {
      std::filesystem::create_directories(dir + name);
    };
  };
  const Prepare noValidAuxiliary = [&](const std::string&, std::vector<std::string>&) {
    WriteFile(desFolder() + "ASA_AUX_list.dat",
              "[ASA_XCA_0]\nStartDate = 01-JAN-2000 00:00:00\nStopDate = 01-JAN-2001 00:00:00\n"
              "FileName = " +
                  Truth(run, "Scene", "XcaFile") + "\n");
  };
  // The product under its own name, cut inside its third sub-swath.
  const Prepare truncated = [&](const std::string& dir, std::vector<std::string>& a) {
    a[kProduct] = dir + Truth(run, "Scene", "Product");
    WriteFile(a[kProduct], product.substr(0, std::stoul(Truth(run, SubSwath(3), "MdsOffset"))));
  };
  const Prepare calibrationAsProduct = [&](const std::string&, std::vector<std::string>& a) {
    a[kProduct] = a[kImportXca] = a[kImportIns] = xca;
  };
  const Case cases[] = {
      {kImport, "no product", 456962, "ASA_XXX\n", "\nINPUT ASA : [ NotOK ]",
       argument(kProduct, kNotOK)},
      // "NotOK" is compared whole: a longer text is a file name.
      {kImport, "a product that does not open", 9, "", "File not opened!",
       argument(kProduct, "NotOKay")},
      {kImport, "a calibration file as product", 456962, "WSS\n",
       "Input file is not a ASA_WSS dataset", calibrationAsProduct},
      {kImport, "a missing orbit file", 9, "", "Orbit file " + missingOrbit + ": ",
       argument(kImportDoris, missingOrbit)},
      {kImport, "a product cut inside its third sub-swath", 4, "", "file : images_v2", truncated},
      {kImport, "an output folder that is a file", 9, "", "File not opened!",
       argument(kImportRoot, xca + "/R")},
      {kMultilook, "no product", 456962, "WSS\n", "\nINPUT ASA_RS : [ NotOK ]",
       argument(kProduct, kNotOK)},
      {kMultilook, "a calibration file as product", 456962, "WSS\n", "INVALID INPUT",
       argument(kProduct, xca)},
      {kMultilook, "no output root", 456962, "OUTNAME\n", "OUTPUT ROOT NAME : [ NotOK ]",
       argument(kRoot, kNotOK)},
      {kMultilook, "no orbit", 456962, "DOR_VOR\n", "INPUT DORIS : [ NotOK ]",
       argument(kDoris, kNotOK)},
      {kMultilook, "a missing orbit file", 456962, "DOR_VOR\n", "Orbit file " + missingOrbit + ": ",
       argument(kDoris, missingOrbit)},
      {kMultilook, "no auxiliary file valid at the sensing start", 130560, "findaux()\n",
       "file : find_aux", noValidAuxiliary},
      {kMultilook, "a product cut inside its third sub-swath", 130560, "images run()\n",
       "file : images_v2", truncated},
      {kMultilook, "a list file that cannot be created", 9, "", "File not opened!",
       inTheWay("R.list_tmp")},
      {kMultilook, "a processor header that cannot be written", 130560, "mlook writepar()\n",
       "PROCESSING STEP FAILED", inTheWay("R_pwr.hdr")},
      {kMultilook, "a suite header that cannot be written", 261124, "", "R_pwr.sml",
       inTheWay("R_pwr.sml")},
      {kMultilook, "a map code no projection has", 130560, "geocode(): EPSG code 99999",
       "EPSG code 99999 is unknown",
       [](const std::string&, std::vector<std::string>& a) {
         a[kGroundRange] = a[kTiff] = kOK;
         parameters({{"Geocode", "1"}, {"MapEPSG", "99999"}});
       }},
      // Thirteen arguments: the list file is named, and the last one read.
      {kMultilook, "thirteen arguments", 456962, inst().working() + "args.txt\n",
       " Parameter 12 (NotOK)\n",
       [](const std::string&, std::vector<std::string>& a) { a.pop_back(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool import = std::string(c.word) != kMultilook;
    const std::string dir = folder("failure" + std::to_string(++n));
    std::vector<std::string> args =
        import ? ImportArguments(run, orbitOf(run), dir + "R") : arguments(run, dir + "R");
    useAuxiliaryListOf(run);
    c.prepare(dir, args);
    const std::set<std::string> prepared = FolderNames(dir);
    const Outcome o = RunAsHost(inst(), c.word, args);
    ExpectFailureRecords(o, c.code, c.extra,
                         import ? "Import ESA Products" : "Multilooking ASA WSS", c.logText);
    EXPECT_EQ(FolderNames(dir), prepared);
    parameters({});
  }
}

}  // namespace
}  // namespace vlr_test
