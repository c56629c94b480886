// A few hundred generated rows through nocturo-url --batch, and each row
// again as its own nocturo-url command: the batch's line for the row must be
// what the single command printed (or reported), written as CSV.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/test_files.h"

// Builds a list of 300 rows, runs the program once over the whole list and once per row, and
// rebuilds from the single runs the exact text the batch should have printed. Every run goes
// through one helper that sends the child's two output streams to files in a scratch folder and
// reads them back. This is done twice, without and with --encoded, which makes 602 child
// processes. The generator's seed is fixed, so a failing row comes back on the next run. The child
// inherits this process's environment.
extern char** environ;

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) { return nocturo::test_files::ReadFile(path); }

// args[0] must be a path, since posix_spawn does not search PATH. Each call truncates and rewrites
// the same two files, so runs in one scratch folder must follow one another, never overlap. The
// status stays -1 when the program could not be started or did not exit by itself.
Ran RunProgram(const std::vector<std::string>& args, const std::string& scratch) {
  std::vector<char*> argv;
  // The pointers reach into the strings of args, which outlive the child's start. posix_spawn
  // takes them as non-const but does not write through them.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = scratch + "/out", err = scratch + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ran ran;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ran.out = Slurp(out);
  ran.err = Slurp(err);
  return ran;
}

// Quotes a field only if it holds a comma, a quote, CR or LF, and doubles the quotes inside: a,b
// becomes "a,b", while M 31 stays bare.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string WithoutFinalNewline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The test fills and reads cells by these positions: 0 is the name, 1 to 6 the position, 7 to 10
// the picture's numbers, 11 the filters, 12 the colour switch. Reordering means changing those
// loops too.
const char* const kColumns[] = {"target",  "hr",     "ra-min", "ra-sec", "deg",      "dec-min",
                                "dec-sec", "width",  "height", "scale",  "rotation", "filters",
                                "color"};
constexpr int kColumnCount = 13;

// Texts that exercise the number rules, the trimming and the quoting.
const char* const kNumberTexts[] = {
    "12",   "0",      "-5",    "+7",    " 3",    "3 ",   "$1F",   "x1F",   "0X1f",  "-0",
    "45.5", ".5",     "-.25",  "1e2",   "e5",    "1e",   "1,5",   "59.9999", "360",  "360.00001",
    "400",  "1e39",   "1e6000", "-1e6000", "0e6000", "1e5000", "2147483648", "-2147483648",
    "1.5",  "0.396",  "800",   "600",   "abc",   "12abc", "\t1",  "9.99995", "00012", "3e-2"};
const char* const kNames[] = {"M 31",        "NGC 891",        "Stephan's \"Quintet\"",
                              "a,b",         "PSR J1921%2B2153", " ",
                              "Barnard 33",  "\xC3\xA9toile",  "M&M+1", "two\nlines"};
const char* const kFilterCells[] = {"DSS",          "DSS2 Red;DSS2 Blue", "SDSSdr7g;SDSSdr7z;DSS",
                                    "DSS1 Red",     "DSS2 IR;DSS2 IR"};
const char* const kColorCells[] = {"", "", "yes", "no", "true", "false", "1", "0"};

TEST(BatchAgainstSingleRuns, EveryRowPrintsWhatItsSingleCommandPrints) {
  const std::string scratch = nocturo::test_files::MakeScratchFolder("batch-single");
  ASSERT_FALSE(scratch.empty());
  std::mt19937 rng(20261215);
  auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };

  // The command line's defaults; rows override some of them.
  const std::vector<std::string> defaults = {"--width=800", "--height=600", "--scale=1.2",
                                             "--rotation=0", "--filter=DSS2 Red"};
  // A column the program does not know. It must be skipped with one warning and must not shift the
  // cells after it.
  std::string list = "notes";
  for (const char* c : kColumns) list += std::string(",") + c;
  list += "\n";
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 300; ++r) {
    std::vector<std::string> cells(kColumnCount);
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) cells[0] = pick(kNames);
    // Three rows in four have a position and no name. Of the named ones about a quarter get
    // position cells as well, so that both kinds meet in one row.
    if (kind != 0 || rng() % 4 == 0) {
      for (int f = 1; f <= 6; ++f) cells[f] = rng() % 8 ? pick(kNumberTexts) : "";
      if (rng() % 2) {  // mostly a sound position
        const std::string sound[] = {std::to_string(rng() % 24), std::to_string(rng() % 60),
                                     std::to_string(rng() % 60) + ".5",
                                     std::to_string(static_cast<int>(rng() % 180) - 90),
                                     std::to_string(rng() % 60), std::to_string(rng() % 60)};
        for (int f = 1; f <= 6; ++f) cells[f] = sound[f - 1];
      }
    }
    for (int f = 7; f <= 10; ++f) cells[f] = rng() % 3 == 0 ? pick(kNumberTexts) : "";
    if (rng() % 3 == 0) cells[11] = pick(kFilterCells);
    cells[12] = pick(kColorCells);
    list += CsvField("row " + std::to_string(r + 1));
    for (const std::string& c : cells) list += "," + CsvField(c);
    // Line ends alternate between LF and CRLF, so both are read within one list.
    list += r % 2 ? "\r\n" : "\n";
    rows.push_back(cells);
  }
  const std::string list_path = scratch + "/list.csv";
  // The temporary stream is closed at the end of this statement, so the list is fully on disk
  // before the program opens it.
  std::ofstream(list_path, std::ios::binary) << list;

  for (const bool encoded : {false, true}) {
    std::vector<std::string> batch_args = {NOCTURO_URL_PATH};
    batch_args.insert(batch_args.end(), defaults.begin(), defaults.end());
    if (encoded) batch_args.push_back("--encoded");
    batch_args.push_back("--batch=" + list_path);
    const Ran batch = RunProgram(batch_args, scratch);
    EXPECT_EQ(batch.err, "nocturo-url: ignoring the columns 'notes' of '" + list_path + "'\n");

    std::string expected = "row,status,result\n";
    bool all_ok = true;
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string>& cells = rows[r];
      // The single command: the defaults, then each non-empty cell as its option.
      std::vector<std::string> args = {NOCTURO_URL_PATH};
      for (const std::string& d : defaults) {
        // A row's filters replace the default one. The other defaults stay, because the row's own
        // option follows and is expected to win.
        if (d.rfind("--filter=", 0) == 0 && !cells[11].empty()) continue;
        args.push_back(d);
      }
      for (int f = 0; f <= 10; ++f) {
        if (!cells[f].empty()) args.push_back("--" + std::string(kColumns[f]) + "=" + cells[f]);
      }
      size_t from = 0;
      // Cuts the cell at its semicolons, one option each: "DSS2 Red;DSS2 Blue" gives two. An empty
      // cell never enters the loop.
      while (!cells[11].empty()) {
        const size_t semicolon = cells[11].find(';', from);
        args.push_back("--filter=" + cells[11].substr(from, semicolon - from));
        if (semicolon == std::string::npos) break;
        from = semicolon + 1;
      }
      const std::string& color = cells[12];
      if (color == "yes" || color == "true" || color == "1") args.push_back("--color");
      if (encoded) args.push_back("--encoded");
      const Ran single = RunProgram(args, scratch);

      std::string line = std::to_string(r + 1) + ",";
      if (single.status == 0) {
        line += "ok," + CsvField(WithoutFinalNewline(single.out));
      } else if (single.status == 1) {
        std::string message = WithoutFinalNewline(single.err);
        // A message's CRLF becomes one space in the batch's line. A bare LF is left, and CsvField
        // then quotes the field.
        for (size_t at; (at = message.find("\r\n")) != std::string::npos;) message.replace(at, 2, " ");
        line += "input-error," + CsvField(message);
      } else if (single.status == 2) {
        line += "float-error," + CsvField(WithoutFinalNewline(single.err));
      } else {
        FAIL() << "row " << r + 1 << ": the single command ended with " << single.status << ": "
               << single.err;
      }
      all_ok = all_ok && single.status == 0;
      expected += line + "\n";
    }
    EXPECT_EQ(batch.status, all_ok ? 0 : 1);
    // Compare record by record, so that a difference names its row.
    size_t a = 0, b = 0;
    // Each piece runs up to the newline before the next row number, so piece 0 is the heading and
    // piece r is row r. Searching for the number rather than for a line end keeps a quoted field
    // with a newline in one piece.
    for (size_t r = 0; r <= rows.size(); ++r) {
      size_t ea = expected.find("\n" + std::to_string(r + 1) + ",", a);
      size_t eb = batch.out.find("\n" + std::to_string(r + 1) + ",", b);
      if (r == rows.size()) ea = expected.size(), eb = batch.out.size();
      ASSERT_EQ(batch.out.substr(b, eb - b), expected.substr(a, ea - a))
          << "row " << r << (encoded ? " (encoded)" : "");
      a = ea;
      b = eb;
    }
    EXPECT_EQ(batch.out, expected);
  }
  nocturo::test_files::RemoveTree(scratch);
}

}  // namespace
