/*
 * Checks the byte-order helpers: integers and floats decoded from big ('m') or little ('l') byte
 * order at unaligned addresses, a short encoded and decoded back, and a process exit with code 1
 * for an unknown order letter.
 */
#include <gtest/gtest.h>

#include "raster/byte_order.h"

namespace {

// Values read in either byte order, from bytes at any alignment, and written.
TEST(ByteOrder, ReadersInBothOrders) {
  const unsigned char be[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  // The test requires a little-endian host.
  EXPECT_EQ(endi(), 'l');
  // Starting at be + 1 makes the read unaligned: 'm' takes 34 56 78 9A most significant first, and
  // 'l' takes the same bytes in reverse.
  EXPECT_EQ(ch2uint4(be + 1, 'm'), 0x3456789Au);
  EXPECT_EQ(ch2uint4(be + 1, 'l'), 0x9A785634u);
  const unsigned char minus_two[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(ch2int2(minus_two + 2, 'm'), -2);
  // FF FE read least significant first is 0xFEFF, which is -257 as a signed 16-bit value.
  EXPECT_EQ(ch2int2(minus_two + 2, 'l'), -257);
  EXPECT_EQ(ch2int4(minus_two, 'm'), -2);
  EXPECT_EQ(ch2int4(minus_two, 'l'), -16777217);
  const unsigned char f[6] = {0xC0, 0x50, 0, 0, 0x50, 0xC0};  // -3.25 both ways round
  EXPECT_EQ(ch2float4(f, 'm'), -3.25f);
  EXPECT_EQ(ch2float4(f + 2, 'l'), -3.25f);
  const unsigned char d[8] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};  // 1.5
  EXPECT_EQ(ch2double8(d, 'm'), 1.5);
  unsigned char b[2];
  short2ch(-300, b, 'm');
  // -300 is 0xFED4, so 0xFE is written first in 'm' order.
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(ch2int2(b, 'm'), -300);
}

TEST(ByteOrderDeathTest, UnknownOrderLetterEndsTheProcess) {
  const unsigned char b[4] = {0};
  EXPECT_EXIT(ch2int4(b, 'x'), ::testing::ExitedWithCode(1), "");
}

}  // namespace
