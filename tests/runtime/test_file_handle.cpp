#include <gtest/gtest.h>

#include <string>

#include "installation.h"
#include "runtime/file_handle.h"

namespace {

using vlr_test::ReadFile;

// Buffered writes reach the file whichever way the handle closes (destructor,
// close, assignment over it); a close that loses them says so.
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
