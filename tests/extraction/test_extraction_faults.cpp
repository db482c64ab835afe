// Products refused or partly trusted, patterns refused, the run without the copy, parameters.
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "extraction/asar_annotation.h"
#include "extraction/elevation_pattern.h"
#include "extraction_fixture.h"
#include "metadata_sections/antenna_pattern.h"
#include "raster/cell_type.h"
#include "raster/data_file.h"
#include "runtime/ckerr.h"
#include "runtime/raise.h"

namespace {

using namespace extraction_test;

// Damaged products: a documented code, and no raster or header left, of any image.
TEST(BadProducts, RefusedWithACodeAndNoOutputLeft) {
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"--truncate 300000", 4},                  // inside the measurement data
      {"--truncate 20000", 4},                   // inside the annotation
      {"--dsd-beyond-end 1", 4},                 // main processing parameters
      {"--dsd-beyond-end 9", 4},                 // third measurement data set
      {"--zero-count 1", 1},                     // no main processing parameters
      {"--zero-count 5", 1},                     // no geolocation grid
      {"--mds-count 4", 1},                      // four sub-swaths
      {"--wrong-type ASA_IMS_1P", 1},            //
      {"--product IMS --zero-count 2", 1},       // no main processing parameters
      {"--product IMS --zero-count 8", 1},       // no geolocation grid
      {"--product IMS --dsd-beyond-end 10", 4},  // first MDS
      {"--product IMS --truncate 100000", 4},    // inside the measurement data
      {"--product IMS --truncate 9000", 4},      // inside the annotation
      {"--product APS --dsd-beyond-end 2", 4},   // main processing parameters
      {"--product APS --dsd-beyond-end 11", 4},  // second MDS
      {"--product APS --truncate 400000", 4},    // inside the second MDS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const SynthRun run = synth_test::run_synth(c.args);
    ASSERT_EQ(run.exit_code, 0);
    images_conf conf;
    images ex(conf);
    EXPECT_EQ(Extract(run, conf, &ex), c.code);
    for (const char* name : {"R", "R1", "R2", "R3", "R4", "R5"}) {
      EXPECT_FALSE(Exists(run.dir + name)) << name;
      EXPECT_FALSE(Exists(run.dir + name + ".hdr")) << name;
    }
    synth_test::remove_run(run);
  }
}

// Without the copy an image is described in the product; a failing run removes only its header.
TEST(WithoutExtraction, SingleImageProductIsDescribedInPlace) {
  const SynthRun run = synth_test::run_synth("--product IMS --seed 8");
  ASSERT_EQ(run.exit_code, 0);
  const std::vector<uint8_t> before = synth_test::read_file(run.product);
  images_conf conf;
  conf.ExtractData = 0;
  images ex(conf);
  ASSERT_EQ(Extract(run, conf, &ex), 0);
  ASSERT_EQ(ex.imageCount(), 1);
  EXPECT_EQ(ex.rasterName(0), run.product);
  EXPECT_EQ(ex.headerName(0), run.product + ".hdr");
  EXPECT_FALSE(Exists(run.dir + "R"));
  EXPECT_FALSE(Exists(run.dir + "R.hdr"));
  EXPECT_EQ(synth_test::read_file(run.product), before);
  DataFile df;  // the first measurement data set, big-endian, inside the product
  ASSERT_EQ(df.read_hdr(run.product.c_str()), 0);
  EXPECT_EQ(df.header_offset, Value(run, "Image1", "MdsOffset"));
  EXPECT_EQ(df.cell_type, CT_SHORT_COMPLEX);
  EXPECT_EQ(df.byte_order, 1);

  images_conf failing;
  failing.ExtractData = 0;
  images late(failing);
  EXPECT_NE(Extract(run, failing, &late, vlr_test::kSamplePor.c_str()), 0);
  EXPECT_EQ(late.rasterName(0), run.product);  // the failure came after the names
  EXPECT_EQ(synth_test::read_file(run.product), before);
  EXPECT_FALSE(Exists(run.product + ".hdr"));
  synth_test::remove_run(run);
}

constexpr int kPoints = asar::antenna::kPoints;

void PutFloat(std::vector<unsigned char>* b, size_t offset, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 4; ++i) (*b)[offset + i] = static_cast<unsigned char>(u >> (24 - 8 * i));
}

// A pattern record with the given angles and their gains.
std::vector<unsigned char> MakeRecord(const std::vector<double>& angles,
                                      const std::vector<double>& db) {
  std::vector<unsigned char> b(asar::antenna::kMinRecordSize, 0);
  std::memcpy(&b[asar::antenna::kBeamId], "SS1", 3);
  for (int i = 0; i < kPoints; ++i) {
    PutFloat(&b, asar::antenna::kElevationAngles + 4 * i, static_cast<float>(angles[i]));
    PutFloat(&b, asar::antenna::kPatternDb + 4 * i, static_cast<float>(db[i]));
  }
  return b;
}

// Angles 18.2 .. 21.9 degrees, not evenly spaced.
std::vector<double> Angles() {
  std::vector<double> a;
  for (int i = 0; i < kPoints; ++i) {
    const double u = i / (kPoints - 1.0);
    a.push_back(18.2 + 3.7 * (u + 0.08 * u * (1.0 - u)));
  }
  return a;
}

TEST(ElevationPattern, RecordsThatCannotMakeAPatternAreNamed) {
  using Points = std::vector<double>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(Points&, Points&)> edit;  // angles, gains
  } cases[] = {
      {"angle not a number", [&](Points& a, Points&) { a[4] = nan; }},
      {"gain not a number", [&](Points&, Points& g) { g[7] = nan; }},
      {"implausible gain", [](Points&, Points& g) { g[2] = 1e6; }},
      {"repeated angle", [](Points& a, Points&) { a[5] = a[4]; }},
      {"span beyond 90 degrees", [](Points& a, Points&) { a[10] = 150.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Points angles = Angles(), db(kPoints, -1.0);
    c.edit(angles, db);
    const std::vector<unsigned char> bytes = MakeRecord(angles, db);
    AntennaPattern_Obj p;
    std::string problem;
    EXPECT_EQ(ElevationPatternOfRecord(asar::Record(bytes.data(), bytes.size()), &p, &problem), 1);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(p.patternSize(), 0);
  }
}

// The three parameter blocks read from a parameter file: every key but "ExtractData" is needed.
TEST(ImagesParameters, BlocksReadFromAParameterFile) {
  char pattern[] = "/tmp/vlr_images_par_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string full = std::string(pattern) + "/full.par";
  const std::string part = std::string(pattern) + "/part.par";
  vlr_test::WriteFile(
      full,
      "[imagesConfiguration]\nMemory = 512\nReportLevel = 3\nReportFilename = r.txt\n"
      "Incore = 1\nVerbose = 1\n\n[imagesInput]\nASA_level1_filename = p.N1\n"
      "ASA_dor_vor = orbit\nASA_INS_Filename = ins\n\n[imagesOutput]\nOutputFile = out/R\n");
  vlr_test::WriteFile(part,
                      "[imagesConfiguration]\nMemory = 512\nReportLevel = 3\nIncore = 1\n"
                      "Verbose = 1\nExtractData = 0\n");
  images_conf c;
  images_input in;
  images_output out;
  ASSERT_EQ(c.readpar(full.c_str()), 0);
  EXPECT_TRUE(c.Memory == 512 && c.ReportLevel == 3 && c.Verbose == 1 && c.ExtractData == 1);
  EXPECT_STREQ(c.ReportFilename, "r.txt");
  ASSERT_EQ(in.readpar(full.c_str()), 0);
  ASSERT_EQ(out.readpar(full.c_str()), 0);
  EXPECT_EQ(std::string(in.ASA_level1_filename) + " " + in.ASA_dor_vor + " " + in.ASA_INS_Filename +
                " " + out.OutputFile,
            "p.N1 orbit ins out/R");

  images_conf missing;
  EXPECT_EQ(missing.readpar(part.c_str()), 1);  // no ReportFilename
  EXPECT_EQ(missing.ExtractData, 0);
  EXPECT_EQ(images_input().readpar(part.c_str()), 1);
  EXPECT_EQ(images_output().readpar(part.c_str()), 1);
  EXPECT_EQ(c.writepar(full.c_str()), 0);
  EXPECT_EQ(c.checkpar(), 0);

  // An empty product or orbit name gives 10, or with reports on raises its own code.
  EXPECT_EQ(in.checkpar(), 0);
  images_input noProduct = in, noOrbit = in;
  noProduct.ASA_level1_filename[0] = '\0';
  noOrbit.ASA_dor_vor[0] = '\0';
  const std::pair<images_input*, int> blanks[] = {{&noProduct, 1305605}, {&noOrbit, 1305602}};
  const int level = ckflg_report();
  for (const auto& [blank, code] : blanks) {
    set_flg_report(0);
    EXPECT_EQ(blank->checkpar(), 10);
    set_flg_report(1);
    try {
      blank->checkpar();
      ADD_FAILURE() << code;
    } catch (const CErrorExceptionManager& e) {
      EXPECT_EQ(e.code(), code);
    }
  }
  set_flg_report(level);
  synth_test::shell("rm -rf '" + std::string(pattern) + "'");
}

}  // namespace
