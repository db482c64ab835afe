// Typed readers and parameter forms.
#include <cstdint>
#include <utility>
#include <vector>

#include "profile_fixture.h"

namespace {

using ProfileValues = ProfileTest;

TEST_F(ProfileValues, NumericArraysWithAndWithoutBraces) {
  const std::string f =
      WriteFile("n.par",
                "[S]\nBraced = {1 2 3}\nPlain = 1\t2   3\nSpaced = { 1 2 3 }\n"
                "Single = 9\nDoubles = {1.5e3 -2.25 0x10}\nBig = {1099511627776}\n");
  for (const char* key : {"Braced", "Plain", "Spaced"}) {
    int a[3] = {0, 0, 0};
    ASSERT_EQ(GetMyProfileIntArray("S", key, a, 3, f.c_str()), 0);
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>({1, 2, 3})) << key;
  }
  int single = 0;
  ASSERT_EQ(GetParInt(f.c_str(), "Single", 1, &single, 1, "S"), 0);
  EXPECT_EQ(single, 9);
  double d[3];
  ASSERT_EQ(GetParDouble(f.c_str(), "Doubles", 3, d, 1, "S"), 0);
  EXPECT_EQ(d[1], -2.25);
  float fl[2];
  ASSERT_EQ(GetMyProfileFloatArray("S", "Doubles", fl, 2, f.c_str()), 0);
  EXPECT_EQ(fl[0], 1500.0f);
  int64_t big = 0;
  ASSERT_EQ(GetMyProfileInt64Array("S", "Big", &big, 1, f.c_str()), 0);
  EXPECT_EQ(big, INT64_C(1) << 40);
}

TEST_F(ProfileValues, ShortReadsFillWhatTheyReadAndWarn) {
  const std::string f = WriteFile(
      "n.par", "[S]\nTwo = {1 2}\nBroken = 5 abc 7\nEmpty =\nTooBig = {1 99999999999 3}\n");
  // The elements read are filled, the rest keep their values; one warning.
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Two", {1, 2, -1}}, {"Broken", {5, -1, -1}}, {"TooBig", {1, -1, -1}}};
  for (const auto& [key, expected] : cases) {
    int v[3] = {-1, -1, -1};
    EXPECT_EQ(
        ReportsDuring([&] { EXPECT_EQ(GetMyProfileIntArray("S", key, v, 3, f.c_str()), 10); }), 1)
        << key;
    EXPECT_EQ(std::vector<int>(v, v + 3), expected) << key;  // never a wrapped value
  }
  // An empty value reads zero elements.
  int w[1];
  EXPECT_EQ(GetMyProfileIntArray("S", "Empty", w, 0, f.c_str()), 0);
  EXPECT_EQ(GetMyProfileIntArray("S", "Empty", w, 1, f.c_str()), 10);
  // An absent key leaves the defaults and reports nothing.
  int kept = 77;
  EXPECT_EQ(ReportsDuring([&] { EXPECT_EQ(GetParInt(f.c_str(), "None", 1, &kept, 1, "S"), 10); }),
            0);
  EXPECT_EQ(kept, 77);
}

TEST_F(ProfileValues, StringArraysStripQuotes) {
  const std::string f = WriteFile("s.par",
                                  "[S]\nThree = {\"a\"  \"b c\" \"\"}\nNoBrace = \"a\" \"b\"\n"
                                  "Unclosed = {\"a\" \"b\nBare = {abc}\nLong = {\"abcdefgh\"}\n"
                                  "Quoted = \"x y\"\n");
  char e0[16] = "-", e1[16] = "-", e2[16] = "-", e3[16] = "-";
  char* out[4] = {e0, e1, e2, e3};
  ASSERT_EQ(GetMyProfileStringArray("S", "Three", out, 3, 16, f.c_str()), 0);
  EXPECT_STREQ(e0, "a");
  EXPECT_STREQ(e1, "b c");
  EXPECT_STREQ(e2, "");
  EXPECT_STREQ(e3, "-");
  // More requested: the closing brace ends the scan and the count is the
  // result, without a warning.
  EXPECT_EQ(ReportsDuring([&] {
              EXPECT_EQ(GetMyProfileStringArray("S", "Three", out, 4, 16, f.c_str()), 3);
            }),
            0);
  EXPECT_EQ(GetMyProfileStringArray("S", "NoBrace", out, 2, 16, f.c_str()), 0);
  EXPECT_EQ(GetMyProfileStringArray("S", "Bare", out, 2, 16, f.c_str()), 0);
  EXPECT_EQ(ReportsDuring([&] {
              EXPECT_EQ(GetMyProfileStringArray("S", "Unclosed", out, 2, 16, f.c_str()), 10);
            }),
            1);
  // An element longer than its buffer is cut to fit and reported.
  char small[4] = "xyz";
  char canary[4] = "!!!";
  char* one[2] = {small, canary};
  EXPECT_EQ(GetMyProfileStringArray("S", "Long", one, 1, 4, f.c_str()), 10);
  EXPECT_STREQ(small, "abc");
  EXPECT_STREQ(canary, "!!!");
  EXPECT_EQ(GetMyProfileStringArray("S", "Missing", one, 1, 4, f.c_str()), 10);
  // Only the string array reader strips quotes.
  char buffer[16];
  ASSERT_EQ(GetMyProfileString("S", "Quoted", buffer, sizeof buffer, f.c_str()), 0);
  EXPECT_STREQ(buffer, "\"x y\"");
}

}  // namespace
