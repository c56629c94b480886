// batch_floor FILE LENGTH: the floor under nocturo-url --batch. Reads FILE
// the same way (large blocks, lines found with memchr) and writes, for each
// line, a line of LENGTH bytes (the list's result lines' average) to
// standard output, but composes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: batch_floor FILE LENGTH\n");
    return 64;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 66;
  const size_t length = std::strtoul(argv[2], nullptr, 10);
  std::string line(length, 'x');
  if (length > 0) line.back() = '\n';

  constexpr size_t kBlock = size_t{256} << 10;
  std::unique_ptr<char[]> in(new char[kBlock]);
  std::unique_ptr<char[]> out(new char[kBlock]);
  size_t used = 0;
  unsigned long long lines = 0;
  for (;;) {
    const ssize_t n = read(fd, in.get(), kBlock);
    if (n <= 0) break;
    const char* p = in.get();
    const char* end = p + n;
    while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      p = static_cast<const char*>(lf) + 1;
      ++lines;
      if (kBlock - used < length) {
        if (write(1, out.get(), used) < 0) return 74;
        used = 0;
      }
      std::memcpy(out.get() + used, line.data(), length);
      used += length;
    }
  }
  if (used > 0 && write(1, out.get(), used) < 0) return 74;
  std::fprintf(stderr, "%llu lines\n", lines);
  return 0;
}
