// Cloud Optimized GeoTIFF output: tiles compressed as they come, spooled,
// then written in their final order.
#include "geocode/cog_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "geocode/geotiff_fields.h"
#include "geocode/tile_deflate.h"
#include "runtime/run_outputs.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "tiles go to a little-endian TIFF as they are");

namespace {

// With kTile 512 a tile holds 262144 values, so kTileBytes is 1 MiB; store always deflates this
// full size, which is why edge tiles are padded first.
constexpr size_t kTileValues = size_t{CogWriter::kTile} * CogWriter::kTile;
constexpr size_t kTileBytes = kTileValues * sizeof(float);
// Room for a compressed tile.
const size_t kPackedBytes = TileDeflateBound(kTileBytes);
// The output goes out in writes of about this size.
constexpr size_t kWriteBytes = size_t{8} << 20;

// Scratch of each thread: a tile padded to full size, and its compressed form.
thread_local std::vector<float> tScratch;
// Thread-local so that write() calls running at once on several threads each reuse their own
// buffers without locking; tScratch also carries finished overview tiles out of the row buffers.
thread_local std::vector<uint8_t> tPacked;

// Ceiling division for positive operands, e.g. DivUp(1000, 512) = 2.
int DivUp(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

bool CogWriter::create(const std::string& target, const MapGrid& map, float noData,
                       std::string* message) {
  // Every member state is reset, so create may prepare a new target on the same writer.
  target_ = target;
  noData_ = noData;
  levels_.clear();
  failed_ = false;
  if (!GdalGeoTiffFields(map, noData, &georeference_, &noDataField_, message)) return false;
  // Overview levels halve the image until it fits one tile, as GDAL's COG
  // driver chooses them; each overview pixel lies within one tile.
  std::vector<int> factors{1};
  // For a 3000 x 1200 map: f = 2 gives 1500 x 600 and f = 4 gives 750 x 300, both still wider than
  // a tile; f = 8 gives 375 x 150 and stops, so factors are {1, 2, 4, 8}; a map within one tile
  // gets no overview.
  if (std::max(map.width, map.height) > kTile)
    for (int f = 2; f <= kTile; f *= 2) {
      factors.push_back(f);
      if (DivUp(map.width, f) <= kTile && DivUp(map.height, f) <= kTile) break;
    }
  try {
    for (int f : factors) {
      Level level;
      level.factor = f;
      level.width = DivUp(map.width, f);
      level.height = DivUp(map.height, f);
      level.tilesX = DivUp(level.width, kTile);
      level.tilesY = DivUp(level.height, kTile);
      // A bytes entry of 0 marks a tile not yet spooled; finish refuses to write while any
      // remains.
      level.at.assign(static_cast<size_t>(level.tilesX) * level.tilesY, 0);
      level.bytes.assign(level.at.size(), 0);
      levels_.push_back(std::move(level));
    }
    for (size_t k = 1; k < levels_.size(); ++k) {
      Level& level = levels_[k];
      // One row of overview tiles per level, kTile lines of tilesX * kTile values, starting as no
      // data so pixels no tile covers stay no data.
      level.row.assign(kTileValues * level.tilesX, noData);
      level.waiting.resize(level.tilesX);
      for (int c = 0; c < level.tilesX; ++c) level.waiting[c] = expected(level, 0, c);
    }
  } catch (const std::bad_alloc&) {
    // Leaving no levels makes any later write() or finish() fail.
    levels_.clear();
    *message = "Cannot allocate the overview rows of the map image";
    return false;
  }
  const std::string spool = target + ".tiles";
  if (!spool_.create(spool)) {
    levels_.clear();
    *message = "Cannot create " + spool + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Counts the full-resolution tiles inside the f x f block of the tile grid, clipped at its edges:
// with 6 x 3 tiles and f = 4, overview tile (0, 1) covers 2 columns times 3 rows, so 6.
int CogWriter::expected(const Level& level, int tileRow, int tileColumn) const {
  const int f = level.factor;
  const int rows = std::min((tileRow + 1) * f, levels_[0].tilesY) - tileRow * f;
  const int columns = std::min((tileColumn + 1) * f, levels_[0].tilesX) - tileColumn * f;
  return rows * columns;
}

void CogWriter::reduce(int columns, int rows, const float* values, OverviewBlock* block) const {
  // Each pass halves the previous size rounding up, e.g. 512 x 300 becomes 256 x 150, 128 x 75, 64
  // x 38; because counts are carried up, each mean is over all valid source pixels, not a mean of
  // means.
  const size_t levels = levels_.empty() ? 0 : levels_.size() - 1;
  block->levels.resize(levels);
  block->columns.assign(levels, 0);
  block->rows.assign(levels, 0);
  // Sums and counts of the level below: the tile itself at first.
  int below = 0, belowColumns = columns, belowRows = rows;
  for (size_t level = 0; level < levels; ++level) {
    const int oc = (belowColumns + 1) / 2, orows = (belowRows + 1) / 2;
    // Levels alternate between the two sum and count buffers, reading the one the previous level
    // filled.
    const int to = static_cast<int>(level % 2);
    std::vector<double>& sum = block->sum[to];
    std::vector<int>& count = block->count[to];
    sum.assign(static_cast<size_t>(oc) * orows, 0.0);
    count.assign(sum.size(), 0);
    for (int r = 0; r < belowRows; ++r) {
      double* s = &sum[static_cast<size_t>(r / 2) * oc];
      int* n = &count[static_cast<size_t>(r / 2) * oc];
      if (level == 0) {
        const float* row = values + static_cast<size_t>(r) * columns;
        for (int c = 0; c < belowColumns; ++c)
          if (row[c] != noData_ && !std::isnan(row[c])) {
            s[c / 2] += row[c];
            ++n[c / 2];
          }
      } else {
        const double* rs = &block->sum[below][static_cast<size_t>(r) * belowColumns];
        const int* rn = &block->count[below][static_cast<size_t>(r) * belowColumns];
        for (int c = 0; c < belowColumns; ++c) {
          s[c / 2] += rs[c];
          n[c / 2] += rn[c];
        }
      }
    }
    std::vector<float>& mean = block->levels[level];
    mean.assign(sum.size(), noData_);
    for (size_t k = 0; k < sum.size(); ++k)
      if (count[k] > 0) mean[k] = static_cast<float>(sum[k] / count[k]);
    block->columns[level] = oc;
    block->rows[level] = orows;
    below = to;
    belowColumns = oc;
    belowRows = orows;
  }
}

bool CogWriter::store(Level& level, int tile, const float* values) {
  tPacked.resize(kPackedBytes);
  uint64_t at = 0;
  const size_t packed = TileDeflate(reinterpret_cast<const uint8_t*>(values), kTileBytes,
                                    tPacked.data(), tPacked.size());
  // A zero compressed size counts as failure; failed_ then makes every later write() and finish()
  // return false.
  if (packed == 0 || !spool_.append(tPacked.data(), packed, &at)) {
    failed_ = true;
    return false;
  }
  level.at[tile] = at;
  level.bytes[tile] = static_cast<uint32_t>(packed);
  return true;
}

bool CogWriter::write(int x, int y, int columns, int rows, const float* values,
                      const OverviewBlock& block) {
  // Tiles must sit on the tile grid and be at most kTile on a side; an OverviewBlock built for a
  // different number of levels is refused.
  if (failed_ || levels_.empty() || block.levels.size() != levels_.size() - 1 || x % kTile != 0 ||
      y % kTile != 0 || columns > kTile || rows > kTile)
    return false;
  const int tx = x / kTile, ty = y / kTile;
  Level& full = levels_[0];
  if (tx >= full.tilesX || ty >= full.tilesY) return false;
  tScratch.resize(kTileValues);
  const float* tile = values;
  if (columns < kTile || rows < kTile) {
    // Edge tiles are padded with no data.
    std::fill(tScratch.begin(), tScratch.end(), noData_);
    for (int r = 0; r < rows; ++r)
      std::copy_n(values + static_cast<size_t>(r) * columns, columns, &tScratch[size_t{kTile} * r]);
    tile = tScratch.data();
  }
  if (!store(full, ty * full.tilesX + tx, tile)) return false;

  // The tile's averages into the current row of each overview level; tiles
  // of one row fill disjoint parts of it.
  struct Done {
    size_t level;
    int row, column;
  };
  // At most nine overview levels exist (factors 2 to 512), so 32 entries always suffice.
  Done done[32];
  int finished = 0;
  for (size_t k = 1; k < levels_.size(); ++k) {
    Level& level = levels_[k];
    const int f = level.factor;
    // The row buffer spans the level's whole width, so ox is the plain overview column; oy is the
    // line within the current tile row, e.g. f = 4 and y = 1024 gives oy 256, and the 128 reduced
    // lines fill 256 to 383.
    const int ox = x / f, oy = y / f % kTile;
    const std::vector<float>& mean = block.levels[k - 1];
    const int width = block.columns[k - 1];
    // Clipped so a block rounded up by reduce never runs past the level's width or height.
    const int oc = std::min(width, level.width - ox);
    const int orows = std::min(block.rows[k - 1], level.height - y / f);
    const size_t stride = size_t{kTile} * level.tilesX;
    for (int r = 0; r < orows; ++r)
      std::copy_n(&mean[static_cast<size_t>(r) * width], oc, &level.row[(oy + r) * stride + ox]);
  }
  {
    // The waiting counters are shared by all threads. When one reaches zero its overview tile is
    // complete, and the counter is set for the same column of the next tile row, or 0 after the
    // last row.
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t k = 1; k < levels_.size(); ++k) {
      Level& level = levels_[k];
      const int row = ty / level.factor, column = tx / level.factor;
      if (--level.waiting[column] > 0) continue;
      level.waiting[column] = row + 1 < level.tilesY ? expected(level, row + 1, column) : 0;
      done[finished++] = {k, row, column};
    }
  }
  // Overview tiles now complete: out of the row, which is cleared for the
  // next row of tiles, and into the spool.
  for (int d = 0; d < finished; ++d) {
    Level& level = levels_[done[d].level];
    const size_t stride = size_t{kTile} * level.tilesX;
    // The completed tile is copied out and its part of the row reset to no data, since the same
    // buffer serves the next row of tiles; this is why rows must be written in order.
    float* from = &level.row[size_t{kTile} * done[d].column];
    for (int r = 0; r < kTile; ++r) {
      std::copy_n(from + r * stride, kTile, &tScratch[size_t{kTile} * r]);
      std::fill_n(from + r * stride, kTile, noData_);
    }
    if (!store(level, done[d].row * level.tilesX + done[d].column, tScratch.data())) return false;
  }
  return true;
}

bool CogWriter::finish(std::string* message) {
  // Every tile of every level must have been spooled, else nothing is written.
  bool complete = !levels_.empty() && !failed_;
  for (const Level& level : levels_)
    complete =
        complete && std::find(level.bytes.begin(), level.bytes.end(), 0u) == level.bytes.end();
  if (!complete) {
    *message = "No complete map image to write";
    spool_.remove();
    return false;
  }
  std::vector<CogImage> images;
  for (const Level& level : levels_) images.push_back({level.width, level.height, level.bytes});
  const CogLayout layout = LayOutCog(images, kTile, georeference_, {noDataField_});

  unlink(target_.c_str());
  VlrRunOutputBegun(target_.c_str());
  int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  std::vector<uint8_t> out;
  try {
    // Reserved for one flush threshold plus one compressed tile and its 8 framing bytes, the most
    // out holds before it is flushed.
    out.reserve(kWriteBytes + kPackedBytes + 8);
  } catch (const std::bad_alloc&) {
    ok = false;
    errno = ENOMEM;
  }
  uint64_t written = 0;  // bytes of the target written so far
  if (ok) out = layout.front;
  // Smallest overview first; each tile between its size and its last four
  // bytes.
  for (size_t i = levels_.size(); ok && i-- > 0;) {
    const Level& level = levels_[i];
    for (size_t t = 0; ok && t < level.bytes.size(); ++t) {
      const uint32_t size = level.bytes[t];
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(size >> (8 * b)));
      const size_t start = out.size();
      out.resize(start + size);
      ok = spool_.read(level.at[t], size, &out[start]);
      if (!ok) break;
      uint8_t last[4];
      std::memcpy(last, &out[out.size() - 4], 4);
      out.insert(out.end(), last, last + 4);
      if (out.size() >= kWriteBytes) {
        // written tracks the target offset, so each flush lands right after the previous one.
        ok = WriteAllAt(fd, out.data(), out.size(), written);
        written += out.size();
        out.clear();
      }
    }
  }
  if (ok) ok = WriteAllAt(fd, out.data(), out.size(), written);
  // errno from the writing is saved so a failing close does not replace the first cause in the
  // message.
  const int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) ok = false;
  if (!ok && errno != error && error != 0) errno = error;
  spool_.remove();
  if (!ok) {
    *message = "Cannot write " + target_ + ": " + std::strerror(errno);
    // A partly written target is removed on failure.
    unlink(target_.c_str());
    return false;
  }
  return true;
}
