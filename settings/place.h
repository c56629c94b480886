// Where a run of the window keeps its settings and finds its guide.
//
// A copy run from its build folder or a portable folder keeps both beside
// the executable. An installed copy lies in folders the user cannot write,
// so its settings go to the user's configuration folder; it never writes
// into the program's folders, not even when run by root (a file left there
// would make every other user's save fail).
#pragma once

#include <string>

namespace nocturo {

struct ProgramPlace {
  bool installed = false;
  std::string settings_file;    // full path of orvane.ini
  std::string settings_folder;  // its folder, with the trailing separator
  std::string help_document;    // full path of nocturo.pdf
};

// The folder that stands for the install prefix in this run (with its
// trailing separator), or "" when the executable does not lie in the
// prefix's bin folder. `exe_folder` ends with a separator. A copy unpacked
// under another root (a staging DESTDIR, `dpkg-deb -x`) counts as
// installed: its folder ends with "<prefix>/bin/".
std::string InstalledPrefixFolder(const std::string& exe_folder, const std::string& prefix);

// The user's configuration folder for Nocturo, with the trailing separator:
// $XDG_CONFIG_HOME/nocturo/ when that is absolute, else <home>/.config/nocturo/.
std::string UserConfigFolder(const char* xdg_config_home, const std::string& home);

// Both decisions together; pure.
ProgramPlace PlaceFor(const std::string& exe_folder, const std::string& prefix,
                      const char* xdg_config_home, const std::string& home);

// The place of this process, for the prefix the build was configured with.
ProgramPlace CurrentPlace(const std::string& exe_folder);

// Creates `folder` and any missing parents with mode 0700 (the XDG rule for
// configuration folders). False when it does not exist afterwards.
bool MakeFolders(const std::string& folder);

}  // namespace nocturo
