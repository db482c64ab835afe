// Suite headers: sections and fields, the installed key files, the "_hdr" and ".sml" forms.
#include <gmock/gmock.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>

#include "suite_fixture.h"

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace vlr_test;

// Bit for bit the same double, or both NaN.
bool same(double a, double b) {
  // NaN is matched by isnan alone, because NaN never equals itself and its payload bits may
  // differ. Every other value is compared byte by byte, so same(-0.0, 0.0) is false even though
  // -0.0 == 0.0 is true.
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds the inclusive run of byte values from first to last. For example, byteRange(128, 164)
// gives 37 bytes. The cast keeps each value as one byte even where char is signed.
std::string byteRange(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// Each value stresses a text round trip: a decimal with no exact binary form, 0.1 + 0.2 (which is
// not 0.3), negative zero, the smallest subnormal, a value at the subnormal/normal boundary, both
// extremes, both infinities and NaN. The callers count the entries with sizeof, so an entry can be
// added without other changes.
const double kDoubles[] = {7159012.345,
                           1e-6,
                           0.1 + 0.2,
                           1.0 / 3.0,
                           -0.0,
                           4.9406564584124654e-324,
                           2.2250738585072009e-308,
                           DBL_MAX,
                           -DBL_MAX,
                           HUGE_VAL,
                           -HUGE_VAL,
                           std::nan("")};

// Covers the empty string, the XML special characters, every byte from 128 to 255 split over two
// elements, control whitespace, two quote characters, text with "##" runs, surrounding blanks, and
// a string of 100 KiB plus a marker. Elements 0 and 5 must come back distinct from readHeader,
// although an outside parser sees the same text for both.
std::vector<std::string> sampleStrings() {
  return {"",
          "<&>\"'",
          byteRange(128, 164),
          byteRange(165, 255),
          "tab\tlf\ncr\rcrlf\r\n",
          "\"\"",
          "##lt ##amp ####BIG5",
          "  blanks around  ",
          std::string(600, 'x'),
          std::string(100 * 1024, 'y') + "<end>"};
}

// SetUp installs two key files between them declaring scalars, vectors and matrices of I, D and S,
// plus a two-member vector of structures. Shapes.Unset is never written by fill, so it checks that
// reading leaves a field unset.
class HeaderXml : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    writeKeyFile("Shapes",
                 "[Shapes]\nCount = I\nScale = D\nLabel = S\nUnset = D\nTimes = VD\nCounts = VI\n"
                 "Names = VS\nGrid = MD\nTable = MS\nPoints = 2 (Lat = VD, Tag = VS)\n");
    writeKeyFile("Other", "[Other]\nNote = S\nLevel = I\n");
  }

  // Every named section needs an installed key file; the DescriptionModel tests show that a
  // missing one raises.
  static CDescriptionHeader header(const std::vector<std::string>& sections) {
    return CDescriptionHeader(sections);
  }
  // The awkward doubles and strings, a vector with an unset element, a second section.
  void fill(CDescriptionHeader& h) {
    // Each vector is sized with setNumberOfElements before its elements are written.
    CDescriptionField* times = getField(h, "Shapes.Times");
    const int nd = static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]);
    setNumberOfElements(times, nd);
    for (int i = 0; i < nd; ++i) setDouble(times, i, kDoubles[i]);
    const std::vector<std::string> strings = sampleStrings();
    CDescriptionField* names = getField(h, "Shapes.Names");
    setNumberOfElements(names, static_cast<int>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) setString(names, static_cast<int>(i), strings[i]);
    CDescriptionField* counts = getField(h, "Shapes.Counts");
    setNumberOfElements(counts, 3);
    setInteger(counts, 0, INT_MAX);
    // expectFilled checks that this gap reads back as unset, not as zero.
    setInteger(counts, 2, INT_MIN);  // element 1 stays unset
    setString(getField(h, "Other.Note"), "kept");
  }

  void expectFilled(CDescriptionHeader& h) {
    CDescriptionField* times = getField(h, "Shapes.Times");
    // The ASSERTs on length stop the element loops below from indexing past the end. A vector is
    // row 0 of the field, with one column per element, which is why isSetAt takes (0, i).
    ASSERT_EQ(times->columns(), static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]));
    for (int i = 0; i < times->columns(); ++i)
      EXPECT_TRUE(same(getDouble(times, i), kDoubles[i])) << i;
    const std::vector<std::string> strings = sampleStrings();
    CDescriptionField* names = getField(h, "Shapes.Names");
    ASSERT_EQ(names->columns(), static_cast<int>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
      EXPECT_TRUE(names->isSetAt(0, static_cast<int>(i))) << i;
      EXPECT_EQ(getString(names, static_cast<int>(i)), strings[i]) << i;
    }
    CDescriptionField* counts = getField(h, "Shapes.Counts");
    ASSERT_EQ(counts->columns(), 3);
    EXPECT_EQ(getInteger(counts, 0), INT_MAX);
    EXPECT_FALSE(counts->isSetAt(0, 1));
    EXPECT_EQ(getInteger(counts, 2), INT_MIN);
    EXPECT_FALSE(isSet(getField(h, "Shapes.Unset")));
    EXPECT_EQ(getString(getField(h, "Other.Note")), "kept");
  }

  // The content is written as bad.sml but read by its base name "bad", so the reader must find the
  // ".sml" form itself. The returned pair holds the raised code (0 when nothing is raised) and the
  // extra text of the error.
  std::pair<int, std::string> read(const std::string& content) {
    WriteFile(work("bad.sml"), content);
    CDescriptionHeader h = header({"Shapes"});
    return Raised([&] { readHeader(h, work("bad").c_str()); });
  }

  // No namespace attributes are emitted here; the "good" case of MalformedFilesGiveAClearCode
  // shows that the reader accepts such a document.
  static std::string wrap(const std::string& fields) {
    return "<?xml version=\"1.0\" ?>\n<HEADER_INFO>\n   <Shapes>\n" + fields +
           "   </Shapes>\n</HEADER_INFO>\n";
  }
};

// Every value reads back bit for bit, and Python's XML parser sees the same (Latin-1 text).
TEST_F(HeaderXml, EveryShapeAndValueReadsBackExactlyAndAsAnIndependentParserSeesIt) {
  CDescriptionHeader written = header({"Shapes", "Other"});
  fill(written);
  // The file is written only as round.sml. All three names in the loop must resolve to it: the
  // bare base, the "_hdr" name and the full name.
  writeXML(written, work("round.sml").c_str());
  for (const char* name : {"round", "round_hdr", "round.sml"}) {
    SCOPED_TRACE(name);
    CDescriptionHeader read = header({"Shapes", "Other"});
    ASSERT_TRUE(readHeader(read, work(name).c_str()));
    expectFilled(read);
  }

  // The bytes are decoded as Latin-1, so each byte from 128 to 255 maps to one code point and can
  // be re-encoded unchanged. Every value prints as one whitespace-free hex token: doubles through
  // float.hex, strings as their Latin-1 bytes.
  WriteFile(work("read.py"),
            "import sys, xml.etree.ElementTree as ET\n"
            "ns = '{urn:veloran:schemas:header}'\n"
            "root = ET.fromstring(open(sys.argv[1], 'rb').read().decode('latin-1'))\n"
            "for d in root.iter(ns + 'Times'):\n"
            "  for v in d.iter(ns + 'DoubleValue'): print('D', float(v.text).hex())\n"
            "for n in root.iter(ns + 'Names'):\n"
            "  for v in n.iter(ns + 'StringValue'): print('S', v.text.encode('latin-1').hex())\n");
  std::vector<double> doubles;
  std::vector<std::string> strings;
  std::istringstream lines(output({"/usr/bin/python3", work("read.py"), work("round.sml")}));
  // strtod accepts the hex-float text that float.hex prints, and its "inf", "-inf" and "nan" forms
  // too. For example, "0x1.0000000000000p-1" parses back to exactly 0.5.
  for (std::string kind, hex; lines >> kind >> hex;) {
    if (kind == "D") doubles.push_back(std::strtod(hex.c_str(), nullptr));
    std::string bytes;
    // Each pair of hex digits becomes one byte; for example, "3c26" gives "<&". An empty string
    // would print no token at all. The writer emits two quotes for it, so Python prints "2222" and
    // the >> pairing stays aligned.
    for (size_t i = 0; kind == "S" && i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    if (kind == "S") strings.push_back(bytes);
  }
  ASSERT_EQ(doubles.size(), sizeof kDoubles / sizeof kDoubles[0]);
  for (size_t i = 0; i < doubles.size(); ++i) EXPECT_TRUE(same(doubles[i], kDoubles[i])) << i;
  std::vector<std::string> expected = sampleStrings();
  expected[0] = "\"\"";  // the mark of the empty string
  EXPECT_EQ(strings, expected);
  // A matrix without rows keeps its width.
  EXPECT_EQ(read(wrap("      <Grid><DoubleMatrix NumberOfRows = \"0\" NumberOfColumns = "
                      "\"7\"></DoubleMatrix></Grid>\n"))
                .first,
            0);
}

// The expected text fixes the exact layout. Each level is indented by three spaces, attributes are
// written with blanks around "=", NaN is spelled "NaN", and "<" is escaped. Unset cells and the
// unset scalar E appear as empty elements. Other, none of whose fields is set, does not appear at
// all.
TEST_F(HeaderXml, WrittenFileHasTheHeaderLayout) {
  writeKeyFile("Small", "[Small]\nN = I\nV = VD\nM = MS\nS = 1 (A = VI)\nE = S\n");
  CDescriptionHeader h = header({"Small", "Other"});
  setInteger(getField(h, "Small.N"), 7);
  setNumberOfElements(getField(h, "Small.V"), 2);
  setDouble(getField(h, "Small.V"), 0, 0.5);
  setDouble(getField(h, "Small.V"), 1, std::nan(""));
  // Only cell (0,0) of the 1×2 matrix is set, so cell (0,1) must be written as an empty
  // StringValue.
  resize(getField(h, "Small.M"), 1, 2);
  setStringAt(getField(h, "Small.M"), 0, 0, "a<b");
  setNumberOfElements(getField(h, "Small.S"), 1);
  // The member of a structure vector is set directly through its sub-field: member A, row 0,
  // element 0.
  getField(h, "Small.S")->subFields()[0].setIntegerAt(0, 0, -3);
  writeXML(h, work("small.sml").c_str());
  const std::string expected =
      "<?xml version=\"1.0\" ?>\n"
      "<HEADER_INFO xmlns=\"urn:veloran:schemas:header\"\n"
      "\txmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      "\txsi:schemaLocation=\"urn:veloran:schemas:header\n"
      "\turn:veloran:schemas:header/VeloranHeaderSchema_version_1.0.xsd\">\n"
      "   <Small>\n"
      "      <N>7</N>\n"
      "      <V>\n"
      "         <DoubleVector NumberOfElements = \"2\">\n"
      "            <DoubleValue ID = \"0\">0.5</DoubleValue>\n"
      "            <DoubleValue ID = \"1\">NaN</DoubleValue>\n"
      "         </DoubleVector>\n"
      "      </V>\n"
      "      <M>\n"
      "         <StringMatrix NumberOfRows = \"1\" NumberOfColumns = \"2\">\n"
      "            <MatrixRow ID = \"0\">\n"
      "               <StringValue ID = \"0\">a&lt;b</StringValue>\n"
      "               <StringValue ID = \"1\"></StringValue>\n"
      "            </MatrixRow>\n"
      "         </StringMatrix>\n"
      "      </M>\n"
      "      <S>\n"
      "         <VectorOfStructs_S NumberOfElements = \"1\" NumberOfFields = \"1\">\n"
      "            <VectorOfStructsValues_S ID = \"0\">\n"
      "               <A>-3</A>\n"
      "            </VectorOfStructsValues_S>\n"
      "         </VectorOfStructs_S>\n"
      "      </S>\n"
      "      <E></E>\n"
      "   </Small>\n"
      "</HEADER_INFO>\n";
  EXPECT_EQ(ReadFile(work("small.sml")), expected);
}

// A header without the Other section must keep the Other block already in the file. The second
// identical write checks that the block is not copied a second time.
TEST_F(HeaderXml, SectionsTheHeaderLacksAreCarriedOver) {
  CDescriptionHeader both = header({"Shapes", "Other"});
  setInteger(getField(both, "Shapes.Count"), 1);
  setString(getField(both, "Other.Note"), "from before & kept");
  setInteger(getField(both, "Other.Level"), 4);
  const std::string path = work("carry.sml");
  writeXML(both, path.c_str());
  const std::string before = ReadFile(path);
  // The slice runs from "   <Other>" to the end of "</Other>\n"; the +9 is the length of that
  // closing text, newline included.
  const std::string otherBlock = before.substr(
      before.find("   <Other>"), before.find("</Other>\n") + 9 - before.find("   <Other>"));
  CDescriptionHeader shapesOnly = header({"Shapes"});
  setInteger(getField(shapesOnly, "Shapes.Count"), 2);
  writeXML(shapesOnly, path.c_str());
  writeXML(shapesOnly, path.c_str());
  const std::string after = ReadFile(path);
  EXPECT_THAT(after, HasSubstr(otherBlock));
  // find and rfind agree only when "<Other>" occurs exactly once.
  EXPECT_EQ(after.find("<Other>"), after.rfind("<Other>"));
}

// A BEL character in a string makes the write raise. The earlier file must survive byte for byte,
// and the directory must hold only that file afterwards.
TEST_F(HeaderXml, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string dir = work("out/");
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  CDescriptionHeader h = header({"Other"});
  setString(getField(h, "Other.Note"), "good");
  writeXML(h, (dir + "h.sml").c_str());
  const std::string good = ReadFile(dir + "h.sml");
  setString(getField(h, "Other.Note"), std::string("bell\x07"));
  const auto [code, extra] = Raised([&] { writeXML(h, (dir + "h.sml").c_str()); });
  EXPECT_EQ(code, 261124);
  EXPECT_THAT(extra, HasSubstr("Other.Note"));
  EXPECT_EQ(ReadFile(dir + "h.sml"), good);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary
  // A path whose directory does not exist raises the same code as the unwritable character.
  EXPECT_EQ(RaisedCode([&] { writeXML(h, work("missing/dir/h.sml").c_str()); }), 261124);
}

// The good document reads with code 0, and a section the header does not know is skipped. Each
// refused entry is a single flaw: truncation, emptiness, a mismatched tag, a wrong root, a
// non-number, INT_MAX + 1, trailing text, a count far above the elements given, a negative count,
// an ID outside the count, a huge width, a character beyond Latin-1, or a 10 MiB value.
TEST_F(HeaderXml, MalformedFilesGiveAClearCode) {
  const std::string intField = "      <Count>12</Count>\n";
  const std::string good = wrap(intField);
  EXPECT_EQ(read(good).first, 0);
  EXPECT_EQ(
      read("<HEADER_INFO><Nobody><X>1</X></Nobody><Shapes>" + intField + "</Shapes></HEADER_INFO>")
          .first,
      0);  // an unknown section
  const std::string refused[] = {
      good.substr(0, good.size() / 2),
      "",
      wrap("      <Count>12</Scale>\n"),
      "<?xml version=\"1.0\" ?>\n<OTHER><Shapes/></OTHER>\n",
      wrap("      <Count>twelve</Count>\n"),
      wrap("      <Count>2147483648</Count>\n"),
      wrap("      <Scale>1.5x</Scale>\n"),
      wrap("<Times><DoubleVector NumberOfElements = \"2000000000\">"
           "<DoubleValue ID = \"0\">1</DoubleValue><DoubleValue ID = \"1\">2</DoubleValue>"
           "</DoubleVector></Times>\n"),
      wrap("<Times><DoubleVector NumberOfElements = \"-1\"/></Times>\n"),
      wrap("<Times><DoubleVector NumberOfElements = \"1\">"
           "<DoubleValue ID = \"5\">1</DoubleValue></DoubleVector></Times>\n"),
      wrap("<Grid><DoubleMatrix NumberOfRows = \"1\" NumberOfColumns = "
           "\"99999999\"><MatrixRow ID = \"0\"/></DoubleMatrix></Grid>\n"),
      wrap("      <Label>&#8364;</Label>\n"),  // beyond Latin-1
      wrap("      <Label>" + std::string(10u << 20, 'v') + "</Label>\n")};
  for (const std::string& content : refused)
    EXPECT_EQ(read(content).first, 261121) << content.substr(0, 200);
  // By section, a section the file lacks is an error; a file of neither form is not found.
  WriteFile(work("bad.sml"), good);
  CDescriptionHeader wider = header({"Shapes", "Other"});
  // A third argument of 1 reads section by section. Here the header asks for Other, which the file
  // lacks.
  EXPECT_EQ(RaisedCode([&] { readHeader(wider, work("bad").c_str(), 1); }), 261122);
  EXPECT_FALSE(readHeader(wider, work("nothing").c_str()));
  EXPECT_THAT(processLog(), HasSubstr("File : " + work("nothing") + " Not Found"));
  // The error text must name both the file and the dotted field path.
  EXPECT_THAT(read(wrap("      <Count>x</Count>\n")).second,
              AllOf(HasSubstr("bad.sml"), HasSubstr("Shapes.Count")));
}

using WrittenHeader = SuiteTest;

// A geocoded image ("ok" counts) gets the map grid of its corner and spacing.
TEST_F(WrittenHeader, GeocodedHeadersGetTheMapGrid) {
  // "ok" is written under its "_hdr" name and later read as ok.sml. "NO" asks for DEMCoordinates
  // too, but no such section is written for it.
  for (const std::string geocoded : {"ok", "NO"}) {
    CDescriptionHeader h =
        raster(100, 40, "FLOAT", {"RasterInfo", "RegistrationCoordinates", "DEMCoordinates"});
    setString(getField(h, "RasterInfo.GeocodedImage"), geocoded);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLatNorth"), 0.5);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLonEast"), 0.25);
    setDouble(getField(h, "RegistrationCoordinates.LatNorthing"), 10.0);
    setDouble(getField(h, "RegistrationCoordinates.LonEasting"), -3.0);
    writeHeader(h, work(geocoded + (geocoded == "ok" ? "_hdr" : ".sml")).c_str());
  }
  EXPECT_THAT(ReadFile(work("NO.sml")), Not(HasSubstr("<DEMCoordinates>")));
  CDescriptionHeader read(std::vector<std::string>{"RasterInfo", "DEMCoordinates"});
  ASSERT_TRUE(readHeader(read, work("ok.sml").c_str()));
  // The begin and end values follow from the inputs: northing 10 + 100 × 0.5 = 60 down to 10 in
  // steps of −0.5, and easting −3 to −3 + 40 × 0.25 = 7 in steps of 0.25.
  const std::pair<const char*, double> grid[] = {
      {"NorthingCoordinateBegin", 60.0}, {"NorthingGridSize", -0.5},
      {"NorthingCoordinateEnd", 10.0},   {"EastingCoordinateBegin", -3.0},
      {"EastingGridSize", 0.25},         {"EastingCoordinateEnd", 7.0}};
  for (const auto& [field, value] : grid)
    EXPECT_EQ(getDouble(getField(read, (std::string("DEMCoordinates.") + field).c_str())), value)
        << field;
}

TEST_F(WrittenHeader, TheSoftwareRowIsSetReplacedOrAppended) {
  const std::string id = NVLR_UTILITY_Identification();
  CDescriptionHeader h(std::vector<std::string>{"RasterInfo"});
  // writeHeader changes the header in memory, so this pointer shows the OtherInfo rows it adds.
  CDescriptionField* info = getField(h, "RasterInfo.OtherInfo");
  writeHeader(h, work("sw").c_str());
  ASSERT_EQ(info->rows(), 1);
  EXPECT_EQ(getStringAt(info, 0, 0), "SOFTWARE");
  EXPECT_EQ(getStringAt(info, 0, 1), id);

  // A row of another key is kept; the "SOFTWARE" row is appended after it, then replaced.
  setStringAt(info, 0, 0, "SENSOR");
  setStringAt(info, 0, 1, "ASAR");
  writeHeader(h, work("sw").c_str());
  setStringAt(info, 1, 1, "older");
  writeHeader(h, work("sw").c_str());
  ASSERT_EQ(info->rows(), 2);
  EXPECT_EQ(getStringAt(info, 0, 0), "SENSOR");
  EXPECT_EQ(getStringAt(info, 1, 0), "SOFTWARE");
  EXPECT_EQ(getStringAt(info, 1, 1), id);
  CDescriptionHeader read(std::vector<std::string>{"RasterInfo"});
  ASSERT_TRUE(readHeader(read, work("sw_hdr").c_str()));
  EXPECT_EQ(getStringAt(getField(read, "RasterInfo.OtherInfo"), 1, 1), id);
}

// SetUp installs key files for an image section, a section read from a brace block, and a fixed
// header whose lines are written as KEY=value without blanks.
class HeaderText : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    writeKeyFile("Image",
                 "[Image]\nLines = I\nScale = D\nName = S\nTimes = VD\nTags = VS\n"
                 "Grid = MI\nPoints = 2 (Lat = VD, Tag = VS)\n");
    writeKeyFile("Braced", "[Braced]\nNote = S\nLevel = I\n");
    writeKeyFile("EnvisatFixHeader",
                 "[EnvisatFixHeader]\nPRODUCT = S\nABS_ORBIT = I\nLINE_TIME_INTERVAL = S\n");
  }

  CDescriptionHeader header() const {
    return CDescriptionHeader(std::vector<std::string>{"Image", "Braced", "EnvisatFixHeader"});
  }

  // The content is stored under the "_hdr" name and read by its base name.
  std::pair<int, std::string> read(const std::string& content) {
    WriteFile(work("bad_hdr"), content);
    CDescriptionHeader h = header();
    return Raised([&] { readHeader(h, work("bad").c_str()); });
  }
};

TEST_F(HeaderText, OlderTextFormReadsEveryConstruct) {
  // The file mixes CRLF and LF line ends and repeats a key; the last value wins, so Lines is 1500,
  // not 12. Quoted list items keep their commas, and "" is a set empty element. Unknown keys,
  // lines without "=" and the Nobody block are ignored. Each line of a structure block is one
  // element, so ", far" leaves Lat[1] unset and sets Tag[1] to "far". The Level = 99 after the
  // Braced block does not replace −4.
  WriteFile(work("older_hdr"),
            "# written by an older release\r\n[Image]\r\nLines = 12\r\nLines=1500\r\n"
            "Scale = NaN\nName = first, second {x}\nTimes = 1.5, -2e-3 ,  7159012.345\n"
            "Tags = \"a, b\", plain , \"\", \"{brace}\"\nUnknown = 3\n"
            "a line without an equals sign\n"
            "Grid = {\n  1, 2, 3\n  ; a comment inside the block\n  4, 5, 6\n}\n"
            "Points = {\n  45.5, \"near, left\"\n  , far\n}\n"
            "Nobody {\nNote = not mine\n}\n"
            "Braced\n{\n  Note = \"quoted, with commas\"\n  Level = -4\n}\nLevel = 99\n"
            "[EnvisatFixHeader]\n"
            "PRODUCT=\"ASA_WSS_1PNPDE20040101_000000_000000002023_00000_00000_0000.N1\"\n"
            "ABS_ORBIT=+09876\nLINE_TIME_INTERVAL=+1.234567e-03<s>\n");
  CDescriptionHeader h = header();
  ASSERT_TRUE(readHeader(h, work("older").c_str()));
  EXPECT_EQ(getInteger(getField(h, "Image.Lines")), 1500);
  EXPECT_TRUE(std::isnan(getDouble(getField(h, "Image.Scale"))));
  EXPECT_EQ(getString(getField(h, "Image.Name")), "first, second {x}");
  CDescriptionField* times = getField(h, "Image.Times");
  ASSERT_EQ(times->columns(), 3);
  EXPECT_EQ(getDouble(times, 1), -2e-3);
  EXPECT_EQ(getDouble(times, 2), 7159012.345);
  CDescriptionField* tags = getField(h, "Image.Tags");
  ASSERT_EQ(tags->columns(), 4);
  EXPECT_EQ(std::make_tuple(getString(tags, 0), getString(tags, 1), tags->isSetAt(0, 2),
                            getString(tags, 2), getString(tags, 3)),
            std::make_tuple("a, b", "plain", true, "", "{brace}"));
  CDescriptionField* grid = getField(h, "Image.Grid");
  ASSERT_EQ(grid->rows(), 2);
  ASSERT_EQ(grid->columns(), 3);
  EXPECT_EQ(getIntegerAt(grid, 1, 2), 6);
  const auto& points = getField(h, "Image.Points")->subFields();
  ASSERT_EQ(points[0].columns(), 2);
  EXPECT_EQ(std::make_tuple(points[0].getDoubleAt(0, 0), points[0].isSetAt(0, 1),
                            points[1].getStringAt(0, 0), points[1].getStringAt(0, 1)),
            std::make_tuple(45.5, false, "near, left", "far"));
  EXPECT_EQ(getString(getField(h, "Braced.Note")), "quoted, with commas");
  EXPECT_EQ(getInteger(getField(h, "Braced.Level")), -4);
  EXPECT_EQ(getString(getField(h, "EnvisatFixHeader.PRODUCT")),
            "ASA_WSS_1PNPDE20040101_000000_000000002023_00000_00000_0000.N1");
  EXPECT_EQ(getInteger(getField(h, "EnvisatFixHeader.ABS_ORBIT")), 9876);
  // A string field keeps a unit suffix and a leading sign verbatim, whereas ABS_ORBIT parses
  // "+09876" as the integer 9876.
  EXPECT_EQ(getString(getField(h, "EnvisatFixHeader.LINE_TIME_INTERVAL")), "+1.234567e-03<s>");

  CDescriptionHeader bySection = header();
  // A read by section succeeds here because every requested section is in the file. It also
  // accepts the full "_hdr" name.
  EXPECT_TRUE(readHeader(bySection, work("older_hdr").c_str(), 1));
  EXPECT_EQ(getInteger(getField(bySection, "Braced.Level")), -4);
  writeKeyFile("Missing", "[Missing]\nX = I\n");
  CDescriptionHeader wider(std::vector<std::string>{"Image", "Missing"});
  EXPECT_EQ(RaisedCode([&] { readHeader(wider, work("older").c_str(), 1); }), 261122);
}

TEST_F(HeaderText, MalformedTextGivesAClearCode) {
  // The refused cases are a non-number, two values for a scalar, a unit on a double, ragged matrix
  // rows (2 then 1), three values for two structure members, a block for a plain vector, and a
  // value over 1 MiB. The last two cases read with code 0: a bad value in an unknown section, and
  // a block left open at end of file.
  const std::pair<std::string, int> cases[] = {
      {"[Image]\nLines = many\n", 261121},
      {"[Image]\nLines = 1, 2\n", 261121},
      {"[Image]\nScale = 1.5<m>\n", 261121},
      {"[Image]\nGrid = {\n1, 2\n3\n}\n", 261121},
      {"[Image]\nPoints = {\n1, a, extra\n}\n", 261121},
      {"[Image]\nTimes = {\n1\n}\n", 261121},
      {"[Image]\nName = " + std::string((1u << 20) + 1, 'n') + "\n", 261121},
      {"[Nobody]\nLines = many\n", 0},
      {"[Image]\nGrid = {\n1, 2\n", 0}};
  for (const auto& [content, code] : cases)
    EXPECT_EQ(read(content).first, code) << content.substr(0, 60);
  EXPECT_THAT(read("[Image]\nLines = many\n").second, HasSubstr("Image.Lines"));
}

TEST_F(HeaderText, UnsetMandatoryFieldsAreReported) {
  writeKeyFile("RasterInfo", "[RasterInfo]\nNrOfLinesPerImage = I\nCellType = S\nRowPrefix = I\n");
  // The list accepts "Section Field" separated by a space or a tab, or joined as "Section.Field".
  // Blank lines and CRLF line ends are accepted too. Sensor is not in the header and is still
  // reported.
  WriteFile(inst_.root() + "/mandatory/vlr_raster_file.mandatory",
            "RasterInfo NrOfLinesPerImage\n"
            "RasterInfo.CellType\n"
            "\n"
            "RasterInfo\tRowPrefix\r\n"
            "Sensor SensorName\n");
  CDescriptionHeader h(std::vector<std::string>{"RasterInfo"});
  setInteger(getField(h, "RasterInfo.NrOfLinesPerImage"), 10);
  checkMandatoryFields(h);
  const std::string log = processLog();
  EXPECT_THAT(log, Not(HasSubstr("[NrOfLinesPerImage]")));
  for (const char* line : {"Mandatory Field [CellType] is not found in [RasterInfo] section\n",
                           "Mandatory Field [RowPrefix] is not found in [RasterInfo] section\n",
                           "Mandatory Field [SensorName] is not found in [Sensor] section\n"})
    EXPECT_THAT(log, HasSubstr(line));
}

// Key files that define sections, and the paths that find fields.
class DescriptionModel : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    // This key file also holds [Other] and [Beta] titles; only the lines under [Alpha] may define
    // Alpha. Beta's own file has a blank before its title, and Alpha uses tabs around "=".
    writeKeyFile("Alpha",
                 "# fields of the first test section\n[Other]\nIgnored = I\n"
                 "[Alpha]\nCount = I\nScale\t=\tF\nLabel = S\nTimes = VD\nGrid = MI\nNames = VS\n"
                 "CellType = S\nPoints = 2 (Lat = VD, Tag = VS)\n"
                 "[Beta]\nNotMine = I\n");
    writeKeyFile("Beta", " [Beta]\nCellType = S\nExtra = MD\n");
  }
};

TEST_F(DescriptionModel, BadKeyFilesRaiseClearCodes) {
  const struct {
    std::string content;
    int code;
  } cases[] = {
      {"[Gamma]\nBad = X\n", vlr::kCodeFieldType},
      {"[Gamma]\nBad = VX\n", vlr::kCodeFieldType},
      {"[Gamma]\nBad =\n", vlr::kCodeFieldType},
      {"[Gamma]\nTwice = I\nTwice = D\n", vlr::kCodeFieldType},
      {"[Gamma]\nShort = 3 (A = VD, B = VI)\n", vlr::kCodeFieldType},
      {"[Gamma]\nHuge = 99999999 (A = VD)\n", vlr::kCodeKeyFileMissing},
      {"[Gamma]\n" + std::string(200, 'N') + " = I\n", vlr::kCodeFieldType},      // over-long name
      {"[Gamma]\nA = S" + std::string(100000, ' ') + "\n", vlr::kCodeFieldType},  // long line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    writeKeyFile("Gamma", c.content);
    CDescriptionSection section("Gamma");
    EXPECT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), c.code);
  }
  // Too many fields are refused at the limit, not allocated.
  std::string many = "[Gamma]\n";
  for (int i = 0; i < 100000; ++i) many += "F" + std::to_string(i) + " = D\n";
  writeKeyFile("Gamma", many);
  CDescriptionSection section("Gamma");
  EXPECT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), vlr::kCodeKeyFileMissing);
  // The section keeps exactly the fields up to the limit after it raises.
  EXPECT_EQ(section.fieldCount(), CVLR_DS_MAX_NBR_FIELDS);

  CDescriptionSection missing("NoSuchSection");
  EXPECT_EQ(RaisedCode([&] { missing.defineFromKeyFile(); }), vlr::kCodeKeyFileMissing);
  // The list of names is terminated by nullptr; a name without a key file makes the constructor
  // itself raise.
  EXPECT_EQ(RaisedCode([&] { CDescriptionHeader h("Alpha", "Missing", nullptr); }),
            vlr::kCodeKeyFileMissing);
}

TEST_F(DescriptionModel, PathsFindTheSectionOrTheFirstField) {
  CDescriptionHeader header("Alpha", "Beta", nullptr);
  EXPECT_EQ(header.mInitialTag, "HEADER_INFO");
  // An unqualified name takes the field from the first section, in constructor order, that has it.
  // So CellType resolves in Alpha, while Extra, which only Beta has, resolves in Beta.
  CDescriptionField* first = getField(header, "CellType");
  CDescriptionField* beta = getField(header, "Beta.CellType");
  EXPECT_EQ(first, findSection(header, "Alpha")->findField("CellType"));
  EXPECT_EQ(beta, findSection(header, "Beta")->findField("CellType"));
  EXPECT_NE(first, beta);
  EXPECT_EQ(getField(header, "Extra"), findSection(header, "Beta")->findField("Extra"));
  // An unknown name, a field looked up in the wrong section, an unknown section, a lone dot and an
  // empty path all raise the same code.
  for (const char* path : {"Nothing", "Beta.Count", "Gamma.Count", ".", ""})
    EXPECT_EQ(RaisedCode([&] { getField(header, path); }), vlr::kCodeFieldNotFound) << path;
  EXPECT_EQ(findSection(header, "Gamma"), nullptr);
  // Only the lines under the section's own title define it; "F" is a double.
  EXPECT_EQ(findSection(header, "Alpha")->fieldCount(), 8);
  EXPECT_EQ(findSection(header, "Alpha")->findField("NotMine"), nullptr);
  EXPECT_EQ(getField(header, "Scale")->type(), CVLR_FieldType::Double);
}

using InstallationData = SuiteTest;

TEST_F(InstallationData, EverySectionKeyFileDefinesItsSectionAndTheMandatoryFields) {
  std::vector<std::string> sections = NVLR_UTILITY_ProductHeaderSections();
  // The ENVI description type is checked along with the product sections.
  sections.push_back("ENVI_HeaderDescriptionType");
  for (const std::string& name : sections) {
    CDescriptionSection section(name);
    ASSERT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), 0) << name;
    EXPECT_GT(section.fieldCount(), 0) << name;
    // A vector of structures is sized through its members, which must be vectors of one length.
    for (int i = 0; i < section.fieldCount(); ++i) {
      CDescriptionField& field = section.field(i);
      // Only vectors of structures are checked. Giving one 3 elements must size every member to 3
      // columns.
      if (field.shape() != CVLR_FieldShape::Multiple) continue;
      EXPECT_GT(field.columns(), 1) << name << "." << field.name();
      EXPECT_EQ(RaisedCode([&] { setNumberOfElements(&field, 3); }), 0) << field.name();
      for (const CDescriptionField& sub : field.subFields())
        EXPECT_EQ(sub.columns(), 3) << field.name() << "." << sub.name();
    }
  }
  // The list the mandatory-field check reads names fields of these sections.
  CDescriptionHeader header(NVLR_UTILITY_ProductHeaderSections());
  std::istringstream list(ReadFile(inst_.root() + "/mandatory/vlr_raster_file.mandatory"));
  std::string sectionName, field;
  int listed = 0;
  // Each entry is read as two whitespace-separated words, so the installed list must use the
  // spaced form; a dotted entry would shift the pairing. Exactly 7 entries are expected.
  for (; list >> sectionName >> field; ++listed) {
    CDescriptionSection* section = findSection(header, sectionName.c_str());
    ASSERT_NE(section, nullptr) << sectionName;
    EXPECT_NE(section->findField(field), nullptr) << sectionName << " " << field;
  }
  EXPECT_EQ(listed, 7);
}

TEST_F(InstallationData, FixedHeaderHoldsEveryKeywordOfRealProductHeaders) {
  CDescriptionHeader header(std::vector<std::string>{"EnvisatFixHeader"});
  CDescriptionSection* section = findSection(header, "EnvisatFixHeader");
  ASSERT_NE(section, nullptr);
  const std::string samples = SourceDir() + "/data/samples/envisat/";
  // Every KEY of the sample product headers must be a field of the fixed-header section, and each
  // must be a scalar string.
  for (const char* file : {"ASA_XCA_AXVIEC20070517_153558_20070204_165113_20071231_000000",
                           "DOR_VOR_AXVF-P20080331_075200_20080301_215527_20080303_002327"}) {
    const std::string text = ReadFile(samples + file);
    const size_t sphSizeAt = text.find("SPH_SIZE=");
    ASSERT_NE(sphSizeAt, std::string::npos) << file;
    // The keywords of the "KEY=value" lines of the main (1247 bytes) and specific product headers.
    std::istringstream lines(text.substr(0, 1247 + std::stoul(text.substr(sphSizeAt + 9, 11))));
    std::set<std::string> keys;
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      // A line whose "=" comes first has no keyword and is skipped.
      if (eq != std::string::npos && eq > 0) keys.insert(line.substr(0, eq));
    }
    EXPECT_GE(keys.size(), 40u) << file;
    for (const std::string& key : keys) {
      const CDescriptionField* field = section->findField(key);
      ASSERT_NE(field, nullptr) << key << " of " << file;
      EXPECT_EQ(field->shape(), CVLR_FieldShape::Scalar) << key;
      EXPECT_EQ(field->type(), CVLR_FieldType::String) << key;
    }
  }
}

}  // namespace
