// Writing a float32 map image as a Cloud Optimized GeoTIFF, tile by tile.
// Each tile is compressed (DEFLATE) on the thread that made it and spooled
// to a temporary file beside the target; its averages at every overview
// level go into one row of overview tiles per level, which is compressed
// and spooled as soon as all the tiles it covers have come.  Memory thus
// grows with the width of the map, never with its length.  finish() then
// writes the target in the layout of tiff_layout.h from the spool.  The
// spool is removed in every case, and a failed finish leaves no target.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "geocode/map_grid.h"
#include "geocode/tiff_layout.h"
#include "geocode/tile_spool.h"

// The averages of one tile at every overview level: each overview pixel the
// mean of the valid pixels it covers, no data where it covers none.  Level k
// is summed from level k - 1's sums and counts, so the tile is read once.
struct OverviewBlock {
  std::vector<std::vector<float>> levels;  // mean values, rows of the level's width
  std::vector<int> columns, rows;          // size of the tile at each level
  std::vector<double> sum[2];              // sums and counts of the last two levels
  std::vector<int> count[2];
};

class CogWriter {
 public:
  // Side of the file's tiles, in pixels; the tiles given to write() are
  // these tiles.
  static constexpr int kTile = 512;

  CogWriter() = default;
  CogWriter(const CogWriter&) = delete;
  CogWriter& operator=(const CogWriter&) = delete;

  // Prepares the writing of `map` into `target`.  False with *message.
  bool create(const std::string& target, const MapGrid& map, float noData, std::string* message);
  // The overview averages of a tile of columns x rows values (rows one
  // after another).  May run on several threads at once.
  void reduce(int columns, int rows, const float* values, OverviewBlock* block) const;
  // Compresses and spools the tile of columns x rows values at (x, y) (a
  // multiple of kTile; smaller than kTile only at the right and bottom
  // edges), with its averages made by reduce.  May run on several threads
  // at once, provided that every tile of one row of tiles has been written
  // before any tile of the next row is.  False on a write error.
  bool write(int x, int y, int columns, int rows, const float* values, const OverviewBlock& block);
  // Writes the target from the spool.  False with *message (no target is
  // left behind then).
  bool finish(std::string* message);

 private:
  // One image of the file: the full resolution (factor 1) or an overview.
  struct Level {
    int factor = 1;
    int width = 0, height = 0;
    int tilesX = 0, tilesY = 0;
    std::vector<uint64_t> at;     // of each tile in the spool
    std::vector<uint32_t> bytes;  // compressed size of each tile, 0 until spooled
    // Overviews: the current row of tiles, filled from the full-resolution
    // tiles, and how many of them each of its tiles still waits for.
    std::vector<float> row;
    std::vector<int> waiting;
  };

  int expected(const Level& level, int tileRow, int tileColumn) const;
  bool store(Level& level, int tile, const float* values);

  std::string target_;
  float noData_ = 0.0f;
  std::vector<Level> levels_;
  std::vector<TiffField> georeference_;
  TiffField noDataField_;
  TileSpool spool_;
  std::mutex lock_;
  std::atomic<bool> failed_{false};
};
