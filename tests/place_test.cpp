/*
 * Checks the choice between running in place and running installed, which decides where the
 * settings file and the help document lie. A table of folders goes through PlaceFor,
 * UserConfigFolder is then asked directly about trailing separators, and MakeFolders works on real
 * folders inside a scratch folder that its test removes at the end.
 */
#include "settings/place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_files.h"

namespace {

using nocturo::PlaceFor;
using nocturo::ProgramPlace;

// The first three fields and a fixed home go in, the last three are expected back. A null xdg and
// an empty one both lead to the home's .config, as does a relative one.
struct PlaceCase {
  const char* exe_folder;
  const char* prefix;
  const char* xdg;
  bool installed;
  const char* settings_file;
  const char* help_document;
};

TEST(SettingsPlace, FollowsHowTheProgramRuns) {
  // The end of the folder is matched: "/tmp/root/usr/bin/" ends in "/usr/bin/", so "/tmp/root" is
  // left over and goes before "/usr/share". "/home/ann/myusr/bin/" ends in "usr/bin/" without the
  // slash and stays portable.
  const PlaceCase cases[] = {
      // Build and portable folders: beside the executable, whatever XDG says.
      {"/work/nocturo/build/", "/usr/local", "/x/cfg", false, "/work/nocturo/build/orvane.ini",
       "/work/nocturo/build/nocturo.pdf"},
      {"/media/stick/nocturo/", "/usr", nullptr, false, "/media/stick/nocturo/orvane.ini",
       "/media/stick/nocturo/nocturo.pdf"},
      {"/usr/local/lib/nocturo/", "/usr/local", nullptr, false,
       "/usr/local/lib/nocturo/orvane.ini", "/usr/local/lib/nocturo/nocturo.pdf"},
      // Only the prefix's own bin counts, at a folder boundary.
      {"/usr/bin/", "/usr/local", nullptr, false, "/usr/bin/orvane.ini", "/usr/bin/nocturo.pdf"},
      {"/home/ann/myusr/bin/", "/usr", nullptr, false, "/home/ann/myusr/bin/orvane.ini",
       "/home/ann/myusr/bin/nocturo.pdf"},
      {"/usr/bin/sub/", "/usr", nullptr, false, "/usr/bin/sub/orvane.ini",
       "/usr/bin/sub/nocturo.pdf"},
      {"/opt/nocturo/bin/", "relative/prefix", nullptr, false, "/opt/nocturo/bin/orvane.ini",
       "/opt/nocturo/bin/nocturo.pdf"},
      // Installed: the user's configuration folder, the guide under share.
      {"/usr/bin/", "/usr", nullptr, true, "/home/ann/.config/nocturo/orvane.ini",
       "/usr/share/nocturo/nocturo.pdf"},
      {"/usr/bin/", "/usr/", "/x/cfg/", true, "/x/cfg/nocturo/orvane.ini",
       "/usr/share/nocturo/nocturo.pdf"},
      {"/opt/sky/bin/", "/opt/sky", "", true, "/home/ann/.config/nocturo/orvane.ini",
       "/opt/sky/share/nocturo/nocturo.pdf"},
      {"/usr/local/bin/", "/usr/local", "relative/cfg", true,
       "/home/ann/.config/nocturo/orvane.ini", "/usr/local/share/nocturo/nocturo.pdf"},
      {"/bin/", "/", nullptr, true, "/home/ann/.config/nocturo/orvane.ini",
       "/share/nocturo/nocturo.pdf"},
      // Unpacked under another root: still installed, guide inside that root.
      {"/tmp/root/usr/bin/", "/usr", "/tmp/home/cfg", true, "/tmp/home/cfg/nocturo/orvane.ini",
       "/tmp/root/usr/share/nocturo/nocturo.pdf"},
  };
  for (const PlaceCase& c : cases) {
    // The xdg value can be null, which must not be appended to a std::string, so the trace names
    // the other two.
    SCOPED_TRACE(std::string(c.exe_folder) + " prefix " + c.prefix);
    const ProgramPlace place = PlaceFor(c.exe_folder, c.prefix, c.xdg, "/home/ann");
    EXPECT_EQ(place.installed, c.installed);
    EXPECT_EQ(place.settings_file, c.settings_file);
    EXPECT_EQ(place.help_document, c.help_document);
    // Holds only if settings_folder ends in a separator, since the name is joined straight on.
    EXPECT_EQ(place.settings_folder + "orvane.ini", place.settings_file);
  }
}

TEST(SettingsPlace, HomeWithTrailingSeparatorGivesOneSeparator) {
  EXPECT_EQ(nocturo::UserConfigFolder(nullptr, "/root/"), "/root/.config/nocturo/");
  EXPECT_EQ(nocturo::UserConfigFolder("/cfg//", "/root"), "/cfg/nocturo/");
}

TEST(SettingsPlace, MakeFoldersCreatesPrivateParentsAndFailsWhereItMayNot) {
  using namespace nocturo::test_files;
  const std::string scratch = MakeScratchFolder("place");
  ASSERT_FALSE(scratch.empty());
  // Neither config nor nocturo exists yet, so the parent has to be made too.
  const std::string deep = scratch + "/config/nocturo/";
  ASSERT_TRUE(nocturo::MakeFolders(deep));
  EXPECT_TRUE(nocturo::MakeFolders(deep)) << "an existing folder is fine";
  struct stat info {};
  ASSERT_EQ(stat((scratch + "/config").c_str(), &info), 0);
  // The mask drops the file type bits. The parent must be as private as the last folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(deep.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A file standing where a folder should be.
  std::ofstream(scratch + "/file") << "x";
  // Below a regular file mkdir fails even for root, whom permission bits would not stop.
  EXPECT_FALSE(nocturo::MakeFolders(scratch + "/file/nocturo/"));
  RemoveTree(scratch);
}

}  // namespace
