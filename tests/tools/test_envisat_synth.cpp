// The generator's products follow the format, its truth describes them, and GDAL agrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "synth_run.h"
#include "truth_math.h"

namespace synth_test {
namespace {

// Record sizes and field offsets of the product, as the format defines them.
constexpr size_t kMph = 1247, kSph = 6099, kDsd0 = kMph + 1059, kDsdSize = 280;
// kMpp is the size of one main-parameters record, and the other three are byte offsets inside that
// record. kLineNumber is the offset of the line counter inside an image record.
constexpr size_t kMpp = 2009, kMppLines = 56, kMppSamples = 60, kMppStateVector = 1765;
constexpr size_t kLineNumber = 13;

// Big-endian readers.
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// MJD2000 record (days, seconds, microseconds) as seconds since 1985.
double mjd_time(const uint8_t* p) {
  // Days are read as signed before scaling. For example, days -1 with zero seconds and
  // microseconds gives 473299200 - 86400 = 473212800.
  constexpr double kMjd2000In1985 = 473299200.0;
  return static_cast<int32_t>(be32(p)) * 86400.0 + be32(p + 4) + be32(p + 8) * 1e-6 +
         kMjd2000In1985;
}
// Decimal value of a header field at an offset ("+000123<bytes>" -> 123).
long long header_number(const std::vector<uint8_t>& file, size_t offset) {
  // Takes 22 bytes and lets atoll stop at the first non-digit, so "+000123" followed by unit text
  // yields 123. A field running past the end of the file yields -1.
  if (offset + 22 > file.size()) return -1;
  const std::string s(reinterpret_cast<const char*>(&file[offset]), 22);
  return std::atoll(s.c_str());
}

// Data set descriptor k (0..17) of an ASAR image product.
struct Dsd {
  long long offset, size, num, dsr;
};
Dsd product_dsd(const std::vector<uint8_t>& f, int k) {
  // Descriptors are kDsdSize bytes apart starting at kDsd0, and each of the four numbers sits at a
  // fixed offset inside one descriptor.
  const size_t b = kDsd0 + kDsdSize * k;
  return {header_number(f, b + 133), header_number(f, b + 170), header_number(f, b + 207),
          header_number(f, b + 228)};
}

// Generator options, descriptors of main parameters, geolocation grid and first image; section.
struct Kind {
  const char* args;
  int mppDsd, geoDsd, mdsDsd;
  const char* section;
};

// Strips trailing spaces only, which is how gdalinfo metadata values are compared with the truth.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

// With "%+06lld", 1234 becomes "+01234": the width of 6 includes the sign, matching the header's
// text form.
std::string signed_int(const char* fmt, long long v) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// Makes gtest show each instance by its generator options.
void PrintTo(const Kind& k, std::ostream* os) {
  *os << k.args;
}

class SynthProduct : public ::testing::TestWithParam<Kind> {
 protected:
  // An ASSERT failure here skips the test body and prints the generator log. TearDown still runs,
  // and remove_run ignores an empty dir.
  void SetUp() override {
    run_ = run_synth(GetParam().args);
    ASSERT_EQ(run_.exit_code, 0) << read_text(run_.dir + "synth.log");
    f_ = read_file(run_.product);
  }
  void TearDown() override { remove_run(run_); }
  // k is 0-based but truth sections are 1-based, so section "SubSwath" with k=0 gives "SubSwath1".
  std::string image(int k) const { return GetParam().section + std::to_string(k + 1); }
  double truth(int k, const std::string& key) const {
    return truth_number(run_.truth, image(k), key);
  }
  // Main-parameters records are stored back to back, so image k's record starts kMpp*k bytes after
  // the data set offset.
  const uint8_t* mpp(int k) const {
    return &f_[product_dsd(f_, GetParam().mppDsd).offset + kMpp * k];
  }

  SynthRun run_;
  std::vector<uint8_t> f_;
};

TEST_P(SynthProduct, HeadersRecordsAndGeometryFollowTheFormat) {
  const Kind& kind = GetParam();
  ASSERT_GT(f_.size(), kMph + kSph);
  EXPECT_EQ(header_number(f_, 1075), static_cast<long long>(f_.size()));  // TOT_SIZE
  EXPECT_EQ(header_number(f_, 1113), static_cast<long long>(kSph));       // SPH_SIZE
  // The product must declare 18 descriptors, the same count the loop below walks.
  EXPECT_EQ(header_number(f_, 1140), 18);                                 // NUM_DSD
  // The 62 bytes starting at byte 9 of the main header hold the product name, which must equal the
  // file name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f_[9]), 62),
            std::filesystem::path(run_.product).filename().string());
  // Data sets follow each other in descriptor order, right after the headers.
  long long next = kMph + kSph;
  // Descriptors with size 0 are skipped. Every other data set must start where the previous one
  // ended, and the last must end at the file's end.
  for (int k = 0; k < 18; ++k) {
    const Dsd d = product_dsd(f_, k);
    if (d.size == 0) continue;
    EXPECT_EQ(d.offset, next) << "DSD " << k;
    EXPECT_EQ(d.size, d.num * d.dsr) << "DSD " << k;
    next = d.offset + d.size;
  }
  EXPECT_EQ(next, static_cast<long long>(f_.size()));
  const Dsd main = product_dsd(f_, kind.mppDsd);
  ASSERT_EQ(main.dsr, static_cast<long long>(kMpp));
  EXPECT_EQ(product_dsd(f_, kind.geoDsd).dsr, 521);  // geolocation grid

  // One main-parameters record per image, giving the lines and samples of its numbered records.
  for (int k = 0; k < main.num; ++k) {
    SCOPED_TRACE(image(k));
    const Dsd mds = product_dsd(f_, kind.mdsDsd + k);
    // The tuple checks three facts together: the image's offset and record count match the truth,
    // and the lines field of its main-parameters record equals the record count.
    EXPECT_EQ(std::make_tuple(mds.offset, mds.num, be32(mpp(k) + kMppLines)),
              std::make_tuple(truth(k, "MdsOffset"), truth(k, "Records"),
                              static_cast<uint32_t>(mds.num)));
    EXPECT_EQ(be32(mpp(k) + kMppSamples), truth(k, "Samples"));
    // An image record is a 17-byte header followed by two int16 values per sample. For example,
    // 100 samples gives 17 + 400 = 417 bytes.
    EXPECT_EQ(mds.dsr, 17 + 4 * static_cast<long long>(be32(mpp(k) + kMppSamples)));
    const uint8_t* last = &f_[mds.offset + mds.dsr * (mds.num - 1)];
    EXPECT_EQ(be32(last + kLineNumber), static_cast<uint32_t>(mds.num));  // numbered from 1
    EXPECT_NEAR(mjd_time(&f_[mds.offset]), truth(k, "FirstLineTime"), 1e-6);
    EXPECT_NEAR(mjd_time(last), truth(k, "LastLineTime"), 1e-6);
  }

  // First-line corners at the slant range of their range time from the first vector, zero Doppler.
  for (int k = 0; k < main.num; ++k) {
    // The state vector's time must be the first line time. Its position and velocity are signed
    // integers 12 and 24 bytes after the time, scaled by 1e-2 and 1e-5.
    const uint8_t* sv = mpp(k) + kMppStateVector;
    EXPECT_NEAR(mjd_time(sv), truth(k, "FirstLineTime"), 1e-6) << image(k);
    truth::Vec3 p, v;
    for (int i = 0; i < 3; ++i) {
      p[i] = static_cast<int32_t>(be32(sv + 12 + 4 * i)) * 1e-2;
      v[i] = static_cast<int32_t>(be32(sv + 24 + 4 * i)) * 1e-5;
    }
    for (const std::string c : {"Near", "Far"}) {
      const truth::Vec3 x =
          truth::EarthFixed(truth(k, "First" + c + "Lat"), truth(k, "First" + c + "Lon"));
      const double range = truth::Distance(x, p);
      // The range time is two-way, so the distance is c*t/2. For example, 0.0055 s gives about 824
      // kilometres, with a 0.5 tolerance.
      EXPECT_NEAR(range, truth(k, c + "RangeTime") * 299792458.0 / 2, 0.5) << image(k) << c;
      // The dot product of line of sight and velocity, divided by both lengths, is the cosine of
      // their angle. Zero Doppler needs it near 0, so the corner must be perpendicular to the
      // track.
      const double along = (x[0] - p[0]) * v[0] + (x[1] - p[1]) * v[1] + (x[2] - p[2]) * v[2];
      EXPECT_NEAR(along / (range * truth::Distance(v, {0, 0, 0})), 0.0, 1e-6) << image(k) << c;
    }
  }
}

// GDAL's ENVISAT driver, an independent reader: headers, size and samples as the truth.
TEST_P(SynthProduct, GdalReadsWhatTheTruthSays) {
  // The command fails if either tool is absent, and then the test is skipped rather than failed.
  if (shell("command -v gdalinfo >/dev/null 2>&1 && command -v gdal_translate >/dev/null 2>&1"))
    GTEST_SKIP() << "gdal-bin is not installed";
  const SynthRun& run = run_;
  const auto& scene = run.truth.at("Scene");
  const std::string section = GetParam().section;
  const bool wss = section == "SubSwath";
  ASSERT_EQ(shell("gdalinfo -nogcp '" + run.product + "' > " + run.dir + "gdalinfo.txt 2>&1"), 0);
  std::istringstream info(read_text(run.dir + "gdalinfo.txt"));
  std::map<std::string, std::string> md;
  std::string line, size_line;
  int bands = 0;
  while (std::getline(info, line)) {
    // Three kinds of line are used: the "Size is" line, "Band " lines (counted, each required to
    // be CInt16), and metadata lines indented two spaces that contain '='.
    if (line.rfind("Size is ", 0) == 0) size_line = line;
    if (line.rfind("Band ", 0) == 0) {
      ++bands;
      EXPECT_NE(line.find("Type=CInt16"), std::string::npos) << line;
    }
    const size_t eq = line.find('=');
    if (line.rfind("  ", 0) == 0 && eq != std::string::npos)
      md[line.substr(2, eq - 2)] = trimmed(line.substr(eq + 1));
  }
  const auto& first = run.truth.at(section + "1");
  const std::pair<const char*, std::string> fields[] = {
      {"MPH_PRODUCT", scene.at("Product")},
      {"MPH_SENSING_START", scene.at("SensingStartText")},
      {"MPH_SENSING_STOP", scene.at("SensingStopText")},
      {"SPH_FIRST_LINE_TIME", scene.at("SensingStartText")},
      {"SPH_LAST_LINE_TIME", scene.at("SensingStopText")},
      {"SPH_MDS1_TX_RX_POLAR",
       first.count("Polarisation") ? first.at("Polarisation") : scene.at("Polarisation")},
      {"SPH_SAMPLE_TYPE", "COMPLEX"},
      {"DS_ORBIT_STATE_VECTOR_1________NAME", scene.at("OrbitFile")}};
  for (const auto& [key, value] : fields) EXPECT_EQ(md[key], value) << key;
  if (wss) {
    // Orbit numbers and line length are compared as header text. For example, AbsOrbit 1234 must
    // appear as "+01234".
    const std::pair<const char*, std::string> wssFields[] = {
        {"MPH_ABS_ORBIT", signed_int("%+06lld", std::stoll(scene.at("AbsOrbit")))},
        {"MPH_REL_ORBIT", signed_int("%+06lld", std::stoll(scene.at("RelOrbit")))},
        {"SPH_PASS", scene.at("Pass")},
        {"SPH_SWATH", "WS"},
        {"SPH_DATA_TYPE", "SWORD"},
        {"SPH_LINE_LENGTH", signed_int("%+06lld", std::stoll(first.at("Samples")))}};
    for (const auto& [key, value] : wssFields) EXPECT_EQ(md[key], value) << key;
    EXPECT_NEAR(std::stod(md["SPH_LINE_TIME_INTERVAL"]), std::stod(scene.at("LineTimeInterval")),
                1e-9);
    EXPECT_NEAR(std::stod(md["SPH_RANGE_SPACING"]), std::stod(scene.at("RangeSpacing")), 1e-6);
    const std::pair<const char*, const char*> corners[] = {
        {"SPH_FIRST_NEAR_LAT", "SphFirstNearLat"},
        {"SPH_FIRST_NEAR_LONG", "SphFirstNearLon"},
        {"SPH_LAST_FAR_LAT", "SphLastFarLat"}};
    for (const auto& [key, truthKey] : corners)
      EXPECT_EQ(std::stoll(md[key]), std::llround(std::stod(scene.at(truthKey)) * 1e6)) << key;
    EXPECT_EQ(md["DS_EXTERNAL_CALIBRATION________NAME"], scene.at("XcaFile"));
  } else {
    EXPECT_EQ(md["SPH_SPH_DESCRIPTOR"], scene.at("Descriptor"));
    EXPECT_EQ(md["SPH_SWATH"], scene.at("Swath"));
    if (bands > 1) {
      EXPECT_EQ(md["SPH_MDS2_TX_RX_POLAR"], run.truth.at("Image2").at("Polarisation"));
    }
  }
  // GDAL shows the first sub-swath of a wide-swath product, every image of an image-mode one.
  EXPECT_EQ(bands, wss ? 1 : std::stoi(scene.at("Images")));

  // GDAL's CFloat32 copy of each band against the big-endian int16 pairs the truth locates.
  const std::vector<uint8_t>& product = f_;
  for (int k = 1; k <= bands; ++k) {
    const auto& img = run.truth.at(section + std::to_string(k));
    const long long samples = std::stoll(img.at("Samples"));
    const long long records = std::stoll(img.at("Records"));
    EXPECT_EQ(size_line, "Size is " + std::to_string(samples) + ", " + std::to_string(records));
    const std::string raw = run.dir + "band" + std::to_string(k) + ".bin";
    ASSERT_EQ(shell("gdal_translate -q -ot CFloat32 -of ENVI -b " + std::to_string(k) + " '" +
                    run.product + "' " + raw + " > /dev/null 2>&1"),
              0);
    const std::vector<uint8_t> got = read_file(raw);
    // A CFloat32 pixel is two 4-byte floats, so each band copy holds samples*records*8 bytes.
    ASSERT_EQ(got.size(), static_cast<size_t>(samples * records * 8));
    const long long mds = std::stoll(img.at("MdsOffset"));
    const long long rec = 17 + 4 * samples;
    // Bounds the reads of the product in the loop below.
    ASSERT_LE(mds + rec * records, static_cast<long long>(product.size()));
    long long mismatches = 0, nonzero = 0;
    for (long long r = 0; r < records; ++r)
      for (long long s = 0; s < 2 * samples; ++s) {
        float f;
        std::memcpy(&f, &got[(r * 2 * samples + s) * 4], 4);
        const int16_t v = be16(&product[mds + r * rec + 17 + 2 * s]);
        // Every int16 converts exactly to float, so any difference counts as a mismatch.
        mismatches += f != static_cast<float>(v);
        nonzero += v != 0;
      }
    EXPECT_EQ(mismatches, 0) << "band " << k;
    // There are 2*samples*records values, so this requires more than half of them to be nonzero.
    EXPECT_GT(nonzero, samples * records) << "band " << k;  // speckle, not an empty image
  }
}

// Two wide-swath and two image-mode configurations. Each gives the indices of its main-parameters,
// geolocation and first-image descriptors, and the prefix of its truth sections.
INSTANTIATE_TEST_SUITE_P(
    Products, SynthProduct,
    ::testing::Values(
        Kind{"--orbit kepler --seed 7 --pattern points", 1, 5, 7, "SubSwath"},
        Kind{"--size small --first-tie-sample 7 --pass ascending --polarisation VV", 1, 5, 7,
             "SubSwath"},
        Kind{"--product IMS --polarisation VV --first-tie-sample 5 --orbit kepler --pattern points",
             2, 8, 10, "Image"},
        Kind{"--product APS --orbit kepler --pass ascending --size small", 2, 8, 10, "Image"}));

}  // namespace
}  // namespace synth_test
