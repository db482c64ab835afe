// The suite environment and the run-time paths whose results the host reads.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "installation.h"
#include "runtime/ckerr.h"
#include "runtime/environment.h"
#include "runtime/error_catalog.h"
#include "runtime/error_codes.h"
#include "runtime/file_utility.h"
#include "runtime/list_file.h"
#include "runtime/process_log.h"
#include "runtime/progress.h"
#include "runtime/raise.h"
#include "runtime/run_outputs.h"

using ::testing::HasSubstr;
using ::testing::Not;

using namespace vlr_test;

namespace {

// Identification text as it appears in the log and trace lines.
const std::string kId = "Veloran Base ENVI 4.2.000 Aug 30 2010 ";
// Separator line framing the start and end blocks of the log.
const std::string kStars(160, '*');
// Two lines of 66 spaces ending every recorded error body.
const std::string kErrorTail = "\n" + std::string(66, ' ') + "\n" + std::string(66, ' ') + "\n";

class HostPaths : public ::testing::Test {
 protected:
  // The flag is passed to the installation and decides whether a trace is set up.
  explicit HostPaths(bool trace = false) : inst_(trace) {}
  void SetUp() override {
    NVLR_UTILITY_ResetForTesting();
    inst_.useInProcess();
  }
  void TearDown() override { NVLR_UTILITY_ResetForTesting(); }
  void init() { NVLR_UTILITY_InitEnvironment(1, kVeloranIdentification, 1); }
  // These helpers read the files again on each call, so they see what the code under test wrote
  // last.
  std::string log() const { return ReadFile(inst_.working() + "Process.log"); }
  std::string trace() const { return ReadFile(inst_.working() + "Process.trace"); }
  std::string working() const { return ReadFile(inst_.workingFile()); }
  std::string errorFile() const { return ReadFile(inst_.workingFile() + "_error"); }
  TempInstallation inst_;
};

// The trace redirects the standard streams: these tests act in a child process.
class TracedHostPaths : public HostPaths {
 protected:
  // Runs with tracing on; since the trace redirects the standard streams, these tests act inside
  // EXPECT_EXIT children.
  TracedHostPaths() : HostPaths(/*trace=*/true) {}
};

TEST_F(TracedHostPaths, WarningsAreRecordedAndProcessingGoesOn) {
  inst_.hostFiles(12, "Extracting");
  // std::_Exit ends the child without atexit handlers or stdio flushing, so the files hold only
  // what the warnings themselves wrote.
  EXPECT_EXIT(
      {
        init();
        NVLR_UTILITY_WriteStart({}, "Import ESA Products", "");
        errno = 0;
        NVLR_UTILITY_RaiseWarning(vlr::kCodeRasterNotComplete, "vlr_raster", 77, "/data/R1_slc");
        NVLR_UTILITY_RaiseWarning(2 * vlr::kGroupSize + 5, "vlr_raster", 78, nullptr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string text =
      "A raster file was closed before all its lines were written; the missing lines hold no data";
  // Log layout of a warning: error id, catalog text in brackets, then the extra text on its own
  // line.
  EXPECT_THAT(log(), HasSubstr("\n\nWARNING : [ERROR ID : 130561] PROCESSING WARNING [" + text +
                               "]\n  /data/R1_slc \n\n"));
  // A code with no catalog text gets the generic text and an empty extra line.
  EXPECT_THAT(log(), HasSubstr("\n\nWARNING : [ERROR ID : 130565] PROCESSING WARNING [GENERIC "
                               "ERROR WRONG CODE]\n   \n\n"));
  // The trace entry adds the start title, the identification and the file, line and errno of the
  // call; errno was set to 0 above.
  EXPECT_THAT(trace(), HasSubstr("\nWARNING : PROCESSING WARNING [" + text +
                                 "] (/data/R1_slc) \n  Import ESA Products   " + kId +
                                 "\n    FILE=vlr_raster   LINE=77  (errno = 0)"));
  // A warning is no error: the host's files keep their state.
  EXPECT_THAT(log(), Not(HasSubstr("[ERROR ID : 130561]\n")));
  EXPECT_EQ(working(), "12\nExtracting\n");
  EXPECT_FALSE(Exists(inst_.workingFile() + "_error"));
}

// A missing working file is created, with an empty message when none is given.
TEST_F(TracedHostPaths, ProgressCreatesAMissingWorkingFile) {
  WriteFile(inst_.workingFile() + "_batch_ok", "");
  EXPECT_EXIT(
      {
        init();
        std::_Exit(getAndSetPerc(0, 42, nullptr) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A null message becomes an empty second line.
  EXPECT_EQ(working(), "42\n\n");
  // The trace records the missing file and the creation attempt.
  EXPECT_THAT(trace(),
              HasSubstr("getAndSetPerc - Not found the file : " + inst_.workingFile() + "\n"));
  EXPECT_THAT(trace(), HasSubstr(" attempt create : 1"));
}

TEST_F(HostPaths, PercentWrittenForTheHostStaysWithinZeroTo99) {
  // The host reads -1 and -2 on line 1 as error and warning status.
  init();
  inst_.hostFiles(0, "keep");
  using IntCase = std::pair<int, const char*>;
  for (const auto& [percent, line] :
       {IntCase{57, "57\n"}, IntCase{-1, "0\n"}, IntCase{-2, "0\n"}, IntCase{-40, "0\n"},
        IntCase{INT_MIN, "0\n"}, IntCase{100, "99\n"}, IntCase{INT_MAX, "99\n"}}) {
    SCOPED_TRACE(percent);
    WriteFile(inst_.workingFile(), "5\nkeep\n");
    EXPECT_EQ(getAndSetPerc(5, percent, nullptr), 1);
    EXPECT_EQ(working(), std::string(line) + "keep\n");
  }
  // The progress bar forwards its single-precision percent the same way.
  using BarCase = std::pair<float, const char*>;
  const float inf = std::numeric_limits<float>::infinity();
  // Fractions are cut, 42.9 giving 42; NaN and every negative give 0, while 150 and infinity give
  // 99.
  for (const auto& [percent, line] :
       {BarCase{42.9f, "42\n"}, BarCase{std::nanf(""), "0\n"}, BarCase{-3.0f, "0\n"},
        BarCase{-inf, "0\n"}, BarCase{-1e30f, "0\n"}, BarCase{150.0f, "99\n"},
        BarCase{inf, "99\n"}}) {
    SCOPED_TRACE(percent);
    // Setting the bar to 50 first makes every case below a change, so each one is forwarded.
    waitbar_update(0, 50.0f);
    WriteFile(inst_.workingFile(), "5\nkeep\n");
    waitbar_update(0, percent);
    EXPECT_EQ(working(), std::string(line) + "keep\n");
  }
  // The bar forwards only changes of the whole percent.
  waitbar_update(0, 42.3f);
  WriteFile(inst_.workingFile(), "5\nkeep\n");
  waitbar_update(0, 42.9f);
  EXPECT_EQ(working(), "5\nkeep\n");
  // A percent beyond 100 in the working file is corrupt: the run ends with 326400.
  inst_.hostFiles(101, "Running");
  EXPECT_EXIT(getAndSetPerc(10, 20, "x"), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(working().substr(0, 3), "-1\n");
  EXPECT_THAT(errorFile(), HasSubstr("[EC : 326400]"));
}

TEST_F(HostPaths, FailedCopyRaises261123) {
  init();
  inst_.hostFiles();
  const std::string w = inst_.working();
  WriteFile(w + "present.dat", "data");
  // A missing source, then a missing destination folder.
  using Copy = std::pair<std::string, std::string>;
  // A missing source, then a destination whose folder does not exist; both end the run with
  // 261123.
  for (const auto& [source, destination] :
       {Copy{w + "absent.dat", w + "copy.dat"}, Copy{w + "present.dat", w + "no/such/copy.dat"}}) {
    SCOPED_TRACE(destination);
    EXPECT_EXIT(NVLR_UTILITY_CopyFile(source.c_str(), destination.c_str()),
                ::testing::ExitedWithCode(255), "");
    // A failed copy leaves no destination behind.
    EXPECT_FALSE(Exists(destination));
    const std::string head =
        "-1\nFILE ERROR\nA file copy failed; check disk space and permissions [EC : 261123]\n";
    EXPECT_EQ(errorFile().substr(0, head.size()), head);
    // The log names source and destination, joined by " -> ".
    EXPECT_THAT(log(),
                HasSubstr("\n\n" + kId +
                          " [ERROR ID : 261123]\n  FILE ERROR [A file copy failed; check disk "
                          "space and permissions]\n  " +
                          source + " -> " + destination + " \n\n"));
  }
}

TEST_F(HostPaths, DeleteHelperRunsWithoutBeingWaitedFor) {
  init();
  // A folder that still holds a file: the helper keeps trying, the call returns at once.
  const std::string target = inst_.working() + "held";
  // A folder that still holds a file cannot be removed, which keeps the helper retrying.
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  WriteFile(target + "/inside", "x");
  ASSERT_TRUE(Exists(inst_.root() + "/bin/main_delete_file"));
  // Returns 0 once the helper has started, without waiting for it; the folder is still there.
  EXPECT_EQ(NVLR_UTILITY_SpawnDeleteFile(target.c_str()), 0);
  EXPECT_TRUE(Exists(target));
  std::remove((target + "/inside").c_str());
  // Polls up to 100 times at 100 ms, about 10 seconds, for the helper to finish once the folder is
  // empty.
  for (int i = 0; i < 100 && Exists(target); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Exists(target));

  // Without the helper the start fails with the system's error number.
  const std::string kept = inst_.working() + "kept.dat";
  WriteFile(kept, "x");
  // Points the executable folder at one without the helper, so starting it fails with ENOENT and
  // the file is left in place.
  NVLR_UTILITY_SetEnv((inst_.root() + "/keys/").c_str(), "VELORAN_EXE_DIR");
  EXPECT_EQ(NVLR_UTILITY_SpawnDeleteFile(kept.c_str()), ENOENT);
  EXPECT_TRUE(Exists(kept));
}

TEST_F(HostPaths, UndeletableWorkingFileFailsTheRunWithoutSuccess) {
  // A working file that cannot be deleted (a folder holding a file).
  const std::string path = inst_.workingFile();
  // A folder with a file in it sits where the working file should be, so deleting the working file
  // at the end fails.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  WriteFile(path + "/held", "x");
  // Initialised in the parent; the EXPECT_EXIT child inherits that state.
  init();
  EXPECT_EXIT(
      {
        NVLR_UTILITY_WriteStart({"a"}, "Import ESA Products", nullptr);
        NVLR_UTILITY_EndProcess(0, 1, 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(255), "");
  // Expected log: start block with the parameters, the 261120 error entry with the path, the end
  // summary with an empty error text, and the end block.
  const std::string expected = "\n\n\n" + kStars + "\nSTART : Import ESA Products  [ " + kId +
                               " ]\n<TIME>\n" + kStars + "\n\n Parameter 0 (a)\n\n" + kStars +
                               "\n\n" + "\n\n" + kId + " [ERROR ID : 261120]\n  FILE ERROR []\n  " +
                               path + " \n\n" + "\n\n- Import ESA Products   " + kId +
                               "\n\n<TIME>\n\nERROR :\n   \n\n" + "\n" + kStars +
                               "\nEND :  Import ESA Products  -  <TIME>\n" + kStars + "\n\n";
  // MaskLocalTimes replaces the local times in the log with <TIME>, so the layout can be compared
  // exactly.
  EXPECT_EQ(MaskLocalTimes(log()), expected);
  EXPECT_EQ(errorFile(), "-1\nFILE ERROR\n [EC : 261120]\n" + path + "\n" + kErrorTail);
  // As the working file cannot be written, the same body goes into "_tmp" beside it, with an empty
  // message line.
  EXPECT_EQ(ReadFile(path + "_tmp"),
            "-1\n\nFILE ERROR\n [EC : 261120]\n" + path + "\n" + kErrorTail);
}

// Process variables override the configuration; a DOS line end is dropped.
TEST_F(HostPaths, ConfigurationAndProcessVariables) {
  // Not ready until init() has run.
  EXPECT_FALSE(NVLR_UTILITY_IsEnvironmentReady());
  init();
  EXPECT_TRUE(NVLR_UTILITY_IsEnvironmentReady());
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_WORKING_DIR"), inst_.working());
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_BATCH_DIR"), inst_.working());
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_CEOS_DES_FILES_DIR"), inst_.root() + "/des/");
  EXPECT_EQ(NVLR_UTILITY_WorkingFile(), inst_.working() + "Process.working");
  // With the configuration as installed, both no-data values are NaN.
  EXPECT_TRUE(std::isnan(NVLR_UTILITY_NoDataFloat()));
  EXPECT_TRUE(std::isnan(NVLR_UTILITY_NoDataDouble()));
  std::string v;
  EXPECT_EQ(NVLR_UTILITY_GetEnvCode(v, "NO_SUCH_NAME"), -11);

  std::string ini = ReadFile(inst_.root() + "/Veloran_configuration.ini");
  ini.insert(ini.find('\n'), "\r");
  // Replaces the last "NaN" in the configuration; the no-data value read after the next init
  // follows it.
  ini.replace(ini.rfind("NaN"), 3, "-9999.5");
  WriteFile(inst_.root() + "/Veloran_configuration.ini", ini);
  setenv("VELORAN_BATCH_DIR", (inst_.root() + "/batch").c_str(), 1);
  setenv("VELORAN_GCP_DATABASE_DIR", "/gcp", 1);
  NVLR_UTILITY_ResetForTesting();
  init();
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_KEY_FILES_DIR"), inst_.root() + "/keys/");
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_BATCH_DIR"), inst_.root() + "/batch/");
  EXPECT_EQ(NVLR_UTILITY_WorkingFile(), inst_.root() + "/batch/Process.working");
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_GCP_DATABASE_DIR"), "/gcp/");
  EXPECT_EQ(NVLR_UTILITY_NoDataDouble(), -9999.5);
  setenv("VELORAN_WORKING_FILE", "/tmp/host.working", 1);
  NVLR_UTILITY_ResetForTesting();
  init();
  EXPECT_EQ(NVLR_UTILITY_WorkingFile(), "/tmp/host.working");
  unsetenv("VELORAN_WORKING_FILE");
}

TEST(ErrorCatalogParse, DamagedCatalogsLoadWhatTheyHold) {
  // More groups announced than lines, and a text count beyond the end.
  ErrorCatalog c = ParseErrorCatalog(
      {"9", "K", "A", "B", "T", "Title A", "Title B", "[ErrorCodeInfo_A]", "5", "first", "second"});
  // Nine groups announced; only four are loaded.
  ASSERT_EQ(c.groups.size(), 4u);
  EXPECT_TRUE(ParseErrorCatalog({"many", "x"}).empty());
  EXPECT_TRUE(ParseErrorCatalog({}).empty());
  ErrorCatalog good = ParseErrorCatalog({"2", "K", "A, extra", "B", "T", "Title A", "Title B", "",
                                         "[ErrorCodeInfo_B]", "3", "one", "two", "three"});
  ASSERT_EQ(good.groups.size(), 2u);
  std::string title, text;
  // Group 1, text number 2: "Title B" and "two".
  NVLR_UTILITY_GetErrorTexts(good, 65280 + 2, title, text);
  EXPECT_EQ(std::make_tuple(title, text), std::make_tuple("Title B", "two"));
  NVLR_UTILITY_GetErrorTexts(good, 65280, title, text);  // index -1
  EXPECT_EQ(text, "");
  NVLR_UTILITY_GetErrorTexts(good, 65280 + 9, title, text);
  EXPECT_EQ(text, "GENERIC ERROR WRONG CODE");
  // 5 * 65280 + 1 = 326401, past the two groups.
  EXPECT_EQ(NVLR_UTILITY_ErrorTitleLine(good, 5 * 65280 + 1),
            "GENERIC ERROR WRONG CODE  :  326401 [PEC 5]");
  EXPECT_EQ(NVLR_UTILITY_ErrorTextLine(good, 65280 + 9),
            "GENERIC ERROR WRONG CODE  :  65289 [1 : 8]");
  // Texts longer than 1025 characters are cut.
  ErrorCatalog longText = ParseErrorCatalog({"1", "K", "A", "T", std::string(3000, 't'),
                                             "[ErrorCodeInfo_A]", "1", std::string(3000, 'x')});
  // Titles and texts are both cut to 1025 characters.
  EXPECT_EQ(longText.groups[0].title.size(), 1025u);
  EXPECT_EQ(longText.groups[0].texts[0].size(), 1025u);
  ErrorCatalog none;
  NVLR_UTILITY_GetErrorTexts(none, 4, title, text);
  EXPECT_EQ(title, "AN ERROR OCCUR DURING Veloran INIT");
  EXPECT_EQ(NVLR_UTILITY_ErrorTitleLine(none, 4), "AN ERROR OCCUR DURING Veloran INIT  : [4]");
}

TEST(ErrorRecorder, ExtraTextsFollowTheFortyEightByThreeLayout) {
  const std::string s48(48, 'a'), s49(49, 'b'), s54(54, 'c'), s200(200, 'd');
  auto lines = [](int code, std::initializer_list<const char*> texts) {
    std::vector<const char*> v(texts);
    return VlrErrorExtraLines(code, v.data(), static_cast<int>(v.size()));
  };
  // 48 characters fill exactly one line.
  EXPECT_EQ(lines(4, {s48.c_str()}), s48 + "\n");
  // With 49 characters only one would be left after 48, so the text stays on one line.
  EXPECT_EQ(lines(4, {s49.c_str()}), s49 + "\n");
  EXPECT_EQ(lines(4, {s54.c_str()}), std::string(48, 'c') + "\n" + std::string(6, 'c') + "\n");
  // 200 characters stop after three lines of 48, 144 in all.
  EXPECT_EQ(lines(4, {s200.c_str()}), std::string(48, 'd') + "\n" + std::string(48, 'd') + "\n" +
                                          std::string(48, 'd') + "\n");
  // Short texts are left out once the total would reach 144.
  EXPECT_EQ(lines(4, {s48.c_str(), s48.c_str(), s48.c_str()}), s48 + "\n" + s48 + "\n");
  // The file-not-found code shows the ".sml" name in place of "_hdr".
  EXPECT_EQ(lines(vlr::kCodeFileNotFound, {"/data/R1_slc_hdr"}), "/data/R1_slc.sml\n");
  EXPECT_EQ(lines(vlr::kCodeBadArgument, {"/data/R1_slc_hdr"}), "/data/R1_slc_hdr\n");
}

TEST_F(HostPaths, RecorderWritesErrorFileAndWorkingFile) {
  init();
  inst_.hostFiles(37, "Extracting");
  // An earlier, longer content of the working file must not survive.
  WriteFile(inst_.workingFile(), "37\nExtracting\n" + std::string(3000, 'x') + "\n");
  NVLR_UTILITY_RecordError(vlr::kCodeFileNotFound, "/a/b_hdr");
  const std::string body =
      "FILE ERROR\nFile not found; check the path and that the file exists [EC : 261122]\n"
      "/a/b.sml\n" +
      kErrorTail;
  // The error file starts with -1; the working file has the same body after its kept message line.
  EXPECT_EQ(ReadFile(inst_.workingFile() + "_error"), "-1\n" + body);
  EXPECT_EQ(ReadFile(inst_.workingFile()), "-1\nExtracting\n" + body);
  NVLR_UTILITY_RecordError(vlr::kCodeWarnings, nullptr);
  EXPECT_EQ(ReadFile(inst_.workingFile()).substr(0, 14), "-2\nExtracting\n");
}

TEST_F(HostPaths, FatalReportLevelRaisesItsCode) {
  init();
  inst_.hostFiles();
  init_ckerr_locking();
  init_report(0, "ASAR FOCUSSING", 1);
  // At level 1 this report is fatal and exits with 255 once the log and error file are written.
  EXPECT_EXIT(are_add_report("orbit missing", ARE_DORVOR_NOT_EXIST, 7, "reader", "mod"),
              ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(
      log(), HasSubstr("PROCESSING ERROR: orbit missing - line : 7 - function : reader - file : mod"
                       " - Tessal\n"));
  EXPECT_THAT(log(), HasSubstr("[ERROR ID : 1305602]"));
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("orbit missing\n"));
  // The parent still holds the tracking opened above; only the child exited.
  exit_ckerr();
}

// The hook lambdas capture nothing, so the hook leaves the code here for the test to read.
int gHookedCode = 0;

TEST_F(HostPaths, ErrorHookSeesTheCodeAndARaiseInsideKeepsTheFirstCode) {
  init();
  inst_.hostFiles();
  NVLR_UTILITY_SetErrorHook([](int code) { gHookedCode = code; });
  // Recording calls the hook with the recorded code.
  NVLR_UTILITY_RecordError(vlr::kCodeFileNotFound, nullptr);
  EXPECT_EQ(gHookedCode, vlr::kCodeFileNotFound);
  // This hook raises again, with 7, while the first error is being handled.
  NVLR_UTILITY_SetErrorHook([](int) { NVLR_UTILITY_RaiseError(7, "hook", 1, nullptr); });
  // The exit status is 4, so the raise inside the hook does not replace the first code.
  EXPECT_EXIT(NVLR_UTILITY_RaiseError(4, "first", 1, nullptr), ::testing::ExitedWithCode(4), "");
}

TEST(ExitStatus, SmallCodesAreTheirOwnExitStatus) {
  // 0 to 255 pass through unchanged; 65280 and negative codes give 255.
  EXPECT_EQ(vlr::ExitStatusFor(0), 0);
  EXPECT_EQ(vlr::ExitStatusFor(255), 255);
  EXPECT_EQ(vlr::ExitStatusFor(65280), 255);
  EXPECT_EQ(vlr::ExitStatusFor(-3), 255);
}

TEST_F(HostPaths, TraceIsArchivedOnlyAboveOneMillionBytes) {
  init();
  const std::string trace = inst_.working() + "Process.trace";
  // One million bytes stays; one more and EndProcess archives the trace.
  WriteFile(trace, std::string(1000000, 't'));
  NVLR_UTILITY_EndProcess(0, 0, 0);
  EXPECT_TRUE(Exists(trace));
  WriteFile(trace, std::string(1000001, 't'));
  NVLR_UTILITY_EndProcess(0, 0, 0);
  EXPECT_FALSE(Exists(trace));
  const std::string listing = RunProgram({"/bin/ls", inst_.working()}, {}, true).out;
  // The archive's name ends in "_trace.txt".
  EXPECT_THAT(listing, HasSubstr("_trace.txt"));
}

TEST_F(HostPaths, ListFilesAndArgumentLists) {
  init();
  const std::string path = inst_.working() + "list.txt";
  // Trimmed lines, the carriage return dropped, an empty line kept, and # ending the list.
  WriteFile(path, "first\n   second  \r\n\n  # comment\nnever\n");
  EXPECT_EQ(NVLR_UTILITY_ReadListFile(path.c_str()),
            (std::vector<std::string>{"first", "second", ""}));
  // A missing path falls back to its file name in the working folder.
  EXPECT_EQ(NVLR_UTILITY_ReadListFile("/no/such/dir/list.txt").size(), 3u);
  WriteFile(path, "header\nonly\n#stop\nlost\n");
  // The first line is skipped as a header, and everything from "###Veloran###" on is dropped from
  // the path.
  EXPECT_EQ(NVLR_UTILITY_SplitCommand((path + "###Veloran###ignored").c_str()),
            std::vector<std::string>{"only"});
  WriteFile(path, "header\n");
  EXPECT_EXIT(NVLR_UTILITY_SplitCommand(path.c_str()), ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("[EC : 261122]"));
  // One character over the limit ends the run with 261127; exactly the limit is read in full.
  WriteFile(path, "header\n" + std::string(kListFileMaxLine + 1, 'p') + "\n");
  EXPECT_EXIT(NVLR_UTILITY_ReadListFile(path.c_str()), ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("[EC : 261127]"));
  WriteFile(path, "header\n" + std::string(kListFileMaxLine, 'p') + "\n");
  EXPECT_EQ(NVLR_UTILITY_ReadListFile(path.c_str())[1].size(), size_t(kListFileMaxLine));
}

TEST(FileUtility, SuffixesAndHeaderNames) {
  EXPECT_TRUE(NVLR_UTILITY_EndsWith("name_hdr", "_hdr"));
  EXPECT_TRUE(NVLR_UTILITY_EndsWith("name_HDR", "_hdr"));
  // A suffix alone is no match: something has to come before it.
  EXPECT_FALSE(NVLR_UTILITY_EndsWith("_hdr", "_hdr"));
  std::string n = "image.SML";
  NVLR_UTILITY_RemoveSuffix(n, ".sml");
  EXPECT_EQ(n, "image");
  n = ".sml";
  NVLR_UTILITY_RemoveSuffix(n, ".sml");
  EXPECT_EQ(n, ".sml");
  // A null part counts as empty.
  EXPECT_EQ(NVLR_UTILITY_Concat("a/", nullptr), "a/");
  EXPECT_EQ(NVLR_UTILITY_Concat(nullptr, "b"), "b");
  // Day, upper-case month name, year, then the time with microseconds.
  EXPECT_THAT(
      NVLR_UTILITY_TimestampText(),
      ::testing::MatchesRegex("[0-3][0-9]-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-"
                              "[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{6}"));
  char dir[] = "/tmp/vlr_hdr_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = std::string(dir) + "/R1_slc";
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName(base.c_str()), base + "_hdr");
  WriteFile(base + ".sml", "x");
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName(base.c_str()), base + ".sml");
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName((base + "_hdr").c_str()), base + ".sml");
  // Creates every missing level of the path.
  EXPECT_TRUE(NVLR_UTILITY_CreateDir((std::string(dir) + "/a/b/c").c_str()));
  EXPECT_TRUE(Exists(std::string(dir) + "/a/b/c"));
  RunProgram({"/bin/rm", "-rf", dir}, {}, true);
}

// Untracked, nothing is recorded; a run ending through exit() takes its files, others stay.
TEST_F(HostPaths, ARunEndingThroughExitRemovesWhatItBegan) {
  // Files in a folder of their own: "keep" is never tracked, and the others take the tracked paths
  // below.
  const std::string dir = inst_.root() + "/out/";
  std::filesystem::create_directories(dir);
  for (const char* name : {"keep", "a", "b", "temporary"}) WriteFile(dir + name, name);
  // Untracked, nothing is recorded and false is returned.
  EXPECT_FALSE(VlrRunOutputBegun((dir + "a").c_str()));
  // Untracked, discarding removes nothing, so "a" is still there.
  VlrRunOutputsDiscard();
  EXPECT_TRUE(Exists(dir + "a"));
  // In the child: "a" is tracked, "b" is tracked and follows its rename to "b2", and "temporary"
  // leaves the record once marked removed; the file is still there, as if written again by someone
  // else.
  EXPECT_EXIT(
      {
        VlrRunOutputsTrack();
        VlrRunOutputBegun((dir + "a").c_str());
        VlrRunOutputBegun((dir + "b").c_str());
        std::rename((dir + "b").c_str(), (dir + "b2").c_str());
        VlrRunOutputMoved((dir + "b").c_str(), (dir + "b2").c_str());
        // Removed by the run, then written again by someone else.
        VlrRunOutputBegun((dir + "temporary").c_str());
        VlrRunOutputRemoved((dir + "temporary").c_str());
        std::exit(VlrRunOutputBegun(("/" + std::string(2000, 'n')).c_str()) ? 2 : 1);
      },
      ::testing::ExitedWithCode(1), "");
  // The std::exit at the end of the child (status 1, since the 2001-character path is refused)
  // removes "a" and "b2"; "temporary" and the untracked "keep" remain.
  EXPECT_EQ(std::make_tuple(Exists(dir + "a"), Exists(dir + "b2"), Exists(dir + "temporary"),
                            Exists(dir + "keep")),
            std::make_tuple(false, false, true, true));
}

}  // namespace
