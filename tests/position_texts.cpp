// Reads NUL-separated pasted texts from stdin and writes, for each, one line:
// "ok" and the six texts, or "refused" and the problem, separated by tabs.
#include <iostream>
#include <string>

#include "query/position_text.h"

int main() {
  std::string text;
  while (std::getline(std::cin, text, '\0')) {
    const nocturo::PastedPosition p = nocturo::ReadPositionText(text);
    if (!p.problem.empty()) {
      std::cout << "refused\t" << p.problem << '\n';
      continue;
    }
    std::cout << "ok";
    for (const std::string& t : p.texts) std::cout << '\t' << t;
    std::cout << '\n';
  }
  return 0;
}
