// A wide-swath product extracted once; tests convert copies of its files in their own folders.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/imagesar_kestova.h"
#include "convert/imagesar_kestova_internal.h"
#include "extraction/images.h"
#include "runtime/ckerr.h"
#include "runtime/suite_state.h"
#include "sample_files.h"
#include "sar_container/general_sar.h"
#include "suite/description_header.h"
#include "suite_fixture.h"
#include "synth_run.h"
#include "truth_math.h"

namespace convert_test {

// Tests share one synthetic product, generated with seed 3 and extracted once per suite into "R1"
// to "R5" in run_->dir, each with a ".hdr" library header and a "_pattern" raster. Each test works
// on copies made by copySwath in its own folder, so header edits and conversions leave the shared
// extraction as it was.
class Conversion : public vlr_test::SuiteTest {
 protected:
  // The reset runs before and after the extraction, so the suite state the extraction used is
  // cleared before any test starts. The ASSERTs return from this function early, and then no
  // extraction is written.
  static void SetUpTestSuite() {
    run_ = new synth_test::SynthRun(synth_test::run_synth("--seed 3"));
    ASSERT_EQ(run_->exit_code, 0);
    // The line copy reports its progress to the host's working file.
    NVLR_UTILITY_ResetForTesting();
    // The working file and its "_batch_ok" companion are written before suite().workingFile names
    // them, so the extraction finds them in place when it reports progress.
    const std::string working = run_->dir + "Process.working";
    vlr_test::WriteFile(working, "0\nStarting\n");
    vlr_test::WriteFile(working + "_batch_ok", "");
    vlr_detail::suite().workingFile = working;
    images_conf conf;
    images ex(conf);
    // The input and output names are fixed-size char fields; snprintf cuts a path longer than
    // kImagesNameSize instead of writing past the field.
    std::snprintf(ex.input.ASA_level1_filename, kImagesNameSize, "%s", run_->product.c_str());
    std::snprintf(ex.input.ASA_dor_vor, kImagesNameSize, "%s%s", run_->dir.c_str(),
                  truth("Scene", "OrbitFile").c_str());
    // The output root "<dir>R" gives the rasters "<dir>R1" to "<dir>R5" that copySwath reads.
    std::snprintf(ex.output.OutputFile, kImagesNameSize, "%sR", run_->dir.c_str());
    ASSERT_EQ(ex.run(), 0);
    NVLR_UTILITY_ResetForTesting();
  }
  // Frees what SetUpTestSuite created and sets run_ back to null.
  static void TearDownTestSuite() {
    synth_test::remove_run(*run_);
    delete run_;
    run_ = nullptr;
  }

  void SetUp() override {
    SuiteTest::SetUp();
    // Level-0 reports reach "Process.log"; the allocation table shows leaks.
    init_ckerr_locking();
    init_report(0, "ASAR FOCUSSING", 1);
  }

  // Gives "nan" when the section or the key is absent, so value() returns NaN through atof, and
  // any EXPECT_NEAR against it fails instead of throwing.
  static std::string truth(const std::string& section, const std::string& key) {
    const auto s = run_->truth.find(section);
    return s == run_->truth.end() || s->second.count(key) == 0 ? "nan" : s->second.at(key);
  }
  static double value(const std::string& section, const std::string& key) {
    return std::atof(truth(section, key).c_str());
  }
  // For example, swath(3) gives "SubSwath3", the section name of sub-swath 3 in the truth.
  static std::string swath(int k) { return "SubSwath" + std::to_string(k); }

  // Copies raster k with its header and pattern raster to "<working>name".
  std::string copySwath(int k, const std::string& name) const {
    const std::string from = run_->dir + "R" + std::to_string(k);
    const std::string to = work(name);
    // The three copies are chained with &&, so the status is non-zero as soon as one of them
    // fails; copySwath(2, "R2") copies R2, R2.hdr and R2_pattern.
    EXPECT_EQ(synth_test::shell("cp '" + from + "' '" + to + "' && cp '" + from + ".hdr' '" + to +
                                ".hdr' && cp '" + from + "_pattern' '" + to + "_pattern'"),
              0);
    return to;
  }
  // Reads the library header `hdr`, lets `edit` change it and writes it back.
  static void editHeader(const std::string& hdr, const std::function<void(GeneralSAR&)>& edit) {
    auto gs = std::make_unique<GeneralSAR>();
    // The ASSERT returns from this helper, so a header that cannot be read is neither edited nor
    // written back.
    ASSERT_EQ(gs->GSread(hdr.c_str()), 0);
    edit(*gs);
    ASSERT_EQ(gs->GSwrite(hdr.c_str()), 0);
  }
  static std::unique_ptr<GeneralSAR> library(const std::string& hdr) {
    auto gs = std::make_unique<GeneralSAR>();
    // Only EXPECTs the read, so the object is returned even when the read fails.
    EXPECT_EQ(gs->GSread(hdr.c_str()), 0);
    return gs;
  }
  // The suite header written under `name`, read back.
  static std::unique_ptr<CDescriptionHeader> suiteHeader(const std::string& name) {
    // The header is built from the product header sections before readHeader fills it; a failed
    // read is recorded and the header is still returned.
    auto h = std::make_unique<CDescriptionHeader>(NVLR_UTILITY_ProductHeaderSections());
    EXPECT_TRUE(readHeader(*h, name.c_str()));
    return h;
  }

  static synth_test::SynthRun* run_;
};

// An inline definition of the static member, so the header can be included in several translation
// units.
inline synth_test::SynthRun* Conversion::run_ = nullptr;

// Field access on a header read back.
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
// The rows of "RasterInfo.OtherInfo".
inline std::vector<std::pair<std::string, std::string>> OtherInfo(CDescriptionHeader& h) {
  // The pairs are column 0 (the key) and column 1 (the value) of each row, in the field's row
  // order.
  std::vector<std::pair<std::string, std::string>> rows;
  const CDescriptionField* f = getField(h, "RasterInfo.OtherInfo");
  for (int r = 0; r < f->rows(); ++r) rows.emplace_back(getStringAt(f, r, 0), getStringAt(f, r, 1));
  return rows;
}
// The first row with the key wins; "<missing>" stands for an absent key and cannot be told apart
// from a row whose value is that text.
inline std::string OtherInfoValue(CDescriptionHeader& h, const std::string& key) {
  for (const auto& row : OtherInfo(h)) {
    if (row.first == key) return row.second;
  }
  return "<missing>";
}

}  // namespace convert_test
