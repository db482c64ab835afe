// The executable as the host sees it: exit status, "Process.log", error and working files.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "entry/entry.h"
#include "installation.h"

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

using namespace vlr_test;

namespace {

// Rule of 160 asterisks that frames the END record in the expected log text built below.
const std::string kStars(160, '*');
// Identification text that opens every error record in Process.log; expected logs compare it byte
// for byte, trailing space included.
const std::string kId = "Veloran Base ENVI 4.2.000 Aug 30 2010 ";

// Each test gets a fresh TempInstallation, and SetUp writes the host files before any run; log()
// reads Process.log in the working folder and errorFile() reads the "_error" file beside the
// working file.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override { inst_.hostFiles(); }
  std::string log() const { return ReadFile(inst_.working() + "Process.log"); }
  std::string errorFile() const { return ReadFile(inst_.workingFile() + "_error"); }
  TempInstallation inst_;
};

// Runs ending before any driver starts; without catalogs only standard error tells the code.
TEST_F(Tool, RunsEndingBeforeTheDriver) {
  const std::string ini = inst_.root() + "/Veloran_configuration.ini";
  // The installed configuration text, kept so each case can write it back after a case that
  // removed or damaged it.
  const std::string good = ReadFile(ini);
  // kInitDir leaves the environment as is, kNone blanks VELORAN_INIT_DIR, and kWindir also points
  // windir at the installation root.
  enum Init { kInitDir, kNone, kWindir };  // where the installation is named
  const struct {
    const char* what;
    std::string command;
    int code;
    std::string text;  // in Process.log when `logged`, else on standard error
    bool logged;
    Init init = kInitDir;
    std::string configuration = "";  // empty: the installed one; "-": none
  } cases[] = {
      {"unknown command word", "main_Import_ESA#x", 456963,
       kId + " [ERROR ID : 456963]\n  INVALID INPUT [Unknown command; the tool", true},
      {"a command word without its hash", "main_import_ESA x", 456963, "[ERROR ID : 456963]", true},
      {"no installation", "main_import_ESA#x", 783360,
       "AN ERROR OCCUR DURING Veloran INIT  : [783360]\n [EC : 783360]\nwindir\n", false, kNone},
      {"installation named by windir", "main_Import_ESA#x", 456963, "[ERROR ID : 456963]", true,
       kWindir},
      {"no configuration", "main_import_ESA#x", 261122, ini + "\n", false, kInitDir, "-"},
      {"thirteen configuration lines", "main_import_ESA#x", 783360, "[783360]\n [EC : 783360]\n",
       false, kInitDir, good.substr(0, good.rfind("NaN"))},
      {"an over-long configuration line", "main_import_ESA#x", 783360, "too long\n", false,
       kInitDir, std::string(600, 'w') + "/\n" + good},
      {"empty argument text", "main_import_ESA#", 261122, "[ERROR ID : 261122]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log, the error file and the configuration are removed before every case, so nothing an
    // earlier case wrote can satisfy the checks or the Exists expectations.
    std::remove((inst_.working() + "Process.log").c_str());
    std::remove((inst_.workingFile() + "_error").c_str());
    std::remove(ini.c_str());
    // "-" leaves no configuration, empty writes the installed text back, and any other text is
    // written as given, such as 600 'w' characters ahead of the good lines.
    if (c.configuration != "-") WriteFile(ini, c.configuration.empty() ? good : c.configuration);
    std::map<std::string, std::string> env;
    if (c.init != kInitDir) env["VELORAN_INIT_DIR"] = "";
    if (c.init == kWindir) env["windir"] = inst_.root();
    const RunResult r = inst_.run(c.command, env);
    // Every case here exits with 255 whatever its error code; the code itself shows only as "[EC :
    // code]" in the text.
    EXPECT_EQ(r.status, 255);
    const std::string code = std::to_string(c.code);
    // Unlogged cases report on standard error alone and must leave neither Process.log nor an
    // error file.
    if (!c.logged) {
      EXPECT_THAT(r.err, AllOf(HasSubstr(c.text), HasSubstr("[EC : " + code + "]\n")));
      EXPECT_FALSE(Exists(inst_.working() + "Process.log"));
      EXPECT_FALSE(Exists(inst_.workingFile() + "_error"));
      continue;
    }
    EXPECT_THAT(log(), HasSubstr(c.text));
    // No START record means the run ended before any driver began.
    EXPECT_THAT(log(), Not(HasSubstr("START :")));
    EXPECT_THAT(errorFile(), HasSubstr("[EC : " + code + "]"));
  }
}

// Closed descriptors lend no numbers to logs; "Process.trace_save" asks for dated trace copies.
TEST(ToolLogs, ErrorLinesStayOutOfTheLogsAndTheTraceIsArchivedOnRequest) {
  // closed lists the descriptors the child starts without, trace turns on the installation's
  // trace, and save also asks for a copy.
  const struct {
    std::vector<int> closed;
    bool trace, save;
  } cases[] = {{{2}, false, false}, {{1}, true, false}, {{0, 1, 2}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.closed.size()) + " closed, trace " + std::to_string(c.trace));
    TempInstallation inst(c.trace);
    inst.hostFiles();
    if (c.save) WriteFile(inst.working() + "Process.trace_save", "");
    // The command word is unknown, so each case ends with error 456963.
    const RunResult r = inst.run("main_convert#x###Veloran###tail", {}, c.closed);
    EXPECT_EQ(r.status, 255);
    const std::string log = ReadFile(inst.working() + "Process.log");
    // The error recorder's lines go to the standard error stream only.
    EXPECT_THAT(log, Not(HasSubstr("[EC : ")));
    EXPECT_THAT(log, HasSubstr(kId + " [ERROR ID : 456963]\n  INVALID INPUT [Unknown command"));
    EXPECT_THAT(log, HasSubstr("\nEND :  -  "));
    EXPECT_THAT(ReadFile(inst.workingFile() + "_error"), HasSubstr("[EC : 456963]"));
    if (!c.trace) continue;
    const std::string trace = ReadFile(inst.working() + "Process.trace");
    EXPECT_EQ(trace.substr(0, 15), "OpenTrace 1  2\n");
    EXPECT_THAT(trace, Not(HasSubstr("[EC : ")));
    EXPECT_THAT(trace, HasSubstr("[main_convert#x]\n"));
    EXPECT_THAT(trace, HasSubstr("\nERROR : INVALID INPUT [Unknown command"));
    EXPECT_THAT(trace, HasSubstr("FILE=main_import_ASAR"));
    if (!c.save) {
      // Checked only when no copy is requested.
      EXPECT_THAT(ReadFile(inst.working() + "_cerr.txt"), HasSubstr("[EC : 456963]"));
    }
    const std::string names = RunProgram({"/bin/ls", inst.working()}, {}, true).out;
    EXPECT_THAT(names, HasSubstr("_trace.txt"));
    // Only names of this form in the folder listing count; one is expected with a save request,
    // none otherwise.
    const std::regex archive(R"(Process\d{14}\.\d{6}\.trace)");
    const std::vector<std::string> archives(
        std::sregex_token_iterator(names.begin(), names.end(), archive),
        std::sregex_token_iterator());
    ASSERT_EQ(archives.size(), c.save ? 1u : 0u);
    if (c.save) {
      // The copy is taken after the closing records.
      EXPECT_EQ(ReadFile(inst.working() + archives[0]), trace);
      EXPECT_THAT(trace, HasSubstr("\nEND :  -  "));
    }
  }
}

// What each way a stand-in driver ends leaves for the host.
int driverNotSelected(const char*) {
  // Ends the process at once with 99, a code no case expects, so reaching the driver its command
  // word did not select fails the exit-code check.
  std::_Exit(99);
}

TEST_F(Tool, EntryEndsTheRunAsTheDriverEnds) {
  // <TIME> marks where local times stand once MaskLocalTimes has run on the log.
  const std::string closing = "\n\n- -   " + kId + "\n\n<TIME>\n\nERROR :\n   \n\n";
  const std::string end = "\n" + kStars + "\nEND :  -  -  <TIME>\n" + kStars + "\n\n";
  const std::string blanks = "\n" + std::string(66, ' ') + "\n" + std::string(66, ' ') + "\n";
  const std::string readLog = "\n\n" + kId +
                              " [ERROR ID : 4]\n  PROCESSING LIBRARY ERROR [A file could not be "
                              "read; check that it is complete and readable]\n   \n\n" +
                              closing + end;
  const std::string readFile =
      "-1\nPROCESSING LIBRARY ERROR\nA file could not be read; check that it is complete and "
      "readable [EC : 4]\n" +
      blanks;
  const std::string exceptionLog = "\n\n" + kId +
                                   " [ERROR ID : 913920]\n  UNEXPECTED INTERNAL ERROR []\n   \n\n" +
                                   closing + end;
  // An error file holds "-1", the error class, the message with its code, then two lines of 66
  // spaces.
  const std::string exceptionFile = "-1\nUNEXPECTED INTERNAL ERROR\n [EC : 913920]\n" + blanks;
  const std::string successLog = "\n\nSUCCESSFUL\n\n<TIME>\n\n" + end;
  const struct {
    const char* name;
    bool multilook;  // the command word that selects the driver
    int (*driver)(const char*);
    int status;
    // Refers to the strings above, which outlive the loop.
    const std::string& log;
    std::string errorFile;  // empty: none is written
  } cases[] = {
      {"success", false, [](const char*) { return 0; }, 0, successLog, ""},
      {"driver code", true, [](const char*) { return 4; }, 4, readLog, readFile},
      {"standard exception", false, [](const char*) -> int { throw std::runtime_error("escaped"); },
       255, exceptionLog, exceptionFile},
      {"other exception", false, [](const char*) -> int { throw 42; }, 255, exceptionLog,
       exceptionFile}};
  inst_.useInProcess();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((inst_.working() + "Process.log").c_str());
    std::remove((inst_.workingFile() + "_error").c_str());
    // Host files are written again each case, because a successful run leaves no working file.
    inst_.hostFiles();
    std::string program = "import_wss",
                command = std::string(c.multilook ? "main_multilook_WSS#" : "main_import_ESA#") +
                          "args.txt";
    // RunEntry takes writable char pointers, so argv points into local strings; argc is 2.
    char* argv[] = {&program[0], &command[0], nullptr};
    // The driver under test sits in the slot its command word selects; the other slot gets
    // driverNotSelected, e.g. multilook cases put c.driver first.
    const vlr::EntryDrivers drivers = c.multilook ? vlr::EntryDrivers{c.driver, driverNotSelected}
                                                  : vlr::EntryDrivers{driverNotSelected, c.driver};
    // RunEntry runs in a child process and its return becomes the exit code, so a thrown
    // std::runtime_error or int must show as 255 with error 913920.
    EXPECT_EXIT(std::_Exit(vlr::RunEntry(2, argv, drivers)), ::testing::ExitedWithCode(c.status),
                "");
    EXPECT_EQ(MaskLocalTimes(log()), c.log);
    if (c.errorFile.empty()) {
      EXPECT_FALSE(Exists(inst_.workingFile() + "_error"));
      EXPECT_FALSE(Exists(inst_.workingFile()));
    } else {
      EXPECT_EQ(errorFile(), c.errorFile);
      // The working file is the error file with "Starting" kept after the leading "-1" line:
      // "-1\nPROCESSING…" becomes "-1\nStarting\nPROCESSING…".
      EXPECT_EQ(ReadFile(inst_.workingFile()), "-1\nStarting\n" + c.errorFile.substr(3));
    }
  }
}

}  // namespace
