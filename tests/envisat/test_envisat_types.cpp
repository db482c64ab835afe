#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "envisat/envisat_types.h"
#include "sample_files.h"

namespace {

// A file holding `text` where a product name stands (after PRODUCT=").
std::string file_named(const std::string& text) {
  const std::string path =
      testing::TempDir() + "type_" + std::to_string(std::hash<std::string>()(text));
  std::ofstream(path, std::ios::binary) << "PRODUCT=\"" << text;
  return path;
}

TEST(EnvisatTypes, TheProductNameDecides) {
  using Test = int (*)(const char*);
  const Test tests[] = {EnvisatTypes::is_wss, EnvisatTypes::is_dorvor, EnvisatTypes::is_dorpor,
                        EnvisatTypes::is_xca, EnvisatTypes::is_ins};
  // Which test answers 1, -1 for none.
  const struct {
    std::string path;
    int match;
  } cases[] = {
      {file_named("ASA_WSSanything\""), 0},
      {file_named("DOR_VOR_AX\""), 1},
      {file_named("DOR_POR_AX\""), 2},
      {file_named("ASA_XCA_AX\""), 3},
      {file_named("ASA_INS_AX\""), 4},
      // The real files: the product name decides, not the file name.
      {vlr_test::kSampleVor, 1},
      {vlr_test::kSamplePor, 2},
      {vlr_test::kSampleXca, 3},
      {vlr_test::kSampleEr1Xca, 3},
      // Case counts; other products; a name cut short; no file.
      {file_named("asa_wss_1P\""), -1},
      {file_named("ASA_IMS_1P\""), -1},
      {file_named("ASA_WS"), -1},
      {file_named(""), -1},
      {"/nonexistent/ASA_WSS", -1},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 5; ++k) {
      errno = 0;
      EXPECT_EQ(tests[k](c.path.c_str()), k == c.match ? 1 : 0) << c.path << " test " << k;
      EXPECT_EQ(errno, 0);
    }
  }
  EXPECT_EQ(EnvisatTypes::is_wss(nullptr), 0);
}

}  // namespace
