// The yardstick for a command's start: a plain C++ program that prints one line.
#include <cstdio>

int main() {
  std::puts("https://example.org/?ra=0&dec=0");
  return 0;
}
