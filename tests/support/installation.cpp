/*
 * Test helpers for running the tool as a separate process. RunProgram builds a child's environment
 * and argument list, starts it with posix_spawn with stdout and stderr sent to temporary files,
 * waits for it, and returns the exit status and both outputs. TempInstallation makes a scratch
 * directory and fills it with the make-installation script. Its run() starts the tool with an
 * environment that points VELORAN_INIT_DIR at that directory and removes the other VELORAN
 * variables. The destructor deletes the directory tree.
 */
#include "installation.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

// Lets RunProgram copy this process's own environment into the child's.
extern char** environ;

namespace vlr_test {

std::string SourceDir() {
  return VLR_SOURCE_DIR;
}
std::string ToolPath() {
  return VLR_TOOL_PATH;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The `{}` end iterator makes this read the whole stream; a file that cannot be opened reads as
  // an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  // trunc replaces any earlier content; binary mode leaves newlines untranslated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string MaskLocalTimes(const std::string& text) {
  static const std::regex kLocalTime(R"([A-Za-z]{3} [A-Za-z]{3} \d\d \d\d:\d\d:\d\d \d{4})");
  return std::regex_replace(text, kLocalTime, "<TIME>");
}

bool Exists(const std::string& path) {
  struct stat st;
  // True for any entry that stat can reach, directories included.
  return stat(path.c_str(), &st) == 0;
}

RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env, bool inheritEnvironment,
                     const std::vector<int>& closedDescriptors) {
  // A map lets later entries override inherited ones, and it hands the child its variables sorted
  // by name.
  std::map<std::string, std::string> vars;
  // The loop condition includes inheritEnvironment, so nothing is inherited when it is false.
  for (char** e = environ; inheritEnvironment && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // The split is at the first '=', so a value may itself contain '='; entries without '=' are
    // dropped.
    if (eq) vars[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  // An empty value removes the variable, so this function cannot pass a variable set to the empty
  // string.
  for (const auto& [name, value] : env) {
    if (value.empty())
      vars.erase(name);
    else
      vars[name] = value;
  }
  // envp and cargv point into these strings, so the strings must stay alive until posix_spawn
  // returns.
  std::vector<std::string> envStrings;
  for (const auto& kv : vars) envStrings.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  char outName[] = "/tmp/vlr_out_XXXXXX";
  char errName[] = "/tmp/vlr_err_XXXXXX";
  const int outFd = mkstemp(outName);
  const int errFd = mkstemp(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each of descriptors 1 and 2 is redirected to its temporary file unless the caller closes it.
  for (const int fd : {1, 2}) {  // captured unless closed
    if (std::count(closedDescriptors.begin(), closedDescriptors.end(), fd) == 0)
      posix_spawn_file_actions_adddup2(&actions, fd == 1 ? outFd : errFd, fd);
  }
  // The close actions run after the redirects, so closing 1 leaves the child with no stdout at
  // all.
  for (int fd : closedDescriptors) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid;
  RunResult r;
  // cargv[0] is used as a path with no PATH search. If the spawn fails, status stays -1 and out
  // and err are the empty temp files.
  if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), envp.data()) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal also reports -1.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  close(errFd);
  // The files are read again by name after the parent's descriptors are closed, then unlinked so
  // that nothing is left in /tmp.
  r.out = ReadFile(outName);
  r.err = ReadFile(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

// Builds an argument list such as bash, make-installation, [--trace], --bin, the bin directory,
// and the new root. A failing script throws with its stderr in the message.
TempInstallation::TempInstallation(bool trace) {
  char name[] = "/tmp/vlr_inst_XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = name;
  std::vector<std::string> argv = {"/bin/bash", SourceDir() + "/scripts/make-installation"};
  if (trace) argv.push_back("--trace");
  argv.insert(argv.end(), {"--bin", VLR_BIN_DIR, root_});
  const RunResult r = RunProgram(argv, {}, true);
  if (r.status != 0) throw std::runtime_error("make-installation failed: " + r.err);
}

TempInstallation::~TempInstallation() {
  RunProgram({"/bin/rm", "-rf", root_}, {}, true);
}

std::string TempInstallation::writeArguments(const std::vector<std::string>& arguments,
                                             const std::string& name) const {
  // For {"-a","b"} this gives "ARGUMENTS\n-a\nb\n"; an argument containing a newline would turn
  // into two lines.
  std::string content = "ARGUMENTS\n";
  for (const auto& a : arguments) content += a + "\n";
  const std::string path = working() + name;
  WriteFile(path, content);
  return path;
}

void TempInstallation::hostFiles(int percent, const std::string& message) const {
  // The defaults give "0\nStarting\n"; the second call creates an empty "Process.working_batch_ok"
  // next to it.
  WriteFile(workingFile(), std::to_string(percent) + "\n" + message + "\n");
  WriteFile(workingFile() + "_batch_ok", "");
}

namespace {

std::map<std::string, std::string> toolEnvironment(const std::string& root,
                                                   const std::map<std::string, std::string>& env) {
  // Empty values make RunProgram remove these variables from the inherited environment; the
  // caller's env is applied afterwards, so it can override or remove any of them.
  std::map<std::string, std::string> e = {
      {"VELORAN_INIT_DIR", root},   {"VELORAN_WORKING_DIR", ""},      {"VELORAN_BATCH_DIR", ""},
      {"VELORAN_WORKING_FILE", ""}, {"VELORAN_GCP_DATABASE_DIR", ""}, {"windir", ""}};
  for (const auto& kv : env) e[kv.first] = kv.second;
  return e;
}

}  // namespace

RunResult TempInstallation::run(const std::string& command,
                                const std::map<std::string, std::string>& env,
                                const std::vector<int>& closed) const {
  // The whole command string is passed as a single argument, not split on spaces.
  return RunProgram({ToolPath(), command}, toolEnvironment(root_, env), true, closed);
}

void TempInstallation::useInProcess() const {
  // Overwrites this process's environment, which affects only code that reads these variables
  // afterwards.
  setenv("VELORAN_INIT_DIR", root_.c_str(), 1);
  for (const char* name : {"VELORAN_WORKING_DIR", "VELORAN_BATCH_DIR", "VELORAN_WORKING_FILE",
                           "VELORAN_GCP_DATABASE_DIR"})
    unsetenv(name);
}

}  // namespace vlr_test
