// The map tiles' DEFLATE streams give back, through GDAL's inflater, the
// bytes they were made of, and are as short as the data allows.
#include <cpl_conv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geocode/tile_deflate.h"

namespace {

std::vector<uint8_t> Floats(const std::vector<float>& values) {
  std::vector<uint8_t> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

struct DeflateCase {
  std::string name;
  std::vector<uint8_t> bytes;
  double most;  // largest encoded size allowed, as a share of the input
};

std::vector<DeflateCase> Cases() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> amplitude(0.0f, 3000.0f);
  // A map row pattern: no data, a swath of noise, no data again, with runs
  // across block ends and of lengths that are no multiple of four bytes.
  std::vector<float> map(1 << 18, 0.0f);
  for (size_t i = 0; i < map.size(); ++i)
    if (i % 5000 > 1300 && i % 5000 < 4100) map[i] = amplitude(random);
  std::fill(map.begin() + 100000, map.begin() + 101000, -9999.0f);
  std::vector<uint8_t> mapBytes = Floats(map);
  mapBytes.insert(mapBytes.begin() + 3, 0x3c);
  std::vector<uint8_t> noise(100000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  // Byte k as often as the k-th Fibonacci number: an optimal code would be
  // 25 bits deep, beyond DEFLATE's 15.
  std::vector<uint8_t> fibonacci;
  for (int k = 0, a = 1, b = 1; k < 25; ++k, b += a, a = b - a)
    fibonacci.insert(fibonacci.end(), static_cast<size_t>(a), static_cast<uint8_t>(k));
  std::shuffle(fibonacci.begin(), fibonacci.end(), random);
  std::vector<uint8_t> twoLetters(70000);
  for (uint8_t& b : twoLetters) b = random() % 2 ? 'a' : 'b';
  return {
      {"empty", {}, 0.0},
      {"one byte", {42}, 0.0},
      {"no data", std::vector<uint8_t>(1 << 20, 0), 0.005},
      {"map", mapBytes, 0.65},
      {"noise, stored", noise, 1.001},
      {"Fibonacci frequencies", fibonacci, 0.4},
      {"two letters", twoLetters, 0.2},
  };
}

TEST(TileDeflate, InflatesToItsInputAndShrinksWhatCanShrink) {
  for (const DeflateCase& c : Cases()) {
    const size_t bound = TileDeflateBound(c.bytes.size());
    std::vector<uint8_t> packed(bound);
    EXPECT_EQ(TileDeflate(c.bytes.data(), c.bytes.size(), packed.data(), bound - 1), 0u) << c.name;
    const size_t size = TileDeflate(c.bytes.data(), c.bytes.size(), packed.data(), bound);
    ASSERT_GT(size, 0u) << c.name;
    EXPECT_LE(size, c.most * c.bytes.size() + 16) << c.name;
    std::vector<uint8_t> back(c.bytes.size() + 1);
    size_t got = 0;
    ASSERT_NE(CPLZLibInflate(packed.data(), size, back.data(), back.size(), &got), nullptr)
        << c.name;
    back.resize(got);
    EXPECT_EQ(back, c.bytes) << c.name;
  }
}

}  // namespace
