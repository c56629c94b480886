// Fitting a text table into the terminal's width: which columns stay, how
// wide each is, and the cut of a cell. A table written anywhere but a
// terminal stays whole, so scripts and files always get every column.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace nocturo::cli {

// The blanks between two columns, as every table here writes them.
inline constexpr size_t kColumnGap = 2;
// The last character of a cut cell.
inline constexpr char kCutMark = '~';

// A table's columns give up room step by step, in rising rank: a column
// is cut to `shortest` at its cut rank and dropped at its drop rank; steps
// of equal rank are taken together. Rank 0: never.
struct FitColumn {
  size_t width = 0;     // the widest cell, header included
  int drop_rank = 0;
  int cut_rank = 0;
  size_t shortest = 0;  // with a cut rank: the width it may be cut to
};

struct TableFit {
  std::vector<bool> keep;     // by column
  std::vector<size_t> width;  // by column: the width to write it at (0 when dropped)
};

// The columns laid out in `available` characters (0: no limit): the fewest
// steps after which the table fits are taken, and the room then left goes
// back to the cut columns, left to right. When even the last step leaves
// the table too wide, the table is written as that step leaves it.
TableFit FitTable(const std::vector<FitColumn>& columns, size_t available);

// `cell` no wider than `width`: whole when it fits, else cut and ending in
// kCutMark; a header is cut the same way.
std::string_view CutCell(std::string_view cell, size_t width, std::string& room);

// Rows of cells (the header first) as one table: each column as wide as its
// widest cell, `columns` giving the ranks, fitted into `available`
// (FitTable); each cell cut to its column (CutCell) and padded, kColumnGap
// blanks between columns, none at a line's end; a line per row.
template <size_t N>
std::string FittedTable(const std::vector<std::array<std::string, N>>& rows,
                        std::vector<FitColumn> columns, size_t available) {
  for (const auto& r : rows)
    for (size_t c = 0; c < N; ++c) columns[c].width = std::max(columns[c].width, r[c].size());
  const TableFit fit = FitTable(columns, available);
  std::string text, cut;
  for (const auto& r : rows) {
    std::string line;
    for (size_t c = 0; c < N; ++c) {
      if (!fit.keep[c]) continue;
      const std::string_view cell = CutCell(r[c], fit.width[c], cut);
      line += cell;
      line.append(fit.width[c] - cell.size() + kColumnGap, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  return text;
}

// A line of clauses ("Night of ...: dark 18:00-06:04; Moon 37%") in lines
// of at most `available` characters (0: no limit), broken only after a
// "; " or ": ", the next line indented by two blanks; a clause longer than
// the room stays whole. Keeps a final line break.
std::string FitClauses(std::string_view line, size_t available);

// The width a table written to `out` may take: 0 (no limit) unless `out` is
// a terminal; then COLUMNS when it holds a whole number from 1, else the
// terminal's own width, else no limit.
size_t TableWidthFor(FILE* out);

}  // namespace nocturo::cli
