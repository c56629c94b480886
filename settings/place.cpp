/*
 * Decides whether the running copy is installed or portable, and derives its settings and guide
 * paths from that. CurrentPlace gathers the process's surroundings (build prefix, environment,
 * home) and hands them to PlaceFor, which works on strings alone. Folder strings carry a trailing
 * separator between these functions, because file names are appended directly. Deciding a place
 * creates nothing on disk; MakeFolders is the separate step for that.
 */
#include "settings/place.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NOCTURO_INSTALL_PREFIX
#define NOCTURO_INSTALL_PREFIX "/usr/local"
#endif

namespace nocturo {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

bool Absolute(const char* path) { return path && path[0] == '/'; }

// A relative or unset HOME is passed over for the password database, then for the root, so the
// result is always absolute.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (Absolute(home)) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && Absolute(entry->pw_dir)) {
    return entry->pw_dir;
  }
  return "/";
}

}  // namespace

std::string InstalledPrefixFolder(const std::string& exe_folder, const std::string& prefix) {
  if (prefix.empty() || prefix[0] != '/') return "";
  // Starts with a separator, so the match always begins at a folder boundary.
  const std::string bin = WithoutTrailingSeparators(prefix) + "/bin/";
  if (!EndsWith(exe_folder, bin)) return "";
  // Only "bin/" is cut, keeping the separator before it: with prefix /usr/local,
  // /tmp/stage/usr/local/bin/ gives /tmp/stage/usr/local/.
  return exe_folder.substr(0, exe_folder.size() - std::string("bin/").size());
}

std::string UserConfigFolder(const char* xdg_config_home, const std::string& home) {
  if (Absolute(xdg_config_home)) {
    return WithoutTrailingSeparators(xdg_config_home) + "/nocturo/";
  }
  return WithoutTrailingSeparators(home) + "/.config/nocturo/";
}

ProgramPlace PlaceFor(const std::string& exe_folder, const std::string& prefix,
                      const char* xdg_config_home, const std::string& home) {
  ProgramPlace place;
  const std::string prefix_folder = InstalledPrefixFolder(exe_folder, prefix);
  place.installed = !prefix_folder.empty();
  if (place.installed) {
    place.settings_folder = UserConfigFolder(xdg_config_home, home);
    place.help_document = prefix_folder + "share/nocturo/nocturo.pdf";
  } else {
    place.settings_folder = exe_folder;
    place.help_document = exe_folder + "nocturo.pdf";
  }
  place.settings_file = place.settings_folder + "orvane.ini";
  return place;
}

ProgramPlace CurrentPlace(const std::string& exe_folder) {
  // The executable's folder comes resolved from /proc; resolve the prefix
  // too, so a prefix reached through a link still matches.
  std::string prefix = NOCTURO_INSTALL_PREFIX;
  char resolved[PATH_MAX];
  // When the prefix cannot be resolved, for instance because it does not exist, the configured
  // spelling is compared instead.
  if (realpath(prefix.c_str(), resolved)) prefix = resolved;
  return PlaceFor(exe_folder, prefix, std::getenv("XDG_CONFIG_HOME"), HomeFolder());
}

bool MakeFolders(const std::string& folder) {
  const std::string path = WithoutTrailingSeparators(folder);
  if (path.empty()) return true;  // the root
  // Starts past the leading separator and also stops at the end of the path: /a/b makes /a, then
  // /a/b.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the last part must prove
  // to be a folder.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace nocturo
