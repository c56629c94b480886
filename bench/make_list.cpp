// make_list ROWS [SEED]: writes a target list of ROWS rows with positions
// (six position fields, width, height, scale, rotation and two filters) on
// standard output, the kind of list the batch benchmark reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint64_t state = 0x9E3779B97F4A7C15u;

uint32_t Next(uint32_t below) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<uint32_t>(state % below);
}

const char* const kFilterPairs[] = {"DSS2 Red;DSS2 Blue", "SDSSdr7g;SDSSdr7r", "DSS;DSS2 IR",
                                    "DSS1 Blue;DSS1 Red"};
const char* const kSizes[] = {"800,600", "1024,768", "1600,1200", "640,480"};
const char* const kScales[] = {"1.5", "0.396", "1.2", "2.06"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_list ROWS [SEED]\n");
    return 64;
  }
  const unsigned long long rows = std::strtoull(argv[1], nullptr, 10);
  if (argc > 2) state ^= std::strtoull(argv[2], nullptr, 10) * 0x2545F4914F6CDD1Du;
  static char out[1 << 16];
  std::setvbuf(stdout, out, _IOFBF, sizeof out);
  std::fputs("hr,ra-min,ra-sec,deg,dec-min,dec-sec,width,height,scale,rotation,filters\n", stdout);
  for (unsigned long long i = 0; i < rows; ++i) {
    const uint32_t dec = Next(90);
    std::printf("%u,%u,%u.%u,%s%u,%u,%u.%u,%s,%s,%u,%s\n", Next(24), Next(60), Next(60),
                Next(10), Next(2) ? "-" : "", dec, Next(60), Next(60), Next(100), kSizes[Next(4)],
                kScales[Next(4)], Next(361), kFilterPairs[Next(4)]);
  }
  return 0;
}
