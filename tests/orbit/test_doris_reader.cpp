// The DORIS reader on the real files, on files of a closed-form orbit, and on damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "orbit/general_sar_orbit.h"
#include "orbit/get_state_vectors_envi.h"
#include "orbit/interp_orb_l.h"
#include "orbit_test_files.h"

using namespace orbit_test;

namespace {

const std::vector<Record>& RealRecords() {
  static const std::vector<Record> all = [] {
    std::vector<Record> r;
    for (const std::string& text : SplitDoris(kVor).records) r.push_back(ParseRecord(text));
    return r;
  }();
  return all;
}

TEST(RealOrbit, RecordsOrbitNumbersAndValidity) {
  const std::vector<Record>& records = RealRecords();
  for (size_t i : {size_t(0), size_t(3), size_t(700), records.size() - 3, records.size() - 1}) {
    const Record& r = records[i];
    double p[3], v[3];
    int orbit = 0;
    ASSERT_EQ(interp_orb_l(kVor.c_str(), r.t, 1, 60.0, p, v, &orbit, 0, nullptr), 0) << i;
    EXPECT_EQ(std::vector<double>(p, p + 3), std::vector<double>(r.p, r.p + 3)) << i;
    EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>(r.v, r.v + 3)) << i;
    EXPECT_EQ(orbit, r.orbit);
  }
  // The preliminary orbit file of the samples.
  const Record por = ParseRecord(SplitDoris(kPor).records[5]);
  double p[3];
  ASSERT_EQ(interp_orb_l(kPor.c_str(), por.t, 1, 0.0, p, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(p[2], por.p[2]);
  // Between two orbits the nearer record's number, at half way the later one.
  size_t j = 1;
  while (records[j].orbit == records[j - 1].orbit) ++j;
  const Record& before = records[j - 1];
  ASSERT_EQ(records[j].orbit, before.orbit + 1);
  for (double s : {29.9, 30.0, 30.1}) {
    int orbit = 0;
    ASSERT_EQ(interp_orb_l(kVor.c_str(), before.t + s, 1, 0.0, p, nullptr, &orbit, 0, nullptr), 0);
    EXPECT_EQ(orbit, s < 30.0 ? before.orbit : before.orbit + 1) << s;
  }
  // The validity of the file bounds the times it answers: 13 beyond.
  const double start = truth::Sec85(2008, 3, 1, 21, 55, 27),
               stop = truth::Sec85(2008, 3, 3, 0, 23, 27);
  const auto read = [&p](double t) {
    return interp_orb_l(kVor.c_str(), t, 1, 0.0, p, nullptr, nullptr, 0, nullptr);
  };
  EXPECT_EQ(read(start), 0);
  EXPECT_EQ(read(stop), 0);
  EXPECT_EQ(p[0], RealRecords().back().p[0]);
  for (double t : {start - 0.001, stop + 0.001, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(read(t), 13) << t;
}

// DORIS files of the closed-form orbit: 120 records 60 s apart, the node after the 25th.
class ClosedFormDoris : public ScratchTest {
 protected:
  static constexpr int kRecords = 120;
  void SetUp() override {
    ScratchTest::SetUp();
    real_ = SplitDoris(kVor);
    const size_t at = real_.header.find("SENSING_START=\"");
    ASSERT_NE(at, std::string::npos);
    start_ = truth::Sec85(real_.header.substr(at + 15, 27));
    orbit_.tNode = start_ + 1510.0;
  }

  // Record i `late` seconds off its nominal time, with the orbit's vector at the time it states.
  std::string WriteRecords(const std::string& name, const std::vector<double>& late) {
    std::vector<std::string> texts;
    records_.clear();
    for (int i = 0; i < kRecords; ++i) {
      const double t = start_ + 60.0 * i + late[i];
      std::string r = real_.records[0];
      r.replace(0, 27, DateText(t));
      double p[3], v[3];
      orbit_.at(t, p, v);
      char text[32];
      for (int a = 0; a < 3; ++a) {
        std::snprintf(text, sizeof text, "%+012.3f", p[a]);
        r.replace(44 + 13 * a, 12, text);
        std::snprintf(text, sizeof text, "%+012.6f", v[a]);
        r.replace(83 + 13 * a, 12, text);
      }
      records_.push_back(ParseRecord(r));
      texts.push_back(r);
    }
    return WriteDoris(name, real_.header, texts);
  }

  DorisText real_;
  std::vector<Record> records_;
  double start_ = 0.0;
  CircularOrbit orbit_;
};

// Each record is weighted for the time it states: one early or late moves nothing off the orbit.
TEST_F(ClosedFormDoris, RecordsOffTheirNominalTimesAreWeightedWhereTheyLie) {
  // Records (index, seconds late) off their nominal times.
  const std::pair<const char*, std::vector<std::pair<int, double>>> files[] = {
      {"equally spaced", {}},
      {"one record a second late", {{20, 1.0}}},
      {"one record half a millisecond early", {{20, -0.0005}}},
      {"two records two seconds off", {{18, 2.0}, {21, -2.0}}},
  };
  for (const auto& [what, offsets] : files) {
    std::vector<double> late(kRecords, 0.0);
    for (const auto& [record, seconds] : offsets) late[record] = seconds;
    const std::string file = WriteRecords("closed_form", late);
    std::vector<double> times = {start_ + 60.0 * 20 + late[20]};
    for (double t = start_ + 60.0 * 14; t <= start_ + 60.0 * 26; t += 6.1) times.push_back(t);
    double worstP = 0.0, worstV = 0.0;
    for (double t : times) {
      double p[3], v[3];
      ASSERT_EQ(interp_orb_l(file.c_str(), t, 1, 0.0, p, v, nullptr, 0, nullptr), 0) << what;
      Track(orbit_, t, p, v, &worstP, &worstV);
    }
    // The records' rounding (0.5 mm, 0.5 um/s) bounds the agreement.
    EXPECT_LT(worstP, 3e-3) << what;
    EXPECT_LT(worstV, 3e-6) << what;
  }
}

TEST_F(ClosedFormDoris, AscendingNodeOfTheOrbit) {
  const std::string file = WriteRecords("node", std::vector<double>(kRecords, 0.0));
  double p[3], anx = -1.0;
  ASSERT_EQ(interp_orb_l(file.c_str(), start_ + 3000.0, 1, 0.0, p, nullptr, nullptr, 1, &anx), 0);
  EXPECT_NEAR(anx, orbit_.tNode, 1e-3);
  // Before the first node there is none: code 1, but the vectors are there.
  anx = -1.0;
  EXPECT_EQ(interp_orb_l(file.c_str(), records_[3].t, 1, 0.0, p, nullptr, nullptr, 1, &anx), 1);
  EXPECT_EQ(std::make_tuple(anx, p[0]), std::make_tuple(0.0, records_[3].p[0]));
}

// Each vector of a scene's grid follows the orbit, also where it reaches the first or last record.
TEST_F(ClosedFormDoris, SceneGridsFollowTheOrbitOverTheirWholeLength) {
  const std::string file = WriteRecords("grid", std::vector<double>(kRecords, 0.0));
  const double first = records_.front().t, last = records_.back().t, middle = records_[60].t;
  // Scene, duration, first vector of the grid or (when 0) its last vector.
  const std::tuple<const char*, double, double, double> scenes[] = {
      {"one minute", 60.0, middle, 0.0},
      {"ten minutes", 600.0, middle, 0.0},
      {"half an hour from the first record", 1800.0, first, 0.0},
      {"half an hour up to the last record", 1800.0, 0.0, last},
  };
  for (const auto& [what, duration, firstVector, lastVector] : scenes) {
    double unused = 0.0, dt = 0.0;
    int n = 0;
    ASSERT_EQ(StateVectorGridENVI(0.0, duration, &unused, &dt, &n), 0);
    // The grid starts 0.2 duration before the scene.
    const double t0 = firstVector != 0.0 ? firstVector : lastVector - (n - 1) * dt;
    GeneralSAROrbit o;
    ASSERT_EQ(o.GetStateVectorsENVI(file.c_str(), t0 + 0.2 * duration, duration), 0) << what;
    ASSERT_EQ(o.n(), n) << what;
    ASSERT_EQ(o.t0(), t0) << what;
    double worstP = 0.0, worstV = 0.0;
    for (int i = 0; i < n; ++i)
      Track(orbit_, t0 + i * dt, o.positions() + 3 * i, o.velocities() + 3 * i, &worstP, &worstV);
    EXPECT_LT(worstP, 3e-3) << what;
    EXPECT_LT(worstV, 3e-6) << what;
  }  // The state-vector object of nine vectors, and none before the file.
  SAROrbitStateVectors_Obj sv;
  ASSERT_EQ(GetStateVectorsENVI(file.c_str(), first + 62.5, 5.0, 9, &sv), 0);
  ASSERT_EQ(sv.n(), 9);
  EXPECT_TRUE(sv.isFitted());
  double rp[3], rv[3];
  orbit_.at(first + 62.5 + 5.0 * 8, rp, rv);
  EXPECT_NEAR(sv.positions()[3 * 8 + 2], rp[2], 3e-3);
  EXPECT_EQ(GetStateVectorsENVI(kVor.c_str(), RealRecords().front().t - 100.0, 5.0, 9, &sv), 13);
}

// Scenes shorter than three spacings get the five vectors centred on them.
TEST(StateVectorGrid, ShortAndLongScenes) {
  double t0 = 0, dt = 0;
  int n = 0;
  ASSERT_EQ(StateVectorGridENVI(1000.0, 14.9, &t0, &dt, &n), 0);
  EXPECT_EQ(std::make_tuple(n, dt), std::make_tuple(5, 5.0));
  EXPECT_DOUBLE_EQ(t0, 1000.0 + 7.45 - 10.0);
  ASSERT_EQ(StateVectorGridENVI(1000.0, 15.0, &t0, &dt, &n), 0);
  EXPECT_EQ(n, 7);
  EXPECT_DOUBLE_EQ(t0, 997.0);
  EXPECT_EQ(StateVectorGridENVI(1000.0, std::numeric_limits<double>::quiet_NaN(), &t0, &dt, &n), 1);
  EXPECT_EQ(StateVectorGridENVI(1000.0, 1e12, &t0, &dt, &n), 1);
}

// A file built from the real header and its first 40 records, then damaged.
struct Doris {
  std::string header;
  std::vector<std::string> records;
  long long count = -1;  // the record count written, -1: the true one
  std::string text;      // when not empty, the file's whole content
};

class BadDoris : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    vor_ = SplitDoris(kVor);
  }
  double time(int i) const { return ParseRecord(vor_.records[i]).t; }
  std::string Write(const std::function<void(Doris*)>& damage) {
    Doris d;
    d.header = vor_.header;
    d.records.assign(vor_.records.begin(), vor_.records.begin() + 40);
    damage(&d);
    if (d.text.empty()) return WriteDoris("damaged", d.header, d.records, d.count);
    spit(path("damaged"), d.text);
    return path("damaged");
  }
  static int Read(const std::string& file, double tc, int n = 3, double dt = 10.0) {
    std::vector<double> p(3 * n + 3), v(3 * n + 3);
    return interp_orb_l(file.c_str(), tc, n, dt, p.data(), v.data(), nullptr, 0, nullptr);
  }
  static void Damage(Doris* d, int record, size_t offset, const std::string& text) {
    d->records[record].replace(offset, text.size(), text);
  }

  DorisText vor_;
};

TEST_F(BadDoris, HostileFilesGiveTheirCodes) {
  const auto swap = [](int a) {
    return [a](Doris* d) { std::swap(d->records[a], d->records[a + 1]); };
  };
  // The last record cut short, the count still claiming it.
  const auto cut = [](Doris* d) {
    d->records.back().resize(100);
    d->count = 40;
  };
  const auto header = [](const char* key, const char* value) {
    return [key, value](Doris* d) {
      SetHeaderValue(&d->header, "NUM_DSR", CountText(static_cast<long long>(d->records.size())));
      SetHeaderValue(&d->header, key, value);
      d->text = d->header;
      for (const std::string& r : d->records) d->text += r;
    };
  };
  // What is damaged, how, and the record of the real file at the requested time.
  const std::tuple<const char*, std::function<void(Doris*)>, int> cases[] = {
      {"no records", [](Doris* d) { d->records.clear(); }, 0},
      {"one record", [](Doris* d) { d->records.resize(1); }, 0},
      {"eight records", [](Doris* d) { d->records.resize(8); }, 0},
      {"x position", [](Doris* d) { Damage(d, 10, 44, "+649x931.106"); }, 20},
      {"a blank inside z", [](Doris* d) { Damage(d, 23, 75, " "); }, 20},
      {"vz", [](Doris* d) { Damage(d, 10, 109, "++692.698996"); }, 20},
      {"orbit number", [](Doris* d) { Damage(d, 23, 37, "+3l388"); }, 20},
      {"day of the date", [](Doris* d) { Damage(d, 10, 0, "3X"); }, 20},
      {"month of the date", [](Doris* d) { Damage(d, 23, 3, "XYZ"); }, 20},
      {"empty vx", [](Doris* d) { Damage(d, 10, 83, "            "); }, 20},
      {"records swapped", swap(15), 20},
      {"records swapped after tc", swap(22), 20},
      {"a record repeated", [](Doris* d) { d->records[12] = d->records[11]; }, 20},
      {"a gap", [](Doris* d) { d->records.erase(d->records.begin() + 19); }, 18},
      {"last record cut", cut, 20},
      {"last record cut, early tc", cut, 2},
      {"count 41", [](Doris* d) { d->count = 41; }, 20},
      {"count 2^31 - 1", [](Doris* d) { d->count = 2147483647LL; }, 20},
      {"count 9999999999", [](Doris* d) { d->count = 9999999999LL; }, 20},
      {"records end before tc", [](Doris*) {}, 100},
      {"header cut in the MPH", [](Doris* d) { d->text = d->header.substr(0, 1000); }, 20},
      {"header cut in the SPH", [](Doris* d) { d->text = d->header.substr(0, 1400); }, 20},
      {"negative count", header("NUM_DSR", "-0000000005"), 20},
      {"count not a number", header("NUM_DSR", "+00000x0040"), 20},
      {"blank count", header("NUM_DSR", "           "), 20},
      {"offset beyond the file", header("DS_OFFSET", "+00000000000099999999"), 20},
      {"sensing start not a date", header("SENSING_START", "\"xx-MAR-2008"), 20},
      {"blank sensing stop", header("SENSING_STOP", "\"                           "), 20},
  };
  for (const auto& [what, damage, at] : cases) EXPECT_EQ(Read(Write(damage), time(at)), 4) << what;
  spit(path("empty"), "");
  EXPECT_EQ(Read(path("empty"), time(20)), 4);
  EXPECT_EQ(Read(Write([](Doris* d) { d->records.resize(9); }), time(4)), 0);
  // Only the four orbit products are read.
  const std::pair<const char*, int> names[] = {
      {"DOR_VOR_AX", 0},  {"DOR_POR_AX", 0},  {"AUX_FRO_AX", 0},  {"AUX_FPO_AX", 0},
      {"DOR_NL__AX", 12}, {"ASA_WSS_1P", 12}, {"dor_vor_ax", 12}, {"DOR_VOR_1P", 12}};
  for (const auto& [name, code] : names) {
    const char* product = name;
    const std::string file = Write([product](Doris* d) { d->header.replace(9, 10, product); });
    EXPECT_EQ(Read(file, time(20)), code) << name;
  }
  EXPECT_EQ(Read(kXca, time(20)), 12);
  EXPECT_EQ(Read(path("absent"), time(20)), 9);
  // Invalid requests give 1; with no vectors asked for the file is still checked.
  const std::string file = Write([](Doris*) {});
  double p[3];
  EXPECT_EQ(interp_orb_l(file.c_str(), time(20), -1, 5.0, p, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(interp_orb_l(file.c_str(), time(20), 1, 5.0, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(interp_orb_l(file.c_str(), time(20), 1, 5.0, p, nullptr, nullptr, 1, nullptr), 1);
  EXPECT_EQ(interp_orb_l(file.c_str(), time(20), 0, 5.0, nullptr, nullptr, nullptr, 0, nullptr), 0);
}

// Damage within a long grid's reach is found, a short grid around the same time misses it.
TEST_F(BadDoris, DamageWithinTheGridsReachGives4) {
  const std::pair<const char*, std::function<void(Doris*)>> cases[] = {
      {"a date", [](Doris* d) { Damage(d, 33, 0, "3X"); }},
      {"a position", [](Doris* d) { Damage(d, 27, 44, "+649x931.106"); }},
      {"a velocity", [](Doris* d) { Damage(d, 31, 109, "++692.698996"); }},
      {"records out of order", [](Doris* d) { std::swap(d->records[28], d->records[29]); }},
  };
  for (const auto& [what, damage] : cases) {
    const std::string file = Write(damage);
    // 41 vectors 30 s apart span records 10 to 30 around record 20.
    EXPECT_EQ(Read(file, time(20), 41, 30.0), 4) << what;
    EXPECT_EQ(Read(file, time(20)), 0) << what;
  }
}

}  // namespace
