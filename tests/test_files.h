// Files for tests: read one whole, and a scratch folder of one's own.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nocturo::test_files {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new folder under /tmp named after `purpose`; empty on failure.
inline std::string MakeScratchFolder(const std::string& purpose) {
  std::string pattern = "/tmp/nocturo-" + purpose + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

inline void RemoveTree(const std::string& folder) {
  if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace nocturo::test_files
