// The yardstick for a command's start: a plain C++ program that prints one
// line the usual way (so it starts the C++ runtime as any C++ command does).
#include <iostream>

int main() {
  std::cout << "https://example.org/?ra=0&dec=0\n";
  return 0;
}
