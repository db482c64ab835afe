// The installation's section key files.  The table below is the contract between the key files and
// the code that writes and reads product headers: a path without a section name resolves to the
// first section that has the field, so a field defined in the wrong section, or shadowed by an
// earlier one, sends a value where no reader looks for it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "suite/description_header.h"
#include "suite_fixture.h"

namespace vlr_test {
namespace {

// Short aliases keep each row of the contract table on one line; kS, kV and kM are the field
// shapes and kI, kD and kT the field types.
constexpr CVLR_FieldShape kS = CVLR_FieldShape::Scalar;
constexpr CVLR_FieldShape kV = CVLR_FieldShape::Vector;
constexpr CVLR_FieldShape kM = CVLR_FieldShape::Matrix;
constexpr CVLR_FieldType kI = CVLR_FieldType::Integer;
constexpr CVLR_FieldType kD = CVLR_FieldType::Double;
constexpr CVLR_FieldType kT = CVLR_FieldType::String;

// Paths as the code names them, grouped by the section they must resolve to and their shape.
struct FieldGroup {
  // The name passed to findSection, which looks the section up in the header built from
  // NVLR_UTILITY_ProductHeaderSections, so it must match a section of that list exactly.
  const char* section;
  CVLR_FieldShape shape;
  CVLR_FieldType type;
  // A token may carry its section, as "RasterInfo.CellType", or be bare, as "CellType"; both forms
  // go through getField, so both must land in this row's section.
  const char* paths;  // separated by blanks
};

// "SceneHeading" appears bare and as "InitialGeometry.SceneHeading" in the same row, so the bare
// name must not be defined in any section searched before InitialGeometry.
const FieldGroup kContract[] = {
    {"OrbitCorrection", kV, kD, "AzimuthPixelShift"},
    {"StateVectorData", kS, kT, "StateVectorSource StateVectorReference TimeFirst"},
    {"StateVectorData", kS, kI, "nStateVectors"},
    {"StateVectorData", kS, kD, "TimeDelta"},
    {"StateVectorData", kV, kD, "pos_x pos_y pos_z vel_x vel_y vel_z"},
    {"InitialGeometry", kS, kT,
     "InitialGeometry.Projection InitialGeometry.TimeDirectionPixel "
     "InitialGeometry.TimeDirectionLines InitialGeometry.OrbitConfiguration"},
    {"InitialGeometry", kS, kD,
     "InitialGeometry.SceneHeading SceneHeading InitialGeometry.ReferenceHeight"},
    {"Processing", kS, kI,
     "NAzimuthLooks NRangeLooks nDopCenDataSet FromInImageAzimuthLooks FromInImageRangeLooks"},
    {"Processing", kS, kD, "PixelSpacingRg PixelSpacingAz CalConstProc"},
    {"Processing", kS, kT, "AzimuthStartTime AzimuthStopTime"},
    {"Processing", kV, kD, "SlantRange FastTime DopCenRgRefTime ProcessingVelocity"},
    {"Processing", kV, kT, "DopCenRefTime"},
    {"Processing", kV, kI, "DopCenPol_nCoeff"},
    {"Processing", kM, kD, "DopCenRangeCoeff"},
    {"ChannelInfo", kV, kD,
     "CarrierFrequency SamplingRate PRF PRFExtracted PulseDuration BandWidth"},
    {"ChannelInfo", kS, kD, "RangeLookAngle IncidenceAngle"},
    {"Sensor", kS, kI, "EnvisatTwoWayAntennaElevationPatternTableNbr"},
    {"Sensor", kS, kD, "EnvisatReferenceElevationAngle"},
    {"Sensor", kV, kD, "EnvisatTwoWayAntennaElevationPatternTable"},
    {"Sensor", kS, kT, "SensorName"},
    {"RasterInfo", kS, kI,
     "HeaderOffset RowPrefix RowSuffix NrOfPixelsPerLine NrOfLinesPerImage RasterInfo.NrOfChannels "
     "RasterInfo.FooterLen RasterInfo.TiffRowsInvert RasterInfo.TiffColsInvert"},
    {"RasterInfo", kS, kT, "CellType DataUnits BytesOrder RasterInfo.GeocodedImage"},
    {"RasterInfo", kS, kD,
     "NullCellValue RasterInfo.RealScaleFactor RasterInfo.ImaginaryScaleFactor "
     "RasterInfo.TiffMinValue RasterInfo.TiffMaxValue RasterInfo.TiffScale RasterInfo.TiffExponent "
     "RasterInfo.TiffRowScale RasterInfo.TiffColScale"},
    {"RasterInfo", kV, kT, "Description RasterInfo.ClassificationName"},
    {"RasterInfo", kV, kI, "RasterInfo.TiffLUTRed RasterInfo.TiffLUTGreen RasterInfo.TiffLUTBlue"},
    {"RasterInfo", kM, kT, "RasterInfo.OtherInfo"},
    {"RegistrationCoordinates", kS, kD,
     "LatNorthing LonEasting RegistrationCoordinates.PixelSpacingLatNorth "
     "RegistrationCoordinates.PixelSpacingLonEast"},
    {"sar_processing", kV, kD, "AzWinCoeff"},
    {"sar_processing", kS, kD,
     "Inter_Burst_Time SWST_MAX RgFilterCoeff Acquisition_Start_Time NoisePower ChirpPower RO_REF"},
    {"sar_processing", kS, kI, "Rank Echoes_per_burst Lines_per_burst Bursts Order"},
    {"orbit_information", kS, kI,
     "nDopRateDataSet nSl2GrDataSet nGr2SlDataSet nSl2ThetaDataSet nSl2PhiDataSet"},
    {"orbit_information", kV, kT,
     "DopRateRefTime SlantToGround-RefTime GroundToSlant-RefTime SlantToTheta-RefTime "
     "SlantToPhi-RefTime"},
    {"orbit_information", kV, kD,
     "DopRateRgRefTime SlantToGround-RgRefTime GroundToSlant-RgRefTime SlantToTheta-RgRefTime "
     "SlantToPhi-RgRefTime"},
    {"orbit_information", kV, kI, "DopRatePol_nCoeff"},
    {"orbit_information", kM, kD,
     "DopRateRangeCoeff SlantToGround GroundToSlant SlantToTheta SlantToPhi"},
};

// The keywords of the "KEY=value" lines of an ENVISAT file's main and specific product headers.
std::set<std::string> productHeaderKeywords(const std::string& path) {
  // The main header is taken to be the first kMphSize bytes; the specific header follows it and is
  // SPH_SIZE bytes long.
  constexpr size_t kMphSize = 1247;
  const std::string text = ReadFile(path);
  const size_t sphSizeAt = text.find("SPH_SIZE=");
  // A file shorter than the main header, or without SPH_SIZE, gives an empty set, which the
  // caller's count check then fails on.
  if (text.size() < kMphSize || sphSizeAt == std::string::npos) return {};
  // Skips the nine characters of "SPH_SIZE=" and reads at most 11 more; stoul stops at the first
  // non-digit, so anything after the number is ignored, and it throws std::invalid_argument when
  // no digit comes first.
  const size_t sphSize = std::stoul(text.substr(sphSizeAt + 9, 11));
  // Only the two headers are scanned, so '=' bytes in the data after them add no keys; min keeps
  // an SPH_SIZE larger than the file from reaching past its end.
  std::istringstream lines(text.substr(0, std::min(text.size(), kMphSize + sphSize)));
  std::set<std::string> keys;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    // A line starting with '=' is skipped, and a keyword seen twice is kept once by the set.
    if (eq != std::string::npos && eq > 0) keys.insert(line.substr(0, eq));
  }
  return keys;
}

using InstallationData = SuiteTest;

TEST_F(InstallationData, EverySectionKeyFileDefinesItsSectionAndItsStructures) {
  // The list is copied so the ENVI description type can be checked along with the product header
  // sections.
  std::vector<std::string> sections = NVLR_UTILITY_ProductHeaderSections();
  sections.push_back("ENVI_HeaderDescriptionType");
  for (const std::string& name : sections) {
    CDescriptionSection section(name);
    // RaisedCode gives 0 when nothing is raised; ASSERT ends the test at the first key file that
    // fails, since the section's fields cannot be inspected after that.
    ASSERT_EQ(RaisedCode([&] { section.defineFromKeyFile(); }), 0) << name;
    EXPECT_GT(section.fieldCount(), 0) << name;
    // A vector of structures is sized through its members, which must be vectors of one length.
    for (int i = 0; i < section.fieldCount(); ++i) {
      CDescriptionField& field = section.field(i);
      // Only vectors of structures have member fields whose lengths must agree.
      if (field.shape() != CVLR_FieldShape::Multiple) continue;
      EXPECT_GT(field.columns(), 1) << name << "." << field.name();
      // Sizing the structure to 3 elements must reach every member, so each member then reports 3
      // columns.
      EXPECT_EQ(RaisedCode([&] { setNumberOfElements(&field, 3); }), 0) << field.name();
      for (const CDescriptionField& sub : field.subFields())
        EXPECT_EQ(sub.columns(), 3) << field.name() << "." << sub.name();
    }
  }
}

TEST_F(InstallationData, EveryHeaderFieldPathResolvesToItsSectionShapeAndType) {
  // Built from the product header sections in their listed order, which is the order a bare path
  // searches.
  CDescriptionHeader header(NVLR_UTILITY_ProductHeaderSections());
  for (const FieldGroup& group : kContract) {
    // A null section means the row names a section that is not in the list.
    CDescriptionSection* section = findSection(header, group.section);
    ASSERT_NE(section, nullptr) << group.section;
    std::istringstream paths(group.paths);
    for (std::string path; paths >> path;) {
      CDescriptionField* field = nullptr;
      // When getField raises, field stays null; ASSERT stops here, before the dereferences below.
      ASSERT_EQ(RaisedCode([&] { field = getField(header, path.c_str()); }), 0) << path;
      // For "InitialGeometry.SceneHeading", find gives 15, so the name looked up is
      // "SceneHeading"; for bare "SceneHeading", find gives npos, npos + 1 wraps to 0, and the
      // whole token is used.
      EXPECT_EQ(field, section->findField(path.substr(path.find('.') + 1)))
          << path << " resolves outside " << group.section;
      // Shape and type are compared separately so a failure names which one differs.
      EXPECT_EQ(field->shape(), group.shape) << path;
      EXPECT_EQ(field->type(), group.type) << path;
    }
  }
}

TEST_F(InstallationData, FixedHeaderHoldsEveryKeywordOfRealProductHeaders) {
  // Only the fixed header section is loaded, so a keyword must be defined in it and not in some
  // other section.
  CDescriptionHeader header(std::vector<std::string>{"EnvisatFixHeader"});
  CDescriptionSection* section = findSection(header, "EnvisatFixHeader");
  ASSERT_NE(section, nullptr);
  const std::string samples = SourceDir() + "/data/samples/envisat/";
  for (const char* file : {"ASA_XCA_AXVIEC20070517_153558_20070204_165113_20071231_000000",
                           "DOR_VOR_AXVF-P20080331_075200_20080301_215527_20080303_002327"}) {
    const std::set<std::string> keys = productHeaderKeywords(samples + file);
    // At least 40 keywords per file, so a reader that returns few or none, as for a file it cannot
    // size, cannot pass the loop below with nothing to check.
    EXPECT_GE(keys.size(), 40u) << file;
    for (const std::string& key : keys) {
      // Every keyword found in the sample headers must be defined; definitions that no sample uses
      // are not checked.
      const CDescriptionField* field = section->findField(key);
      ASSERT_NE(field, nullptr) << key << " of " << file;
      // Each keyword is a scalar string, numeric values included.
      EXPECT_EQ(field->shape(), kS) << key;
      EXPECT_EQ(field->type(), kT) << key;
    }
  }
}

}  // namespace
}  // namespace vlr_test
