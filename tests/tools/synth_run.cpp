/*
 * Runs the envisat_synth generator through the shell into a new mkdtemp folder and sends its
 * console output to synth.log there. On a zero exit it parses synth_truth.txt into section/key
 * maps and builds the product path from the folder and the truth's Scene Product name. Callers
 * then read files, look up numbers with truth_number, and delete the folder with remove_run.
 */
#include "synth_run.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace synth_test {

namespace {

// Parses an INI-like file. A line starting with '[' opens the section named up to the first ']'.
// Later lines split at the first '=' into a key and value, with spaces trimmed from both. Lines
// before any section or without '=' are skipped, a repeated key keeps its last value, and an
// unreadable file gives an empty map.
Params read_params(const std::string& path) {
  Params p;
  std::ifstream f(path);
  std::string line, section;
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  while (std::getline(f, line)) {
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (section.empty() || eq == std::string::npos) continue;
    p[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return p;
}

}  // namespace

int shell(const std::string& command) {
  const int st = std::system(command.c_str());
  // The status is decoded only for a normal exit, so a launch failure and a death by signal both
  // give -1.
  if (st == -1 || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st);
}

SynthRun run_synth(const std::string& args) {
  SynthRun r;
  std::string tmpl = (std::filesystem::temp_directory_path() / "synthXXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it is given the string's own buffer. On failure the
  // run keeps exit_code -1 and an empty dir.
  if (mkdtemp(&tmpl[0]) == nullptr) return r;
  r.dir = tmpl + "/";
  r.exit_code = shell(std::string(ENVISAT_SYNTH) + " --out " + r.dir + " " + args + " > " + r.dir +
                      "synth.log 2>&1");
  if (r.exit_code == 0) {
    r.truth = read_params(r.dir + "synth_truth.txt");
    r.product = r.dir + r.truth["Scene"]["Product"];
  }
  return r;
}

void remove_run(const SynthRun& run) {
  std::error_code ec;
  if (!run.dir.empty()) std::filesystem::remove_all(run.dir, ec);
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

int16_t be16(const uint8_t* p) {
  return static_cast<int16_t>((p[0] << 8) | p[1]);
}

double truth_number(const Params& truth, const std::string& section, const std::string& key) {
  const auto s = truth.find(section);
  if (s == truth.end()) return std::nan("");
  const auto v = s->second.find(key);
  return v == s->second.end() ? std::nan("") : std::atof(v->second.c_str());
}

}  // namespace synth_test
