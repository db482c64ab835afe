// The ".sml" header: values written and read back exactly, the file layout,
// an independent XML parser's reading, carried-over sections, the map grid,
// the "SOFTWARE" entry and malformed files.
#include <gmock/gmock.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "installation.h"
#include "runtime/environment.h"
#include "suite/description_header.h"
#include "suite_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using vlr_test::RaisedCode;
using vlr_test::ReadFile;
using vlr_test::WriteFile;

// Compares doubles by bit pattern, so -0.0 differs from 0.0, which == would treat as equal.
uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Both ends are included, so byteRange(128, 164) holds 37 bytes; values above 127 become negative
// chars where char is signed, with the same bytes.
std::string byteRange(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// Values that need 17 significant digits (0.1 + 0.2, 1.0 / 3.0), a signed zero, the smallest and
// largest subnormals, the largest finite values, both infinities and a NaN; each must survive
// writing and reading unchanged.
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

// The empty string and a literal pair of quotes are both included, and each must read back as
// itself; the others cover XML specials, bytes 128 to 255, control whitespace, text resembling an
// escape, edge blanks and values of 600 bytes and just over 100 KiB.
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

class HeaderXml : public vlr_test::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    // Shapes holds every field shape the XML form writes; Unset is never assigned, to check that
    // an unset scalar stays unset after a round trip.
    writeKeyFile("Shapes",
                 "[Shapes]\n"
                 "Count = I\nScale = D\nLabel = S\nUnset = D\n"
                 "Times = VD\nCounts = VI\nNames = VS\n"
                 "Grid = MD\nTable = MS\n"
                 "Points = 2 (Lat = VD, Tag = VS)\n");
    writeKeyFile("Other", "[Other]\nNote = S\nLevel = I\n");
  }

  static CDescriptionHeader header(const std::vector<std::string>& sections) {
    return CDescriptionHeader(sections);
  }

  // The awkward doubles and strings, a vector with an unset element, and a second section.
  void fill(CDescriptionHeader& h) {
    CDescriptionField* times = getField(h, "Shapes.Times");
    const int nd = static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]);
    // The vector is sized before any element is set; expectFilled checks exactly what fill sets,
    // so the two must change together.
    setNumberOfElements(times, nd);
    for (int i = 0; i < nd; ++i) setDouble(times, i, kDoubles[i]);
    const std::vector<std::string> strings = sampleStrings();
    CDescriptionField* names = getField(h, "Shapes.Names");
    setNumberOfElements(names, static_cast<int>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) setString(names, static_cast<int>(i), strings[i]);
    CDescriptionField* counts = getField(h, "Shapes.Counts");
    setNumberOfElements(counts, 3);
    setInteger(counts, 0, INT_MAX);
    setInteger(counts, 2, INT_MIN);  // element 1 stays unset
    setString(getField(h, "Other.Note"), "kept");
  }

  void expectFilled(CDescriptionHeader& h) {
    CDescriptionField* times = getField(h, "Shapes.Times");
    ASSERT_EQ(times->columns(), static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]));
    for (int i = 0; i < times->columns(); ++i) {
      // A NaN is accepted with any payload; every other double must match bit for bit.
      EXPECT_TRUE(bits(getDouble(times, i)) == bits(kDoubles[i]) ||
                  (std::isnan(kDoubles[i]) && std::isnan(getDouble(times, i))))
          << i;
    }
    const std::vector<std::string> strings = sampleStrings();
    CDescriptionField* names = getField(h, "Shapes.Names");
    ASSERT_EQ(names->columns(), static_cast<int>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
      // Every string element, the empty one included, must come back marked as set.
      EXPECT_TRUE(names->isSetAt(0, static_cast<int>(i))) << i;
      EXPECT_EQ(getString(names, static_cast<int>(i)), strings[i]) << i;
    }
    CDescriptionField* counts = getField(h, "Shapes.Counts");
    ASSERT_EQ(counts->columns(), 3);
    EXPECT_EQ(getInteger(counts, 0), INT_MAX);
    EXPECT_FALSE(counts->isSetAt(0, 1));
    EXPECT_EQ(getInteger(counts, 2), INT_MIN);
    // An unset scalar is not written with a default value that would read back as set.
    EXPECT_FALSE(isSet(getField(h, "Shapes.Unset")));
    EXPECT_EQ(getString(getField(h, "Other.Note")), "kept");
  }

  int readCode(const std::string& content) {
    // Written as "bad.sml" and read by the base name, so readHeader must find the ".sml" form; 0
    // means the read succeeded.
    WriteFile(work("bad.sml"), content);
    CDescriptionHeader h = header({"Shapes"});
    return RaisedCode([&] { readHeader(h, work("bad").c_str()); });
  }

  // A minimal document whose root has no namespace, which the reader accepts.
  static std::string wrap(const std::string& fields) {
    return "<?xml version=\"1.0\" ?>\n<HEADER_INFO>\n   <Shapes>\n" + fields +
           "   </Shapes>\n</HEADER_INFO>\n";
  }
};

// Written, every value reads back bit for bit, and Python's XML parser sees the same doubles and
// strings (the file is Latin-1 text).
TEST_F(HeaderXml, EveryShapeAndValueReadsBackExactlyAndAsAnIndependentParserSeesIt) {
  CDescriptionHeader written = header({"Shapes", "Other"});
  fill(written);
  writeXML(written, work("round.sml").c_str());
  // Only round.sml was written, yet the base name and the "_hdr" name also reach it.
  for (const char* name : {"round", "round_hdr", "round.sml"}) {
    SCOPED_TRACE(name);
    CDescriptionHeader read = header({"Shapes", "Other"});
    ASSERT_TRUE(readHeader(read, work(name).c_str()));
    expectFilled(read);
  }

  // Prints float.hex of every double and the hex bytes of every string.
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
  // Python's ElementTree reads the file as Latin-1; float.hex prints each double exactly, and
  // strings come out as hex so control bytes and blanks survive the pipe.
  std::istringstream lines(output({"/usr/bin/python3", work("read.py"), work("round.sml")}));
  for (std::string kind, hex; lines >> kind >> hex;) {
    // std::strtod reads the hexadecimal form and the "inf" and "nan" tokens that float.hex prints,
    // so finite and infinite values come back exactly.
    if (kind == "D") doubles.push_back(std::strtod(hex.c_str(), nullptr));
    std::string bytes;
    // Two hex digits make one byte; the loop runs only for "S" lines.
    for (size_t i = 0; kind == "S" && i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    if (kind == "S") strings.push_back(bytes);
  }
  ASSERT_EQ(doubles.size(), sizeof kDoubles / sizeof kDoubles[0]);
  for (size_t i = 0; i < doubles.size(); ++i)
    EXPECT_TRUE(bits(doubles[i]) == bits(kDoubles[i]) || std::isnan(kDoubles[i])) << i;
  std::vector<std::string> expected = sampleStrings();
  expected[0] = "\"\"";  // the mark of the empty string
  EXPECT_EQ(strings, expected);
  // A matrix without rows keeps its width.
  EXPECT_EQ(readCode(wrap("      <Grid><DoubleMatrix NumberOfRows = \"0\" NumberOfColumns = "
                          "\"7\"></DoubleMatrix></Grid>\n")),
            0);
}

TEST_F(HeaderXml, WrittenFileHasTheHeaderLayout) {
  // One field of each kind: N an integer, V a double vector, M a string matrix, S a one-member
  // structure vector and E a string left unset.
  writeKeyFile("Small", "[Small]\nN = I\nV = VD\nM = MS\nS = 1 (A = VI)\nE = S\n");
  CDescriptionHeader h = header({"Small", "Other"});
  setInteger(getField(h, "Small.N"), 7);
  setNumberOfElements(getField(h, "Small.V"), 2);
  setDouble(getField(h, "Small.V"), 0, 0.5);
  setDouble(getField(h, "Small.V"), 1, std::nan(""));
  // resize gives M one row of two; only (0, 0) is set, so (0, 1) is written as an empty
  // StringValue.
  resize(getField(h, "Small.M"), 1, 2);
  setStringAt(getField(h, "Small.M"), 0, 0, "a<b");
  setNumberOfElements(getField(h, "Small.S"), 1);
  getField(h, "Small.S")->subFields()[0].setIntegerAt(0, 0, -3);
  writeXML(h, work("small.sml").c_str());
  // The layout is fixed byte for byte: three blanks per level, " = " in attributes, NaN spelled
  // "NaN", "<" escaped as "&lt;", structure elements named after their field and an unset scalar
  // written as an empty element.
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

TEST_F(HeaderXml, SectionsTheHeaderLacksAreCarriedOver) {
  CDescriptionHeader both = header({"Shapes", "Other"});
  setInteger(getField(both, "Shapes.Count"), 1);
  setString(getField(both, "Other.Note"), "from before & kept");
  setInteger(getField(both, "Other.Level"), 4);
  const std::string path = work("carry.sml");
  writeXML(both, path.c_str());
  const std::string before = ReadFile(path);
  // Cuts from the indented "<Other>" line through "</Other>\n", whose 9 characters are added to
  // reach the block's end.
  const std::string otherBlock = before.substr(
      before.find("   <Other>"), before.find("</Other>\n") + 9 - before.find("   <Other>"));
  CDescriptionHeader shapesOnly = header({"Shapes"});
  setInteger(getField(shapesOnly, "Shapes.Count"), 2);
  // Writing twice checks that a carried-over block is not copied again; find equal to rfind below
  // means exactly one "<Other>" remains.
  writeXML(shapesOnly, path.c_str());
  writeXML(shapesOnly, path.c_str());
  const std::string after = ReadFile(path);
  EXPECT_THAT(after, HasSubstr(otherBlock));
  EXPECT_EQ(after.find("<Other>"), after.rfind("<Other>"));
}

TEST_F(HeaderXml, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string dir = work("out/");
  // The output directory is made by the shell's mkdir -p before the first write.
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  CDescriptionHeader h = header({"Other"});
  setString(getField(h, "Other.Note"), "good");
  writeXML(h, (dir + "h.sml").c_str());
  const std::string good = ReadFile(dir + "h.sml");
  // The BEL control character cannot be written, so the write raises 261124 with extra text naming
  // Other.Note.
  setString(getField(h, "Other.Note"), std::string("bell\x07"));
  try {
    writeXML(h, (dir + "h.sml").c_str());
    FAIL() << "a control character was written";
  } catch (const CErrorExceptionManager& e) {
    EXPECT_EQ(e.code(), 261124);
    EXPECT_THAT(e.extra(), HasSubstr("Other.Note"));
  }
  // The failed write leaves the earlier file byte for byte, and the directory still holds only
  // h.sml.
  EXPECT_EQ(ReadFile(dir + "h.sml"), good);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary
  // A target in a directory that does not exist raises the same code.
  EXPECT_EQ(RaisedCode([&] { writeXML(h, work("missing/dir/h.sml").c_str()); }), 261124);
}

TEST_F(HeaderXml, MalformedFilesGiveAClearCode) {
  const std::string intField = "      <Count>12</Count>\n";
  const std::string good = wrap(intField);
  struct Case {
    const char* what;
    std::string content;
    int code;
  };
  // Anything malformed in a known section raises 261121: 2147483648 is INT_MAX + 1, a count of
  // 2000000000 with two values, a negative count, an ID past the size and a 99999999-column matrix
  // are refused, &#8364; is above 255, and the 10 MB value is 10 << 20 bytes.
  const std::vector<Case> cases = {
      {"well formed", good, 0},
      {"truncated", good.substr(0, good.size() / 2), 261121},
      {"empty file", "", 261121},
      {"mismatched tag", wrap("      <Count>12</Scale>\n"), 261121},
      {"wrong root", "<?xml version=\"1.0\" ?>\n<OTHER><Shapes/></OTHER>\n", 261121},
      {"unknown section",
       "<HEADER_INFO><Nobody><X>1</X></Nobody><Shapes>" + intField + "</Shapes></HEADER_INFO>", 0},
      {"integer text", wrap("      <Count>twelve</Count>\n"), 261121},
      {"integer beyond 32 bits", wrap("      <Count>2147483648</Count>\n"), 261121},
      {"double with trailing text", wrap("      <Scale>1.5x</Scale>\n"), 261121},
      {"huge count, two values",
       wrap("<Times><DoubleVector NumberOfElements = \"2000000000\">"
            "<DoubleValue ID = \"0\">1</DoubleValue><DoubleValue ID = \"1\">2</DoubleValue>"
            "</DoubleVector></Times>\n"),
       261121},
      {"negative count", wrap("<Times><DoubleVector NumberOfElements = \"-1\"/></Times>\n"),
       261121},
      {"ID outside the size",
       wrap("<Times><DoubleVector NumberOfElements = \"1\">"
            "<DoubleValue ID = \"5\">1</DoubleValue></DoubleVector></Times>\n"),
       261121},
      {"huge matrix",
       wrap("<Grid><DoubleMatrix NumberOfRows = \"1\" NumberOfColumns = "
            "\"99999999\"><MatrixRow ID = \"0\"/></DoubleMatrix></Grid>\n"),
       261121},
      {"character beyond Latin-1", wrap("      <Label>&#8364;</Label>\n"), 261121},
      {"10 MB value", wrap("      <Label>" + std::string(10u << 20, 'v') + "</Label>\n"), 261121},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readCode(c.content), c.code);
  }
  // Read section by section, a section the file lacks is an error; a file of neither form is
  // reported as not found.
  WriteFile(work("bad.sml"), good);
  CDescriptionHeader wider = header({"Shapes", "Other"});
  // Read section by section, the absence of Other raises 261122, as in the text form.
  EXPECT_EQ(RaisedCode([&] { readHeader(wider, work("bad").c_str(), 1); }), 261122);
  // A base name with neither file returns false instead of raising, and the log names the path as
  // not found.
  EXPECT_FALSE(readHeader(wider, work("nothing").c_str()));
  EXPECT_THAT(processLog(), HasSubstr("File : " + work("nothing") + " Not Found"));
  // The error's extra text names both the file and the field path.
  WriteFile(work("bad.sml"), wrap("      <Count>x</Count>\n"));
  CDescriptionHeader h = header({"Shapes"});
  try {
    readHeader(h, work("bad").c_str());
    FAIL();
  } catch (const CErrorExceptionManager& e) {
    EXPECT_THAT(e.extra(), HasSubstr("bad.sml"));
    EXPECT_THAT(e.extra(), HasSubstr("Shapes.Count"));
  }
}

class WrittenHeader : public vlr_test::SuiteTest {
 protected:
  // Builds a raster header with the four registration values; only GeocodedImage differs between
  // callers.
  CDescriptionHeader geocodedHeader(const char* geocoded) {
    CDescriptionHeader h =
        raster(100, 40, "FLOAT", {"RasterInfo", "RegistrationCoordinates", "DEMCoordinates"});
    setString(getField(h, "RasterInfo.GeocodedImage"), geocoded);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLatNorth"), 0.5);
    setDouble(getField(h, "RegistrationCoordinates.PixelSpacingLonEast"), 0.25);
    setDouble(getField(h, "RegistrationCoordinates.LatNorthing"), 10.0);
    setDouble(getField(h, "RegistrationCoordinates.LonEasting"), -3.0);
    return h;
  }
};

TEST_F(WrittenHeader, GeocodedHeadersGetTheMapGrid) {
  CDescriptionHeader h = geocodedHeader("ok");
  // Written under "geo_hdr" yet read from "geo.sml", so writeHeader produces the ".sml" form.
  writeHeader(h, work("geo_hdr").c_str());
  CDescriptionHeader read(std::vector<std::string>{"RasterInfo", "DEMCoordinates"});
  ASSERT_TRUE(readHeader(read, work("geo.sml").c_str()));
  // The expected values fit 10 + 100 × 0.5 = 60 for the northing start, stepping −0.5 down to
  // LatNorthing 10, and −3 + 40 × 0.25 = 7 for the easting end, with the 100 and 40 passed to
  // raster.
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.NorthingCoordinateBegin")), 60.0);
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.NorthingGridSize")), -0.5);
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.NorthingCoordinateEnd")), 10.0);
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.EastingCoordinateBegin")), -3.0);
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.EastingGridSize")), 0.25);
  EXPECT_EQ(getDouble(getField(read, "DEMCoordinates.EastingCoordinateEnd")), 7.0);

  CDescriptionHeader plain = geocodedHeader("NO");
  // With GeocodedImage "NO" no DEMCoordinates element is written, although the header has that
  // section.
  writeHeader(plain, work("plain.sml").c_str());
  EXPECT_THAT(ReadFile(work("plain.sml")), Not(HasSubstr("<DEMCoordinates>")));
}

TEST_F(WrittenHeader, TheSoftwareRowIsSetReplacedOrAppended) {
  // writeHeader changes the header in memory, filling OtherInfo with a "SOFTWARE" row that holds
  // NVLR_UTILITY_Identification().
  const std::string id = NVLR_UTILITY_Identification();
  CDescriptionHeader h(std::vector<std::string>{"RasterInfo"});
  CDescriptionField* info = getField(h, "RasterInfo.OtherInfo");
  writeHeader(h, work("sw").c_str());
  ASSERT_EQ(info->rows(), 1);
  EXPECT_EQ(getStringAt(info, 0, 0), "SOFTWARE");
  EXPECT_EQ(getStringAt(info, 0, 1), id);

  // A row of another key is kept; the "SOFTWARE" row is appended after it, then replaced.
  setStringAt(info, 0, 0, "SENSOR");
  setStringAt(info, 0, 1, "ASAR");
  // Once row 0 holds another key, the next write appends "SOFTWARE" as row 1; the write after that
  // replaces the "older" value in that row instead of adding a third.
  writeHeader(h, work("sw").c_str());
  setStringAt(info, 1, 1, "older");
  writeHeader(h, work("sw").c_str());
  ASSERT_EQ(info->rows(), 2);
  EXPECT_EQ(getStringAt(info, 0, 0), "SENSOR");
  EXPECT_EQ(getStringAt(info, 1, 0), "SOFTWARE");
  EXPECT_EQ(getStringAt(info, 1, 1), id);
  CDescriptionHeader read(std::vector<std::string>{"RasterInfo"});
  // The identification also reaches the file, read back through the "_hdr" name.
  ASSERT_TRUE(readHeader(read, work("sw_hdr").c_str()));
  EXPECT_EQ(getStringAt(getField(read, "RasterInfo.OtherInfo"), 1, 1), id);
}

}  // namespace
