// The header model (key files that define sections, paths that find fields)
// and the "_hdr" text form of suite headers.
#include <gmock/gmock.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installation.h"
#include "suite/description_header.h"
#include "suite_fixture.h"

using ::testing::HasSubstr;

namespace {

using vlr_test::RaisedCode;
using vlr_test::ReadFile;
using vlr_test::SourceDir;
using vlr_test::WriteFile;

// Each test gets three key files: Image declares one field of every shape the text reader handles
// (scalar I, D and S, vectors VD and VS, matrix MI and the two-member structure Points), Braced is
// a small second section, and EnvisatFixHeader holds only S fields, so signed and unit-suffixed
// values stay text.
class HeaderText : public vlr_test::SuiteTest {
 protected:
  // The key files must be written before header() is called, because constructing a
  // CDescriptionHeader defines each named section from its key file.
  void SetUp() override {
    SuiteTest::SetUp();
    // In "Points = 2 (Lat = VD, Tag = VS)" the leading count must match the listed members; a
    // mismatch such as 3 with two members is refused with kCodeFieldType.
    writeKeyFile("Image",
                 "[Image]\nLines = I\nScale = D\nName = S\nTimes = VD\nTags = VS\n"
                 "Grid = MI\nPoints = 2 (Lat = VD, Tag = VS)\n");
    writeKeyFile("Braced", "[Braced]\nNote = S\nLevel = I\n");
    writeKeyFile("EnvisatFixHeader",
                 "[EnvisatFixHeader]\nPRODUCT = S\nABS_ORBIT = I\nLINE_TIME_INTERVAL = S\n");
  }

  CDescriptionHeader header() const {
    // Section order matters: a path without a section prefix is looked up in these sections in
    // this order.
    return CDescriptionHeader(std::vector<std::string>{"Image", "Braced", "EnvisatFixHeader"});
  }

  // The text is written under "bad_hdr" but read by the base name "bad", which readHeader resolves
  // to the "_hdr" file; the result is the raised code, or 0 when the read succeeds.
  int readCode(const std::string& content) {
    WriteFile(work("bad_hdr"), content);
    CDescriptionHeader h = header();
    return RaisedCode([&] { readHeader(h, work("bad").c_str()); });
  }
};

TEST_F(HeaderText, OlderTextFormReadsEveryConstruct) {
  // CRLF endings, "#" comment lines, a line without "=", the unknown key and the block of the
  // unknown section "Nobody" are all skipped; Braced uses the name-then-brace form instead of a
  // bracketed title.
  WriteFile(work("older_hdr"),
            "# written by an older release\r\n"
            "[Image]\r\n"
            "Lines = 12\r\n"
            "Lines=1500\r\n"
            "Scale = NaN\n"
            "Name = first, second {x}\n"
            "Times = 1.5, -2e-3 ,  7159012.345\n"
            "Tags = \"a, b\", plain , \"\", \"{brace}\"\n"
            "Unknown = 3\n"
            "a line without an equals sign\n"
            "Grid = {\n"
            "  1, 2, 3\n"
            "  ; a comment inside the block\n"
            "  4, 5, 6\n"
            "}\n"
            "Points = {\n"
            "  45.5, \"near, left\"\n"
            "  , far\n"
            "}\n"
            "Nobody {\n"
            "Note = not mine\n"
            "}\n"
            "Braced\n"
            "{\n"
            "  Note = \"quoted, with commas\"\n"
            "  Level = -4\n"
            "}\n"
            "Level = 99\n"
            "[EnvisatFixHeader]\n"
            "PRODUCT=\"ASA_WSS_1PNPDE20040101_000000_000000002023_00000_00000_0000.N1\"\n"
            "ABS_ORBIT=+09876\n"
            "LINE_TIME_INTERVAL=+1.234567e-03<s>\n");
  CDescriptionHeader h = header();
  ASSERT_TRUE(readHeader(h, work("older").c_str()));
  // Lines is given twice; the later value 1500 replaces 12.
  EXPECT_EQ(getInteger(getField(h, "Image.Lines")), 1500);
  EXPECT_TRUE(std::isnan(getDouble(getField(h, "Image.Scale"))));
  // A scalar string takes the whole text after "=", commas and braces included.
  EXPECT_EQ(getString(getField(h, "Image.Name")), "first, second {x}");
  CDescriptionField* times = getField(h, "Image.Times");
  ASSERT_EQ(times->columns(), 3);
  EXPECT_EQ(getDouble(times, 1), -2e-3);
  EXPECT_EQ(getDouble(times, 2), 7159012.345);
  // Quotes let a vector element hold a comma ("a, b"), and a quoted empty string "" still counts
  // as set.
  CDescriptionField* tags = getField(h, "Image.Tags");
  ASSERT_EQ(tags->columns(), 4);
  EXPECT_EQ(getString(tags, 0), "a, b");
  EXPECT_EQ(getString(tags, 1), "plain");
  EXPECT_TRUE(tags->isSetAt(0, 2));
  EXPECT_EQ(getString(tags, 2), "");
  EXPECT_EQ(getString(tags, 3), "{brace}");
  // Inside a brace block each line is one matrix row and ";" starts a comment, so the six numbers
  // give 2 rows of 3 and element (1, 2) is 6.
  CDescriptionField* grid = getField(h, "Image.Grid");
  ASSERT_EQ(grid->rows(), 2);
  ASSERT_EQ(grid->columns(), 3);
  EXPECT_EQ(getIntegerAt(grid, 1, 2), 6);
  // Each block line is one structure element with one value per member: the first line sets Lat
  // 45.5 and Tag "near, left" for element 0, and ", far" leaves Lat of element 1 unset while its
  // Tag gets "far".
  const auto& points = getField(h, "Image.Points")->subFields();
  ASSERT_EQ(points[0].columns(), 2);
  EXPECT_EQ(points[0].getDoubleAt(0, 0), 45.5);
  EXPECT_FALSE(points[0].isSetAt(0, 1));
  EXPECT_EQ(points[1].getStringAt(0, 0), "near, left");
  EXPECT_EQ(points[1].getStringAt(0, 1), "far");
  EXPECT_EQ(getString(getField(h, "Braced.Note")), "quoted, with commas");
  // "Level = 99" follows the closing brace, so it does not reach Braced and -4 stays.
  EXPECT_EQ(getInteger(getField(h, "Braced.Level")), -4);
  EXPECT_EQ(getString(getField(h, "EnvisatFixHeader.PRODUCT")),
            "ASA_WSS_1PNPDE20040101_000000_000000002023_00000_00000_0000.N1");
  // "+09876" reads as 9876: a sign and leading zeros are accepted for an integer.
  EXPECT_EQ(getInteger(getField(h, "EnvisatFixHeader.ABS_ORBIT")), 9876);
  EXPECT_EQ(getString(getField(h, "EnvisatFixHeader.LINE_TIME_INTERVAL")), "+1.234567e-03<s>");

  // Section by section: every section is there, then one that is not.
  CDescriptionHeader bySection = header();
  // With the third argument 1 each header section is read in turn and must be present in the file;
  // here all three are.
  EXPECT_TRUE(readHeader(bySection, work("older_hdr").c_str(), 1));
  EXPECT_EQ(getInteger(getField(bySection, "Braced.Level")), -4);
  writeKeyFile("Missing", "[Missing]\nX = I\n");
  CDescriptionHeader wider(std::vector<std::string>{"Image", "Missing"});
  // Missing has a key file but no part in the text, so the per-section read raises 261122 instead
  // of leaving that section empty.
  EXPECT_EQ(RaisedCode([&] { readHeader(wider, work("older").c_str(), 1); }), 261122);
}

// Every malformed value in a known section raises the same code, 261121; a bad value in a section
// the header lacks raises nothing, and a block left open at the end of the file is accepted.
TEST_F(HeaderText, MalformedTextGivesAClearCode) {
  struct Case {
    const char* what;
    std::string content;
    int code;
  };
  // In the over-long case the value alone is 2^20 + 1 characters, so the line passes 1 MiB.
  const std::vector<Case> cases = {
      {"integer text", "[Image]\nLines = many\n", 261121},
      {"two values for a number", "[Image]\nLines = 1, 2\n", 261121},
      {"double with a unit", "[Image]\nScale = 1.5<m>\n", 261121},
      {"ragged matrix", "[Image]\nGrid = {\n1, 2\n3\n}\n", 261121},
      {"too many sub-field values", "[Image]\nPoints = {\n1, a, extra\n}\n", 261121},
      {"block for a vector", "[Image]\nTimes = {\n1\n}\n", 261121},
      {"over-long line", "[Image]\nName = " + std::string((1u << 20) + 1, 'n') + "\n", 261121},
      {"bad value in an unknown section", "[Nobody]\nLines = many\n", 0},
      {"unterminated block", "[Image]\nGrid = {\n1, 2\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readCode(c.content), c.code);
  }
  // After the loop the same integer error is caught directly, to check that its extra text names
  // the field as "Image.Lines".
  WriteFile(work("bad_hdr"), "[Image]\nLines = many\n");
  CDescriptionHeader h = header();
  try {
    readHeader(h, work("bad").c_str());
    FAIL();
  } catch (const CErrorExceptionManager& e) {
    EXPECT_THAT(e.extra(), HasSubstr("Image.Lines"));
  }
}

// The header model: key files that define sections, and the paths that find fields.
class DescriptionModel : public vlr_test::SuiteTest {
 protected:
  // Alpha's key file also holds [Other] and [Beta] parts, a leading comment and tab separators;
  // only the eight lines under [Alpha] define Alpha.
  void SetUp() override {
    SuiteTest::SetUp();
    writeKeyFile("Alpha",
                 "# fields of the first test section\n"
                 "[Other]\n"
                 "Ignored = I\n"
                 "[Alpha]\n"
                 "Count = I\n"
                 "Scale\t=\tF\n"
                 "Label = S\n"
                 "Times = VD\n"
                 "Grid = MI\n"
                 "Names = VS\n"
                 "CellType = S\n"
                 "Points = 2 (Lat = VD, Tag = VS)\n"
                 "[Beta]\n"
                 "NotMine = I\n");
    // Beta's own file starts its title with a blank, which is still recognised, since
    // Beta.CellType and Extra are found below.
    writeKeyFile("Beta", " [Beta]\nCellType = S\nExtra = MD\n");
  }
};

// Each case writes one Gamma key file and defines a fresh section from it: unknown type letters,
// an empty type, a repeated name, a structure count that disagrees with its members, a
// 200-character name and a 100000-blank line raise kCodeFieldType, while an absurd structure count
// raises kCodeKeyFileMissing.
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
  // 100000 fields far exceed CVLR_DS_MAX_NBR_FIELDS; the definition stops with kCodeKeyFileMissing
  // after keeping exactly the limit.
  for (int i = 0; i < 100000; ++i) many += "F" + std::to_string(i) + " = D\n";
  writeKeyFile("Gamma", many);
  CDescriptionSection section("Gamma");
  EXPECT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), vlr::kCodeKeyFileMissing);
  EXPECT_EQ(section.fieldCount(), CVLR_DS_MAX_NBR_FIELDS);

  // A section with no key file fails the same way, whether it is defined alone or through the
  // header constructor, whose name list ends at nullptr.
  CDescriptionSection missing("NoSuchSection");
  EXPECT_EQ(RaisedCode([&] { missing.defineFromKeyFile(); }), vlr::kCodeKeyFileMissing);
  EXPECT_EQ(RaisedCode([&] { CDescriptionHeader h("Alpha", "Missing", nullptr); }),
            vlr::kCodeKeyFileMissing);
}

TEST_F(DescriptionModel, PathsFindTheSectionOrTheFirstField) {
  // Alpha comes first, so an unprefixed "CellType" resolves to Alpha's field although Beta also
  // has one.
  CDescriptionHeader header("Alpha", "Beta", nullptr);
  // mInitialTag is the root element name, the same HEADER_INFO that opens a written ".sml" file.
  EXPECT_EQ(header.mInitialTag, "HEADER_INFO");
  CDescriptionField* first = getField(header, "CellType");
  CDescriptionField* beta = getField(header, "Beta.CellType");
  EXPECT_EQ(first, findSection(header, "Alpha")->findField("CellType"));
  EXPECT_EQ(beta, findSection(header, "Beta")->findField("CellType"));
  EXPECT_NE(first, beta);
  // "Extra" exists only in Beta, so an unprefixed search falls through to the second section.
  EXPECT_EQ(getField(header, "Extra"), findSection(header, "Beta")->findField("Extra"));
  // A field of another section, an unknown section, a lone dot and an empty path all raise
  // kCodeFieldNotFound, whereas findSection reports an unknown section by returning nullptr.
  for (const char* path : {"Nothing", "Beta.Count", "Gamma.Count", ".", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RaisedCode([&] { getField(header, path); }), vlr::kCodeFieldNotFound);
  }
  EXPECT_EQ(findSection(header, "Gamma"), nullptr);
  // Only the lines under the section's own title define it; "F" is a double.
  EXPECT_EQ(findSection(header, "Alpha")->fieldCount(), 8);
  EXPECT_EQ(findSection(header, "Alpha")->findField("NotMine"), nullptr);
  EXPECT_EQ(getField(header, "Scale")->type(), CVLR_FieldType::Double);
}

// The installation's section key files: each defines its section, and the fixed header holds every
// keyword of real ENVISAT product headers.
constexpr CVLR_FieldShape kS = CVLR_FieldShape::Scalar;
// Every keyword of the sample files must be a scalar field of type String in EnvisatFixHeader.
constexpr CVLR_FieldType kT = CVLR_FieldType::String;

// The keywords of the "KEY=value" lines of an ENVISAT file's main and specific product headers.
std::set<std::string> productHeaderKeywords(const std::string& path) {
  // The first kMphSize bytes are taken as the main header, and SPH_SIZE gives how many header
  // bytes follow them.
  constexpr size_t kMphSize = 1247;
  const std::string text = ReadFile(path);
  const size_t sphSizeAt = text.find("SPH_SIZE=");
  // A short file or one without SPH_SIZE yields an empty set, which the caller's size check then
  // reports.
  if (text.size() < kMphSize || sphSizeAt == std::string::npos) return {};
  // The 11 characters after the 9-character "SPH_SIZE=" go to std::stoul, which stops at the first
  // non-digit, so trailing text is ignored; it throws std::invalid_argument if no digits come
  // first.
  const size_t sphSize = std::stoul(text.substr(sphSizeAt + 9, 11));
  // Only the header bytes are scanned, capped at the file size, so "=" bytes in the data after
  // them add no keys.
  std::istringstream lines(text.substr(0, std::min(text.size(), kMphSize + sphSize)));
  std::set<std::string> keys;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    // The keyword is the text before the first "="; eq > 0 drops lines that begin with "=".
    if (eq != std::string::npos && eq > 0) keys.insert(line.substr(0, eq));
  }
  return keys;
}

using InstallationData = vlr_test::SuiteTest;

TEST_F(InstallationData, EverySectionKeyFileDefinesItsSectionAndItsStructures) {
  // ENVI_HeaderDescriptionType is checked as well, though it is not in the product header list.
  std::vector<std::string> sections = NVLR_UTILITY_ProductHeaderSections();
  sections.push_back("ENVI_HeaderDescriptionType");
  for (const std::string& name : sections) {
    CDescriptionSection section(name);
    ASSERT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), 0) << name;
    EXPECT_GT(section.fieldCount(), 0) << name;
    // A vector of structures is sized through its members, which must be vectors of one length.
    for (int i = 0; i < section.fieldCount(); ++i) {
      CDescriptionField& field = section.field(i);
      // Only vectors of structures are checked further: setNumberOfElements(&field, 3) must size
      // every member vector to 3 columns.
      if (field.shape() != CVLR_FieldShape::Multiple) continue;
      EXPECT_GT(field.columns(), 1) << name << "." << field.name();
      EXPECT_EQ(RaisedCode([&] { setNumberOfElements(&field, 3); }), 0) << field.name();
      for (const CDescriptionField& sub : field.subFields())
        EXPECT_EQ(sub.columns(), 3) << field.name() << "." << sub.name();
    }
  }
}

TEST_F(InstallationData, FixedHeaderHoldsEveryKeywordOfRealProductHeaders) {
  CDescriptionHeader header(std::vector<std::string>{"EnvisatFixHeader"});
  CDescriptionSection* section = findSection(header, "EnvisatFixHeader");
  ASSERT_NE(section, nullptr);
  const std::string samples = SourceDir() + "/data/samples/envisat/";
  for (const char* file : {"ASA_XCA_AXVIEC20070517_153558_20070204_165113_20071231_000000",
                           "DOR_VOR_AXVF-P20080331_075200_20080301_215527_20080303_002327"}) {
    const std::set<std::string> keys = productHeaderKeywords(samples + file);
    // Requiring at least 40 keywords keeps a parse that finds almost nothing from passing with no
    // checks.
    EXPECT_GE(keys.size(), 40u) << file;
    for (const std::string& key : keys) {
      const CDescriptionField* field = section->findField(key);
      // ASSERT stops at the first keyword absent from the section, since field would be null in
      // the checks below.
      ASSERT_NE(field, nullptr) << key << " of " << file;
      EXPECT_EQ(field->shape(), kS) << key;
      EXPECT_EQ(field->type(), kT) << key;
    }
  }
}

}  // namespace
