// Parameter files: layouts, written form, cache, typed readers and writers, hostile files.
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "profile/profile.h"
#include "runtime/ckerr.h"

namespace {

// A scratch directory and an empty cache for every test.
class Profile : public MetadataTest {
 protected:
  // The cache is emptied before the base fixture's setup, so values cached under the same path by
  // an earlier test cannot leak in; as the cache test below shows, a loaded file is not re-read
  // until it is freed.
  void SetUp() override {
    FreeProfile();
    MetadataTest::SetUp();
  }
  // Reporting is switched off again here, so a test that fails inside ReportsDuring does not leave
  // report counting on for the next test.
  void TearDown() override {
    FreeProfile();
    set_flg_report(0);
    MetadataTest::TearDown();
  }
  // Writes through the base fixture's spit and hands back the full scratch path, so callers can
  // pass the result straight to the profile functions.
  std::string WriteFile(const char* name, const std::string& text) const {
    spit(path(name), text);
    return path(name);
  }
  // The cached value, or "<absent>".
  static std::string Value(const std::string& file, const char* section, const char* key) {
    // A get with a null value only looks the key up; the first access to a file loads it into the
    // cache.
    const char* v = GetSetProfileChar(kProfileGet, section, key, nullptr, file.c_str());
    return v != nullptr ? std::string(v) : std::string("<absent>");
  }
  // Counts report lines by taking the difference of ckcnt_report before and after `body`. For
  // example, a read that warns once gives 1 and a silent read gives 0.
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

// A file's text, the values of "section/key", and what SyncProfile writes.
struct Layout {
  const char* text;
  // Each entry names its place as "section/key". The split happens at the first slash, so keys may
  // hold later slashes or newlines.
  std::vector<std::pair<std::string, std::string>> values;  // "section/key", value
  // An empty string means the layout's SyncProfile output is not checked.
  const char* written = "";
};

// Each layout is parsed from a fresh cache and checked value by value. Layouts with a `written`
// text are also synced and compared byte for byte against the file.
TEST_F(Profile, Layouts) {
  // clang-format off
  const std::vector<Layout> layouts = {
      // Blanks around key and value trimmed, tabs kept; names case-sensitive.
      {"[S]\nK1=Value\nK2 = Value\n   K3    =    Value   \nK4 =\tValue\nK5 = two  words \n",
       {{"S/K1", "Value"}, {"S/K3", "Value"}, {"S/K4", "\tValue"}, {"S/K5", "two  words"},
        {"s/K1", "<absent>"}, {"S/k1", "<absent>"}}},
      // Text before any section and after ']' ignored; '=' and '[' in values kept.
      {"K = before any section\n[ S ] rest = ignored\n= a line starting with equals\n"
       "E = a=b [c] d\nEmpty =\n",
       {{"S/K", "<absent>"}, {"S/rest", "<absent>"}, {"S/E", "a=b [c] d"}, {"S/Empty", ""}}},
      // Other lines without '=' join the next key; a blank line is dropped.
      {"[S]\nA = 1\na comment\nB = 2\n\nC = 3\n",
       {{"S/A", "1"}, {"S/B", "<absent>"}, {"S/a comment\nB", "2"}, {"S/C", "3"}},
       "\n[S]\nA = 1\na comment\nB = 2\nC = 3\n"},
      // A '[' inside a key starts a section.
      {"[S]\nA[T] = 1\nC = 2\n", {{"S/A", "<absent>"}, {"T/C", "2"}, {"S/C", "<absent>"}}},
      // A carriage return before a newline is dropped, elsewhere kept.
      {"[S]\r\nA = 1\r\nB = x\ry\r\n", {{"S/A", "1"}, {"S/B", "x\ry"}}},
      // At the end: a value kept, a key without '=' and a section without ']' dropped.
      {"[S]\nA = last", {{"S/A", "last"}}},
      {"[S]\nA = 1\nB\n[T\nC = 2", {{"S/A", "1"}, {"S/B", "<absent>"}, {"T/C", "<absent>"}},
       "\n[S]\nA = 1\n"},
      // Blank and comment lines ('#', ';') never change the name of the next key.
      {"; comment naming [Not] a section\nKey = 0\n[S]\n\t \t\nKey = 1\n\r\n   # Key = x\n"
       "Next = 2\n\t; see [Other] below\n\n# one\n\n;two\n  \n[Other]\n\r\nLast = 3\n",
       {{"S/Key", "1"}, {"S/Next", "2"}, {"Other/Last", "3"}, {"Not/Key", "<absent>"}}},
  };
  // clang-format on
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.text);
    // Every layout reuses "a.par", and the cache is keyed by file name, so without this the first
    // layout's values would answer for all of them.
    FreeProfile();
    const std::string f = WriteFile("a.par", layout.text);
    for (const auto& [where, value] : layout.values) {
      // "S/a comment\nB" splits into section "S" and the two-line key "a comment\nB", which is how
      // a line without '=' joins the next key.
      const size_t slash = where.find('/');
      EXPECT_EQ(Value(f, where.substr(0, slash).c_str(), where.substr(slash + 1).c_str()), value)
          << where;
    }
    if (layout.written[0] != '\0') {
      // The expected texts show the written form: a blank line before each section, "key = value",
      // and comment or unparsed lines dropped.
      ASSERT_EQ(SyncProfile(f.c_str()), 0);
      EXPECT_EQ(slurp(f), layout.written);
    }
  }
}

// Two sections share the name [S]. Reads search the later one first and fall back to the earlier
// one, so A gives 2 while B still gives 1 from the first [S].
TEST_F(Profile, SectionsOfTheSameNameSearchTheLaterFirst) {
  const std::string f = WriteFile("a.par", "[S]\nA = 1\nB = 1\n[Other]\nA = x\n[S]\nA = 2\n");
  EXPECT_EQ(Value(f, "S", "A"), "2");
  EXPECT_EQ(Value(f, "S", "B"), "1");
  // Writes go to the later section even when only an earlier one holds the key.
  EXPECT_EQ(WriteMyProfileString("S", "New", "n", f.c_str()), 0);
  EXPECT_EQ(WriteMyProfileString("S", "B", "b", f.c_str()), 0);
  // The expected file shows where writes go. A is replaced in the later [S], while New and B are
  // appended there in write order; the earlier [S] keeps A = 1 and B = 1.
  EXPECT_EQ(WriteMyProfileString("S", "A", "3", f.c_str()), 0);
  // A set with a null value stores nothing and returns nullptr, so C never appears in the written
  // file.
  EXPECT_EQ(GetSetProfileChar(kProfileSet, "S", "C", nullptr, f.c_str()), nullptr);
  EXPECT_EQ(Value(f, "S", "B"), "b");
  ASSERT_EQ(SyncProfile(f.c_str()), 0);
  EXPECT_EQ(slurp(f), "\n[S]\nA = 1\nB = 1\n\n[Other]\nA = x\n\n[S]\nA = 3\nNew = n\nB = b\n");
}

// Several writes are made, including two to A, and the file is compared before and after syncing.
// The header comment is lost, "B=2" is normalised, the last write to A wins, and the new section
// [Third] is appended at the end.
TEST_F(Profile, WrittenFormByteForByte) {
  const std::string f =
      WriteFile("w.par", "# header text\n[First]\nA = 1\nB=2\n\n[Second]\nX = y\n");
  EXPECT_EQ(WriteMyProfileInt("First", "C", 3, f.c_str()), 0);
  EXPECT_EQ(WriteMyProfileInt("First", "A", 10, f.c_str()), 0);
  EXPECT_EQ(WriteMyProfileString("Third", "K", "v", f.c_str()), 0);
  EXPECT_EQ(WriteMyProfileInt("First", "A", 11, f.c_str()), 0);
  // Writers change only the cache.
  EXPECT_EQ(slurp(f).substr(0, 13), "# header text");
  ASSERT_EQ(SyncProfile(f.c_str()), 0);
  EXPECT_EQ(slurp(f), "\n[First]\nA = 11\nB = 2\nC = 3\n\n[Second]\nX = y\n\n[Third]\nK = v\n");
}

TEST_F(Profile, CacheIsNotReReadUntilFreedAndMissingFilesAreEmpty) {
  const std::string f = WriteFile("c.par", "[S]\nA = 1\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  // The file changes on disk, but the cached "1" is still returned until FreeProfile drops this
  // file's entry.
  WriteFile("c.par", "[S]\nA = 2\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  FreeProfile(f.c_str());
  EXPECT_EQ(Value(f, "S", "A"), "2");
  // A missing file starts empty and SyncProfile creates it.
  const std::string created = path("new.par");
  // Reading a missing file must not leave errno set.
  errno = 0;
  EXPECT_EQ(Value(created, "S", "A"), "<absent>");
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(WriteMyProfileString("S", "A", "1", created.c_str()), 0);
  // Syncing a file that was never loaded succeeds and does nothing.
  EXPECT_EQ(SyncProfile(path("never_accessed.par").c_str()), 0);
  // One file that cannot be written fails the sync of all, not the others.
  const std::string bad = path("no_such_dir/x.par");
  // The write only reaches the cache, so it succeeds even though the directory does not exist. The
  // failure shows at sync: 1 for that file, and -1 for a sync of all files.
  EXPECT_EQ(WriteMyProfileString("S", "A", "1", bad.c_str()), 0);
  EXPECT_EQ(SyncProfile(bad.c_str()), 1);
  EXPECT_EQ(SyncProfile(), -1);
  // The failed sync of all files still wrote the other cached file.
  EXPECT_EQ(slurp(created), "\n[S]\nA = 1\n");
  // Dropping the unwritable file from the cache lets a full sync succeed again.
  FreeProfile(bad.c_str());
  EXPECT_EQ(SyncProfile(), 0);
}

TEST_F(Profile, DeleteKeyAndSection) {
  const std::string f = WriteFile("d.par", "[S]\nA = 1\nB = 2\n[T]\nC = 3\n[S]\nA = 4\n");
  testing::internal::CaptureStderr();
  // Before the file has been loaded, both deletions return 10 and print a warning to stderr
  // instead of loading it.
  EXPECT_EQ(DelProfileKey("S", "A", f.c_str()), 10);
  EXPECT_EQ(DelProfileSection("S", f.c_str()), 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: DelProfileKey called before init\n"
            "Warning: DelProfileSection called before init\n");
  EXPECT_EQ(Value(f, "S", "A"), "4");
  // Deleting from the later [S] uncovers the earlier section's A = 1.
  EXPECT_EQ(DelProfileKey("S", "A", f.c_str()), 0);
  EXPECT_EQ(Value(f, "S", "A"), "1");
  // Only the first matching section is searched.
  EXPECT_EQ(DelProfileKey("S", "B", f.c_str()), 10);
  EXPECT_EQ(DelProfileSection("T", f.c_str()), 0);
  // A second deletion of the same section finds nothing and returns 10.
  EXPECT_EQ(DelProfileSection("T", f.c_str()), 10);
  ASSERT_EQ(SyncProfile(f.c_str()), 0);
  // The emptied later [S] is still written as a bare header.
  EXPECT_EQ(slurp(f), "\n[S]\nA = 1\nB = 2\n\n[S]\n");
}

// Checks each writer's text format after one sync. Doubles are written with 15 significant digits,
// floats with 7, and arrays in braces; a count of 0 writes "{}". Strings are quoted inside arrays.
TEST_F(Profile, ScalarArrayAndMatrixEncodings) {
  const std::string f = path("enc.par");
  const char* p = f.c_str();
  const int ints[3] = {1, -2, 300};
  const int64_t big[2] = {INT64_C(1) << 40, -7};
  const long longs[1] = {-5};
  const float floats[3] = {0.1f, 1.0f / 3.0f, 1e-20f};
  const double doubles[6] = {0.1, 2, 1.0 / 3.0, 4, 5, 6};
  const char* strings[4] = {"a b", "", "c", "d"};
  ASSERT_EQ(WriteMyProfileInt("S", "Int", -42, p), 0);
  ASSERT_EQ(WriteMyProfileInt64("S", "Int64", -(INT64_C(1) << 40), p), 0);
  ASSERT_EQ(WriteMyProfileDouble("S", "Double", 1.0 / 3.0, p), 0);
  ASSERT_EQ(WriteMyProfileIntArray("S", "Ints", ints, 3, p), 0);
  ASSERT_EQ(WriteMyProfileIntArray("S", "One", ints, 1, p), 0);
  ASSERT_EQ(WriteMyProfileInt64Array("S", "Big", big, 2, p), 0);
  ASSERT_EQ(WriteMyProfileLongArray("S", "Longs", longs, 1, p), 0);
  ASSERT_EQ(WriteMyProfileFloatArray("S", "Floats", floats, 3, p), 0);
  ASSERT_EQ(WriteProfileDoubleArray("S", "Doubles", doubles, 2, p), 0);
  ASSERT_EQ(WriteProfileDoubleArray("S", "NoDoubles", doubles, 0, p), 0);
  ASSERT_EQ(WriteMyProfileStringArray("S", "Strings", strings, 3, p), 0);
  ASSERT_EQ(WriteMyProfileStringQuote("S", "Quoted", "x y", p), 0);
  // Matrices: rows written one by one from column-major memory.
  ASSERT_EQ(WriteMyProfileDoubleMatrix("S", "Matrix", doubles, 2, 3, p), 0);
  ASSERT_EQ(WriteMyProfileStringMatrix("S", "Names", strings, 2, 2, p), 0);
  ASSERT_EQ(SyncProfile(p), 0);
  EXPECT_EQ(
      slurp(f),
      "\n[S]\nInt = -42\nInt64 = -1099511627776\nDouble = 0.333333333333333\n"
      "Ints = {1 -2 300}\nOne = {1}\nBig = {1099511627776 -7}\nLongs = {-5}\n"
      "Floats = {0.1 0.3333333 1e-20}\nDoubles = {0.1 2}\nNoDoubles = {}\n"
      "Strings = {\"a b\" \"\" \"c\"}\nQuoted = \"x y\"\n"
      "Matrix = {0.1 0.333333333333333 5}\n\t{2 4 6}\nNames = {\"a b\" \"c\"}\n\t{\"\" \"d\"}\n");
}

// Integer arrays parse the same with or without braces and with any run of blanks or tabs between
// elements.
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
  ASSERT_EQ(GetParFloat(f.c_str(), "Doubles", 2, fl, 1, "S"), 0);
  EXPECT_EQ(fl[0], 1500.0f);
  int64_t big = 0;
  long lg = 0;
  ASSERT_EQ(GetMyProfileInt64Array("S", "Big", &big, 1, f.c_str()), 0);
  // The same value is read through both the int64 and the long reader; the expected 1L << 40 needs
  // a 64-bit long.
  ASSERT_EQ(GetMyProfileLongArray("S", "Big", &lg, 1, f.c_str()), 0);
  EXPECT_EQ(std::make_tuple(big, lg), std::make_tuple(INT64_C(1) << 40, 1L << 40));
}

// When a read comes up short, it returns 10, fills the elements it did read, and reports once.
TEST_F(Profile, ShortReadsFillWhatTheyReadAndWarn) {
  const std::string f = WriteFile(
      "n.par", "[S]\nTwo = {1 2}\nBroken = 5 abc 7\nEmpty =\nTooBig = {1 99999999999 3}\n");
  // The elements read are filled, the rest keep their values; one warning.
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Two", {1, 2, -1}}, {"Broken", {5, -1, -1}}, {"TooBig", {1, -1, -1}}};
  for (const auto& [key, expected] : cases) {
    int v[3] = {-1, -1, -1};
    // In TooBig, 99999999999 does not fit an int, so reading stops there: v[1] keeps -1 instead of
    // taking a truncated value.
    EXPECT_EQ(
        ReportsDuring([&] { EXPECT_EQ(GetMyProfileIntArray("S", key, v, 3, f.c_str()), 10); }), 1)
        << key;
    EXPECT_EQ(std::vector<int>(v, v + 3), expected) << key;  // never a wrapped value
  }
  // An empty value reads zero elements.
  int w[1];
  // An empty value satisfies a count of 0, but a count of 1 comes up short.
  EXPECT_EQ(GetMyProfileIntArray("S", "Empty", w, 0, f.c_str()), 0);
  EXPECT_EQ(GetMyProfileIntArray("S", "Empty", w, 1, f.c_str()), 10);
  // An absent key leaves the defaults and reports nothing.
  int kept = 77;
  // A missing key is not an error to report: the result is 10, no report is issued, and the
  // default 77 survives.
  EXPECT_EQ(ReportsDuring([&] { EXPECT_EQ(GetParInt(f.c_str(), "None", 1, &kept, 1, "S"), 10); }),
            0);
  EXPECT_EQ(kept, 77);
}

// String arrays lose their surrounding quotes. A request for more elements than the value holds
// returns the count it found and reports nothing, while an unclosed quote returns 10 and reports
// once.
TEST_F(Profile, StringArraysStripQuotes) {
  const std::string f = WriteFile("s.par",
                                  "[S]\nThree = {\"a\"  \"b c\" \"\"}\nNoBrace = \"a\" \"b\"\n"
                                  "Unclosed = {\"a\" \"b\nBare = {abc}\nLong = {\"abcdefgh\"}\n"
                                  "Quoted = \"x y\"\n");
  char e0[16] = "-", e1[16] = "-", e2[16] = "-", e3[16] = "-";
  char* out[4] = {e0, e1, e2, e3};
  ASSERT_EQ(GetMyProfileStringArray("S", "Three", out, 3, 16, f.c_str()), 0);
  EXPECT_EQ(std::vector<std::string>(out, out + 4),
            (std::vector<std::string>{"a", "b c", "", "-"}));
  // More requested: the closing brace ends the scan, the count is the result.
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
  // With a buffer of 4 bytes, "abcdefgh" is cut to "abc" plus the terminator; the result is 10 and
  // the neighbouring canary is untouched.
  EXPECT_EQ(GetMyProfileStringArray("S", "Long", one, 1, 4, f.c_str()), 10);
  EXPECT_EQ(std::string(small) + canary, "abc!!!");
  EXPECT_EQ(GetMyProfileStringArray("S", "Missing", one, 1, 4, f.c_str()), 10);
  // Only the string array reader strips quotes.
  char buffer[16];
  // GetMyProfileString returns the raw value, quotes included.
  ASSERT_EQ(GetMyProfileString("S", "Quoted", buffer, sizeof buffer, f.c_str()), 0);
  EXPECT_STREQ(buffer, "\"x y\"");
}

// The SetPar writers update the file at once, since it is read back without SyncProfile. A count
// of 0 writes a plain string, and other counts write braced arrays.
TEST_F(Profile, ParameterFormsWriteThrough) {
  const std::string f = path("par.par");
  const int ints[2] = {3, 4};
  const float floats[1] = {2.5f};
  const double doubles[1] = {0.25};
  EXPECT_EQ(SetParString(f.c_str(), "Name", 0, "value", 1, "P"), 0);
  EXPECT_EQ(SetParInt(f.c_str(), "Ints", 2, ints, 1, "P"), 0);
  EXPECT_EQ(SetParFloat(f.c_str(), "Float", 1, floats, 1, "P"), 0);
  EXPECT_EQ(SetParDouble(f.c_str(), "Double", 1, doubles, 1, "P"), 0);
  EXPECT_EQ(slurp(f), "\n[P]\nName = value\nInts = {3 4}\nFloat = {2.5}\nDouble = {0.25}\n");
  // A store that cannot happen is reported and fails.
  EXPECT_EQ(ReportsDuring([&] { EXPECT_EQ(SetParString(f.c_str(), "K", 0, nullptr, 1, "P"), 10); }),
            1);
}

// Only the sign of the result is compared. A null argument sorts before any string, and the same
// pointer compares equal.
TEST(CaseFold, ComparesLikeStrcmpOfLowerCase) {
  const char* same = "Key";
  const std::tuple<const char*, const char*, int> cases[] = {
      {"MAR", "mar", 0}, {"abc", "ABD", -1}, {"b", "A", 1},     {"ab", "a", 1},
      {"", "", 0},       {nullptr, "a", -1}, {"a", nullptr, 1}, {same, same, 0}};
  for (const auto& [a, b, sign] : cases) {
    const int r = mystrcasecmp(a, b);
    EXPECT_EQ((r > 0) - (r < 0), sign) << (a ? a : "null") << " " << (b ? b : "null");
  }
}

using ProfileDeathTest = Profile;

// The checked forms return normally when the call succeeds. On failure they print a message naming
// the function, section, key and file, then exit with status 1. A null key or string prints as
// empty.
TEST_F(ProfileDeathTest, CheckedFormsEndTheProcessWithStatusOne) {
  const std::string f = WriteFile("c.par", "[S]\nK = {1}\n");
  const char* p = f.c_str();
  int v[2];
  char buffer[8];
  EXPECT_EQ(GetCheckMyProfileIntArray("S", "K", v, 1, p), 0);
  EXPECT_EQ(WriteCheckMyProfileString("S", "T", "x", p), 0);  // a write that works goes on
  EXPECT_EXIT(GetCheckMyProfileString("S", "None", buffer, 8, p), testing::ExitedWithCode(1),
              "Error in GetMyProfileString: section S, key None, file " + f);
  EXPECT_EXIT(WriteCheckMyProfileInt("S", nullptr, 5, p), testing::ExitedWithCode(1),
              "Error in WriteMyProfileInt: section S, key , value 5, file ");
  EXPECT_EXIT(WriteCheckMyProfileString("S", "K", nullptr, p), testing::ExitedWithCode(1),
              "Error in WriteMyProfileString: section S, key K, string , file ");
}

// A fixed seed makes the 200 rounds of up to 2999 bytes repeatable. Whatever the input, syncing
// must succeed, and the rewritten file must parse back with the added key intact.
TEST_F(Profile, ArbitraryBytesParseAndWriteBack) {
  std::mt19937 random(12345);
  const char alphabet[] = "[]= \n\r\t{}\"aK0";
  for (int round = 0; round < 200; ++round) {
    std::string text(random() % 3000, '\0');
    for (char& c : text) {
      // Half structural characters, half any byte (NUL included).
      c = (random() & 1) ? alphabet[random() % (sizeof alphabet - 1)]
                         : static_cast<char>(random() & 0xff);
    }
    const std::string f = WriteFile("random.par", text);
    WriteMyProfileString("a", "K", "v", f.c_str());
    ASSERT_EQ(SyncProfile(f.c_str()), 0);
    // The written file parses again and keeps the value.
    FreeProfile();
    EXPECT_EQ(Value(f, "a", "K"), "v");
    ASSERT_EQ(SyncProfile(f.c_str()), 0);
    FreeProfile();
  }
}

TEST_F(Profile, AbsurdCountsAndOverLongValuesStayBounded) {
  const std::string f = WriteFile("n.par", "[S]\nK = {1 2}\nS = {\"a\"}\n");
  int v[2] = {0, 0};
  // A negative count and a null array are both refused with 10.
  EXPECT_EQ(GetMyProfileIntArray("S", "K", v, -5, f.c_str()), 10);
  EXPECT_EQ(GetMyProfileIntArray("S", "K", nullptr, 2, f.c_str()), 10);
  // A huge count reads what the value holds and reports the short read.
  EXPECT_EQ(GetMyProfileIntArray("S", "K", v, INT_MAX, f.c_str()), 10);
  EXPECT_EQ(v[1], 2);
  char e[8];
  char* strings[1] = {e};
  // For string arrays, the same huge count instead returns the number of elements found, here 1.
  EXPECT_EQ(GetMyProfileStringArray("S", "S", strings, INT_MAX, 8, f.c_str()), 1);
  EXPECT_EQ(GetMyProfileStringArray("S", "S", strings, -1, 8, f.c_str()), 10);
  const double d[1] = {1.0};
  // Negative counts store nothing, so D is still absent afterwards.
  EXPECT_EQ(WriteProfileDoubleArray("S", "D", d, -1, f.c_str()), 10);
  EXPECT_EQ(WriteMyProfileDoubleMatrix("S", "M", d, -1, 2, f.c_str()), 10);
  EXPECT_EQ(Value(f, "S", "D"), "<absent>");
  // Over-long values and names stay bounded.
  const std::string longValue(1 << 20, 'v');
  const std::string longName(100000, 'k');
  const std::string l = WriteFile(
      "l.par", "[S]\nK = " + longValue + "\n" + longName + " = 1\n[" + longName + "]\nA = 2\n");
  char buffer[kProfileBufferSize + 8];
  std::memset(buffer, '#', sizeof buffer);
  // GetParString copies at most kProfileBufferSize - 1 characters and a terminator. The '#' at
  // index kProfileBufferSize shows nothing was written past that.
  ASSERT_EQ(GetParString(l.c_str(), "K", 0, buffer, 1, "S"), 0);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kProfileBufferSize - 1));
  EXPECT_EQ(buffer[kProfileBufferSize], '#');
  // Names of 100000 characters are still found, both as a key and as a section.
  EXPECT_EQ(Value(l, "S", longName.c_str()), "1");
  EXPECT_EQ(Value(l, longName.c_str(), "A"), "2");
  int n[1];
  // A megabyte of 'v' is not a number, so the integer read fails.
  EXPECT_EQ(GetMyProfileIntArray("S", "K", n, 1, l.c_str()), 10);
}

// A file beyond the size limit is not read: reads refused, writes fail, the file kept.
TEST_F(Profile, FilesBeyondTheSizeLimitAreRefused) {
  const std::string head = "[S]\nK = 1\n";
  // Name, size the file is padded to with NUL bytes (0: /dev/zero), refused.
  const std::tuple<const char*, long long, bool> cases[] = {
      {"at_limit.par", kProfileMaxFileSize, false},
      {"over_limit.par", kProfileMaxFileSize + 1, true},
      {"/dev/zero", 0, true},  // no size known beforehand, no end
  };
  for (const auto& [name, size, refused] : cases) {
    SCOPED_TRACE(name);
    FreeProfile();
    std::string f = name;
    if (size > 0) {
      f = WriteFile(name, head);
      // resize_file pads the short header text out to the target size with zero bytes.
      std::filesystem::resize_file(f, static_cast<uintmax_t>(size));
    }
    char buffer[8] = "unset";
    int n = 0;
    if (!refused) {
      EXPECT_EQ(GetMyProfileString("S", "K", buffer, sizeof buffer, f.c_str()), 0);
      EXPECT_STREQ(buffer, "1");
      continue;
    }
    // A refused file is reported once per read, returns 4, and leaves the buffer as it was.
    const int reports = ReportsDuring(
        [&] { EXPECT_EQ(GetMyProfileString("S", "K", buffer, sizeof buffer, f.c_str()), 4); });
    EXPECT_EQ(reports, 1);
    EXPECT_STREQ(buffer, "unset");
    EXPECT_EQ(GetParInt(f.c_str(), "K", 1, &n, 1, "S"), 4);
    // Setting, writing and syncing also touch nothing. The set returns nullptr, the write 10, and
    // the sync 0 because nothing is cached.
    EXPECT_EQ(GetSetProfileChar(kProfileSet, "S", "K", "2", f.c_str()), nullptr);
    EXPECT_EQ(WriteMyProfileString("S", "K", "2", f.c_str()), 10);
    EXPECT_EQ(SyncProfile(f.c_str()), 0);
    if (size > 0) {
      // The padded files keep their exact size and original header.
      EXPECT_EQ(std::filesystem::file_size(f), static_cast<uintmax_t>(size));
      EXPECT_EQ(slurp(f).substr(0, head.size()), head);
    }
  }
}

}  // namespace
