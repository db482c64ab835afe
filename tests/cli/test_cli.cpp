// The command line: its pieces in process, then end to end against the generator's truth.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

#include "cli/aux_choice.h"
#include "cli/cli_options.h"
#include "cli/host_child.h"
#include "cli/progress_display.h"
#include "cli/run_summary.h"
#include "host_run.h"
#include "truth_math.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;
using truth::Sec85;
using namespace vlr::cli;
using namespace vlr_test;

// ParseAuxFileName fills created from the first date and time pair after the type, then validFrom
// and validTo from the next two pairs, and returns false when the name is not of the type asked
// for.
TEST(AuxFileNames, DatesAreReadFromEsaNames) {
  AuxFileName a;
  ASSERT_TRUE(ParseAuxFileName("ASA_XCA_AXVIEC20031217_140353_20030211_000000_20041231_000000",
                               "ASA_XCA", a));
  // Comparing the three as one tuple shows all of them in a single failure message.
  EXPECT_EQ(
      std::make_tuple(a.created, a.validFrom, a.validTo),
      std::make_tuple(Sec85(2003, 12, 17, 14, 3, 53), Sec85(2003, 2, 11), Sec85(2004, 12, 31)));
  // A ".txt" ending after the last pair is still accepted, and a leap day at 23:59:59 converts to
  // that exact second.
  ASSERT_TRUE(ParseAuxFileName("ASA_INS_AXVIEC20080229_120000_20080229_235959_20090101_000000.txt",
                               "ASA_INS", a));
  EXPECT_EQ(a.validFrom, Sec85(2008, 2, 29, 23, 59, 59));

  // Each name must be refused: the type must match the one asked for, all three pairs must be
  // present, the date must exist in the calendar (so 20030231 fails), every field must be digits,
  // and a bare character after the last pair is refused even though ".txt" was accepted above.
  for (const char* bad : {
           "ASA_INS_AXVIEC20031217_140353_20030211_000000_20041231_000000",   // other type
           "ASA_XCA_AXVIEC20031217_140353_20030211_000000",                   // cut short
           "ASA_XCA_AXVIEC20031217_140353_20030231_000000_20041231_000000",   // 31 February
           "ASA_XCA_AXVIEC20031217_140353_20031311_000000_20041231_000000",   // month 13
           "ASA_XCA_AXVIEC20031217_140353_2003021x_000000_20041231_000000",   // not a digit
           "ASA_XCA_AXVIEC20031217_140353_20030211_000000_20041231_000000X",  // trailing text
       })
    EXPECT_FALSE(ParseAuxFileName(bad, "ASA_XCA", a)) << bad;
}

// Traced on this list: on 2003-03-01 only the first XCA file has begun; on 2003-07-01 the first
// two both cover and the one created in 2005 wins; on 2004-01-01 those two have just stopped and
// the third has just started; 2005-01-01 is the third's stop, and 2002-12-31 23:59:59 is before
// every start. The INS file covers every date but has the wrong type, and README.txt does not have
// the layout at all.
TEST(AuxFileNames, ChoiceCoversTheDateAndPrefersTheLatestCreated) {
  const std::vector<std::string> names = {
      "ASA_XCA_AXVIEC20030101_000000_20030101_000000_20040101_000000",
      "ASA_XCA_AXVIEC20050101_000000_20030601_000000_20040101_000000",  // reprocessed
      "ASA_XCA_AXVIEC20040301_000000_20040101_000000_20050101_000000",
      "ASA_INS_AXVIEC20090101_000000_20000101_000000_20100101_000000",
      "README.txt",
  };
  const struct {
    double t;
    const char* chosen;  // nullptr: none valid
  } cases[] = {
      {Sec85(2003, 3, 1), "ASA_XCA_AXVIEC20030101_000000_20030101_000000_20040101_000000"},
      {Sec85(2003, 7, 1), "ASA_XCA_AXVIEC20050101_000000_20030601_000000_20040101_000000"},
      // The stop is excluded, the start included.
      {Sec85(2004, 1, 1), "ASA_XCA_AXVIEC20040301_000000_20040101_000000_20050101_000000"},
      {Sec85(2005, 1, 1), nullptr},
      {Sec85(2002, 12, 31, 23, 59, 59), nullptr},
  };
  for (const auto& c : cases) {
    AuxFileName a;
    // A case with no choice becomes "none" on both sides, so a wrong pick and a missed pick both
    // show up as a string mismatch.
    const std::string chosen = ChooseAuxFile(names, "ASA_XCA", c.t, a) ? a.name : "none";
    EXPECT_EQ(chosen, c.chosen ? c.chosen : "none") << c.t;
  }
}

// Each refused line must give false and an error holding the reason. Options depend on the
// command: --tiff is unknown to import but known to multilook, and --saturation or --spacing given
// alone ask for the option they need.
TEST(CommandLineOptions, CommandLinesThatCannotRunAreRefusedWithTheReason) {
  const struct {
    std::vector<const char*> args;
    const char* reason;
  } cases[] = {
      {{"import"}, "needs a PRODUCT"},
      {{"import", "p", "q"}, "unexpected argument 'q'"},
      {{"import", "p", "--bogus"}, "unknown option '--bogus'"},
      {{"import", "p", "--tiff"}, "unknown option '--tiff'"},
      {{"import", "p", "-o"}, "needs a value"},
      {{"import", "p", "-o", ""}, "must not be empty"},
      {{"multilook", "p"}, "--orbit FILE"},
      {{"multilook", "p", "--orbit", "o", "--saturation", "5"}, "add --tiff"},
      {{"multilook", "p", "--orbit", "o", "--tiff", "--saturation", "0"}, "above 0"},
      {{"multilook", "p", "--orbit", "o", "--tiff", "--saturation=51"}, "at most 50"},
      {{"multilook", "p", "--orbit", "o", "--tiff=1"}, "takes no value"},
      {{"multilook", "p", "--orbit", "o", "--geocode=utm"}, "EPSG code, not 'utm'"},
      {{"multilook", "p", "--orbit", "o", "--geocode", "--spacing", "-75"}, "positive number"},
      {{"multilook", "p", "--orbit", "o", "--spacing", "75"}, "add --geocode"},
      {{"export", "p"}, "unknown command 'export'"},
  };
  for (const auto& c : cases) {
    // The program name comes first, as in a real argv, so each case lists only what follows it.
    std::vector<const char*> argv = {"import_wss"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options o;
    std::string error;
    // The command word is streamed so that a failing case can be told apart.
    EXPECT_FALSE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error))
        << c.args[0];
    EXPECT_THAT(error, HasSubstr(c.reason));
  }

  // One accepted multilook line: a value may follow '=' or come as the next argument, and "--"
  // ends the options, so the following "-odd name" is read as the product.
  const char* argv[] = {"import_wss", "multilook", "--slant",   "--tiff", "--saturation=2.5",
                        "--geocode",  "4326",      "--spacing", "0.001",  "--orbit",
                        "orbit",      "--",        "-odd name"};
  Options o;
  std::string error;
  // 13 is the element count of argv above.
  ASSERT_TRUE(ParseCommandLine(13, argv, o, error)) << error;
  // --slant leaves groundRange false; the EPSG code and the spacing come from --geocode and
  // --spacing.
  EXPECT_EQ(
      std::make_tuple(o.geocode, o.mapEpsg, o.mapSpacing, o.product, o.groundRange, o.saturation),
      std::make_tuple(true, 4326, 0.001, std::string("-odd name"), false, 2.5));
}

// ReadErrorFile returns the number in "[EC : N]" and builds the message from the title, ": ", the
// text without that bracket, and the extra line in parentheses; the leading "-1" and the trailing
// empty and blank lines add nothing.
TEST(HostErrorFile, CodeTitleTextAndExtraLinesAreRead) {
  const std::string name = testing::TempDir() + "vlr_error_file";
  // As the error recorder writes it, ending with an empty line and two blank lines.
  WriteFile(name, "-1\nINVALID INPUT\nAn argument is not valid [EC : 456962]\nDOR_VOR\n\n" +
                      std::string(66, ' ') + "\n" + std::string(66, ' ') + "\n");
  std::string message;
  EXPECT_EQ(ReadErrorFile(name, message), 456962);
  EXPECT_EQ(message, "INVALID INPUT: An argument is not valid (DOR_VOR)");
  // A code without a text of its own (index -1).
  WriteFile(name, "-1\nBATCH RUN INTERRUPTED\n [EC : 326400]\n/tmp/w/Process.working\n\n");
  // With nothing before the bracket, the ": text" part is dropped and the title is followed
  // directly by the parenthesised line.
  EXPECT_EQ(ReadErrorFile(name, message), 326400);
  EXPECT_EQ(message, "BATCH RUN INTERRUPTED (/tmp/w/Process.working)");
  std::remove(name.c_str());
  // Once the file is gone, the reader gives 0 for the code.
  EXPECT_EQ(ReadErrorFile(name, message), 0);
}

// 1023 stays in bytes; 1536 is 1.5 times 1024 and 3ull << 30 is three times 1024 cubed, each
// printed with one decimal in the largest unit it reaches.
TEST(RunSummary, SizesInTheirLargestWholeUnit) {
  EXPECT_EQ(std::make_tuple(HumanSize(0), HumanSize(1023), HumanSize(1536), HumanSize(3ull << 30)),
            std::make_tuple("0 B", "1023 B", "1.5 KB", "3.0 GB"));
}

// On 80 columns a long title is cut to fit the bar in 79; success ends with a full bar.
TEST(ProgressBar, ALongTitleIsCutToTheLineAndTheBarEndsFull) {
  // tmpfile gives a file that is removed on fclose, so the test leaves nothing behind.
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ProgressDisplay bar(f, true, false);
  // A 200-character title is far wider than the line and is cut: 46 characters, " [", 26 bar cells
  // and "] 0 %" make 79 columns.
  bar.step(std::string(200, 't'));
  // finish(true) redraws the line as "Done" with all 26 cells filled and ends it with a newline.
  bar.finish(true);
  // The writes left the position at the end, so it is rewound before reading.
  std::rewind(f);
  char text[512];
  // 512 bytes is more than the expected output, so one read gets all of it.
  const size_t n = std::fread(text, 1, sizeof text, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "\r\033[K" + std::string(46, 't') + " [" + std::string(26, '-') +
                                      "] 0 %\r\033[KDone [" + std::string(26, '#') + "] 100 %\n");
}

// The command line needs none of the host's variables.
const std::map<std::string, std::string> kNoHost = {{"VELORAN_INIT_DIR", ""},
                                                    {"VELORAN_WORKING_DIR", ""},
                                                    {"VELORAN_BATCH_DIR", ""},
                                                    {"VELORAN_WORKING_FILE", ""},
                                                    {"windir", ""}};

// Fixture for runs of the tool as a separate process, all on one tiny descending scene from the
// generator.
class CommandLineRuns : public HostRunTest {
 protected:
  static const synth_test::SynthRun& synth() { return scene("--size tiny --pass descending"); }
  // Looks up one key of one section in the scene's truth, as text; callers convert it with stol or
  // stod.
  static std::string truth(const std::string& section, const std::string& key) {
    return Truth(synth(), section, key);
  }
  // An installed copy of the tool whose auxiliary list is the generator's.
  static const std::string& prefix() {
    // A function-local static, so the copy is built the first time any case asks for it and is
    // then shared by every later case in the process.
    static const std::string p = [] {
      const std::string prefix = folder("prefix");
      fs::create_directories(prefix + "bin");
      // The copy gets the build's share tree beside its bin folder, and bin receives the tool and
      // main_delete_file.
      fs::copy(VLR_BUILD_DIR "/share", prefix + "share", fs::copy_options::recursive);
      fs::copy_file(ToolPath(), prefix + "bin/import_wss");
      fs::copy_file(VLR_BUILD_DIR "/bin/main_delete_file", prefix + "bin/main_delete_file");
      // Only this copy's auxiliary list is replaced by the generator's; the tool at ToolPath()
      // keeps the shipped list, which the no_listed_aux case relies on.
      useAuxiliaryListOf(synth(), prefix + "share/import_wss/des/");
      return prefix;
    }();
    return p;
  }
};

// One run of the tool: the arguments after the program name, the expected exit status, and the
// substrings that stderr (errHas) and stdout (outHas) must contain.
struct CliCase {
  const char* name;
  bool installedCopy;  // the copy whose auxiliary list is the generator's
  std::vector<std::string> args;
  // Refused inputs end with 1, command-line mistakes with 2, and missing listed auxiliary files
  // with 10.
  int status;
  std::vector<std::string> errHas;
  std::vector<std::string> outHas;
  std::vector<std::string> written;  // in the case's folder; empty: nothing at all
};

TEST_F(CommandLineRuns, CommandsWithDefaultsOptionsAndWrongInputs) {
  const std::string product = synth().product;
  const std::string scratch = folder("cases");
  // Folder names end in a separator, as the later dir + name joins show; swapping it for ':' gives
  // the folder as the summary prints it after "Written in ".
  std::string written = folder("import_defaults");
  written.back() = ':';
  // The product's file name without its last extension, which is the root of the default output
  // names; with no '.', rfind gives npos and the whole name is kept.
  std::string stem = fs::path(product).filename().string();
  stem = stem.substr(0, stem.rfind('.'));
  // Scene paths in the truth are relative to the scene's folder.
  const std::string orbit = synth().dir + truth("Scene", "OrbitFile");
  const std::string xca = synth().dir + truth("Scene", "XcaFile");
  const std::string ins = synth().dir + truth("Scene", "InsFile");
  const std::string aux = synth().dir;
  // A folder whose only calibration file is valid years before the product.
  const std::string staleAux = folder("stale_aux");
  fs::copy_file(ins, staleAux + fs::path(ins).filename().string());
  fs::copy_file(xca, staleAux + "ASA_XCA_AXVIEC20000101_000000_20000101_000000_20010101_000000");
  // The sensing start as text, which the no_valid_aux message must quote.
  const std::string sensingStart = truth("Scene", "SensingStartText");
  const std::string xcaName = fs::path(xca).filename().string();
  const std::string insName = fs::path(ins).filename().string();
  // Files that the output root "R" must produce; only their existence is checked, so other files
  // may be present too.
  const std::vector<std::string> slc = {"R",          "R.log",  "R1_slc",    "R1_slc.sml",
                                        "R3_slc.vrt", "R5_slc", "R5_slc.sml"};

  // clang-format off
  const std::vector<CliCase> cases = {
      {"import_defaults", true, {"import", product}, 0, {"Done", "100 %"},
       {"Written in " + written, stem + "5_slc.sml", "no corners"},
       {stem, stem + ".log", stem + "1_slc", stem + "1_slc.sml", stem + "5_slc"}},
      {"import_every_option", false,
       {"import", product, "-o", "R", "--orbit", orbit, "--xca", xca, "--ins", ins, "--quiet"},
       0, {}, {}, slc},
      {"import_aux_dir", false,
       {"import", product, "--output=R", "--aux-dir", aux, "--orbit", orbit}, 0,
       {xcaName, insName, "\nExtracting data 0 %\n", "\nDone 100 %\n"}, {"R1_slc"}, slc},
      {"multilook_defaults", true, {"multilook", product, "--orbit", orbit}, 0, {"100 %"},
       {stem + "_gr: ", "corners (lat, lon): NW"},
       {stem + "_gr", stem + "_gr.sml", stem + "_gr.hdr", stem + "5_slc", stem + ".log"}},
      {"multilook_every_option", false,
       {"multilook", product, "--orbit", orbit, "-o", "R", "--slant", "--tiff", "--saturation",
        "5", "--aux-dir", aux, "-q"},
       0, {}, {}, {"R_pwr", "R_pwr.sml", "R_pwr.tif", "R.log"}},
      // Refused before the run: a clear message, a non-zero status, nothing written.
      {"missing_product", false, {"import", scratch + "none.N1", "-o", "R"}, 1,
       {scratch + "none.N1: No such file or directory"}, {}, {}},
      {"product_is_an_orbit", false, {"import", orbit, "-o", "R"}, 1,
       {"is not an ASAR wide-swath SLC product"}, {}, {}},
      {"orbit_is_no_orbit", false, {"multilook", product, "--orbit", xca}, 1,
       {xca + " is not a DORIS orbit file"}, {}, {}},
      {"missing_orbit", false, {"import", product, "--orbit", scratch + "none"}, 1,
       {scratch + "none: No such file"}, {}, {}},
      {"no_valid_aux", false, {"import", product, "--aux-dir", staleAux}, 1,
       {"no ASA_XCA file in " + staleAux + " is valid at the product's sensing start " +
        sensingStart}, {}, {}},
      {"output_over_input", false, {"import", product, "-o", product}, 1,
       {"would overwrite the input " + product}, {}, {}},
      {"output_root_is_a_folder", false, {"import", product, "-o", "."}, 2,
       {"names a folder"}, {}, {}},
      {"output_folder_missing", false, {"import", product, "-o", "no/such/R"}, 1,
       {"does not exist"}, {}, {}},
      {"bad_option", false, {"import", product, "--ground"}, 2,
       {"unknown option '--ground'", "import_wss import --help"}, {}, {}},
      // The shipped list has no auxiliary files for the product: the code in words, the log kept.
      {"no_listed_aux", false, {"import", product, "-o", "R"}, 10,
       {"error 10: ", "--aux-dir", "R.log"}, {}, {"R.log"}},
      {"help_import", false, {"import", "--help"}, 0, {},
       {"usage: import_wss import PRODUCT", "--aux-dir DIR", "OUTROOT.log"}, {}},
      {"help_multilook", false, {"multilook", "-h"}, 0, {},
       {"usage: import_wss multilook PRODUCT --orbit FILE", "--saturation PCT", "--slant"}, {}},
      {"help", false, {"--help"}, 0, {}, {"import_wss import", "import_wss multilook"}, {}},
      {"version", false, {"--version"}, 0, {}, {"import_wss " VLR_VERSION "\n"}, {}},
  };
  // clang-format on
  std::map<std::string, RunResult> results;
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in a folder of its own, so relative outputs such as "R" and the leftover
    // check below see only that case.
    const std::string dir = folder(c.name);
    // env -C starts the tool with the case's folder as its working directory.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir,
                                     c.installedCopy ? prefix() + "bin/import_wss" : ToolPath()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Results are kept by case name for the summary checks after the loop; kNoHost blanks the host
    // variables in every run.
    const RunResult& r = results[c.name] = RunProgram(argv, kNoHost, true);
    EXPECT_EQ(r.status, c.status) << r.err;
    // stderr is captured rather than a terminal, so neither a carriage return nor the bar's escape
    // sequence may appear.
    EXPECT_EQ(r.err.find_first_of("\r\033"), std::string::npos);  // no terminal, no bar
    for (const std::string& s : c.errHas) EXPECT_THAT(r.err, HasSubstr(s));
    for (const std::string& s : c.outHas) EXPECT_THAT(r.out, HasSubstr(s));
    // Read as an implication: when the last argument is "--quiet", stderr must be empty; for any
    // other case the check passes.
    EXPECT_TRUE(c.args.back() != "--quiet" || r.err.empty()) << r.err;
    for (const std::string& w : c.written) EXPECT_TRUE(Exists(dir + w)) << w;
    // The run's private folder never stays; a refused run writes nothing.
    for (const std::string& name : FolderNames(dir)) {
      EXPECT_THAT(name, Not(HasSubstr(".import_wss-run-")));
      EXPECT_FALSE(c.written.empty()) << "left behind: " << name;
    }
  }
  // The list file of the import names the five rasters.
  const std::string dir = folder("import_every_option");
  std::string list;
  // The expected list is the full path of each raster, one per line, from dir + "R1_slc\n" to dir
  // + "R5_slc\n".
  for (int k = 1; k <= 5; ++k) list += dir + "R" + std::to_string(k) + "_slc\n";
  EXPECT_EQ(ReadFile(dir + "R"), list);
  // On a terminal the progress is a bar drawn again in place.
  const std::string cmd = prefix() + "bin/import_wss import " + product + " -o " + folder("tty");
  // script -qec runs the command on a pseudo-terminal and sends its typescript to /dev/null, so
  // the tool sees a terminal and its output reaches tty.out.
  const RunResult tty =
      RunProgram({"/usr/bin/script", "-qec", cmd + "R", "/dev/null"}, kNoHost, true);
  EXPECT_THAT(tty.out, HasSubstr("\r\033[KDone [")) << tty.status;

  // The summary's sizes and corners against the generator's truth.
  const std::string out = results["import_aux_dir"].out;
  for (int k = 1; k <= 5; ++k) {
    const std::string s = "SubSwath" + std::to_string(k);
    const std::string head = "R" + std::to_string(k) + "_slc: ";
    // Each raster's summary starts with its name and ": ", followed by its size and then its four
    // corners on the next line.
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    long lines = 0, samples = 0;
    double lat[4], lon[4];
    // All ten fields must be read, with the corners in the order NW, NE, SW, SE.
    ASSERT_EQ(std::sscanf(out.c_str() + at + head.size(),
                          "%ld lines x %ld samples\n  corners (lat, lon): NW (%lf, %lf) NE (%lf, "
                          "%lf) SW (%lf, %lf) SE (%lf, %lf)",
                          &lines, &samples, &lat[0], &lon[0], &lat[1], &lon[1], &lat[2], &lon[2],
                          &lat[3], &lon[3]),
              10)
        << out;
    // The size must match the truth's Records and Samples exactly.
    EXPECT_EQ(std::make_tuple(lines, samples),
              std::make_tuple(std::stol(truth(s, "Records")), std::stol(truth(s, "Samples"))));
    // A descending pass starts in the north looking west: far range is north-west.
    const char* corners[] = {"FirstFar", "FirstNear", "LastFar", "LastNear"};
    for (int i = 0; i < 4; ++i) {
      // Each corner may differ from the truth by at most 1e-3 degrees.
      EXPECT_NEAR(lat[i], std::stod(truth(s, std::string(corners[i]) + "Lat")), 1e-3) << corners[i];
      EXPECT_NEAR(lon[i], std::stod(truth(s, std::string(corners[i]) + "Lon")), 1e-3) << corners[i];
    }
  }
}

// Ctrl-C withdraws the run as a host does: it stops with its own error records.
TEST_F(CommandLineRuns, CtrlCStopsTheRunThroughTheWithdrawal) {
  // Enough lines that the run is still extracting when the signal comes.
  const synth_test::SynthRun& big = scene("--size small");
  const std::string dir = folder("interrupted");
  // The script starts the tool in argv[1] with the remaining arguments as its command and relays
  // its stderr. At the first line starting "Extracting data", while the tool still runs, it sends
  // SIGINT, then passes on the rest of stderr and the tool's exit status.
  const std::string script =
      "import signal, subprocess, sys\n"
      "p = subprocess.Popen(sys.argv[2:], cwd=sys.argv[1], stderr=subprocess.PIPE, text=True)\n"
      "err = ''\n"
      "for line in p.stderr:\n"
      "    err += line\n"
      "    if line.startswith('Extracting data') and p.poll() is None:\n"
      "        p.send_signal(signal.SIGINT)\n"
      "        break\n"
      "err += p.stderr.read()\n"
      "sys.stderr.write(err)\n"
      "sys.exit(p.wait())\n";
  const RunResult r = RunProgram({"/usr/bin/python3", "-c", script, dir, ToolPath(), "import",
                                  big.product, "-o", "R", "--aux-dir", big.dir},
                                 kNoHost, true);
  // Python's wait() gives a negative code when a signal killed the child, so 130 means the tool
  // caught SIGINT and ended with a status of its own.
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_THAT(r.err, HasSubstr("stopped by Ctrl-C (error 326400"));
  EXPECT_THAT(r.err, Not(HasSubstr("Done 100 %")));
  // The records kept beside the output; no list file of an unfinished import.
  EXPECT_THAT(ReadFile(dir + "R.log"), HasSubstr("[ERROR ID : 326400]"));
  // R.log stays, but the list file R, which a finished import writes, must not exist.
  EXPECT_FALSE(Exists(dir + "R"));
  // The private run folder is gone here too, as after a completed run.
  for (const std::string& name : FolderNames(dir))
    EXPECT_THAT(name, Not(HasSubstr(".import_wss-run-")));
}

}  // namespace
