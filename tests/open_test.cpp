#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/services.h"
#include "tests/test_files.h"

namespace nocturo {
namespace {

using test_files::MakeScratchFolder;
using test_files::ReadFile;
using test_files::RemoveTree;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A stand-in opener first on PATH that records its arguments.
class RecordingOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeScratchFolder("open");
    ASSERT_FALSE(dir_.empty());
    std::ofstream script(dir_ + "/xdg-open");
    script << "#!/bin/sh\n"
              "printf '%s' \"$#\" > \"" << dir_ << "/argc.tmp\"\n"
              "printf '%s' \"$1\" > \"" << dir_ << "/arg.tmp\"\n"
              "mv \"" << dir_ << "/argc.tmp\" \"" << dir_ << "/argc\"\n"
              "mv \"" << dir_ << "/arg.tmp\" \"" << dir_ << "/arg\"\n";
    script.close();
    chmod((dir_ + "/xdg-open").c_str(), 0755);
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    RemoveTree(dir_);
  }
  bool WaitForRecord() {
    for (int i = 0; i < 500; ++i) {
      if (Exists(dir_ + "/arg")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string dir_, old_path_;
};

TEST_F(RecordingOpener, ReceivesTheTextByteForByteAsOneArgumentAndRunsNothing) {
  const std::string text = NOCTURO_SURVEY_SITE "/cgi-bin/runquery.pl?coordinates=J2000.0"
                           "&SURVEY=DSS&Position=M 82; touch " + dir_ + "/x $(touch " + dir_ +
                           "/y) `touch " + dir_ + "/z` \"q\" 'q' \\ * ~ |&pixels=1,2";
  OpenWithDesktop(text);
  ASSERT_TRUE(WaitForRecord());
  EXPECT_EQ(ReadFile(dir_ + "/argc"), "1");
  EXPECT_EQ(ReadFile(dir_ + "/arg"), text);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Exists(dir_ + "/x"));
  EXPECT_FALSE(Exists(dir_ + "/y"));
  EXPECT_FALSE(Exists(dir_ + "/z"));
}

TEST_F(RecordingOpener, LeavesNoChildBehind) {
  OpenWithDesktop("https://example.org/");
  // The opener was started by an intermediate process that is already
  // reaped, so this process has no child left to become a zombie.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(WaitForRecord());
  EXPECT_EQ(ReadFile(dir_ + "/arg"), "https://example.org/");
}

TEST(OpenWithDesktop, AMissingOpenerIsNotAnError) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", "/nonexistent", 1);
  OpenWithDesktop("https://example.org/");  // must neither throw nor hang
  setenv("PATH", saved.c_str(), 1);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace nocturo
