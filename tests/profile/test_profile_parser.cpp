// Parser layouts of parameter files and the cache.
#include <utility>
#include <vector>

#include "profile_fixture.h"

namespace {

using ProfileParser = ProfileTest;

// A file's text and the values its keys read as ("<absent>" when not found).
struct Layout {
  const char* text;
  std::vector<std::pair<std::string, std::string>> values;  // "section/key", value
};

TEST_F(ProfileParser, Layouts) {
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

// Parameter files edited by hand: blank lines, lines of blanks and comment
// lines never change the name of the key that follows them.
TEST_F(ProfileParser, BlankAndCommentLinesAreSkipped) {
  const std::vector<std::pair<std::string, const char*>> layouts = {
      {"\t \t\n", "a line of tabs and spaces"},
      {"\r\n", "an empty line with a carriage return"},
      {"   # Key = commented out\n", "an indented comment holding '='"},
      {"\t; see [Other] below\n", "a comment holding a section name"},
      {"\n# one\n\n;two\n  \n", "several of them"},
  };
  for (const auto& [lines, what] : layouts) {
    SCOPED_TRACE(what);
    FreeProfile();
    const std::string f = WriteFile(
        "h.par", "; file comment naming [Not] a section\nKey = 0\n[S]\n" + lines + "Key = 1\n" +
                     lines + "Next = 2\n" + lines + "[Other]\n" + lines + "Last = 3\n" + lines);
    EXPECT_EQ(Value(f, "S", "Key"), "1");
    EXPECT_EQ(Value(f, "S", "Next"), "2");
    EXPECT_EQ(Value(f, "Other", "Last"), "3");
    EXPECT_EQ(Value(f, "Not", "Key"), "<absent>");
    int key = 0;
    EXPECT_EQ(GetParInt(f.c_str(), "Next", 1, &key, 1, "S"), 0);
    EXPECT_EQ(key, 2);
  }
}

TEST_F(ProfileParser, SectionsOfTheSameNameSearchTheLaterFirst) {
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

TEST_F(ProfileParser, CacheIsNotReReadUntilFreedAndMissingFilesAreEmpty) {
  const std::string f = WriteFile("c.par", "[S]\nA = 1\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  WriteFile("c.par", "[S]\nA = 2\n");
  EXPECT_EQ(Value(f, "S", "A"), "1");
  FreeProfile(f.c_str());
  EXPECT_EQ(Value(f, "S", "A"), "2");
  errno = 0;
  EXPECT_EQ(Value(Path("new.par"), "S", "A"), "<absent>");
  EXPECT_EQ(errno, 0);
}

}  // namespace
