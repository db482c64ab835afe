// A scratch directory per test, and small file utilities.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a fresh directory from mkdtemp, which TearDown deletes.
class MetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vlr_metadata_XXXXXX";
    // ASSERT ends SetUp, and with it the test, if the directory cannot be created.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The single quotes keep the path as one shell word.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void spit(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    // The search restarts one past each hit, so overlapping matches count: "aaa" in "aaaa" gives
    // 2. An empty `what` gives text.size()+1.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  std::string dir_;
};
