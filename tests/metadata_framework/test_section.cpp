// Sections read and written through their field descriptors, and the XML document on its own.
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "metadata_fixture.h"
#include "metadata_framework/general_sar_base.h"
#include "metadata_framework/tessal_xml.h"

namespace {

// A field of every kind, a nested one, an array sized by another field, an optional one.
class AllTypes : public GeneralSAR_Base {
 public:
  // Text starts as a sentinel, and each entry of names points into its own 512-byte slot of
  // nameStore, so string reads land in storage the object owns. The 11 passed to
  // createElementsVector matches the eleven addElement calls in refreshParameters.
  AllTypes() {
    std::strcpy(text, "NOT_AVAILABLE");
    for (int k = 0; k < 3; ++k) {
      std::strcpy(nameStore[k], "unset");
      names[k] = nameStore[k];
    }
    createElementsVector(11);
  }

  // checkCount refuses a Count above 1000 before series is sized. refreshParameters then runs
  // again, so the Series descriptor points at the new three (or count) slots instead of the null
  // pointer it got while series was empty.
  int createBuffers() override {
    if (checkCount("Count", count, 1000) != 0) return 1;
    series.assign(static_cast<size_t>(count), 0.0);
    refreshParameters();
    return 0;
  }
  int destroyBuffers() override {
    series.clear();
    return 0;
  }

  // The -999 starting values let a test tell a field that was never read from one that was.
  int i = -999;
  float f = -999.0f;
  double d = -999.0;
  char text[512];
  int ints[3] = {0, 0, 0};
  double doubles[4] = {0, 0, 0, 0};
  char nameStore[3][512];
  // The Names descriptor takes this pointer array, not nameStore itself.
  char* names[3];
  double nested = -999.0;
  int count = 0;
  std::vector<double> series;
  // Optional is the only element registered with a false last argument. The edited-file test
  // expects a file without it to read and keep this 7.
  int optional = 7;

 protected:
  void refreshParameters() override {
    addElementInt("Int", &i, 1, INT_MIN, INT_MAX, true);
    addElementFloat("Float", &f, 1, -1e30f, 1e30f, true);
    addElementDouble("Double", &d, 1, -1e300, 1e300, true);
    addElementString("Text", text, true);
    addElementInt("Ints", ints, 3, INT_MIN, INT_MAX, true);
    addElementDouble("Doubles", doubles, 4, -1e300, 1e300, true);
    addElementString("Names", names, 3, true);
    addElementDouble("Nested/Deep", &nested, 1, -1e300, 1e300, true);
    addElementInt("Count", &count, 1, 0, 1000, true);
    // While series is empty, Series is registered with a null pointer and size 0. Only after
    // createBuffers does it cover count values.
    addElementDouble("Series", series.empty() ? nullptr : series.data(),
                     static_cast<int>(series.size()), -1e300, 1e300, true);
    addElementInt("Optional", &optional, 1, 0, 100, false);
    setAllocationFlag(true);
  }
};

// The values are chosen to stress the text form: 0.1f and 1/3 have no short exact decimal, the
// text holds characters XML must escape, the ints hit INT_MAX and INT_MIN, -1e-300 is near
// underflow, and one name is empty.
void fill(AllTypes& s) {
  s.i = -42;
  s.f = 0.1f;
  s.d = 1.0 / 3.0;
  std::strcpy(s.text, "Text with <markup> & \"quotes\"");
  s.ints[0] = 1, s.ints[1] = INT_MAX, s.ints[2] = INT_MIN;
  s.doubles[0] = 6378137.0, s.doubles[1] = -1e-300, s.doubles[2] = 0.0,
  s.doubles[3] = 299792458.123456;
  std::strcpy(s.names[0], "first");
  std::strcpy(s.names[1], "");
  std::strcpy(s.names[2], "third one");
  s.nested = 2.5;
  s.count = 3;
  // Count is set to 3 before createBuffers, so series has three slots when they are assigned
  // below.
  s.createBuffers();
  s.series[0] = 10, s.series[1] = 20, s.series[2] = 30;
  s.optional = 55;
}

// A one-field section.
class Single : public GeneralSAR_Base {
 public:
  // One descriptor, so the vector is created with room for 1.
  explicit Single(double v = 0.0) : value(v) { createElementsVector(1); }
  double value;

 protected:
  void refreshParameters() override {
    addElementDouble("Value", &value, 1, -1e300, 1e300, true);
    setAllocationFlag(true);
  }
};

class SectionTest : public MetadataTest {
 protected:
  // Writes a filled AllTypes section and returns the file's text.
  std::string writeAll(const std::string& file) {
    AllTypes out;
    fill(out);
    // writeAuxiliaryFile takes the file, a channel number and a section name, and returns 0 on
    // success.
    EXPECT_EQ(out.writeAuxiliaryFile(file.c_str(), 1, "AllTypes"), 0);
    return slurp(file);
  }
  // Only the first occurrence is replaced. The ASSERT returns from this helper alone, so a missing
  // text fails the test but the caller goes on.
  static void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
};

// Every kind of value read back exactly, the nested path, the array sized by its count.
TEST_F(SectionTest, EveryFieldTypeRoundTrips) {
  const std::string file = path("all.xml");
  const std::string xml = writeAll(file);
  AllTypes out, in;
  fill(out);
  // Reading reports success as true, while writing reports it as 0.
  ASSERT_TRUE(in.readAuxiliaryFile(file.c_str(), 1, "AllTypes"));
  EXPECT_EQ(in.f, 0.1f);
  EXPECT_EQ(in.d, 1.0 / 3.0);  // exact, although 15 digits do not suffice
  EXPECT_STREQ(in.text, out.text);
  EXPECT_EQ(in.ints[2], INT_MIN);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(in.doubles[k], out.doubles[k]) << k;
  for (int k = 0; k < 3; ++k) EXPECT_STREQ(in.names[k], out.names[k]) << k;
  ASSERT_EQ(in.series.size(), 3u);
  EXPECT_EQ(std::make_tuple(in.series[2], in.optional), std::make_tuple(30.0, 55));
  // A float is written widened to double with 15 significant digits. So 0.1f shows as
  // 0.100000001490116, and it still reads back as exactly 0.1f.
  EXPECT_NE(xml.find("<Float>0.100000001490116</Float>"), std::string::npos) << xml;
  // The path Nested/Deep becomes two nested elements, indented two more spaces per level: Deep
  // sits at eight spaces, below Nested at six.
  EXPECT_NE(xml.find("<Nested>\n        <Deep>2.5</Deep>"), std::string::npos);
}

// Edited files read or fail before allocating; an over-long text is refused, not cut.
TEST_F(SectionTest, EditedFilesReadOrFailWithoutHarm) {
  const std::string file = path("edited.xml");
  const std::string good = writeAll(file);
  // Text replaced, its replacement, whether it reads, values read into the array (-1: unchecked).
  const std::tuple<const char*, std::string, bool, int> cases[] = {
      {"<Optional>55</Optional>", "", true, 3},
      {"<Text>Text with", "<Txet>Text with", false, -1},
      {"<Count>3</Count>", "<Count>2147483648</Count>", false, 0},
      {"<Count>3</Count>", "<Count>99999999999999999999</Count>", false, 0},
      {"<Count>3</Count>", "<Count>-5</Count>", false, 0},
      {"<Count>3</Count>", "<Count>1001</Count>", false, 0},
      {"<Count>3</Count>", "<Count>2</Count>", true, 2},    // more values than declared
      {"<Count>3</Count>", "<Count>4</Count>", false, -1},  // fewer
      {">first<", ">" + std::string(511, 'x') + "<", true, 3},
      {">first<", ">" + std::string(512, 'x') + "<", false, -1},
  };
  // Each case edits the first occurrence in the good text and checks whether it reads. Counts of
  // 2147483648 (INT_MAX + 1), 99999999999999999999, -5 and 1001 must fail with series still empty.
  // A count of 2 over three values reads two, but 4 over three fails. A 511-character name fits
  // the 512-byte slot with its terminator; 512 characters do not.
  for (const auto& [from, to, reads, series] : cases) {
    SCOPED_TRACE(to.substr(0, 40));
    std::string xml = good;
    replace(xml, from, to);
    spit(file, xml);
    AllTypes in;
    EXPECT_EQ(in.readAuxiliaryFile(file.c_str(), 1, "AllTypes"), reads);
    // -1 skips the size check for cases where the series length is not at issue.
    if (series >= 0) {
      EXPECT_EQ(in.series.size(), static_cast<size_t>(series));
    }
    // Only the first case has an empty replacement; it deletes <Optional>55</Optional>.
    if (to.empty()) {
      EXPECT_EQ(in.optional, 7);
    }
    // from[1] is 'f' only for the two ">first<" cases. A refused 512-character name leaves "unset"
    // (5 characters) rather than a cut-down copy.
    if (from[1] == 'f') {
      EXPECT_EQ(std::strlen(in.names[0]), reads ? 511u : 5u);  // or "unset" kept
    }
  }
  AllTypes in;
  // An absent channel, an absent section and a missing file each fail to read.
  EXPECT_FALSE(in.readAuxiliaryFile(file.c_str(), 2, "AllTypes"));
  EXPECT_FALSE(in.readAuxiliaryFile(file.c_str(), 1, "Absent"));
  EXPECT_FALSE(in.readAuxiliaryFile(path("no_such_file").c_str(), 1, "AllTypes"));

  // Bytes not valid in UTF-8 or XML are stored as '?'; other sections stay readable.
  ASSERT_EQ(Single(1.0).writeAuxiliaryFile(file.c_str(), 1, "Other"), 0);
  AllTypes out;
  fill(out);
  // \x01 is a control byte XML does not allow, and \xE9 followed by 't' is no valid UTF-8
  // sequence. Each becomes one '?', while the valid two-byte sequence \xC3\xA9 is kept as is.
  std::strcpy(out.text, "bad\x01 byte \xE9t\xC3\xA9");
  ASSERT_EQ(out.writeAuxiliaryFile(file.c_str(), 1, "AllTypes"), 0);
  ASSERT_TRUE(in.readAuxiliaryFile(file.c_str(), 1, "AllTypes"));
  EXPECT_STREQ(in.text, "bad? byte ?t\xC3\xA9");
  Single other;
  // Rewriting AllTypes with odd bytes must not spoil the neighbouring section.
  ASSERT_TRUE(other.readAuxiliaryFile(file.c_str(), 1, "Other"));
}

// A held file is written once at save() as single writes make it; an abandoned hold writes none.
TEST_F(SectionTest, HeldDocumentIsWrittenOnceAsTheSectionsWouldWriteIt) {
  const std::string held = path("held.xml");
  const std::string direct = path("direct.xml");
  const std::string other = path("other.xml");
  // This lambda hides the fixture's writeAll. It writes First to channels 1 and 2 and overwrites
  // Old in channel 1; its ASSERTs return from the lambda only.
  const auto writeAll = [](const std::string& f) {
    ASSERT_EQ(Single(2.5).writeAuxiliaryFile(f.c_str(), 1, "First"), 0);
    ASSERT_EQ(Single(3.5).writeAuxiliaryFile(f.c_str(), 2, "First"), 0);
    ASSERT_EQ(Single(4.5).writeAuxiliaryFile(f.c_str(), 1, "Old"), 0);
  };
  // Both files start from the same one-section document, so direct shows what unheld writes
  // produce from that start.
  for (const std::string& f : {held, direct})
    ASSERT_EQ(Single(1.0).writeAuxiliaryFile(f.c_str(), 1, "Old"), 0);
  const std::string before = slurp(held);
  writeAll(direct);
  {
    // While hold exists, writes to held leave its file text as it was before, yet a read of held
    // already sees 3.5 in channel 2. A write to another file still reaches disk at once.
    HeldXmlDocument hold(held.c_str());
    writeAll(held);
    ASSERT_EQ(Single(9.5).writeAuxiliaryFile(other.c_str(), 1, "First"), 0);
    EXPECT_EQ(slurp(held), before);
    EXPECT_NE(slurp(other).find("<Value>9.5</Value>"), std::string::npos);
    Single seen;
    ASSERT_TRUE(seen.readAuxiliaryFile(held.c_str(), 2, "First"));
    EXPECT_EQ(seen.value, 3.5);
    // save returns 0. After the scope, held must match direct byte for byte.
    ASSERT_EQ(hold.save(), 0);
  }
  const std::string xml = slurp(direct);
  EXPECT_EQ(slurp(held), xml);
  // Old appears once with 4.5, so writing it again replaced the section rather than adding a
  // second one. Channel 2's write raised NumberOfChannels to 2.
  EXPECT_EQ(occurrences(xml, "<First>"), 2);  // once in each channel
  EXPECT_EQ(occurrences(xml, "<Old>"), 1);
  EXPECT_NE(xml.find("<NumberOfChannels>2</NumberOfChannels>"), std::string::npos);
  EXPECT_NE(xml.find("<Value>4.5</Value>"), std::string::npos);

  {
    // The hold ends without save, so the 7.5 write never reaches the file, which still equals
    // direct. The 8.5 write after the scope goes straight to disk again.
    HeldXmlDocument abandoned(held.c_str());
    ASSERT_EQ(Single(7.5).writeAuxiliaryFile(held.c_str(), 1, "Old"), 0);
  }
  EXPECT_EQ(slurp(held), slurp(direct));
  ASSERT_EQ(Single(8.5).writeAuxiliaryFile(held.c_str(), 1, "Old"), 0);
  EXPECT_NE(slurp(held).find("<Value>8.5</Value>"), std::string::npos);
}

// If a copy's descriptors still pointed at original.value, the reads would change original to 9.0.
// The tuple expects 9.0 in copy and assigned and 1.0 in original.
TEST_F(SectionTest, CopiesReadIntoTheirOwnMembers) {
  const std::string file = path("copy.xml");
  ASSERT_EQ(Single(9.0).writeAuxiliaryFile(file.c_str(), 1, "S"), 0);
  Single original(1.0);
  Single copy = original;
  Single assigned;
  assigned = original;
  ASSERT_TRUE(copy.readAuxiliaryFile(file.c_str(), 1, "S"));
  ASSERT_TRUE(assigned.readAuxiliaryFile(file.c_str(), 1, "S"));
  EXPECT_EQ(std::make_tuple(copy.value, assigned.value, original.value),
            std::make_tuple(9.0, 9.0, 1.0));
}

// This is the smallest document accepted here: a TessalXmlDoc root with NumberOfChannels,
// Description and one Channel numbered 1.
class TessalXmlTest : public MetadataTest {
 protected:
  // A document of ours with the given channel content.
  std::string withChannel(const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<TessalXmlDoc><NumberOfChannels>1</NumberOfChannels>"
           "<Description>d</Description><Channel Number=\"1\">" +
           content + "</Channel></TessalXmlDoc>\n";
  }
};

TEST_F(TessalXmlTest, NewDocumentIsWrittenInTheExpectedForm) {
  const std::string file = path("new.xml");
  tessalxml doc(file.c_str());
  const int ints[2] = {4, -5};
  // A count of 1 writes a plain element, a count of 2 writes val children numbered N from 1, and
  // '&' is escaped. The Description defaults to "My description".
  ASSERT_EQ(doc.writeInt(1, "Sec/Count", ints, 1), 0);
  ASSERT_EQ(doc.writeInt(1, "Sec/Pair", ints, 2), 0);
  ASSERT_EQ(doc.writeString(1, "Sec/Name", "a & b"), 0);
  ASSERT_EQ(doc.write(), 0);
  EXPECT_EQ(slurp(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<TessalXmlDoc>\n"
            "  <NumberOfChannels>1</NumberOfChannels>\n"
            "  <Description>My description</Description>\n"
            "  <Channel Number=\"1\">\n"
            "    <Sec>\n"
            "      <Count>4</Count>\n"
            "      <Pair>\n"
            "        <val N=\"1\">4</val>\n"
            "        <val N=\"2\">-5</val>\n"
            "      </Pair>\n"
            "      <Name>a &amp; b</Name>\n"
            "    </Sec>\n"
            "  </Channel>\n"
            "</TessalXmlDoc>\n");
  EXPECT_EQ(doc.numberOfChannels(), 1);
  // setDescription replaces the one Description element; it does not add another.
  ASSERT_EQ(doc.setDescription(file.c_str(), "Sub-swath 1"), 0);
  EXPECT_EQ(occurrences(slurp(file), "<Description>Sub-swath 1</Description>"), 1);
  EXPECT_EQ(occurrences(slurp(file), "<Description>"), 1);
}

TEST_F(TessalXmlTest, OlderListFormIsReadLikeValChildren) {
  const std::string file = path("list.xml");
  // In the list form, values are split at commas with or without spaces. "12abc" reads as 12 and
  // "abc" as 0, both with success. String items are trimmed at their ends but keep the inner space
  // of "beta gamma".
  spit(file, withChannel("<S><D>1.5, -2.5e3,3</D><I>7, 8, 9</I><One>12abc</One>"
                         "<None>abc</None><T>alpha, beta gamma ,delta</T>"
                         "<Short>1, 2</Short><Unordered><val N=\"2\">b</val><val>x</val>"
                         "<val N=\"1\">5</val><val N=\"9\">9</val></Unordered></S>"));
  tessalxml doc(file.c_str());
  double d[3] = {0, 0, 0};
  ASSERT_EQ(doc.readDouble(1, "S/D", d, 3), 0);
  EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{1.5, -2500.0, 3.0}));
  int i[3] = {0, 0, 0};
  ASSERT_EQ(doc.readInt(1, "S/I", i, 3), 0);
  EXPECT_EQ(i[2], 9);
  int one = -1, none = -1;
  EXPECT_EQ(doc.readInt(1, "S/One", &one, 1), 0);
  EXPECT_EQ(one, 12);
  EXPECT_EQ(doc.readInt(1, "S/None", &none, 1), 0);
  EXPECT_EQ(none, 0);
  char a[16], b[16], c[16];
  char* t[3] = {a, b, c};
  ASSERT_EQ(doc.readString(1, "S/T", t, 3, sizeof a), 0);
  EXPECT_EQ(std::vector<std::string>(t, t + 3),
            (std::vector<std::string>{"alpha", "beta gamma", "delta"}));
  // Fewer items than asked: the items present are stored, the rest kept.
  float f[3] = {-1, -1, -1};
  // With two items present and three asked for, readFloat stores 1 and 2, keeps the third value,
  // and returns 1.
  EXPECT_EQ(doc.readFloat(1, "S/Short", f, 3), 1);
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{1, 2, -1}));
  // val children are placed by N; without N by their order; out-of-range N ignored.
  int u[2] = {0, 0};
  // u[0] takes 5 from N="1". N="9" lies beyond the two slots and is dropped. u[1] ends as 0.
  ASSERT_EQ(doc.readInt(1, "S/Unordered", u, 2), 0);
  EXPECT_EQ(std::make_tuple(u[0], u[1]), std::make_tuple(5, 0));
}

TEST_F(TessalXmlTest, DamagedOrForeignFilesAreTreatedAsAbsent) {
  const std::string file = path("damaged.xml");
  const std::string good = withChannel("<S><V>1</V></S>");
  // The cases are a document cut in half, binary bytes with an embedded NUL (hence the explicit
  // length of 13), an empty file, a foreign root, and documents missing NumberOfChannels or
  // Description. The last declares internal entities in a DOCTYPE; it too must be refused as a
  // whole.
  const std::string cases[] = {
      good.substr(0, good.size() / 2),
      std::string("\0\x01\xff\xfe garbage", 13),
      "",
      "<?xml version=\"1.0\"?><Other><NumberOfChannels>1</NumberOfChannels>"
      "<Description>d</Description></Other>",
      "<?xml version=\"1.0\"?><TessalXmlDoc><Description>d</Description></TessalXmlDoc>",
      "<?xml version=\"1.0\"?><TessalXmlDoc><NumberOfChannels>1</NumberOfChannels>"
      "</TessalXmlDoc>",
      "<?xml version=\"1.0\"?><!DOCTYPE TessalXmlDoc [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<TessalXmlDoc><NumberOfChannels>1</NumberOfChannels><Description>d</Description>"
      "<Channel Number=\"1\"><S><V>&b;</V></S></Channel></TessalXmlDoc>",
  };
  for (const std::string& content : cases) {
    spit(file, content);
    tessalxml doc;
    // A refused file returns 1, and a later read fails without touching the buffer. A write then
    // replaces the file with a new document that reads back with one channel.
    EXPECT_EQ(doc.initXmlFile(file.c_str()), 1) << content;
    char v[512] = "unchanged";
    EXPECT_EQ(doc.readString(1, "S/V", v), 1);
    EXPECT_STREQ(v, "unchanged");
    // The next write starts a new document.
    const int one = 1;
    ASSERT_EQ(doc.writeInt(2, "S/W", &one, 1), 0);
    ASSERT_EQ(doc.write(), 0);
    tessalxml reread;
    EXPECT_EQ(reread.initXmlFile(file.c_str()), 0);
    EXPECT_EQ(reread.numberOfChannels(), 1);
  }
  spit(file, good);
  tessalxml doc;
  EXPECT_EQ(doc.initXmlFile(file.c_str()), 0);
  EXPECT_EQ(doc.initXmlFile(path("absent.xml").c_str()), 1);
  // A directory is refused like an absent file.
  EXPECT_EQ(doc.initXmlFile(dir_.c_str()), 1);
}

TEST_F(TessalXmlTest, BadPathsAndUnwritableFilesFail) {
  tessalxml doc(path("p.xml").c_str());
  const double v = 1.0;
  // A name containing a space, starting with a digit, or empty is no valid XML element name, and
  // each is refused with 1.
  for (const char* name : {"Bad name/V", "S/1V", ""}) EXPECT_EQ(doc.writeDouble(1, name, &v, 1), 1);
  spit(path("n.xml"),
       "<TessalXmlDoc><NumberOfChannels>2147483647</NumberOfChannels>"
       "<Description/></TessalXmlDoc>");
  // With NumberOfChannels already at INT_MAX, writing channel 5 succeeds and the count stays
  // 2147483647.
  tessalxml full(path("n.xml").c_str());
  EXPECT_EQ(full.writeDouble(5, "S/V", &v, 1), 0);
  EXPECT_EQ(full.numberOfChannels(), 2147483647);
  tessalxml nowhere(path("missing_dir/x.xml").c_str());
  // The write into a missing directory still returns 0, and the failure shows up only when write()
  // returns 5.
  ASSERT_EQ(nowhere.writeDouble(1, "S/V", &v, 1), 0);
  EXPECT_EQ(nowhere.write(), 5);
}

}  // namespace
