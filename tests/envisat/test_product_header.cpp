// Product headers and product types of ENVISAT files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "envisat/envisat_types.h"
#include "envisat/product_header.h"
#include "sample_files.h"
#include "synth_run.h"

using synth_test::remove_run;
using synth_test::run_synth;
using synth_test::SynthRun;

namespace {

// Builds one 280-byte data set descriptor at the format's fixed widths and copies it over `dsd`
// without a terminator, so the block's neighbouring bytes stay as they were. Within the descriptor
// the DS_OFFSET value starts at byte 133, DS_SIZE at 170, NUM_DSR at 207 and DSR_SIZE at 228, with
// DSR_SIZE's "<bytes>" unit at 239; the edits in MalformedNumbersAreRefused rely on these offsets.
// `text` holds 281 bytes for the terminator.
void PutDsd(char* dsd, long long offset, long long size, long long records, long long recordSize) {
  char text[281];
  std::snprintf(text, sizeof text,
                "DS_NAME=\"%-28s\"\nDS_TYPE=M\nFILENAME=\"%-62s\"\n"
                "DS_OFFSET=%+021lld<bytes>\nDS_SIZE=%+021lld<bytes>\nNUM_DSR=%+011lld\n"
                "DSR_SIZE=%+011lld<bytes>\n%32s\n",
                "DATA SET", "", offset, size, records, recordSize, "");
  // The fields sum to 39 + 10 + 74 + 39 + 37 + 20 + 28 + 33 = 280 bytes; the copy goes ahead only
  // when the text fills the descriptor exactly.
  ASSERT_EQ(std::strlen(text), 280u);
  std::memcpy(dsd, text, 280);
}

// Reads one number of the generator's truth. `at` throws on a missing section or key, and `stod`
// throws on text that is not a number, so the test fails rather than comparing against a default.
double truth(const SynthRun& r, const char* s, const char* k) {
  return std::stod(r.truth.at(s).at(k));
}

// The header values of a generated product, as its truth states them.
TEST(ProductHeader, GeneratedProductAsItsTruthStates) {
  // A Kepler orbit, VV polarisation and an ascending pass; the expected texts below (station,
  // software, "V/V") belong to this run.
  const SynthRun run = run_synth("--orbit kepler --polarisation VV --pass ascending");
  ASSERT_EQ(run.exit_code, 0);
  EnvisatHeaders h;
  ASSERT_EQ(read_envisat_headers(run.product.c_str(), &h), 0);
  const auto& scene = run.truth.at("Scene");
  // Exactly one product-type flag is set, the wide-swath one.
  EXPECT_TRUE(h.wss);
  EXPECT_FALSE(h.aps || h.apm || h.app || h.wsm || h.gm1);
  // The texts are compared as one vector, so a failure shows every field together.
  const std::vector<std::string> texts = {h.product,     h.productType,  h.sensingStart,
                                          h.sensingStop, h.lastLineTime, h.acquisitionStation,
                                          h.softwareVer, h.swath,        h.sampleType,
                                          h.mds1Polar,   h.dataType};
  // The last line time is expected to equal the sensing stop.
  const std::string stop = scene.at("SensingStopText");
  EXPECT_EQ(texts, (std::vector<std::string>{scene.at("Product"), "WSS",
                                             scene.at("SensingStartText"), stop, stop, "PDHS-K",
                                             "ASAR/4.05", "WS", "COMPLEX", "V/V", "SWOR"}));
  // The orbits are compared as integers, so leading blanks or a sign in the header text do not
  // matter.
  EXPECT_EQ(std::stoi(h.absOrbit), std::stoi(scene.at("AbsOrbit")));
  EXPECT_EQ(std::stoi(h.relOrbit), std::stoi(scene.at("RelOrbit")));
  ASSERT_TRUE(h.spacingsValid);
  EXPECT_NEAR(h.rangeSpacing, truth(run, "Scene", "RangeSpacing"), 1e-6);
  EXPECT_NEAR(h.lineTimeInterval, truth(run, "Scene", "LineTimeInterval"), 1e-9);
  EXPECT_NEAR(h.azimuthSpacing, truth(run, "Scene", "AzimuthSpacing"), 1e-4);
  // The file size must equal the generator's total exactly, with no tolerance.
  EXPECT_EQ(h.fileSize, truth(run, "Scene", "TotalSize"));
  // The tables' record sizes where the wide-swath layout puts them.
  const EnvisatDsdLayout& l = h.layout();
  // Slot offsets of the five annotation tables in the wide-swath layout. The record sizes match
  // the first five descriptors of HandmadeProduct; a mismatch prints the slot's offset.
  const size_t at[] = {l.mainProcessing, l.doppler, l.chirp, l.antenna, l.geolocation};
  const int64_t dsr[] = {2009, 55, 1483, 162, 521};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.dataSet(at[i]).dsrSize, dsr[i]) << at[i];
  EnvisatDataSet mds[5];
  // `imageDataSets` fills the array and returns how many measurement data sets are present; a wide
  // swath has five.
  EXPECT_EQ(h.imageDataSets(mds), 5);
  remove_run(run);
}

// Headers only, from the published layout: name, spacings and a descriptor in every slot.
const std::string kWssName = "ASA_WSS_1PNPDK20080302_100000_000000602066_00000_31395_0000.N1";

// A product of headers only: a 1247-byte MPH and a 6099-byte SPH of blanks, 7346 bytes in all,
// with a product name, three spacings and ten data set descriptors written at fixed offsets.
struct HandmadeProduct {
  std::string mph = std::string(1247, ' ');
  std::string sph = std::string(6099, ' ');
  explicit HandmadeProduct(const std::string& name) {
    mph.replace(0, 9, "PRODUCT=\"");
    // The name follows PRODUCT=" at byte 9 of the MPH.
    mph.replace(9, name.size(), name);
    // The values start 14, 16 and 19 bytes into these fields, at SPH bytes 870, 905 and 943, and
    // RANGE_SPACING's "<m>" unit sits at 885. The edit offsets in MalformedNumbersAreRefused point
    // at these bytes. One blank separates consecutive fields (888, 923).
    sph.replace(856, 32, "RANGE_SPACING=+7.80397367e+00<m>");
    sph.replace(889, 34, "AZIMUTH_SPACING=+4.04000000e+00<m>");
    sph.replace(924, 37, "LINE_TIME_INTERVAL=+1.21515000e-02<s>");
    // Descriptor slots lie 280 bytes apart. The first five hold the annotation tables and the last
    // five hold 100-record measurement data sets; the slot at 2739 is left blank.
    const struct {
      size_t at;
      long long records, recordSize;
    } dsds[] = {{1339, 5, 2009},   {1619, 3, 55},     {1899, 5, 1483},   {2179, 5, 162},
                {2459, 11, 521},   {3019, 100, 2017}, {3299, 100, 2417}, {3579, 100, 1617},
                {3859, 100, 2817}, {4139, 100, 2217}};
    // Data sets are laid out back to back from the end of the headers at 7346, but no data bytes
    // are written. Every descriptor therefore points past the end of the file.
    long long offset = 7346;
    for (const auto& d : dsds) {
      // The size is records × record size, e.g. 5 × 2009 = 10045 for the first descriptor; the
      // next offset becomes 7346 + 10045 = 17391.
      PutDsd(&sph[d.at], offset, d.records * d.recordSize, d.records, d.recordSize);
      offset += d.records * d.recordSize;
    }
  }
  std::string write(const std::string& path) const {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << mph << sph;
    return path;
  }
};

// Malformed numbers: a WSS product is refused (4), others read with the field marked invalid.
TEST(ProductHeader, MalformedNumbersAreRefused) {
  using Edit = std::pair<size_t, const char*>;  // offset in the SPH block, text
  // Each edit overwrites an SPH field in place with text of the same length, so every other field
  // keeps its offset.
  const struct {
    const char* field;  // named first by the problem
    size_t dsd;         // the descriptor's SPH offset, 0 for a spacing
    std::vector<Edit> edits;
  } cases[] = {
      {"RANGE_SPACING", 0, {{870, "+inf           "}}},
      {"RANGE_SPACING", 0, {{870, "inf            "}}},
      {"AZIMUTH_SPACING", 0, {{905, "nan            "}}},
      {"AZIMUTH_SPACING", 0, {{905, "+1.0e+999      "}}},
      {"LINE_TIME_INTERVAL", 0, {{943, "+1.21515000x-02"}}},
      {"LINE_TIME_INTERVAL", 0, {{943, "0x1.8p-7       "}}},
      {"RANGE_SPACING", 0, {{885, "m  "}}},  // the unit "<m>" gone
      {"DS_OFFSET", 1339, {{1339 + 133, "+0000000000000000XXXX"}}},
      {"NUM_DSR", 1619, {{1619 + 207, "+1625garbage"}}},
      {"NUM_DSR", 1619, {{1619 + 207, "           "}}},
      {"DS_SIZE", 1899, {{1899 + 170, "+00000000000000007416"}}},  // 5 x 1483 + 1
      {"DS_SIZE", 1899, {{1899 + 170, "+00000000000000007414"}}},  // 5 x 1483 - 1
      {"DSR_SIZE", 2179, {{2179 + 239, "       "}}},               // the unit "<bytes>" gone
      {"DSR_SIZE", 3579, {{3579 + 228, "+0000000000"}}},
      {"DSR_SIZE", 4139, {{4139 + 228, "-0000000001"}}},
      // NUM_DSR x DSR_SIZE beyond 64 bits.
      {"DS_SIZE", 2459, {{2459 + 207, "+9999999999"}, {2459 + 228, "+9999999999"}}},
  };
  const std::string dir = testing::TempDir();
  for (const auto& c : cases) {
    // The trace names the field and the first edit's text, so a failure shows which case it came
    // from.
    SCOPED_TRACE(std::string(c.field) + " \"" + c.edits[0].second + "\"");
    HandmadeProduct wss(kWssName);
    EnvisatHeaders h;
    // The unedited product must read first, so the refusal below can only come from the edit.
    ASSERT_EQ(read_envisat_headers(wss.write(dir + "good_wss").c_str(), &h), 0);
    for (const auto& [at, text] : c.edits) wss.sph.replace(at, std::strlen(text), text);
    EXPECT_EQ(read_envisat_headers(wss.write(dir + "bad_wss").c_str(), &h), 4);

    // The same name with IMS in place of WSS, carrying the damaged SPH. An IMS product reads
    // successfully and only marks the damaged field invalid.
    HandmadeProduct ims("ASA_IMS_" + kWssName.substr(8));
    ims.sph = wss.sph;
    ASSERT_EQ(read_envisat_headers(ims.write(dir + "bad_ims").c_str(), &h), 0);
    const char* problem = nullptr;
    // A `dsd` of 0 means a spacing was damaged; otherwise the descriptor in that slot must read as
    // invalid and absent.
    if (c.dsd == 0) {
      EXPECT_FALSE(h.spacingsValid);
      problem = h.spacingProblem;
    } else {
      const EnvisatDataSet d = h.dataSet(c.dsd);
      EXPECT_FALSE(d.valid);
      EXPECT_FALSE(d.present());
      problem = d.problem;
    }
    ASSERT_NE(problem, nullptr);
    // `rfind(..., 0) == 0` checks that the problem text starts with the field name and a space.
    EXPECT_EQ(std::string(problem).rfind(std::string(c.field) + " ", 0), 0u) << problem;
  }
}

// Descriptors read as they stand, hostile ones caught; files cut in the headers do not read.
TEST(ProductHeader, HandmadeDescriptorsAndShortFiles) {
  // Starts from the good layout, then changes four descriptors in place.
  HandmadeProduct wss(kWssName);
  // Absent fourth and fifth sub-swaths, with and without their record size.
  PutDsd(&wss.sph[4139], 0, 0, 0, 2217);
  PutDsd(&wss.sph[3859], 0, 0, 0, 0);
  // Hostile: a descriptor pointing beyond the end, a table with no records.
  PutDsd(&wss.sph[2459], 99999999, 11 * 521, 11, 521);
  PutDsd(&wss.sph[1619], 0, 0, 0, 55);
  EnvisatHeaders h;
  const std::string whole = wss.mph + wss.sph, file = testing::TempDir() + "handmade_wss";
  // A cut at 1000 falls inside the MPH, one at 3000 inside the SPH, and one at 7345 is a single
  // byte short; each is refused with 4.
  for (size_t cut : {1000, 3000, 7345}) {
    std::ofstream(file, std::ios::binary) << whole.substr(0, cut);
    EXPECT_EQ(read_envisat_headers(file.c_str(), &h), 4) << cut;
  }
  // A path that cannot be opened and a null path both give 9.
  EXPECT_EQ(read_envisat_headers("/nonexistent/ASA_WSS", &h), 9);
  EXPECT_EQ(read_envisat_headers(nullptr, &h), 9);
  ASSERT_EQ(read_envisat_headers(wss.write(file).c_str(), &h), 0);
  // 1247 + 6099 bytes of headers and nothing more.
  EXPECT_EQ(h.fileSize, 7346);
  ASSERT_TRUE(h.spacingsValid);
  EXPECT_DOUBLE_EQ(h.rangeSpacing, 7.80397367);
  EXPECT_DOUBLE_EQ(h.azimuthSpacing, 4.04);
  EXPECT_DOUBLE_EQ(h.lineTimeInterval, 0.0121515);
  // This descriptor is unchanged: offset 7346, size 5 × 2009.
  const EnvisatDataSet main = h.dataSet(1339);
  ASSERT_TRUE(main.valid);
  EXPECT_EQ(std::vector<int64_t>({main.offset, main.size, main.numDsr, main.dsrSize}),
            std::vector<int64_t>({7346, 5 * 2009, 5, 2009}));
  EnvisatDataSet mds[5];
  // Two of the five measurement slots were made absent, which leaves 3.
  EXPECT_EQ(h.imageDataSets(mds), 3);
  // The first image data set starts at 7346 + 10045 + 165 + 7415 + 810 + 5731 = 31512, which is
  // beyond the 7346-byte file.
  EXPECT_FALSE(mds[0].fitsIn(h.fileSize));
  const EnvisatDataSet geo = h.dataSet(h.layout().geolocation);
  EXPECT_TRUE(geo.valid);
  // Valid only describes the descriptor's own fields; whether its bytes fit in the file is a
  // separate check.
  EXPECT_FALSE(geo.fitsIn(h.fileSize));
  const EnvisatDataSet dop = h.dataSet(h.layout().doppler);
  EXPECT_EQ(dop.numDsr, 0);
  EXPECT_FALSE(dop.present());
  // Negative numbers in descriptor fields read as absent.
  EnvisatHeaders g;
  std::memset(g.sph, ' ', sizeof g.sph);
  PutDsd(g.sph + 1619, -1625, 55, 1, 55);
  EXPECT_FALSE(g.dataSet(1619).valid);
  // This data set runs from byte 1625 to 1680, so it fits a file of exactly 1680 bytes but not one
  // of 1679.
  PutDsd(g.sph + 1619, 1625, 55, 1, 55);
  EXPECT_TRUE(g.dataSet(1619).fitsIn(1625 + 55));
  EXPECT_FALSE(g.dataSet(1619).fitsIn(1625 + 54));
  // A descriptor that would run past the block.
  EXPECT_FALSE(g.dataSet(kSphBlockSize - 100).valid);
}

TEST(ProductHeader, FieldsAreScannedWithinTheirWidth) {
  // A blank value yields nothing, not the next line's text; nor does a field beyond the block.
  const char block[] = "SOFTWARE_VER=\"              \"\nNEXT=\"value\"\n";
  // Scanning only the 14 blanks gives an empty token instead of running on into "NEXT".
  EXPECT_EQ(EnvisatToken(block, sizeof block - 1, {14, 14}), "");
  // A width of 500 reaches past the 43-byte block, so nothing is read.
  EXPECT_EQ(EnvisatToken(block, sizeof block - 1, {36, 500}), "");
  double v = 0;
  EXPECT_FALSE(EnvisatNumber(block, sizeof block - 1, {14, 14}, &v));
  // The real calibration file with a blank software version.
  EnvisatHeaders h;
  const std::string& er1 = vlr_test::kSampleEr1Xca;
  // The first calibration sample has a blank software version, which reads as an empty string.
  ASSERT_EQ(read_envisat_headers(er1.c_str(), &h), 0);
  EXPECT_EQ(h.softwareVer + "|" + h.product + "|" + h.sensingStart + "|" + h.productType,
            "|ASA_XCA_AXVIEC20050301_000000_19910101_000000_20100101_000000|"
            "01-JAN-1991 00:00:00.000000|XCA");
  EXPECT_FALSE(h.wss);
}

// A file holding `text` where a product name stands (after PRODUCT=").
std::string file_named(const std::string& text) {
  // The path is derived from a hash of the text, so each distinct text gets its own file and
  // repeating a text overwrites the same file. Only PRODUCT=" and the text are written, with
  // nothing after them.
  const std::string path =
      testing::TempDir() + "type_" + std::to_string(std::hash<std::string>()(text));
  std::ofstream(path, std::ios::binary) << "PRODUCT=\"" << text;
  return path;
}

TEST(EnvisatTypes, EveryCodeInTableOrderAndNoType) {
  // Each entry gives a name, the number `find_type` must return (1 to 16, in table order) and the
  // predicate that must return 1. The WSS entry has arbitrary text after "ASA_WSS".
  const std::tuple<const char*, int, int (*)(const char*)> cases[] = {
      {"ASA_APS_1PNPDE", 1, EnvisatTypes::is_aps},  {"ASA_APP_1P", 2, EnvisatTypes::is_app},
      {"ASA_APM_1P", 3, EnvisatTypes::is_apm},      {"ASA_APC_1P", 4, EnvisatTypes::is_apc},
      {"ASA_APH_1P", 5, EnvisatTypes::is_aph},      {"ASA_APV_1P", 6, EnvisatTypes::is_apv},
      {"ASA_IMS_1P", 7, EnvisatTypes::is_ims},      {"ASA_IM__0P", 8, EnvisatTypes::is_im0},
      {"ASA_WSSanything", 9, EnvisatTypes::is_wss}, {"ASA_WSM_1P", 10, EnvisatTypes::is_wsm},
      {"ASA_WS__0P", 11, EnvisatTypes::is_ws0},     {"DOR_VOR_AX", 12, EnvisatTypes::is_dorvor},
      {"DOR_POR_AX", 13, EnvisatTypes::is_dorpor},  {"ASA_XCA_AX", 14, EnvisatTypes::is_xca},
      {"ASA_XCH_AX", 15, EnvisatTypes::is_xch},     {"ASA_INS_AX", 16, EnvisatTypes::is_ins},
  };
  for (const auto& [name, number, test] : cases) {
    // The closing quote and newline end the product name, as they do in a header.
    const std::string p = file_named(std::string(name) + "\"\n");
    EXPECT_EQ(EnvisatTypes::find_type(p.c_str()), number) << name;
    EXPECT_EQ(test(p.c_str()), 1) << name;
  }
  // The real files: the product name decides, not the file name.
  const std::pair<std::string, int> real[] = {{vlr_test::kSampleVor, kEnvisatDorVor},
                                              {vlr_test::kSamplePor, kEnvisatDorPor},
                                              {vlr_test::kSampleXca, kEnvisatAsaXca},
                                              {vlr_test::kSampleEr1Xca, kEnvisatAsaXca}};
  // The type comes from the PRODUCT field inside each sample, whatever the file is called.
  for (const auto& [file, type] : real) EXPECT_EQ(EnvisatTypes::find_type(file.c_str()), type);
  EXPECT_EQ(EnvisatTypes::is_dorpor(vlr_test::kSampleVor.c_str()), 0);
  // Not a type: level-0 codes need all nine characters, case counts; unreadable or cut files.
  for (const std::string& p :
       {file_named("ASA_IM_X0\""), file_named("asa_ims_1P\""), file_named("SAR_IMS_1P\""),
        file_named("ASA_WS"), file_named(""), std::string("/nonexistent/ASA_WSS")}) {
    // errno must still be 0 afterwards, even for the path that cannot be opened.
    errno = 0;
    EXPECT_EQ(EnvisatTypes::find_type(p.c_str()), 0) << p;
    EXPECT_EQ(EnvisatTypes::is_wss(p.c_str()), 0) << p;
    EXPECT_EQ(errno, 0);
  }
  EXPECT_EQ(EnvisatTypes::is_ims(file_named("asa_ims_1P\"").c_str()), 0);
  EXPECT_EQ(EnvisatTypes::find_type(nullptr), 0);
  EXPECT_EQ(EnvisatTypes::is_wss(nullptr), 0);
  // A product with an empty name is not an ASAR product, so the orbit check fails.
  EXPECT_EQ(EnvisatTypes::check_dorvor(file_named("").c_str(), vlr_test::kSampleVor.c_str()), 0);
}

// The sensing start must lie strictly inside the orbit file's validity; a non-date never counts.
TEST(EnvisatTypes, CheckDorvorWantsAnAsarProductInsideTheOrbitsValidity) {
  const std::string& kVor = vlr_test::kSampleVor;
  std::ifstream in(kVor, std::ios::binary);
  const std::string vor((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The orbit file's validity start is at byte 351, and its validity stop is at byte 394.
  ASSERT_EQ(vor.substr(351, 20), "01-MAR-2008 21:55:27");
  const std::string inside = "02-MAR-2008 10:00:00.000000";
  // Each case gives a product type and sensing start, an orbit sample, an optional 27-byte edit of
  // the orbit file, and the expected result of `check_dorvor`.
  const struct {
    const char* type;  // first ten characters of the product name
    std::string start;
    bool precise;    // else the preliminary orbit
    size_t orbitAt;  // 0: orbit file unchanged
    const char* orbitText;
    int expected;
  } cases[] = {
      {"ASA_WSS_1P", inside, true, 0, "", 1},
      {"ASA_WSS_1P", "01-MAR-2008 21:55:27.000000", true, 0, "", 0},
      {"ASA_WSS_1P", "01-MAR-2008 21:55:27.000001", true, 0, "", 1},
      {"ASA_WSS_1P", "03-MAR-2008 00:23:26.999999", true, 0, "", 1},
      {"ASA_WSS_1P", "03-MAR-2008 00:23:27.000000", true, 0, "", 0},
      {"ASA_WSS_1P", "01-MAR-2008 21:00:00.000000", true, 0, "", 0},
      {"ASA_WSS_1P", "04-MAR-2008 10:00:00.000000", true, 0, "", 0},
      {"ASA_WSS_1P", "02-MAR-2008 10:99:00.000000", true, 0, "", 0},
      {"ASA_WSS_1P", "                           ", true, 0, "", 0},
      {"ASA_WSS_1P", inside, true, 351, "xx-MAR-2008 21:55:27.000000", 0},
      {"ASA_WSS_1P", inside, true, 351, "                           ", 0},
      {"ASA_WSS_1P", inside, true, 394, "03-XXX-2008 00:23:27.000000", 0},
      // Any ASAR type counts; the preliminary orbit is a month later.
      {"ASA_IMS_1P", inside, true, 0, "", 1},
      {"SAR_IMS_1P", inside, true, 0, "", 0},
      {"ASA_WSS_1P", inside, false, 0, "", 0},
  };
  const std::string product = testing::TempDir() + "dates_product";
  const std::string orbit = testing::TempDir() + "dates_orbit";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.start + " " + c.orbitText);
    // PRODUCT=", ten type characters and the 20-character tail make 39 bytes, and 312 blanks
    // follow, so the sensing start lands at byte 351. The 1000 trailing blanks fill out the rest
    // of the header.
    std::ofstream(product, std::ios::binary)
        << "PRODUCT=\"" << c.type << "NPDK20080302_100000\"" << std::string(312, ' ') << c.start
        << std::string(1000, ' ');
    std::string orbitText = vor;
    // Overwrites the validity start (351) or the validity stop (394) with the case's 27
    // characters.
    if (c.orbitAt != 0) orbitText.replace(c.orbitAt, 27, c.orbitText);
    std::ofstream(orbit, std::ios::binary) << orbitText;
    // An edited copy of the orbit file if the case has an edit, else the precise or the
    // preliminary sample.
    const std::string& file = c.orbitAt != 0 ? orbit : c.precise ? kVor : vlr_test::kSamplePor;
    EXPECT_EQ(EnvisatTypes::check_dorvor(product.c_str(), file.c_str()), c.expected);
  }
  // An orbit file that cannot be opened gives 0.
  EXPECT_EQ(EnvisatTypes::check_dorvor(product.c_str(), "/nonexistent/DOR_VOR"), 0);
  // Not an ASAR product: the orbit file tested against itself.
  EXPECT_EQ(EnvisatTypes::check_dorvor(kVor.c_str(), kVor.c_str()), 0);
}

}  // namespace
