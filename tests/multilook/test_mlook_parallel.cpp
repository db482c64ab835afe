// The two-thread split of the multilook loops: every item and every handed
// task runs exactly once, whichever thread takes it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "multilook/mlook_parallel.h"

namespace {

using mlook_detail::HelperThread;

TEST(MlookParallel, ChunksCoverEveryItemOnce) {
  HelperThread helper;
  for (HelperThread* h : {&helper, static_cast<HelperThread*>(nullptr)})
    for (int count : {0, 1, 5, 64, 1001})
      for (int chunk : {1, 4, 7}) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        mlook_detail::ParallelChunks(h, count, chunk, [&](int from, int to, int thread) {
          EXPECT_TRUE(thread == 0 || thread == 1) << thread;
          EXPECT_LE(to - from, chunk);
          for (int i = from; i < to; ++i) ++seen[static_cast<size_t>(i)];
        });
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1)
              << i << " of " << count << " by " << chunk;
      }
}

// Short callers race the helper for the task (it is often taken back);
// slow callers leave it to the helper.
TEST(MlookParallel, HandedTaskRunsOnceWhoeverTakesIt) {
  HelperThread helper;
  std::atomic<int> theirs{0}, mine{0};
  for (int r = 0; r < 3000; ++r) {
    helper.run([&theirs] { ++theirs; },
               [&mine, r] {
                 if (r % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 ++mine;
               });
    ASSERT_TRUE(theirs.load() == r + 1 && mine.load() == r + 1) << "round " << r;
  }
}

}  // namespace
