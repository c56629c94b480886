#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services.h"

extern char** environ;

namespace nocturo {
namespace {

constexpr const char kOpener[] = "xdg-open";

// PATH lookup done before fork, so the child needs nothing but syscalls.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(begin, end - begin);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

}  // namespace

void OpenWithDesktop(const std::string& text) {
  const std::string program = FindOnPath(kOpener);
  if (program.empty()) return;  // a failed open is not reported
  std::vector<char> arg(text.begin(), text.end());
  arg.push_back('\0');
  char* argv[] = {const_cast<char*>(kOpener), arg.data(), nullptr};

  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // The intermediate child exits at once; the opener is adopted by init,
    // so nobody has to reap it.
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd > 0) {
        dup2(null_fd, 0);
      }
      // Keep our window-system connection and files out of the browser.
      syscall(SYS_close_range, 3u, ~0u, 0u);
      execve(program.c_str(), argv, environ);
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace nocturo
