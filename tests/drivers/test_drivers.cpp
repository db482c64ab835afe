// Choice of auxiliary files from the auxiliary list by the product's sensing start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "drivers/find_aux.h"
#include "installation.h"
#include "profile/profile.h"

using namespace vlr_test;

namespace {

// Auxiliary lists as edited by hand, against a product holding only its sensing start.
class AuxList : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory holding a product, a calibration file named
  // ASA_XCA_good and a subfolder named folder, so that entries naming a folder or a missing file
  // can be told apart from a usable one.
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX suffix in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/vlr_aux_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The trailing slash lets file names be appended directly.
    dir_ = std::string(pattern) + "/";
    product_ = product("02-MAR-2008 10:00:00.000000");
    WriteFile(dir_ + "ASA_XCA_good", "calibration");
    ASSERT_EQ(mkdir((dir_ + "folder").c_str(), 0755), 0);
  }
  void TearDown() override {
    // The profile state is released before the directory holding the list is removed.
    FreeProfile();
    std::filesystem::remove_all(dir_);
  }
  // A product whose main product header holds `start` as its sensing start.
  std::string product(const std::string& start) const {
    const std::string path = dir_ + "ASA_WSS_1P";
    // The sensing start begins at byte 351, and trailing blanks pad the header; a 27-character
    // start fills bytes 351 to 377.
    WriteFile(path, std::string(351, ' ') + start + std::string(1000, ' '));
    return path;
  }
  // Writes the list as ASA_AUX_list.dat and returns the code from find_aux; the profile state is
  // freed first, so every case reads its own list.
  int find(const std::string& list, std::string* result) const {
    FreeProfile();
    FreeProfile();
    WriteFile(dir_ + "ASA_AUX_list.dat", list);
    return find_aux(product_.c_str(), dir_.c_str(), "ASA_XCA", *result);
  }
  static std::string section(int n, const std::string& start, const std::string& stop,
                             const std::string& fileLine) {
    // For example, section(0, "A", "B", "FileName = x\n") gives "[ASA_XCA_0]\nStartDate =
    // A\nStopDate = B\nFileName = x\n".
    return "[ASA_XCA_" + std::to_string(n) + "]\nStartDate = " + start + "\nStopDate = " + stop +
           "\n" + fileLine;
  }
  std::string dir_;
  std::string product_;
};

// Code 0 means an entry covering the sensing start was found, and 10 means no usable entry was
// found.
TEST_F(AuxList, EntriesThatCannotBeUsedFailTheSearch) {
  const std::string from = "01-JAN-2008 00:00:00";
  const std::string to = "01-JAN-2009 00:00:00";
  const std::string good = "FileName = ASA_XCA_good\n";
  const std::string start = "02-MAR-2008 10:00:00.000000";
  const struct {
    const char* what;
    std::string list;
    int code;
  } cases[] = {
      {"a usable entry", section(0, from, to, good), 0},
      {"comments and blank lines inside the section",
       "# calibration files\n[ASA_XCA_0]\n; valid for 2008\n\nStartDate = " + from +
           "\n \t \n  StopDate = " + to + "\n# FileName = old\n\n" + good,
       0},
      {"no FileName", section(0, from, to, ""), 10},
      {"an empty FileName", section(0, from, to, "FileName =\n"), 10},
      {"a FileName of blanks", section(0, from, to, "FileName =    \n"), 10},
      {"a FileName naming a folder", section(0, from, to, "FileName = folder\n"), 10},
      {"a FileName naming no file", section(0, from, to, "FileName = missing\n"), 10},
      {"a StartDate that is not a date", section(0, "garbage", to, good), 10},
      {"a StartDate without a month", section(0, "01-XXX-2008", to, good), 10},
      {"an earlier entry with a broken StopDate",
       section(0, "01-JAN-2000 00:00:00", "never", good) + section(1, from, to, good), 10},
      {"an earlier entry without a StopDate",
       "[ASA_XCA_0]\nStartDate = 01-JAN-2000\n" + good + section(1, from, to, good), 10},
      // An entry ending at the sensing start is passed over (its file is missing).
      {"entries ending and starting at the sensing start",
       section(0, from, start, "FileName = missing\n") + section(1, start, to, good), 0},
      {"a gap in the running numbers ends the search",
       section(0, from, "01-FEB-2008", good) + section(2, from, to, good), 10},
      {"a name too long for the drivers' path buffer",
       section(0, from, to, "FileName = " + std::string(505, 'n') + "\n"), 10},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels any failure with the case's description.
    SCOPED_TRACE(c.what);
    std::string result = "unset";
    EXPECT_EQ(find(c.list, &result), c.code);
    // On success the result is the full path inside dir_; on failure the test checks it still
    // reads "unset".
    EXPECT_EQ(result, c.code == 0 ? dir_ + "ASA_XCA_good" : "unset");
  }
}

// Unreadable lists and products, and a list beyond the size limit, fail without a result.
TEST_F(AuxList, UnreadableListsAndProductsFail) {
  const std::string list = section(0, "01-JAN-1980", "01-JAN-2020", "FileName = ASA_XCA_good\n");
  std::string result = "unset";
  // No list file has been written yet, so this returns 9.
  EXPECT_EQ(find_aux(product_.c_str(), dir_.c_str(), "ASA_XCA", result), 9);
  WriteFile(dir_ + "ASA_AUX_list.dat", list);
  EXPECT_EQ(find_aux((dir_ + "missing").c_str(), dir_.c_str(), "ASA_XCA", result), 9);
  // Growing the list one byte past kProfileMaxFileSize gives 4; FreeProfile forces the enlarged
  // list to be read again.
  std::filesystem::resize_file(dir_ + "ASA_AUX_list.dat", kProfileMaxFileSize + 1);
  FreeProfile();
  EXPECT_EQ(find_aux(product_.c_str(), dir_.c_str(), "ASA_XCA", result), 4);
  // A blank start, an unknown month and hour 99 each give 4.
  for (const char* start : {"                           ", "xx-MAR-2008 10:00:00.000000",
                            "02-MAR-2008 99:00:00.000000"}) {
    product_ = product(start);
    EXPECT_EQ(find(list, &result), 4) << start;
  }
  // A product too short to hold its sensing start.
  WriteFile(product_, std::string(360, 'x'));
  EXPECT_EQ(find(list, &result), 4);
  EXPECT_EQ(result, "unset");
}

}  // namespace
