#include "settings/ini_file.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nocturo {
namespace {

class IniFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::MakeScratchFolder("ini");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/orvane.ini";
  }
  void TearDown() override {
    chmod(dir_.c_str(), 0755);
    test_files::RemoveTree(dir_);
  }
  void Put(const std::string& text, const std::string& path = "") {
    std::ofstream(path.empty() ? path_ : path, std::ios::binary) << text;
  }
  std::string Get(const std::string& path = "") {
    return test_files::ReadFile(path.empty() ? path_ : path);
  }
  std::string Read(const char* key, const char* section = "orvane") {
    TIniFile ini(path_);
    return ini.ReadString(section, key, "ERROR");
  }
  int Entries() {
    std::string cmd = "ls -A '" + dir_ + "' | wc -l";
    FILE* p = popen(cmd.c_str(), "r");
    int n = -1;
    if (p && fscanf(p, "%d", &n) != 1) n = -1;
    if (p) pclose(p);
    return n;
  }
  std::string dir_, path_;
};

const char* const kKeys[] = {"imageWidth", "imageHeight", "imageScale", "rotation",
                             "top",        "left",        "filter_1",   "filter_2",
                             "filter_3",   "filter_4",    "filter_5",   "filter_6",
                             "filter_7",   "filter_8",    "filter_9",   "filter_10",
                             "filter_11"};

TEST_F(IniFixture, AFileWrittenFromScratchListsTheSectionAndKeysInOrder) {
  EXPECT_EQ(Read("imageWidth"), "ERROR");  // no file: the default
  TIniFile ini(path_);
  std::string expected = "[orvane]\n";
  for (const char* key : kKeys) {
    const std::string value = std::string(key) == "imageWidth" ? "" : "v_" + std::string(key);
    ini.WriteString("orvane", key, value);
    expected += std::string(key) + "=" + value + "\n";
  }
  EXPECT_EQ(Get(), expected);
  EXPECT_EQ(Read("imageWidth"), "");  // present and empty is not missing
  EXPECT_EQ(Read("filter_11"), "v_filter_11");
  EXPECT_EQ(Entries(), 1) << "no temporary file left behind";
}

TEST_F(IniFixture, AWriteChangesOnlyItsLineAndKeepsEverythingElse) {
  Put("; settings brought from elsewhere\n"
      "[other]\n"
      "imageWidth=1\n"
      "\n"
      "[orvane]\n"
      "rotation=5\n"
      "; a comment = not a key\n"
      "imageWidth=640\n"
      "imageWidth=999\n"
      "\n"
      "[last]\n"
      "x=y");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("orvane", "imageWidth", "ERROR"), "640");  // the first one counts
  ini.WriteString("orvane", "imageWidth", "800");
  ini.WriteString("orvane", "top", "-20");
  ini.WriteString("fresh", "k", "v");
  EXPECT_EQ(Get(),
            "; settings brought from elsewhere\n"
            "[other]\n"
            "imageWidth=1\n"
            "\n"
            "[orvane]\n"
            "rotation=5\n"
            "; a comment = not a key\n"
            "imageWidth=800\n"
            "imageWidth=999\n"
            "top=-20\n"
            "\n"
            "[last]\n"
            "x=y\n"
            "[fresh]\n"
            "k=v\n");
}

TEST_F(IniFixture, WindowsFilesReadAndKeepTheirLineEnds) {
  Put("[ ORVANE ]\r\n  ImageWidth = 800 \r\nFILTER_1=False\r\nimageScale=\"  1.5 \"\r\n"
      "rotation='0'\r\n;imageHeight=7\r\n");
  EXPECT_EQ(Read("imageWidth"), "800");
  EXPECT_EQ(Read("filter_1"), "False");
  EXPECT_EQ(Read("imageScale"), "  1.5 ");
  EXPECT_EQ(Read("rotation"), "0");
  EXPECT_EQ(Read("imageHeight"), "ERROR");  // commented out
  EXPECT_EQ(Read("imageWidth", "orvanex"), "ERROR");
  TIniFile ini(path_);
  ini.WriteString("orvane", "imageWidth", "1024");
  ini.WriteString("orvane", "top", "5");
  EXPECT_EQ(Get(),
            "[ ORVANE ]\r\nImageWidth=1024\r\nFILTER_1=False\r\nimageScale=\"  1.5 \"\r\n"
            "rotation='0'\r\n;imageHeight=7\r\ntop=5\r\n");
}

TEST_F(IniFixture, ARewrittenKeyLineIsNameEqualsValueAndOtherLinesStayByteForByte) {
  struct Case {
    const char* before;  // the key line as a hand-edited file has it
    const char* after;   // once "imageHeight" has been written with 480
  };
  const Case cases[] = {
      {"imageHeight = 480", "imageHeight=480"},
      {"imageHeight =480", "imageHeight=480"},
      {"\t IMAGEHEIGHT\t=  600  ", "IMAGEHEIGHT=480"},
      {"ImageHeight=\"480\"", "ImageHeight=480"},
      {"imageheight=", "imageheight=480"},
  };
  for (const Case& c : cases) {
    for (const char* eol : {"\r\n", "\n", ""}) {
      const std::string others = std::string("; width = kept\r\n[orvane]\r\n imageWidth = 640 \n");
      Put(others + c.before + eol);
      TIniFile ini(path_);
      ini.WriteString("orvane", "imageHeight", "480");
      EXPECT_EQ(Get(), others + c.after + eol) << c.before;
    }
  }
}

TEST_F(IniFixture, AByteOrderMarkIsReadPastAndKept) {
  const std::string bom = "\xEF\xBB\xBF";
  Put(bom + "[orvane]\r\nimageWidth=800\r\nfilter_2=true\r\n");
  EXPECT_EQ(Read("imageWidth"), "800");
  EXPECT_EQ(Read("filter_2"), "true");
  TIniFile ini(path_);
  ini.WriteString("orvane", "imageWidth", "1024");
  ini.WriteString("orvane", "top", "7");
  EXPECT_EQ(Get(), bom + "[orvane]\r\nimageWidth=1024\r\nfilter_2=true\r\ntop=7\r\n")
      << "one section, the mark still first";
  Put(bom);  // nothing but the mark
  TIniFile empty(path_);
  empty.WriteString("orvane", "rotation", "0");
  EXPECT_EQ(Get(), bom + "[orvane]\nrotation=0\n");
}

TEST_F(IniFixture, EachLineKeepsItsOwnLineEnd) {
  Put("[orvane]\r\na=1\nb=2\r\nc=3");
  TIniFile ini(path_);
  ini.WriteString("orvane", "a", "9");
  EXPECT_EQ(Get(), "[orvane]\r\na=9\nb=2\r\nc=3");
  ini.WriteString("orvane", "d", "4");  // the unterminated last line gets the file's line end
  EXPECT_EQ(Get(), "[orvane]\r\na=9\nb=2\r\nc=3\r\nd=4\r\n");
}

TEST_F(IniFixture, EveryValueWrittenReadsBackExactly) {
  const std::string values[] = {"",      "ERROR",  "error", " lead", "trail ", "\tboth\t",
                                "\"q\"", "'q'",    "\"",    "'",     "\"\"",   "a;b=c",
                                "[x]",   "\"half", "x'",    "  ",    "é ü"};
  for (const std::string& v : values) {
    TIniFile ini(path_);
    ini.WriteString("orvane", "imageScale", v);
    EXPECT_EQ(Read("imageScale"), v) << "[" << v << "] stored as " << Get();
  }
}

TEST_F(IniFixture, ALineBreakInAValueCannotAddALine) {
  TIniFile ini(path_);
  ini.WriteString("orvane", "imageWidth", "8\r\n[evil]\nx=1\r2");
  EXPECT_EQ(Get(), "[orvane]\nimageWidth=8 [evil] x=1 2\n");
  EXPECT_EQ(Read("x", "evil"), "ERROR");
}

TEST_F(IniFixture, ValuesReadBackToAtMost2047Bytes) {
  const std::string exact(2047, 'a'), longer = std::string(3000, 'b');
  TIniFile ini(path_);
  ini.WriteString("orvane", "imageWidth", exact);
  ini.WriteString("orvane", "imageHeight", longer);
  EXPECT_EQ(Read("imageWidth"), exact);
  EXPECT_EQ(Read("imageHeight"), longer.substr(0, 2047));
}

TEST_F(IniFixture, AReadOnlyFileIsNotReplacedAndTheWriteFails) {
  Put("[orvane]\nimageWidth=1\n");
  chmod(path_.c_str(), 0444);
  TIniFile ini(path_);
  for (const char* value : {"2", "1"}) {  // also when the value would not change
    try {
      ini.WriteString("orvane", "imageWidth", value);
      ADD_FAILURE() << "no failure writing " << value;
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path_);
    }
  }
  EXPECT_EQ(Get(), "[orvane]\nimageWidth=1\n");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(IniFixture, AFolderWhereNoFileMayBeCreatedFails) {
  chmod(dir_.c_str(), 0555);
  TIniFile ini(path_);
  EXPECT_THROW(ini.WriteString("orvane", "imageWidth", "1"), EIniFileException);
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(IniFixture, PermissionsAndSymbolicLinksAreKept) {
  const std::string real = dir_ + "/real.ini";
  Put("[orvane]\nimageWidth=1\n", real);
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink("real.ini", path_.c_str()), 0);
  TIniFile ini(path_);
  ini.WriteString("orvane", "imageWidth", "2");
  struct stat st;
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(Get(real), "[orvane]\nimageWidth=2\n");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFixture, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
  const std::string old = "[orvane]\nimageWidth=1\nimageHeight=2\n";
  Put(old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TIniFile::before_replace_hook = [] { _exit(9); };
    TIniFile ini(path_);
    ini.WriteString("orvane", "imageWidth", "a much longer value than before");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9) << "the crash did not happen at the rename";
  EXPECT_EQ(Get(), old);
}

}  // namespace
}  // namespace nocturo
