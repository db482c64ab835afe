// Generated products geocoded: edges and targets where the truth puts them, COG, UTM zone.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geocode/geocode_header.h"
#include "geocode/map_to_radar.h"
#include "mlook_fixture.h"

namespace mlook_test {
namespace {

// Descending on the real orbit, ascending on a model orbit, descending above 77 N over 180 E.
constexpr const char* kDescending = "--size small --pattern checkerboard --band-limit --seed 11";
constexpr const char* kAscending =
    "--size small --pattern checkerboard --band-limit --seed 12 --orbit kepler --pass ascending";
constexpr const char* kArctic =
    "--size small --pattern checkerboard --band-limit --seed 13 --start \"02-MAR-2008 00:11:00\"";
constexpr const char* kPoints = "--size small --pattern points --band-limit --seed 14";
// Descending in the south; across the border of UTM zones 55 and 56, its centre west of it.
constexpr const char* kSouth = "--size tiny --seed 15 --start \"02-MAR-2008 00:46:02\"";
constexpr const char* kZoneBorder = "--size tiny --seed 16 --start \"02-MAR-2008 00:21:13\"";

// A geocoded image as GDAL reads it.
struct MapImage : Image {
  double gt[6] = {};
  int epsg = 0;
};

MapImage ReadMap(const std::string& path) {
  GDALAllRegister();
  MapImage m;
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly)));
  if (!ds) {
    ADD_FAILURE() << "GDAL cannot open " << path;
    return m;
  }
  m.samples = ds->GetRasterXSize();
  m.lines = ds->GetRasterYSize();
  ds->GetGeoTransform(m.gt);
  const OGRSpatialReference* srs = ds->GetSpatialRef();
  if (srs != nullptr && srs->GetAuthorityCode(nullptr) != nullptr)
    m.epsg = std::atoi(srs->GetAuthorityCode(nullptr));
  int has = 0;
  m.noData = ds->GetRasterBand(1)->GetNoDataValue(&has);
  if (!has) m.noData = NAN;
  m.v.resize(static_cast<size_t>(m.samples) * m.lines);
  EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, m.samples, m.lines, m.v.data(), m.samples,
                                           m.lines, GDT_Float32, 0, 0, nullptr),
            CE_None);
  return m;
}

// WGS 84 longitude and latitude into pixel positions (centres whole) in the file's system.
class ToPixel {
 public:
  explicit ToPixel(const MapImage& m) : m_(m) {
    OGRSpatialReference geo, map;
    geo.importFromEPSG(4326);
    geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    map.importFromEPSG(m.epsg);
    map.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    ct_.reset(OGRCreateCoordinateTransformation(&geo, &map));
  }
  std::array<double, 2> operator()(double lon, double lat) const {
    double x = lon, y = lat;
    EXPECT_TRUE(ct_ && ct_->Transform(1, &x, &y));
    return {(x - m_.gt[0]) / m_.gt[1] - 0.5, (y - m_.gt[3]) / m_.gt[5] - 0.5};
  }

 private:
  const MapImage& m_;
  std::unique_ptr<OGRCoordinateTransformation> ct_;
};

struct Geocoded {
  int code = -1;
  std::string path, message;
  MapGrid map;
  MlookRadarGrid grid;
  std::unique_ptr<GeneralSAROrbit> orbit;
  MapImage image;
};

class GeocodeProducts : public MultilookTest {
 protected:
  // Multilooks the product as the driver does and geocodes it, files limited to fileLimit bytes.
  // `edit`, when given, may change the multilook's raster before it is geocoded.
  Geocoded geocode(
      const Imported& p, const std::string& name, bool ground, GeocodeOptions options = {},
      rlim_t fileLimit = RLIM_INFINITY,
      const std::function<void(const std::string&, const MlookRadarGrid&)>& edit = nullptr) {
    Geocoded g;
    g.orbit = std::make_unique<GeneralSAROrbit>();
    const Output o = multilook(p, name, ground, nullptr, [&](mlook& ml) {
      ASSERT_EQ(ml.radarGrid(&g.grid), 0);
      ASSERT_EQ(ml.orbit()->clone(g.orbit.get()), 0);
    });
    g.code = o.code;
    if (g.code != 0) return g;
    if (edit) edit(o.name, g.grid);
    g.path = work(name + "_geo.tif");
    rlimit normal{}, limited{};
    getrlimit(RLIMIT_FSIZE, &normal);
    limited = {std::min(fileLimit, normal.rlim_max), normal.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    g.code = GeocodeMultilook(o.name.c_str(), g.grid, *g.orbit, options, kGroundStep,
                              g.path.c_str(), &g.message, &g.map);
    setrlimit(RLIMIT_FSIZE, &normal);
    if (g.code == 0) g.image = ReadMap(g.path);
    return g;
  }

  // The checkerboard's cell edges within one map pixel of the truth.
  void CheckCheckerboard(const char* args, bool ground) {
    const Imported& p = product(args);
    const Geocoded g = geocode(p, ground ? "C_gr" : "C_pwr", ground);
    ASSERT_EQ(g.code, 0) << g.message;
    const MapImage& m = g.image;
    const auto traj = trajectory(p);
    const ToPixel toPixel(m);
    const double t0 = p.number("Scene", "SensingStart");
    const double near = p.swath(0, "NearRangeTime");
    ExpectCheckerboardEdges(p, m, [&](double daz, double drg) {
      synth::GroundPoint gp;
      EXPECT_TRUE(synth::zero_doppler_point(traj->at(t0 + daz), near + drg, &gp));
      return toPixel(gp.geo.lon_deg, gp.geo.lat_deg);
    });
  }
};

TEST_F(GeocodeProducts, CheckerboardsOnBothPassesAndAcrossTheAntimeridian) {
  CheckCheckerboard(kDescending, true);
  CheckCheckerboard(kAscending, false);
  CheckCheckerboard(kArctic, true);
}

// A ramp in place of the amplitudes: every map pixel holds the ramp where the exact inverse
// geometry puts it, within the lookup lattice's 0.05 image pixel; no data off the image.
TEST_F(GeocodeProducts, RampSampledWhereTheExactGeometryPutsIt) {
  const auto ramp = [](double line, double column) { return 1.0 + 0.5 * line + 0.25 * column; };
  // A fine map spacing, for a map of several tiles.
  GeocodeOptions fine;
  fine.spacing = kGroundStep / 5;
  const Geocoded g = geocode(
      product(kSouth), "R_pwr", false, fine, RLIM_INFINITY,
      [&](const std::string& raster, const MlookRadarGrid& grid) {
        std::vector<float> v;
        for (int l = 0; l < grid.lines(); ++l)
          for (int c = 0; c < grid.samples(); ++c) v.push_back(static_cast<float>(ramp(l, c)));
        WriteFile(raster,
                  std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float)));
      });
  ASSERT_EQ(g.code, 0) << g.message;
  MapToRadar exact(g.grid, g.map);
  std::string message;
  ASSERT_EQ(exact.open(*g.orbit, &message), 0) << message;
  const MapImage& m = g.image;
  const double lines = g.grid.lines(), samples = g.grid.samples();
  const double tolerance = (0.5 + 0.25) * 0.05 + 1e-3;
  int inside = 0, off = 0, valued = 0;  // valued: off the image, yet not no data
  double worst = 0.0;
  for (int r = 0; r < m.lines; ++r)
    for (int c = 0; c < m.samples; ++c) {
      double line = NAN, column = NAN;
      if (!exact.solve(r + 0.5, c + 0.5, &line, &column)) continue;
      const float value = m.at(r, c);
      // The lattice may move a position by 0.05 pixel across the image's border.
      if (line >= 0.1 && line <= lines - 1.1 && column >= 0.1 && column <= samples - 1.1) {
        ++inside;
        worst = std::max(worst, std::fabs(value - ramp(line, column)));
      } else if (line < -0.1 || line > lines - 0.9 || column < -0.1 || column > samples - 0.9) {
        ++off;
        valued += value != m.noData ? 1 : 0;
      }
    }
  EXPECT_LE(worst, tolerance);
  EXPECT_EQ(valued, 0);
  EXPECT_GT(std::min(inside, off), 1000) << inside << " inside, " << off << " off the image";
}

// Targets within a map pixel on average, none beyond a line, 79 m, and half a pixel.
TEST_F(GeocodeProducts, PointTargetsWhereTheTruthPutsThem) {
  const Imported& p = product(kPoints);
  const Geocoded g = geocode(p, "P_gr", true);
  ASSERT_EQ(g.code, 0) << g.message;
  const MapImage& m = g.image;
  const ToPixel toPixel(m);
  std::vector<double> all;
  for (float v : m.v)
    if (v != m.noData) all.push_back(double{v} * v);
  std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
  const double background = all[all.size() / 2];
  const int targets = static_cast<int>(p.number("Pattern", "Targets"));
  int checked = 0;
  double squares = 0.0;
  for (int i = 0; i < targets; ++i) {
    double daz = 0, drg = 0, lat = 0, lon = 0;
    ASSERT_EQ(std::sscanf(Truth(p.run, "Pattern", "Target" + std::to_string(i)).c_str(),
                          "%lf %lf %lf %lf", &daz, &drg, &lat, &lon),
              4);
    const auto e = toPixel(lon, lat);
    const int x0 = static_cast<int>(std::lround(e[0])), y0 = static_cast<int>(std::lround(e[1]));
    double sum = 0, sx = 0, sy = 0, peak = 0;
    bool whole = true;
    for (int y = y0 - 3; y <= y0 + 3; ++y)
      for (int x = x0 - 3; x <= x0 + 3; ++x) {
        if (x < 0 || y < 0 || x >= m.samples || y >= m.lines || m.at(y, x) == m.noData) {
          whole = false;
          continue;
        }
        const double pw = m.power(y, x);
        const double w = std::max(0.0, pw - 2.0 * background);
        peak = std::max(peak, pw);
        sum += w;
        sx += w * x;
        sy += w * y;
      }
    // Targets on a sub-swath seam or at the image border may be dim.
    if (!whole || peak < 4.0 * background) continue;
    const double offset = std::hypot(sx / sum - e[0], sy / sum - e[1]);
    EXPECT_LE(offset, 1.5) << "target " << i;
    squares += offset * offset;
    ++checked;
  }
  EXPECT_GE(checked, targets / 2);
  EXPECT_LE(std::sqrt(squares / checked), 0.75);
}

// What gdalinfo and GDAL's COG validator make of the file; no-data corners, no NaN.
TEST_F(GeocodeProducts, CloudOptimizedGeoTiffThatGdalPlaces) {
  const Imported& p = product(kDescending);
  const Geocoded g = geocode(p, "G_gr", true);
  ASSERT_EQ(g.code, 0) << g.message;
  const std::string info = work("gdalinfo.txt");
  ASSERT_EQ(synth_test::shell("gdalinfo '" + g.path + "' > '" + info + "'"), 0);
  const std::string text = synth_test::read_text(info);
  const double centreLon = p.swath(2, "CentreLon"), centreLat = p.swath(2, "CentreLat");
  const int zone = UtmEpsg(centreLat, centreLon);
  for (const std::string& expected :
       {std::string("ID[\"EPSG\",") + std::to_string(zone) + "]]", std::string("LAYOUT=COG"),
        std::string("COMPRESSION=DEFLATE"), std::string("Block=512x512 Type=Float32"),
        std::string("NoData Value=0"), std::string("Overviews: "),
        std::string("Pixel Size = (75.000000000000000,-75.000000000000000)")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  const MapImage& m = g.image;
  EXPECT_EQ(std::count_if(m.v.begin(), m.v.end(), [](float v) { return std::isnan(v); }), 0);
  EXPECT_LT(std::count(m.v.begin(), m.v.end(), m.noData), m.v.size() / 2);
  for (int y : {0, m.lines - 1})
    for (int x : {0, m.samples - 1}) EXPECT_EQ(m.at(y, x), m.noData) << x << " " << y;

  // The layout that GDAL's validator expects of a Cloud Optimized GeoTIFF.
  EXPECT_EQ(synth_test::shell("/usr/bin/python3 /usr/lib/python3/dist-packages/osgeo_utils/samples/"
                              "validate_cloud_optimized_geotiff.py -q --full-check=yes '" +
                              g.path + "'"),
            0);

  // Every overview pixel, as GDAL reads it, is the mean of the valid pixels it covers, or NoData.
  std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(GDALOpen(g.path.c_str(), GA_ReadOnly)));
  GDALRasterBand* band = ds->GetRasterBand(1);
  ASSERT_GE(band->GetOverviewCount(), 1);
  for (int k = 0, f = 2; k < band->GetOverviewCount(); ++k, f *= 2) {
    GDALRasterBand* o = band->GetOverview(k);
    const int ow = (m.samples + f - 1) / f, oh = (m.lines + f - 1) / f;
    std::vector<float> got(static_cast<size_t>(ow) * oh);
    ASSERT_EQ(o->RasterIO(GF_Read, 0, 0, ow, oh, got.data(), ow, oh, GDT_Float32, 0, 0, nullptr),
              CE_None);
    size_t wrong = 0;
    for (int j = 0; j < oh; ++j)
      for (int i = 0; i < ow; ++i) {
        double sum = 0.0;
        int count = 0;
        for (int y = f * j; y < std::min(m.lines, f * j + f); ++y)
          for (int x = f * i; x < std::min(m.samples, f * i + f); ++x)
            if (m.at(y, x) != m.noData) sum += m.at(y, x), ++count;
        const double want = count > 0 ? sum / count : m.noData;
        wrong += std::fabs(got[static_cast<size_t>(j) * ow + i] - want) >
                 1e-4 * std::max(1.0, std::fabs(want));
      }
    EXPECT_EQ(wrong, 0u) << "pixels of overview " << k << " that are not the mean of their block";
  }

  // The suite header holds the map grid.
  const std::string sml = synth_test::read_text(g.path + ".sml");
  EXPECT_NE(sml.find("UTM-GLOBAL"), std::string::npos);
  EXPECT_NE(sml.find("<Zone>" + std::to_string(zone % 100) + "</Zone>"), std::string::npos);
  const std::string meridian = std::to_string(-183 + 6 * (zone % 100));
  EXPECT_NE(sml.find(">" + meridian + "</CentralOfProjLongitude>"), std::string::npos) << sml;
}

// A scene across the border of UTM zones 55 and 56 is mapped in the zone of its centre. Files
// that cannot grow (a full disk) cut the spooled tiles or the map: code 5, nothing left.
TEST_F(GeocodeProducts, UtmZoneOfTheSceneCentreAndWriteErrorsLeaveNothingBehind) {
  const Imported& p = product(kZoneBorder);
  ASSERT_LT(p.swath(4, "LastFarLon"), 150.0);
  ASSERT_GT(p.swath(0, "FirstNearLon"), 150.0);
  const Geocoded g = geocode(p, "Z_gr", true);
  ASSERT_EQ(g.code, 0) << g.message;
  EXPECT_EQ(g.image.epsg, 32655);
  const rlim_t size = synth_test::read_file(g.path).size();
  unlink(g.path.c_str());
  std::signal(SIGXFSZ, SIG_IGN);
  for (rlim_t limit : {rlim_t{1}, size - 1}) {
    const Geocoded cut = geocode(p, "Z_gr", true, {}, limit);
    EXPECT_EQ(cut.code, 5) << limit;
    for (const char* name : {"", ".tiles"})
      EXPECT_NE(access((g.path + name).c_str(), F_OK), 0) << limit << name;
  }
}

// A geographic map at a given spacing in degrees.
TEST_F(GeocodeProducts, GeographicMap) {
  const Imported& p = product(kSouth);
  GeocodeOptions o;
  o.epsg = 4326;
  o.spacing = 0.001;
  const Geocoded g = geocode(p, "W_gr", true, o);
  ASSERT_EQ(g.code, 0) << g.message;
  EXPECT_EQ(g.image.epsg, 4326);
  EXPECT_DOUBLE_EQ(g.image.gt[1], 0.001);
  const ToPixel toPixel(g.image);
  const auto c = toPixel(p.swath(2, "CentreLon"), p.swath(2, "CentreLat"));
  EXPECT_GT(g.image.at(static_cast<int>(std::lround(c[1])), static_cast<int>(std::lround(c[0]))),
            0.0f);
}

}  // namespace
}  // namespace mlook_test
