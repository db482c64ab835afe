// Suite environment in process: configuration, catalogs, recorder, progress,
// closing sequence and the list-file reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

using ::testing::HasSubstr;

using vlr_test::Exists;
using vlr_test::ReadFile;
using vlr_test::TempInstallation;
using vlr_test::WriteFile;

namespace {

// Fixture for the in-process suite environment; each test starts and ends with a reset so that
// init() reads the configuration and the process variables afresh and no state leaks into the next
// test.
class SuiteEnvironment : public ::testing::Test {
 protected:
  // Clears what an earlier test left before the temporary installation is set up for in-process
  // use.
  void SetUp() override {
    NVLR_UTILITY_ResetForTesting();
    inst_.useInProcess();
  }
  void TearDown() override { NVLR_UTILITY_ResetForTesting(); }
  // Tests call this themselves, after preparing files or variables, because initialisation reads
  // them at that moment.
  void init() { NVLR_UTILITY_InitEnvironment(1, kVeloranIdentification, 1); }
  TempInstallation inst_;
};

// The configuration fills the table of folders; process variables override
// it, and stray characters of a DOS line end are dropped.
TEST_F(SuiteEnvironment, ConfigurationAndProcessVariables) {
  init();
  // With no batch folder given by a process variable, the batch folder equals the working folder
  // and the working file is Process.working inside it.
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_WORKING_DIR"), inst_.working());
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_BATCH_DIR"), inst_.working());
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_CEOS_DES_FILES_DIR"), inst_.root() + "/des/");
  EXPECT_EQ(NVLR_UTILITY_WorkingFile(), inst_.working() + "Process.working");
  std::string v;
  // An unknown name gives -11 and leaves the reading to the caller.
  EXPECT_EQ(NVLR_UTILITY_GetEnvCode(v, "NO_SUCH_NAME"), -11);
  EXPECT_FALSE(NVLR_UTILITY_Catalog(VlrCatalog::Errors).empty());

  std::string ini = ReadFile(inst_.root() + "/Veloran_configuration.ini");
  // Puts a carriage return before the first line feed; the key files folder read below must still
  // come back without it.
  ini.insert(ini.find('\n'), "\r");
  WriteFile(inst_.root() + "/Veloran_configuration.ini", ini);
  // Process variables win over the configuration; values get a trailing slash, so "/gcp" reads
  // back as "/gcp/".
  setenv("VELORAN_BATCH_DIR", (inst_.root() + "/batch").c_str(), 1);
  setenv("VELORAN_GCP_DATABASE_DIR", "/gcp", 1);
  // A second reset and init are needed for the changed file and variables to be read.
  NVLR_UTILITY_ResetForTesting();
  init();
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_KEY_FILES_DIR"), inst_.root() + "/keys/");
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_BATCH_DIR"), inst_.root() + "/batch/");
  // The working file follows the overridden batch folder.
  EXPECT_EQ(NVLR_UTILITY_WorkingFile(), inst_.root() + "/batch/Process.working");
  EXPECT_EQ(NVLR_UTILITY_EnvValue("VELORAN_GCP_DATABASE_DIR"), "/gcp/");
  // A full working-file path is taken as given, with no slash added.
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
  // Nine groups are announced, yet only four are loaded; parsing keeps what it could read rather
  // than failing.
  ASSERT_EQ(c.groups.size(), 4u);
  EXPECT_EQ(c.groups[0].key, "A");
  // Non-numeric counts give an empty catalog.
  EXPECT_TRUE(ParseErrorCatalog({"many", "x"}).empty());
  EXPECT_TRUE(ParseErrorCatalog({}).empty());
  // The empty line between the titles and the section is tolerated.
  ErrorCatalog good = ParseErrorCatalog({"2", "K", "A, extra", "B", "T", "Title A", "Title B", "",
                                         "[ErrorCodeInfo_B]", "3", "one", "two", "three"});
  ASSERT_EQ(good.groups.size(), 2u);
  EXPECT_EQ(good.groups[0].title, "Title A");
  EXPECT_EQ(good.groups[1].texts.size(), 3u);
  std::string title, text;
  // 65280 + 2 falls in group 1, whose title is "Title B"; texts count from 1 within the group, so
  // 2 picks "two".
  NVLR_UTILITY_GetErrorTexts(good, 65280 + 2, title, text);
  EXPECT_EQ(title, "Title B");
  EXPECT_EQ(text, "two");
  // Text number 0 would be index -1, which gives an empty text rather than the generic one.
  NVLR_UTILITY_GetErrorTexts(good, 65280, title, text);  // index -1
  EXPECT_EQ(text, "");
  // Text number 9 is index 8, past the three texts of group 1, so the generic text is returned.
  NVLR_UTILITY_GetErrorTexts(good, 65280 + 9, title, text);
  EXPECT_EQ(text, "GENERIC ERROR WRONG CODE");
  // Group 5 is past the two groups, so even the title is generic.
  NVLR_UTILITY_GetErrorTexts(good, 5 * 65280, title, text);
  EXPECT_EQ(title, "GENERIC ERROR WRONG CODE");
  // 5 * 65280 + 1 = 326401; the line shows the full code and the group number.
  EXPECT_EQ(NVLR_UTILITY_ErrorTitleLine(good, 5 * 65280 + 1),
            "GENERIC ERROR WRONG CODE  :  326401 [PEC 5]");
  // 65289 is shown with its group, 1, and its index, 8.
  EXPECT_EQ(NVLR_UTILITY_ErrorTextLine(good, 65280 + 9),
            "GENERIC ERROR WRONG CODE  :  65289 [1 : 8]");
  // Texts longer than 1025 characters are cut.
  ErrorCatalog longText = ParseErrorCatalog({"1", "K", "A", "T", std::string(3000, 't'),
                                             "[ErrorCodeInfo_A]", "1", std::string(3000, 'x')});
  // Both titles and texts are cut to 1025 characters.
  EXPECT_EQ(longText.groups[0].title.size(), 1025u);
  EXPECT_EQ(longText.groups[0].texts[0].size(), 1025u);
  ErrorCatalog none;
  // With an empty catalog, any code yields the initialisation text, and the title line shows the
  // bare code.
  NVLR_UTILITY_GetErrorTexts(none, 4, title, text);
  EXPECT_EQ(title, "AN ERROR OCCUR DURING Veloran INIT");
  EXPECT_EQ(NVLR_UTILITY_ErrorTitleLine(none, 4), "AN ERROR OCCUR DURING Veloran INIT  : [4]");
}

// VlrErrorExtraLines breaks extra texts into lines of 48 characters, at most three lines or 144
// characters in all.
TEST(ErrorRecorder, ExtraTextsFollowTheFortyEightByThreeLayout) {
  const std::string s48(48, 'a'), s49(49, 'b'), s54(54, 'c'), s200(200, 'd');
  auto lines = [](int code, std::initializer_list<const char*> texts) {
    std::vector<const char*> v(texts);
    return VlrErrorExtraLines(code, v.data(), static_cast<int>(v.size()));
  };
  EXPECT_EQ(lines(4, {s48.c_str()}), s48 + "\n");
  // 49 characters: only one would remain after 48, so no break.
  EXPECT_EQ(lines(4, {s49.c_str()}), s49 + "\n");
  // 54 characters: 48 on the first line, the remaining 6 on a second.
  EXPECT_EQ(lines(4, {s54.c_str()}), std::string(48, 'c') + "\n" + std::string(6, 'c') + "\n");
  // A long text stops at 144 characters in all.
  EXPECT_EQ(lines(4, {s200.c_str()}), std::string(48, 'd') + "\n" + std::string(48, 'd') + "\n" +
                                          std::string(48, 'd') + "\n");
  // Short texts are left out once the total would reach 144.
  EXPECT_EQ(lines(4, {s48.c_str(), s48.c_str(), s48.c_str()}), s48 + "\n" + s48 + "\n");
  // For the file-not-found code a "_hdr" name is shown as its ".sml" counterpart; other codes keep
  // the text unchanged.
  EXPECT_EQ(lines(vlr::kCodeFileNotFound, {"/data/R1_slc_hdr"}), "/data/R1_slc.sml\n");
  EXPECT_EQ(lines(vlr::kCodeBadArgument, {"/data/R1_slc_hdr"}), "/data/R1_slc_hdr\n");
}

TEST_F(SuiteEnvironment, RecorderWritesErrorFileAndWorkingFile) {
  init();
  inst_.hostFiles(37, "Extracting");
  // An earlier, longer content of the working file must not survive.
  WriteFile(inst_.workingFile(), "37\nExtracting\n" + std::string(3000, 'x') + "\n");
  NVLR_UTILITY_RecordError(vlr::kCodeFileNotFound, "/a/b_hdr");
  // Body layout: title, text with the code, the extra line, an empty line, then two lines of 66
  // spaces.
  const std::string body =
      "FILE ERROR\nFile not found; check the path and that the file exists [EC : 261122]\n"
      "/a/b.sml\n\n" +
      std::string(66, ' ') + "\n" + std::string(66, ' ') + "\n";
  EXPECT_EQ(ReadFile(inst_.workingFile() + "_error"), "-1\n" + body);
  EXPECT_EQ(ReadFile(inst_.workingFile()), "-1\nExtracting\n" + body);
  NVLR_UTILITY_RecordError(vlr::kCodeWarnings, nullptr);
  EXPECT_EQ(ReadFile(inst_.workingFile()).substr(0, 14), "-2\nExtracting\n");
  // Without a working file the lines go beside it.
  std::remove(inst_.workingFile().c_str());
  // With no working file to update, the lines go into a "_tmp" file beside it, with an empty
  // message line.
  NVLR_UTILITY_RecordError(vlr::kCodeBatchWithdrawn, nullptr);
  EXPECT_FALSE(Exists(inst_.workingFile()));
  const std::string tmp = ReadFile(inst_.workingFile() + "_tmp");
  EXPECT_EQ(tmp.substr(0, 4), "-1\n\n");
  EXPECT_THAT(tmp, HasSubstr("BATCH RUN INTERRUPTED\n [EC : 326400]\n"));
}

TEST_F(SuiteEnvironment, CorruptWorkingFileEndsWith326400) {
  init();
  inst_.hostFiles(101, "Running");
  // A percent above 100 read from the working file ends the run with status 255.
  EXPECT_EXIT(getAndSetPerc(10, 20, "x"), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(ReadFile(inst_.workingFile()).substr(0, 3), "-1\n");
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("[EC : 326400]"));
}

TEST_F(SuiteEnvironment, FatalReportLevelRaisesItsCode) {
  init();
  inst_.hostFiles();
  init_ckerr_locking();
  init_report(0, "ASAR FOCUSSING", 1);
  init_report(0, "ASAR FOCUSSING", 0);  // an active level is kept
  // At level 1 this report is fatal: it logs, records the error and exits with 255.
  EXPECT_EXIT(are_add_report("orbit missing", ARE_DORVOR_NOT_EXIST, 7, "reader", "mod"),
              ::testing::ExitedWithCode(255), "");
  const std::string log = ReadFile(inst_.working() + "Process.log");
  EXPECT_THAT(
      log, HasSubstr("PROCESSING ERROR: orbit missing - line : 7 - function : reader - file : mod"
                     " - Tessal\n"));
  EXPECT_THAT(log, HasSubstr("[ERROR ID : 1305602]"));
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("orbit missing\n"));
  // Only the child process exited; the parent still holds the tracking opened above and releases
  // it here.
  exit_ckerr();
}

TEST(ExitStatus, SmallCodesAreTheirOwnExitStatus) {
  // Codes 0 to 255 are their own exit status; larger or negative codes give 255.
  EXPECT_EQ(vlr::ExitStatusFor(0), 0);
  EXPECT_EQ(vlr::ExitStatusFor(255), 255);
  EXPECT_EQ(vlr::ExitStatusFor(65280), 255);
  EXPECT_EQ(vlr::ExitStatusFor(-3), 255);
}

TEST_F(SuiteEnvironment, TraceIsArchivedOnlyAboveOneMillionBytes) {
  init();
  const std::string trace = inst_.working() + "Process.trace";
  // Exactly one million bytes is not enough for the trace to be archived.
  WriteFile(trace, std::string(1000000, 't'));
  NVLR_UTILITY_EndProcess(0, 0, 0);
  EXPECT_TRUE(Exists(trace));
  WriteFile(trace, std::string(1000001, 't'));
  NVLR_UTILITY_EndProcess(0, 0, 0);
  EXPECT_FALSE(Exists(trace));
  // The archived copy has a name ending in "_trace.txt".
  const std::string listing = vlr_test::RunProgram({"/bin/ls", inst_.working()}, {}, true).out;
  EXPECT_THAT(listing, HasSubstr("_trace.txt"));
}

TEST_F(SuiteEnvironment, ListFilesAndArgumentLists) {
  init();
  const std::string path = inst_.working() + "list.txt";
  // Lines are trimmed and lose their carriage return, an empty line is kept as "", and a line
  // starting with # after spaces ends the reading.
  WriteFile(path, "first\n   second  \r\n\n  # comment\nnever\n");
  EXPECT_EQ(NVLR_UTILITY_ReadListFile(path.c_str()),
            (std::vector<std::string>{"first", "second", ""}));
  // A missing path falls back to its file name in the working folder.
  EXPECT_EQ(NVLR_UTILITY_ReadListFile("/no/such/dir/list.txt").size(), 3u);
  WriteFile(path, "header\nonly\n#stop\nlost\n");
  // Text from "###Veloran###" on is dropped from the path; the first line is skipped as a header
  // and "#stop" ends the list.
  EXPECT_EQ(NVLR_UTILITY_SplitCommand((path + "###Veloran###ignored").c_str()),
            std::vector<std::string>{"only"});
  WriteFile(path, "header\n");
  // A header with no arguments is a file error: exit 255 with code 261122.
  EXPECT_EXIT(NVLR_UTILITY_SplitCommand(path.c_str()), ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("[EC : 261122]"));
  // One character over kListFileMaxLine is refused with 261127, while exactly the maximum is read
  // in full below.
  WriteFile(path, "header\n" + std::string(kListFileMaxLine + 1, 'p') + "\n");
  EXPECT_EXIT(NVLR_UTILITY_ReadListFile(path.c_str()), ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(ReadFile(inst_.workingFile() + "_error"), HasSubstr("[EC : 261127]"));
  WriteFile(path, "header\n" + std::string(kListFileMaxLine, 'p') + "\n");
  EXPECT_EQ(NVLR_UTILITY_ReadListFile(path.c_str())[1].size(), size_t(kListFileMaxLine));
}

TEST(FileUtility, SuffixesAndHeaderNames) {
  EXPECT_TRUE(NVLR_UTILITY_EndsWith("name_hdr", "_hdr"));
  // The match ignores case but needs at least one character before the suffix; the same holds for
  // RemoveSuffix.
  EXPECT_TRUE(NVLR_UTILITY_EndsWith("name_HDR", "_hdr"));
  EXPECT_FALSE(NVLR_UTILITY_EndsWith("_hdr", "_hdr"));
  std::string n = "image.SML";
  NVLR_UTILITY_RemoveSuffix(n, ".sml");
  EXPECT_EQ(n, "image");
  n = ".sml";
  NVLR_UTILITY_RemoveSuffix(n, ".sml");
  EXPECT_EQ(n, ".sml");
  char dir[] = "/tmp/vlr_hdr_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = std::string(dir) + "/R1_slc";
  // With no ".sml" file present, the "_hdr" name is used; once one exists it is preferred, even
  // when the "_hdr" name is passed.
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName(base.c_str()), base + "_hdr");
  WriteFile(base + ".sml", "x");
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName(base.c_str()), base + ".sml");
  EXPECT_EQ(NVLR_UTILITY_ResolveHeaderName((base + "_hdr").c_str()), base + ".sml");
  vlr_test::RunProgram({"/bin/rm", "-rf", dir}, {}, true);
}

}  // namespace
