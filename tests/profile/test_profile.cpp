// Parameter files: parser layouts, the cache, typed readers, and files we
// did not write (absurd counts and over-long values end in the documented
// results; arbitrary bytes are the fuzz harness's).
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "profile/profile.h"
#include "runtime/ckerr.h"

namespace {

// A scratch directory and an empty cache for every test.
class Profile : public MetadataTest {
 protected:
  void SetUp() override {
    FreeProfile();
    MetadataTest::SetUp();
  }
  void TearDown() override {
    FreeProfile();
    set_flg_report(0);
    MetadataTest::TearDown();
  }
  // Writes `text` to a file of the scratch directory and returns its path.
  std::string WriteFile(const char* name, const std::string& text) const {
    spit(path(name), text);
    return path(name);
  }
  // The cached value, or "<absent>".
  static std::string Value(const std::string& file, const char* section, const char* key) {
    const char* v = GetSetProfileChar(kProfileGet, section, key, nullptr, file.c_str());
    return v != nullptr ? std::string(v) : std::string("<absent>");
  }
  // Counts the report lines issued while `body` runs.
  template <class F>
  static int ReportsDuring(F body) {
    set_flg_report(1);
    const int before = ckcnt_report();
    body();
    const int count = ckcnt_report() - before;
    set_flg_report(0);
    return count;
  }
};

// A file's text and the values its keys read as ("<absent>" when not found).
struct Layout {
  const char* text;
  std::vector<std::pair<std::string, std::string>> values;  // "section/key", value
};

TEST_F(Profile, Layouts) {
  // clang-format off
  const std::vector<Layout> layouts = {
      // Blanks around key and value are trimmed, tabs after '=' kept;
      // matching is exact and case-sensitive.
      {"[S]\nK1=Value\nK2 = Value\n   K3    =    Value   \nK4 =\tValue\nK5 = two  words \n",
       {{"S/K1", "Value"}, {"S/K3", "Value"}, {"S/K4", "\tValue"}, {"S/K5", "two  words"},
        {"s/K1", "<absent>"}, {"S/k1", "<absent>"}}},
      // Text before any section and after ']' is ignored; '=' and brackets
      // inside a value are part of it.
      {"K = before any section\n[ S ] rest = ignored\n= a line starting with equals\n"
       "E = a=b [c] d\nEmpty =\n",
       {{"S/K", "<absent>"}, {"S/rest", "<absent>"}, {"S/E", "a=b [c] d"}, {"S/Empty", ""}}},
      // Other lines without '=' join the next key; a blank line is dropped.
      {"[S]\nA = 1\na comment\nB = 2\n\nC = 3\n",
       {{"S/A", "1"}, {"S/B", "<absent>"}, {"S/a comment\nB", "2"}, {"S/C", "3"}}},
      // A '[' inside a key starts a section.
      {"[S]\nA[T] = 1\nC = 2\n", {{"S/A", "<absent>"}, {"T/C", "2"}, {"S/C", "<absent>"}}},
      // A carriage return before a newline is dropped, elsewhere kept.
      {"[S]\r\nA = 1\r\nB = x\ry\r\n", {{"S/A", "1"}, {"S/B", "x\ry"}}},
      // At the end: a value in progress is kept, a key without '=' dropped,
      // a section without ']' never matched.
      {"[S]\nA = last", {{"S/A", "last"}}},
      {"[S]\nA = 1\nB\n[T\nC = 2", {{"S/A", "1"}, {"S/B", "<absent>"}, {"T/C", "<absent>"}}},
      // Files edited by hand: blank lines, lines of blanks and comment lines
      // ('#' or ';' first) never change the name of the key that follows.
      {"; comment naming [Not] a section\nKey = 0\n[S]\n\t \t\nKey = 1\n\r\n   # Key = x\n"
       "Next = 2\n\t; see [Other] below\n\n# one\n\n;two\n  \n[Other]\n\r\nLast = 3\n",
       {{"S/Key", "1"}, {"S/Next", "2"}, {"Other/Last", "3"}, {"Not/Key", "<absent>"}}},
  };
  // clang-format on
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.text);
    FreeProfile();
    const std::string f = WriteFile("a.par", layout.text);
    for (const auto& [where, value] : layout.values) {
      const size_t slash = where.find('/');
      EXPECT_EQ(Value(f, where.substr(0, slash).c_str(), where.substr(slash + 1).c_str()), value)
          << where;
    }
  }
}

TEST_F(Profile, SectionsOfTheSameNameSearchTheLaterFirst) {
  const std::string f = WriteFile("a.par", "[S]\nA = 1\nB = 1\n[Other]\nA = x\n[S]\nA = 2\n");
  EXPECT_EQ(Value(f, "S", "A"), "2");
  EXPECT_EQ(Value(f, "S", "B"), "1");
  // A value set goes to the cache only, for a new key or section too.
  const char* p = f.c_str();
  EXPECT_STREQ(GetSetProfileChar(kProfileSet, "S", "B", "b", p), "b");
  EXPECT_STREQ(GetSetProfileChar(kProfileSet, "New", "K", "n", p), "n");
  EXPECT_EQ(GetSetProfileChar(kProfileSet, "S", "C", nullptr, p), nullptr);
  EXPECT_EQ(Value(f, "S", "B"), "b");
  EXPECT_EQ(Value(f, "New", "K"), "n");
  EXPECT_EQ(Value(f, "Other", "A"), "x");
}

TEST_F(Profile, CacheIsNotReReadUntilFreedAndMissingFilesAreEmpty) {
  const std::string f = WriteFile("c.par", "[S]\nA = 1\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  WriteFile("c.par", "[S]\nA = 2\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  FreeProfile(f.c_str());
  EXPECT_EQ(Value(f, "S", "A"), "2");
  errno = 0;
  EXPECT_EQ(Value(path("new.par"), "S", "A"), "<absent>");
  EXPECT_EQ(errno, 0);
}

TEST_F(Profile, NumericArraysWithAndWithoutBraces) {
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

TEST_F(Profile, ShortReadsFillWhatTheyReadAndWarn) {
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

TEST_F(Profile, StringArraysStripQuotes) {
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

TEST_F(Profile, AbsurdCountsAndOverLongValuesStayBounded) {
  const std::string f = WriteFile("n.par", "[S]\nK = {1 2}\nS = {\"a\"}\n");
  int v[2] = {0, 0};
  EXPECT_EQ(GetMyProfileIntArray("S", "K", v, -5, f.c_str()), 10);
  EXPECT_EQ(GetMyProfileIntArray("S", "K", nullptr, 2, f.c_str()), 10);
  // A huge count reads what the value holds and reports the short read.
  EXPECT_EQ(GetMyProfileIntArray("S", "K", v, INT_MAX, f.c_str()), 10);
  EXPECT_EQ(v[1], 2);
  char e[8];
  char* strings[1] = {e};
  EXPECT_EQ(GetMyProfileStringArray("S", "S", strings, INT_MAX, 8, f.c_str()), 1);
  EXPECT_EQ(GetMyProfileStringArray("S", "S", strings, -1, 8, f.c_str()), 10);
  // Over-long values and names stay bounded.
  const std::string longValue(1 << 20, 'v');
  const std::string longName(100000, 'k');
  const std::string l = WriteFile(
      "l.par", "[S]\nK = " + longValue + "\n" + longName + " = 1\n[" + longName + "]\nA = 2\n");
  char buffer[kProfileBufferSize + 8];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(GetParString(l.c_str(), "K", 0, buffer, 1, "S"), 0);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kProfileBufferSize - 1));
  EXPECT_EQ(buffer[kProfileBufferSize], '#');
  EXPECT_EQ(Value(l, "S", longName.c_str()), "1");
  EXPECT_EQ(Value(l, longName.c_str(), "A"), "2");
  int n[1];
  EXPECT_EQ(GetMyProfileIntArray("S", "K", n, 1, l.c_str()), 10);
}

// A parameter file beyond the size limit is not read at all: its keys
// answer "refused" and no value can be set.
TEST_F(Profile, FilesBeyondTheSizeLimitAreRefused) {
  const std::string head = "[S]\nK = 1\n";
  const struct {
    const char* name;
    long long size;  // padded with NUL bytes to this size; 0: /dev/zero
    bool refused;
  } cases[] = {
      {"at_limit.par", kProfileMaxFileSize, false},
      {"over_limit.par", kProfileMaxFileSize + 1, true},
      {"/dev/zero", 0, true},  // no size known beforehand, no end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreeProfile();
    std::string f = c.name;
    if (c.size > 0) {
      f = WriteFile(c.name, head);
      std::filesystem::resize_file(f, static_cast<uintmax_t>(c.size));
    }
    char buffer[8] = "unset";
    int n = 0;
    if (!c.refused) {
      EXPECT_EQ(GetMyProfileString("S", "K", buffer, sizeof buffer, f.c_str()), 0);
      EXPECT_STREQ(buffer, "1");
      continue;
    }
    const int reports = ReportsDuring(
        [&] { EXPECT_EQ(GetMyProfileString("S", "K", buffer, sizeof buffer, f.c_str()), 4); });
    EXPECT_EQ(reports, 1);
    EXPECT_STREQ(buffer, "unset");
    EXPECT_EQ(GetParInt(f.c_str(), "K", 1, &n, 1, "S"), 4);
    EXPECT_EQ(GetSetProfileChar(kProfileSet, "S", "K", "2", f.c_str()), nullptr);
  }
}

}  // namespace
