// batch_phases FILE: where the time of nocturo-url --batch goes, in CPU
// nanoseconds per row: reading the list (CSV only), composing its rows (the
// number rules and the address, rows already read), writing lines of the
// results' length, and the whole run to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/batch.h"

namespace {

using namespace nocturo::cli;

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

RunOptions Camera() {
  RunOptions o;
  o.Text(nocturo::Field::ImageSize) = "800";
  o.Text(nocturo::Field::ImageHeight) = "600";
  o.Text(nocturo::Field::ImageScale) = "1.2";
  o.Text(nocturo::Field::Rotation) = "0";
  o.checked[FilterIndex("DSS2 Red")] = true;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: batch_phases FILE\n");
    return 64;
  }
  const char* path = argv[1];

  // The rows to compose, read once beforehand (not timed).
  std::vector<RunOptions> sample;
  {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return 66;
    FdSource file(fd);
    CsvReader reader(file);
    std::vector<std::string> header;
    if (reader.Next() == CsvReader::Kind::Record) {
      for (size_t i = 0; i < reader.KeptCells(); ++i) header.emplace_back(reader.Cell(i));
    }
    while (sample.size() < 100000 && reader.Next() == CsvReader::Kind::Record) {
      RunOptions o = Camera();
      for (size_t i = 0; i < reader.KeptCells() && i < header.size(); ++i) {
        if (reader.Cell(i).empty()) continue;
        if (const nocturo::Field* f = FieldForOption(header[i])) {
          o.Text(*f) = std::string(reader.Cell(i));
        } else if (header[i] == "filters") {
          o.checked = {};
          const std::string cell(reader.Cell(i));
          size_t from = 0;
          for (;;) {
            const size_t semicolon = cell.find(';', from);
            const int k = FilterIndex(cell.substr(from, semicolon - from));
            if (k >= 0) o.checked[k] = true;
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
          }
        }
      }
      sample.push_back(std::move(o));
    }
    close(fd);
  }
  if (sample.empty()) return 1;

  // Reading: every record and cell, nothing composed.
  double start = CpuSeconds();
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return 66;
  FdSource file(fd);
  CsvReader reader(file);
  unsigned long long rows = 0, bytes = 0;
  reader.Next();  // the header
  while (reader.Next() == CsvReader::Kind::Record) {
    ++rows;
    for (size_t i = 0; i < reader.KeptCells(); ++i) bytes += reader.Cell(i).size();
  }
  close(fd);
  const double reading = CpuSeconds() - start;
  if (rows == 0) return 1;

  // Composing: the single-run composition of each row, rows already in memory.
  start = CpuSeconds();
  size_t length = 0;
  const unsigned long long composed = std::max<unsigned long long>(rows, 1000000);
  Result r;  // as the list run keeps it, its storage reused
  for (unsigned long long i = 0; i < composed; ++i) {
    ComposeInto(sample[i % sample.size()], r);
    length += r.text.size();
  }
  const double composing = CpuSeconds() - start;
  const size_t line = length / composed + 8;  // row number, status, quotes

  // Writing: lines of that length, in blocks, to /dev/null.
  start = CpuSeconds();
  FILE* null = std::fopen("/dev/null", "w");
  const std::string text(line - 1, 'x');
  {
    std::string block;
    for (unsigned long long i = 0; i < rows; ++i) {
      block.append(text).push_back('\n');
      if (block.size() > (256u << 10)) {
        std::fwrite(block.data(), 1, block.size(), null);
        block.clear();
      }
    }
    std::fwrite(block.data(), 1, block.size(), null);
  }
  const double writing = CpuSeconds() - start;

  // The whole run.
  start = CpuSeconds();
  BatchSettings settings;
  const int status = RunBatchFile(path, Camera(), settings, null, stderr, [](const std::string&) { return std::string(); });
  const double whole = CpuSeconds() - start;
  std::fclose(null);

  std::printf("%llu rows, %.1f bytes of cells per row, result lines of about %zu bytes\n", rows,
              static_cast<double>(bytes) / static_cast<double>(rows), line);
  std::printf("reading   %7.1f ns/row\n", reading / static_cast<double>(rows) * 1e9);
  std::printf("composing %7.1f ns/row  (number rules and address)\n",
              composing / static_cast<double>(composed) * 1e9);
  std::printf("writing   %7.1f ns/row\n", writing / static_cast<double>(rows) * 1e9);
  std::printf("whole run %7.1f ns/row  = %.2f million rows/s on one core (exit %d)\n",
              whole / static_cast<double>(rows) * 1e9, static_cast<double>(rows) / whole / 1e6,
              status);
  return 0;
}
