// Runs the generator into a fresh temporary folder and reads what it wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sample_files.h"

namespace synth_test {

// Section -> key -> value of a parameter file.
using Params = std::map<std::string, std::map<std::string, std::string>>;

struct SynthRun {
  std::string dir;      // ends with '/'
  std::string product;  // full path of the product
  Params truth;
  int exit_code = -1;
};

// Runs envisat_synth with `args` (besides --out) into a new temporary folder (see remove_run).
SynthRun run_synth(const std::string& args);
void remove_run(const SynthRun& run);

std::vector<uint8_t> read_file(const std::string& path);
std::string read_text(const std::string& path);
// Runs a shell command; returns its exit status.
int shell(const std::string& command);

// Big-endian 16-bit integer.
int16_t be16(const uint8_t* p);

// Number in the truth file; NaN when the key is missing.
double truth_number(const Params& truth, const std::string& section, const std::string& key);

}  // namespace synth_test
