// An in-process installation for the suite library, where a raise throws instead of ending.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "installation.h"
#include "runtime/environment.h"
#include "runtime/error_codes.h"
#include "runtime/raise.h"
#include "runtime/suite_state.h"
#include "suite/description_header.h"

namespace vlr_test {

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NVLR_UTILITY_ResetForTesting();
    inst_.useInProcess();
    NVLR_UTILITY_InitEnvironment(1, kVeloranIdentification, 1);
    vlr_detail::suite().loggingMode = false;
  }
  void TearDown() override { NVLR_UTILITY_ResetForTesting(); }

  std::string work(const std::string& name) const { return inst_.working() + name; }
  // Writes "<keys>/<section>.key".
  void writeKeyFile(const std::string& section, const std::string& content) const {
    WriteFile(inst_.root() + "/keys/" + section + ".key", content);
  }
  std::string processLog() const { return ReadFile(inst_.working() + "Process.log"); }
  // A header with the raster's size and cell type, no header offset, prefix or suffix.
  static CDescriptionHeader raster(int lines, int pixels, const char* cellType,
                                   const std::vector<std::string>& sections = {"RasterInfo"}) {
    CDescriptionHeader h(sections);
    setInteger(getField(h, "RasterInfo.NrOfLinesPerImage"), lines);
    setInteger(getField(h, "RasterInfo.NrOfPixelsPerLine"), pixels);
    setString(getField(h, "RasterInfo.CellType"), cellType);
    for (const char* zero : {"HeaderOffset", "RowPrefix", "RowSuffix"})
      setInteger(getField(h, (std::string("RasterInfo.") + zero).c_str()), 0);
    return h;
  }
  // The standard output of a program that must succeed.
  static std::string output(const std::vector<std::string>& argv) {
    const RunResult r = RunProgram(argv, {}, true);
    EXPECT_EQ(r.status, 0) << argv[0] << " " << argv[1] << "\n" << r.err;
    return r.out;
  }
  // The samples GDAL reads from source, in host order.
  std::string gdalSamples(const std::string& source) const {
    output({"/usr/bin/gdal_translate", "-q", "-of", "ENVI", source, work("gdal_copy")});
    return ReadFile(work("gdal_copy"));
  }

  TempInstallation inst_;
};

// The suite error code and extra text that the statement raises; code 0 when none.
template <typename F>
std::pair<int, std::string> Raised(F&& statement) {
  try {
    statement();
  } catch (const CErrorExceptionManager& e) {
    return {e.code(), e.extra()};
  }
  return {0, ""};
}
template <typename F>
int RaisedCode(F&& statement) {
  return Raised(statement).first;
}

}  // namespace vlr_test
