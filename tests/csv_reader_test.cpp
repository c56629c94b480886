/*
 * Feeds CSV text to CsvReader in pieces of chosen sizes and compares the records that come out
 * with expected lists. Most tests go through ReadAll, which runs one reader to its end and
 * flattens every outcome, good or bad, into a string. The same input is repeated at several read
 * sizes because a line end, a doubled quote or the record limit may fall between two reads, and
 * the result must not depend on that. Two tests bring a byte source of their own, for a huge line
 * and for a read that fails, and one drives the reader directly to look at its cell counts.
 */
#include "cli/csv_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/trickling_source.h"

namespace nocturo::cli {
namespace {

// Each record as its cells joined by '|', a bad one as "BAD:" and its problem.
std::vector<std::string> ReadAll(ByteSource& source, size_t limit = CsvReader::kDefaultRecordLimit) {
  CsvReader reader(source, limit);
  std::vector<std::string> records;
  for (;;) {
    const CsvReader::Kind kind = reader.Next();
    if (kind == CsvReader::Kind::End) return records;
    // A failed read ends the run as the end of input does, but leaves a marker, so the two cannot
    // look alike in the list.
    if (kind == CsvReader::Kind::ReadError) {
      records.push_back("READ ERROR");
      return records;
    }
    // A bad record does not stop the run. The entries after it show where the reader took up the
    // input again.
    if (kind == CsvReader::Kind::Bad) {
      records.push_back("BAD:" + reader.Problem());
      continue;
    }
    std::string joined;
    for (size_t i = 0; i < reader.KeptCells(); ++i) {
      if (i > 0) joined += '|';
      joined += reader.Cell(i);
      if (reader.CellHasNul(i)) joined += "<nul>";
    }
    records.push_back(joined);
  }
}

const char kNeverClosed[] = "BAD:a quote that is never closed";
const char kStray[] = "BAD:a quote inside a cell that does not start with one";
const char kAfter[] = "BAD:text after the closing quote of a cell";

// One input and the strings ReadAll must make of it; the first field names the row in a failure
// message.
struct ReadCase {
  const char* what;
  std::string input;
  std::vector<std::string> records;
};

TEST(CsvReader, ReadsRecordsAsTheCsvRulesSay) {
  // After a bad record, reading resumes behind that record's first line, even if an open quote ran
  // further. In "a\nb"x the quote closes on the second line and x follows it, which gives kAfter;
  // then b"x is read as a line of its own and gives kStray. The NUL row passes its lengths, 6 and
  // 10, because a string built from a bare literal would stop at the NUL.
  const ReadCase cases[] = {
      {"LF and CR LF line ends", "a,b\nc,d\r\ne,f\n", {"a|b", "c|d", "e|f"}},
      {"no line end after the last record", "a,b\nc,d", {"a|b", "c|d"}},
      {"a CR LF cut short by the end", "a,b\r", {"a|b"}},
      {"byte-order mark at the start only", "\xEF\xBB\xBFtarget\n\xEF\xBB\xBFx\n",
       {"target", "\xEF\xBB\xBFx"}},
      {"empty cells and a trailing comma", ",a,,\n", {"|a||"}},
      {"empty lines skipped, blanks are a cell", "a\n\n\r\n \nb\n", {"a", " ", "b"}},
      {"quoted comma, doubled quote, quoted line breaks",
       "\"M 31, Andromeda\",\"say \"\"hi\"\"\",\"two\r\nlines\"\n", {"M 31, Andromeda|say \"hi\"|two\r\nlines"}},
      {"an empty quoted cell is a record", "\"\"\n", {""}},
      {"a lone CR is text", "a\rb,c\n", {"a\rb|c"}},
      {"NUL bytes are kept and marked", std::string("a\0b,c\n", 6), {std::string("a\0b<nul>|c", 10)}},
      {"quote never closed, the next line read again", "\"M 31,800\nM 33,900\n",
       {kNeverClosed, "M 33|900"}},
      {"stray quote", "ab\"c,1\nd\n", {kStray, "d"}},
      {"text after a closing quote", "\"ab\"c,1\nd\n", {kAfter, "d"}},
      {"closing quote then a lone CR", "\"ab\"\rx\nd\n", {kAfter, "d"}},
      {"a broken record spanning lines ends at its first line",
       "\"a\nb\"x\nc\n", {kAfter, kStray, "c"}},
      {"quoted multi-line record then more", "\"a\nb\",c\nd\n", {"a\nb|c", "d"}},
  };
  for (const ReadCase& c : cases) {
    // At one byte per read, CR and LF or the two halves of a doubled quote arrive separately; 1 <<
    // 20 is larger than any input here.
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 20}) {
      TricklingSource source(c.input, step);
      EXPECT_EQ(ReadAll(source), c.records) << c.what << ", " << step << " bytes per read";
    }
  }
}

// Random records written as a list writer would, cells of every length up
// to several sixteen-byte blocks, read back whatever the reads bring.
TEST(CsvReader, ReadsBackWhatAWriterWrote) {
  // A fixed seed gives the same list on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const std::string alphabet = "abcXYZ019 .;-+:";
  const std::string special = ",\"\n\r";
  std::string list;
  std::vector<std::string> expected;
  for (int r = 0; r < 400; ++r) {
    const int cells = 1 + static_cast<int>(random() % 14);
    std::string line, joined;
    for (int c = 0; c < cells; ++c) {
      std::string cell;
      const size_t length = random() % 41;
      for (size_t i = 0; i < length; ++i) {
        cell += random() % 25 == 0 ? special[random() % special.size()]
                                   : alphabet[random() % alphabet.size()];
      }
      // Quotes are required around a cell with a comma, quote or line break, and around a lone
      // empty cell, whose line would otherwise be blank and skipped. One in ten of the rest is
      // quoted without need.
      const bool quoted = cell.find_first_of(special) != std::string::npos ||
                          (cells == 1 && cell.empty()) || random() % 10 == 0;
      if (c > 0) line += ',';
      if (quoted) {
        line += '"';
        for (char ch : cell) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        line += '"';
      } else {
        line += cell;
      }
      // Neither character set holds '|', so the joined form cannot confuse a separator with cell
      // text.
      joined += (c > 0 ? "|" : "") + cell;
    }
    list += line + (random() % 3 == 0 ? "\r\n" : "\n");
    if (random() % 20 == 0) list += "\n";  // a blank line, skipped
    expected.push_back(joined);
  }
  for (size_t step : {size_t{1}, size_t{7}, size_t{16}, size_t{1} << 20}) {
    TricklingSource source(list, step);
    EXPECT_EQ(ReadAll(source), expected) << step << " bytes per read";
  }
}

TEST(CsvReader, RowsBeyondTheLimitAreBadAndEndAtTheirFirstLine) {
  const size_t limit = 64;
  // The message spells out the limit, so this text and the number above must change together.
  const std::string kTooLong = "BAD:a row longer than 64 bytes, or a quote never closed";
  const std::string long_line = std::string(5000, 'x') + ",1\nok,2\n";
  const std::string long_quote = "\"" + std::string(100, 'y') + "\nnext,3\n";
  const std::string open_quote_many_lines = "\"open\n" + std::string(200, 'z') + "\nlast,4\n";
  struct Case {
    std::string input;
    // The line end does not count towards the limit but the quotes do: 62 characters in quotes
    // make exactly 64 bytes and pass, 65 plain ones fail. In the last row the open quote overruns
    // the limit, reading resumes at the 200 z's, and they overrun it again, hence two bad records.
    std::vector<std::string> records;
  } cases[] = {
      {long_line, {kTooLong, "ok|2"}},
      {std::string(64, 'x') + "\n", {std::string(64, 'x')}},
      {std::string(64, 'x') + "\r\n", {std::string(64, 'x')}},
      {"\"" + std::string(62, 'x') + "\"\r\n", {std::string(62, 'x')}},
      {std::string(65, 'x') + "\nb\n", {kTooLong, "b"}},
      {std::string(70, 'x') + "\"\nb\n", {kTooLong, "b"}},
      {long_quote, {kTooLong, "next|3"}},
      {open_quote_many_lines, {kTooLong, kTooLong, "last|4"}},
  };
  for (const Case& c : cases) {
    // Reads of 1 to 79 bytes stop before, at and beyond the 64-byte limit.
    for (size_t step = 1; step < 80; ++step) {
      TricklingSource source(c.input, step);
      EXPECT_EQ(ReadAll(source, limit), c.records) << c.input.substr(0, 20) << " by " << step;
    }
  }
}

TEST(CsvReader, AnEndlessLineCostsNoMemoryAndTheNextLineIsRead) {
  // 50 MB of one line, handed out in blocks, never held whole.
  class Endless : public ByteSource {
   public:
    // Returns the number of bytes stored, first the long line, then the tail once, then 0 for the
    // end.
    long Read(char* into, size_t size) override {
      if (left_ == 0) {
        if (tail_sent_) return 0;
        tail_sent_ = true;
        const char tail[] = "\nM 1,1\n";
        std::copy_n(tail, 7, into);
        return 7;
      }
      const size_t n = std::min(size, left_);
      std::fill_n(into, n, 'q');
      left_ -= n;
      return static_cast<long>(n);
    }

   private:
    size_t left_ = size_t{50} << 20;
    bool tail_sent_ = false;
  } source;
  EXPECT_EQ(ReadAll(source),
            (std::vector<std::string>{"BAD:a row longer than 1048576 bytes, or a quote never closed",
                                      "M 1|1"}));
}

TEST(CsvReader, CountsEveryCellButKeepsOnlyTheFirstOnes) {
  MemorySource source("a,b,c,d,e\nf\n");
  CsvReader reader(source);
  // Set before the first Next, so it already holds for the first record: five cells counted, two
  // kept.
  reader.KeepCells(2);
  ASSERT_EQ(reader.Next(), CsvReader::Kind::Record);
  EXPECT_EQ(reader.CellCount(), 5u);
  ASSERT_EQ(reader.KeptCells(), 2u);
  EXPECT_EQ(reader.Cell(1), "b");
  ASSERT_EQ(reader.Next(), CsvReader::Kind::Record);
  EXPECT_EQ(reader.CellCount(), 1u);
  EXPECT_EQ(reader.Next(), CsvReader::Kind::End);
}

TEST(CsvReader, AFailedReadIsReportedNotTakenForTheEnd) {
  class Failing : public ByteSource {
   public:
    long Read(char* into, size_t size) override {
      // A negative count means failure, where 0 would mean the end. The half record "c," read
      // before it must not come out as a record.
      if (sent_) return -1;
      sent_ = true;
      const std::string_view part = "a,b\nc,";
      const size_t n = std::min(size, part.size());
      std::copy_n(part.data(), n, into);
      return static_cast<long>(n);
    }

   private:
    bool sent_ = false;
  } source;
  EXPECT_EQ(ReadAll(source), (std::vector<std::string>{"a|b", "READ ERROR"}));
}

}  // namespace
}  // namespace nocturo::cli
