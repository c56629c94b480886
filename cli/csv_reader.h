// A streaming reader of comma-separated lists (quoted cells, "" for a quote,
// LF or CR LF line ends, a leading byte-order mark skipped). It holds at most
// one record in memory, so memory stays the same whatever the file's length.
//
// A record that cannot be read (a quote never closed, a stray quote, text
// after a closing quote, or a record longer than the limit) is reported as bad
// and ends at the first line break after its start: reading goes on with the
// next line, so one broken row never swallows or shifts the rows after it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nocturo::cli {

// Where the bytes come from: a file descriptor, or memory in tests and fuzzing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `into`: the count read, 0 at the end, -1 on error.
  virtual long Read(char* into, size_t size) = 0;
  // Why the last read failed, if known.
  virtual std::string ErrorText() const { return {}; }
};

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long Read(char* into, size_t size) override;
  std::string ErrorText() const override;

 private:
  int fd_;
  int error_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  long Read(char* into, size_t size) override;

 private:
  std::string_view bytes_;
};

class CsvReader {
 public:
  static constexpr size_t kDefaultRecordLimit = size_t{1} << 20;

  enum class Kind { Record, Bad, End, ReadError };

  explicit CsvReader(ByteSource& source, size_t record_limit = kDefaultRecordLimit);

  // The next record; empty lines are skipped.
  Kind Next();

  // After Record: the number of cells, and the first `kept` of them (cells
  // beyond the limit set by KeepCells are counted but not kept).
  size_t CellCount() const { return count_; }
  size_t KeptCells() const { return cells_.size(); }
  std::string_view Cell(size_t i) const {
    const CellRef& c = cells_[i];
    if (c.copied) return std::string_view(text_).substr(c.offset, c.length);
    return std::string_view(buf_.get() + begin_ + c.offset, c.length);
  }
  bool CellHasNul(size_t i) const { return cells_[i].has_nul; }
  void KeepCells(size_t most) { keep_ = most; }

  // After Bad: what was wrong, in a few words.
  const std::string& Problem() const { return problem_; }

  size_t record_limit() const { return limit_; }

 private:
  struct CellRef {
    bool copied;  // in text_ (a cell with doubled quotes), else in buf_
    bool has_nul;
    size_t offset;  // into text_, or from the record's start in buf_
    size_t length;
  };
  enum class Parse { Done, Blank, Bad, NeedMore };

  Parse ParseRecord();
  bool ParsePlainRecord();
  void Fill();  // more bytes after end_, the record moved to the front first
  void SkipBadRecord();

  ByteSource& source_;
  size_t limit_;
  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t begin_ = 0;  // the current record's first byte
  size_t end_ = 0;    // one past the last byte read
  size_t next_ = 0;   // where the next record starts, once a record is parsed
  size_t content_end_ = 0;  // the parsed record's end, before its line end
  size_t bad_at_ = 0;       // where a bad record's problem was found
  bool at_eof_ = false;
  bool read_error_ = false;
  bool started_ = false;  // byte-order mark checked

  std::vector<CellRef> cells_;
  std::string text_;
  size_t count_ = 0;
  size_t keep_ = 4096;
  std::string problem_;
};

}  // namespace nocturo::cli
