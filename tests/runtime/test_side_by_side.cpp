// Runs side by side in one working folder: the working file and the shared process log.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "installation.h"
#include "runtime/environment.h"
#include "runtime/process_log.h"
#include "runtime/progress.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace vlr_test;

namespace {

// The working file another run writes anew right after this run deleted it; empty: none.
std::string gRecreatePath;
const char* const kOtherRunProgress = "57\nOther run\n";

}  // namespace

// Every unlink of this program passes here: the other run's update follows the deletion at once.
extern "C" int unlink(const char* path) noexcept {
  using Unlink = int (*)(const char*);
  static const Unlink real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  const int rc = real(path);
  if (rc == 0 && !gRecreatePath.empty() && gRecreatePath == path) {
    if (FILE* f = std::fopen(path, "w")) {
      std::fputs(kOtherRunProgress, f);
      std::fclose(f);
    }
  }
  return rc;
}

namespace {

class SideBySide : public ::testing::Test {
 protected:
  void SetUp() override {
    NVLR_UTILITY_ResetForTesting();
    inst_.useInProcess();
  }
  void TearDown() override {
    gRecreatePath.clear();
    NVLR_UTILITY_ResetForTesting();
  }
  TempInstallation inst_;
};

TEST_F(SideBySide, WorkingFileWrittenAnewByAnotherRunDoesNotFailACompleteRun) {
  inst_.hostFiles();
  const std::string working = inst_.workingFile();
  gRecreatePath = working;
  EXPECT_EXIT(
      {
        NVLR_UTILITY_InitEnvironment(1, kVeloranIdentification, 1);
        NVLR_UTILITY_WriteStart({"a"}, "Import ESA Products", nullptr);
        getAndSetPerc(0, 40, "Extracting");
        NVLR_UTILITY_EndProcess(0, 1, 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = ReadFile(inst_.working() + "Process.log");
  EXPECT_THAT(log, HasSubstr("\n\nSUCCESSFUL\n\n"));
  EXPECT_THAT(log, Not(HasSubstr("ERROR")));
  EXPECT_FALSE(Exists(working + "_error"));
  EXPECT_EQ(ReadFile(working), kOtherRunProgress);
}

// Records larger than any stream buffer, from several processes, arrive whole.
TEST_F(SideBySide, SharedProcessLogHoldsWholeRecords) {
  constexpr int kRuns = 3, kRecords = 300;
  constexpr size_t kParameterSize = 20000;
  int gate[2];  // the runs start writing together
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[kRuns];
  for (int r = 0; r < kRuns; ++r) {
    children[r] = fork();
    ASSERT_GE(children[r], 0);
    if (children[r] == 0) {
      NVLR_UTILITY_InitEnvironment(1, kVeloranIdentification, 1);
      close(gate[1]);
      char go;
      if (read(gate[0], &go, 1) != 0) std::_Exit(2);
      const std::string parameters = "<" + std::string(kParameterSize, 'a' + r) + ">";
      for (int i = 0; i < kRecords; ++i)
        NVLR_UTILITY_WriteStart({}, "Import ESA Products", parameters.c_str());
      std::_Exit(0);
    }
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string log = ReadFile(inst_.working() + "Process.log");
  // A record split by another run's is not found whole.
  for (int r = 0; r < kRuns; ++r) {
    const std::string record = "<" + std::string(kParameterSize, static_cast<char>('a' + r)) + ">";
    int whole = 0;
    for (size_t at = log.find(record); at != std::string::npos; at = log.find(record, at + 1))
      ++whole;
    EXPECT_EQ(whole, kRecords) << "run " << r;
  }
}

}  // namespace
