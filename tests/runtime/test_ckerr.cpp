// Report levels, the checked-allocation table, and the file handle.
#include <gtest/gtest.h>

#include <cstdint>

#include "installation.h"
#include "runtime/call_scope.h"
#include "runtime/ckerr.h"
#include "runtime/environment.h"
#include "runtime/file_handle.h"

namespace {

using namespace vlr_test;

class CheckedAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    NVLR_UTILITY_ResetForTesting();
    init_ckerr_locking();
  }
  void TearDown() override {
    while (ckerr_depth() > 0) deccurdep();
    exit_ckerr();
  }
};

TEST_F(CheckedAllocation, BlocksAreZeroedAlignedAndRecorded) {
  void* blocks[3];
  const size_t sizes[3] = {1, 17, 4096};
  for (int i = 0; i < 3; ++i) {
    auto* b = static_cast<unsigned char*>(calloc_ckerr(sizes[i], 1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    for (size_t k = 0; k < sizes[i]; ++k) EXPECT_EQ(b[k], 0);
    blocks[i] = b;
  }
  void* plain = malloc_ckerr(3);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(plain) % 16, 0u);
  EXPECT_EQ(ckerr_count(), 4);
  free_ckerr(plain);
  // An address the table does not hold is left alone.
  int local = 0;
  free_ckerr(&local);
  free_ckerr(blocks[0]);
  ASSERT_EQ(ckerr_count(), 2);
  // The last entry moves into the gap.
  EXPECT_EQ(std::make_tuple(ckerr_entry(0)->address, ckerr_entry(1)->address),
            std::make_tuple(blocks[2], blocks[1]));
  free_ckerr(blocks[2]);
  free_ckerr(blocks[1]);
  EXPECT_EQ(ckerr_count(), 0);
  // A product of count and size beyond size_t is refused, not wrapped round.
  EXPECT_EQ(calloc_ckerr(SIZE_MAX / 8 + 1, 16), nullptr);
  EXPECT_EQ(malloc_ckerr(SIZE_MAX - 4), nullptr);
  // Failed allocations are recorded all the same.
  EXPECT_EQ(ckerr_count(), 2);
  free_ckerr(nullptr);
  free_ckerr(nullptr);
}

TEST_F(CheckedAllocation, FreeAllReleasesOnlyTheCurrentCallAndItsCallees) {
  set_ckerr_fun("caller");  // depth 1
  void* callerBlock = malloc_ckerr(32);
  set_ckerr_fun("callee");  // depth 2
  malloc_ckerr(32);
  set_ckerr_fun("grandchild");  // depth 3
  malloc_ckerr(32);
  deccurdep();
  freeall_ckerr();
  ASSERT_EQ(ckerr_count(), 1);
  EXPECT_EQ(ckerr_entry(0)->address, callerBlock);
  EXPECT_STREQ(ckerr_entry(0)->owner, "caller");
  deccurdep();
  // A second call at depth 2 is a new instance: the caller's block stays.
  set_ckerr_fun("second");
  void* second = malloc_ckerr(4);
  freeall_ckerr();
  ASSERT_EQ(ckerr_count(), 1);
  EXPECT_NE(ckerr_entry(0)->address, second);
  deccurdep();
  freeall_ckerr();
  EXPECT_EQ(ckerr_count(), 0);
}

TEST_F(CheckedAllocation, MatrixRowsAreZeroedAndFreed) {
  void** m = matalloc_ckerr(3, 20);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ckerr_count(), 4);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 20; ++i) EXPECT_EQ(static_cast<char*>(m[r])[i], 0);
  matfree_ckerr(m, 3);
  EXPECT_EQ(ckerr_count(), 0);
  void** empty = matalloc_ckerr(0, 20);
  EXPECT_NE(empty, nullptr);
  matfree_ckerr(empty, 0);
  EXPECT_EQ(ckerr_count(), 0);
}

TEST_F(CheckedAllocation, LeakReportListsOwnersAndCoordinates) {
  set_ckerr_fun("reader");
  void* outer = malloc_ckerr(10);
  set_ckerr_fun("inner");
  void* inner = calloc_ckerr(10, 1);
  ::testing::internal::CaptureStderr();
  exit_ckerr();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\nPotential memory leaks detected!\n"
            "\n2 buffers left to be de-allocated.!\n"
            "--------------------------------\n"
            "ML call graph coordinates: \n"
            "reader : 0\t1\t\n"
            "inner : 0\t1\t1\t\n");
  EXPECT_EQ(ckflg_ckerr(), 0);
  free_ckerr(outer);
  free_ckerr(inner);
  init_ckerr_locking();
}

TEST_F(CheckedAllocation, OwnedBuffersReturnOnEveryPath) {
  auto fails = []() -> int {
    VLR_SCOPE("fails", "test");
    vlr::CkBuffer<float> samples;
    if (!samples.allocate(100)) VLR_FAIL("Memory allocation failed!", 7);
    EXPECT_EQ(std::make_tuple(ckerr_count(), ckerr_depth()), std::make_tuple(1, 1));
    VLR_CALL(4);
    return 0;
  };
  EXPECT_EQ(fails(), 4);
  EXPECT_EQ(std::make_tuple(ckerr_count(), ckerr_depth(), ckerr_last_code),
            std::make_tuple(0, 0, 4));
  vlr::CkBuffer<double> huge;
  EXPECT_FALSE(huge.allocate(SIZE_MAX / 4));
  EXPECT_EQ(ckerr_count(), 0);
}

// Untracked, no level is set and a fatal report does nothing; tracked, an active level stays.
TEST(Report, LevelsNeedTrackingAndAnActiveLevelIsKept) {
  NVLR_UTILITY_ResetForTesting();
  exit_ckerr();
  set_flg_report(0);
  init_report(0, "t", 1);
  EXPECT_EQ(ckflg_report(), 0);
  are_add_report("no calibration", ARE_XCA_NOT_EXIST, 1, "f", "m");
  EXPECT_EQ(are_add_report("x", ARE_MESSAGE, 12, "fun", "file"),
            static_cast<int>(std::string("x - line : 12 - function : fun - file : file").size()));
  init_ckerr_locking();
  init_report(0, "t", 2);
  EXPECT_EQ(ckflg_report(), 2);
  init_report(0, "t", 3);
  EXPECT_EQ(ckflg_report(), 2);
  exit_ckerr();
  set_flg_report(0);
}

// Type, count_a and count_b as 32-bit words, then the elements at their type's size.
TEST(DebugDump, HeaderWordsThenElements) {
  const std::string path = testing::TempDir() + "debug_dump";
  const int16_t values[16] = {1, -2, 3, -4, 5, -6};
  EXPECT_EQ(write_debug(path.c_str(), values, 4, 2, 3), 0);
  const int32_t head[3] = {4, 2, 3};
  EXPECT_EQ(ReadFile(path), std::string(reinterpret_cast<const char*>(head), 12) +
                                std::string(reinterpret_cast<const char*>(values), 12));
  const size_t elementSizes[5] = {4, 8, 8, 16, 2};
  for (int type = 0; type < 5; ++type) {
    EXPECT_EQ(write_debug(path.c_str(), values, type, 1, 2), 0);
    EXPECT_EQ(ReadFile(path).size(), 12 + 2 * elementSizes[type]) << type;
  }
  std::remove(path.c_str());
}

// Buffered writes reach the file however the handle closes; a close that loses them says so.
TEST(FileHandle, ClosingFlushesAndReportsLostWrites) {
  const std::string a = testing::TempDir() + "file_handle_a";
  const std::string b = testing::TempDir() + "file_handle_b";
  {
    FileHandle f(a.c_str(), "wb");
    ASSERT_TRUE(f.valid());
    std::fputs("by destructor", f.get());
  }
  EXPECT_EQ(ReadFile(a), "by destructor");

  FileHandle f(a.c_str(), "wb");
  std::fputs("by assignment", f.get());
  FileHandle moved(std::move(f));
  EXPECT_FALSE(f.valid());
  EXPECT_TRUE(f.close());  // nothing open: nothing lost
  moved = FileHandle(b.c_str(), "wb");
  EXPECT_EQ(ReadFile(a), "by assignment");
  std::fputs("by close", moved.get());
  EXPECT_TRUE(moved.close());
  EXPECT_FALSE(moved.valid());
  EXPECT_EQ(ReadFile(b), "by close");

  // A full device takes the bytes into the buffer and fails at the flush.
  FileHandle full("/dev/full", "wb");
  if (full.valid()) {
    std::fputs("lost", full.get());
    EXPECT_FALSE(full.close());
  }
  EXPECT_FALSE(FileHandle((a + "/x").c_str(), "rb").valid());
  EXPECT_FALSE(FileHandle(nullptr, "rb").valid());
  std::remove(a.c_str());
  std::remove(b.c_str());
}

}  // namespace
