// Readers of the calibration and instrument files, the pattern raster and the burst times.
#include <cmath>
#include <cstring>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "metadata_fixture.h"
#include "metadata_sections/antenna_pattern.h"
#include "metadata_sections/data_set_info.h"
#include "metadata_sections/sensor_attitude.h"
#include "metadata_sections/swath_info.h"
#include "synth_run.h"
#include "time/mjd_time.h"

namespace {

const std::string kXca = vlr_test::kSampleXca;

double gain(double db) {
  return std::pow(10.0, db / 20.0);
}

// The pattern of a swath given by its text, for a polarisation text.
AntennaPattern_Obj* patternOf(AntennaPattern_Obj* p, const char* swath, const char* polarisation) {
  DataSetInfo_Obj info;
  std::snprintf(info.Swath, sizeof info.Swath, "%s", swath);
  std::snprintf(info.Polarization, sizeof info.Polarization, "%s", polarisation);
  EXPECT_EQ(p->getPatternENVI(kXca.c_str(), info.getPolarizationNbr(), info.getISNbr()), 0);
  return p;
}

class AuxFiles : public MetadataTest {};

// Reference angles and first gains by swath slot and polarisation; 0 dB at every centre.
TEST_F(AuxFiles, CalibrationPatternsFollowTheSwathSlotsAndPolarisations) {
  // Swath, polarisation, reference angle and first gain (dB).
  const std::tuple<const char*, const char*, double, double> cases[] = {
      {"SS1", "H/H", 19.163, -3.8827},
      {"IS1", "H/V", 16.628, -19.8203},
      {"IS1", "H/H", 16.628, -18.6224},
      {"SS2", "V/V", 25.243, -30.3441},
      {"IS3", "V/V", 25.243, -30.3441}};
  for (const auto& [swath, polarisation, reference, firstDb] : cases) {
    SCOPED_TRACE(std::string(swath) + polarisation);
    AntennaPattern_Obj p;
    patternOf(&p, swath, polarisation);
    ASSERT_EQ(p.PatternSamples, 201);
    EXPECT_NEAR(p.StartAngle, reference - 5.0, 1e-4);
    EXPECT_EQ(p.DeltaAngle, 0.05);
    EXPECT_NEAR(p.pattern()[0], gain(firstDb), 1e-5);
    EXPECT_NEAR(p.pattern()[100], 1.0, 1e-6);
  }
  // Unknown swath or polarisation texts are refused before any read.
  AntennaPattern_Obj bad;
  EXPECT_EQ(bad.getPatternENVI(kXca.c_str(), 0, DataSetInfo_Obj::kUnknown), 1);
  EXPECT_EQ(bad.getPatternENVI(kXca.c_str(), 4, 0), 1);
  EXPECT_EQ(bad.getPatternENVI(path("missing").c_str(), 0, 0), 9);
}

TEST_F(AuxFiles, ShortOrDamagedAuxiliaryFilesAreRefused) {
  const std::string real = slurp(kXca);
  ASSERT_EQ(real.size(), 28177u);
  AntennaPattern_Obj p;
  SensorAttitude_Obj attitude;
  // Cut in either header or the record; an INS record is longer than the file.
  for (size_t size : {size_t{600}, size_t{1300}, size_t{28176}}) {
    const std::string cut = path("cut" + std::to_string(size));
    spit(cut, real.substr(0, size));
    EXPECT_EQ(p.getPatternENVI(cut.c_str(), 0, 0), 4) << size;
  }
  EXPECT_EQ(attitude.getDroopGain(kXca.c_str(), 2), 4);
  EXPECT_EQ(attitude.Temperature, -999);
  // A data set offset that is no number, negative, or beyond the file.
  const size_t field = 1478;  // the DS_OFFSET value of the descriptor
  for (const char* offset : {"+xxxxxxxxxxxxxxxxxxxx", "-00000000000000001625",
                             "+99999999999999999999", "+00000000000000028000"}) {
    std::string damaged = real;
    damaged.replace(field, 21, offset);
    const std::string file = path("damaged");
    spit(file, damaged);
    EXPECT_EQ(p.getPatternENVI(file.c_str(), 0, 0), 4) << offset;
  }
}

TEST_F(AuxFiles, DroopGainOfEachModeFromTheInstrumentFile) {
  const synth_test::SynthRun run = synth_test::run_synth("--orbit kepler");
  ASSERT_EQ(run.exit_code, 0);
  const std::string ins = run.dir + run.truth.at("Scene").at("InsFile");
  const double temperature = synth_test::truth_number(run.truth, "Calibration", "Temperature");
  std::istringstream text(run.truth.at("Calibration").at("DroopGain").substr(1));  // "{g0 g1 ...}"
  std::vector<double> droop;
  for (double g; text >> g;) droop.push_back(g);
  ASSERT_EQ(droop.size(), 8u);
  for (int mode = 0; mode < 5; ++mode) {
    SensorAttitude_Obj a;
    ASSERT_EQ(a.getDroopGain(ins.c_str(), mode), 0);
    EXPECT_NEAR(a.Temperature, temperature + (mode - 2), 1e-4) << mode;
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(a.DroopGain[i], droop[i] - 0.001 * (mode - 2), 1e-6);
  }
  SensorAttitude_Obj other;
  EXPECT_EQ(other.getDroopGain(ins.c_str(), 5), 0);
  EXPECT_EQ(std::make_tuple(other.Temperature, other.DroopGain[0]), std::make_tuple(-999, 0));
  synth_test::remove_run(run);
}

TEST_F(AuxFiles, PatternTravelsThroughItsRasterBesideTheHeader) {
  AntennaPattern_Obj p;
  patternOf(&p, "SS3", "H/H");
  const std::string hdr = path("swath.hdr");
  ASSERT_EQ(p.writehdr(hdr.c_str()), 0);
  EXPECT_EQ(slurp(path("swath_pattern")).size(), 201 * sizeof(float));

  // A header read and written under another name takes its pattern along.
  AntennaPattern_Obj moving, moved;
  ASSERT_EQ(moving.readhdr(hdr.c_str()), 0);
  ASSERT_EQ(moving.writehdr(path("moved.hdr").c_str()), 0);
  ASSERT_EQ(moved.readhdr(path("moved.hdr").c_str()), 0);
  std::vector<float> gains(201);
  ASSERT_EQ(moved.getPatternArray(gains.data()), 0);
  EXPECT_EQ(std::memcmp(gains.data(), p.pattern(), gains.size() * sizeof(float)), 0);

  // A header whose raster is shorter than its pattern.
  spit(path("swath_pattern"), std::string(100, '\0'));
  AntennaPattern_Obj shortRaster;
  ASSERT_EQ(shortRaster.readhdr(hdr.c_str()), 0);
  EXPECT_EQ(shortRaster.getPatternArray(gains.data()), 4);
  EXPECT_EQ(AntennaPattern_Obj().getPatternArray(gains.data()), 1);
  EXPECT_EQ(AntennaPattern_Obj().WritePatternArray(), 1);
}

class BurstTimes : public MetadataTest {
 protected:
  // `bursts` x 3 lines of 4 SHORT_COMPLEX samples, 17-byte prefix; burst b starts at t0 + b s.
  void writeSwath(const std::string& base, int bursts, double t0) {
    DataFile raster;
    raster.set_name(base.c_str());
    raster.pixels_per_line = 4, raster.lines_per_image = bursts * 3, raster.row_prefix = 17;
    raster.cell_type = CT_SHORT_COMPLEX, raster.byte_order = 1;
    ASSERT_EQ(raster.write_hdr(), 0);
    std::string bytes;
    for (int line = 0; line < bursts * 3; ++line) {
      char prefix[17] = {};
      sec852mjd(t0 + line / 3 + (line % 3) * 0.01, prefix);
      bytes += std::string(prefix, 17) + std::string(16, char(line));
    }
    spit(base, bytes);
    writeBursts(base, bursts);
  }
  static void writeBursts(const std::string& base, int bursts) {
    SwathInfo swath;
    swath.Bursts = bursts, swath.Lines_per_burst = 3, swath.Swst_changes = 0;
    ASSERT_EQ(swath.writehdr((base + ".hdr").c_str()), 0);
  }
};

TEST_F(BurstTimes, EachBurstTakesTheTimeOfItsFirstLineOrIsRefused) {
  const std::string base = path("ss1");
  writeSwath(base, 5, 7.0e8);
  SwathInfo swath;
  ASSERT_EQ(swath.readBurstTimes(base.c_str()), 0);
  ASSERT_EQ(swath.burstTimeCount(), 5);
  for (int b = 0; b < 5; ++b) EXPECT_NEAR(swath.burstTimes()[b], 7.0e8 + b, 1e-6);
  SwathInfo copy;
  ASSERT_EQ(swath.clone(&copy), 0);
  ASSERT_EQ(copy.burstTimeCount(), 5);
  EXPECT_EQ(copy.burstTimes()[4], swath.burstTimes()[4]);
  // More bursts than lines, absurdly many, a negative count: refused before allocating.
  const std::pair<int, int> cases[] = {{6, 4}, {1000000000, 4}, {-3, 1}};
  for (const auto& [bursts, code] : cases) {
    writeBursts(base, bursts);
    SwathInfo refused;
    EXPECT_EQ(refused.readBurstTimes(base.c_str()), code) << bursts;
    EXPECT_EQ(refused.burstTimeCount(), 0);
  }
  EXPECT_NE(SwathInfo().readBurstTimes(path("absent").c_str()), 0);
}

}  // namespace
