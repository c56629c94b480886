#include "csv_reader.h"

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace nocturo::cli {
namespace {

constexpr size_t kReadChunk = size_t{256} << 10;
constexpr size_t kLookAhead = size_t{64} << 10;  // room past the limit for a line end
// Bytes allocated past the capacity: the end's NUL, and room for a sixteen-byte
// load that starts before the end; zeroed, so that no byte read is unset.
constexpr size_t kPadding = 16;

// Bytes that end a run of ordinary text outside and inside quotes.
constexpr std::array<bool, 256> StopTable(bool quoted) {
  std::array<bool, 256> t{};
  t['"'] = true;
  t[0] = true;
  if (!quoted) {
    t[','] = true;
    t['\n'] = true;
    t['\r'] = true;
  }
  return t;
}
constexpr std::array<bool, 256> kPlainStop = StopTable(false);
constexpr std::array<bool, 256> kQuotedStop = StopTable(true);

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

long FdSource::Read(char* into, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

long MemorySource::Read(char* into, size_t size) {
  const size_t n = std::min(size, bytes_.size());
  std::memcpy(into, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<long>(n);
}

std::string FdSource::ErrorText() const { return error_ ? std::strerror(error_) : ""; }

CsvReader::CsvReader(ByteSource& source, size_t record_limit)
    : source_(source),
      limit_(record_limit),
      capacity_(std::min(kReadChunk, record_limit + kLookAhead)) {
  buf_.reset(new char[capacity_ + kPadding]());
  buf_[0] = '\0';
}


void CsvReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A long record asks for as much again as it already holds, so that
  // parsing it afresh after each read stays linear overall.
  const size_t want = end_ > kLookAhead ? end_ : 1;
  const size_t most = limit_ + kLookAhead;
  if (capacity_ - end_ < want && capacity_ < most) {
    const size_t grown = std::min(most, std::max(capacity_ * 2, end_ + want));
    std::unique_ptr<char[]> bigger(new char[grown + kPadding]());
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    capacity_ = grown;
  }
  size_t got = 0;
  while (got < want && end_ < capacity_) {
    const long n = source_.Read(buf_.get() + end_, capacity_ - end_);
    if (n <= 0) {
      at_eof_ = true;
      read_error_ = n < 0;
      break;
    }
    end_ += static_cast<size_t>(n);
    got += static_cast<size_t>(n);
  }
  buf_[end_] = '\0';  // stops the scanning loops at the end without a bounds test
}

// The usual record: plain cells (no quote, CR or NUL) up to an LF among the
// bytes read, found sixteen bytes at a time. False for any other, which the
// full reading takes from the start.
bool CsvReader::ParsePlainRecord() {
  const char* const b = buf_.get();
  size_t p = begin_;
  size_t start = p;  // the current cell's
  auto add = [this](size_t from, size_t to) {
    if (count_ < keep_) cells_.push_back(CellRef{false, false, from - begin_, to - from});
    ++count_;
  };
  const __m128i comma = _mm_set1_epi8(','), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'),
                quote = _mm_set1_epi8('"'), nul = _mm_setzero_si128();
  while (p < end_) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
    // The NUL at end_ stops the record there; what follows it is never used.
    const unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, quote)), _mm_cmpeq_epi8(v, nul))));
    const unsigned line_end = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const unsigned stop = odd | line_end;
    unsigned commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)));
    if (stop) commas &= (stop & (0u - stop)) - 1;  // those before the first stop
    while (commas) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(commas));
      add(start, at);
      start = at + 1;
      commas &= commas - 1;
    }
    if (stop) {
      const unsigned first = stop & (0u - stop);
      if (odd & first) break;
      const size_t at = p + static_cast<size_t>(__builtin_ctz(stop));
      add(start, at);
      content_end_ = at;
      next_ = at + 1;
      return true;
    }
    p += 16;
  }
  cells_.clear();
  count_ = 0;
  return false;
}

CsvReader::Parse CsvReader::ParseRecord() {
  cells_.clear();
  text_.clear();
  count_ = 0;
  const char* b = buf_.get();
  const size_t end = end_;
  size_t p = begin_;

  auto add = [this](const CellRef& cell) {
    if (count_ < keep_) cells_.push_back(cell);  // below the limit, count_ is cells_.size()
    ++count_;
  };
  // A record ends at p with a line end of `eol` bytes.
  auto done = [&](size_t eol) {
    content_end_ = p;
    next_ = p + eol;
    return Parse::Done;
  };

  if (p < end && b[p] == '\n') {
    next_ = p + 1;
    return Parse::Blank;
  }
  if (p < end && b[p] == '\r') {
    if (p + 1 < end && b[p + 1] == '\n') {
      next_ = p + 2;
      return Parse::Blank;
    }
    if (p + 1 == end) {
      if (!at_eof_) return Parse::NeedMore;
      next_ = p + 1;
      return Parse::Blank;
    }
  }
  if (ParsePlainRecord()) return Parse::Done;

  for (;;) {
    CellRef cell{false, false, 0, 0};
    if (p < end && b[p] == '"') {
      const size_t start = ++p;
      bool copying = false;
      for (;;) {
        size_t q = p;
        while (!kQuotedStop[U(b[q])]) ++q;
        if (copying) text_.append(b + p, q - p);
        if (q == end) {
          if (!at_eof_) return Parse::NeedMore;
          problem_ = "a quote that is never closed";
          bad_at_ = q;
          return Parse::Bad;
        }
        if (b[q] == '\0') {
          cell.has_nul = true;
          if (copying) text_.push_back('\0');
          p = q + 1;
          continue;
        }
        if (q + 1 == end && !at_eof_) return Parse::NeedMore;
        if (q + 1 < end && b[q + 1] == '"') {  // "" stands for one quote
          if (!copying) {
            copying = true;
            cell.copied = true;
            cell.offset = text_.size();
            text_.append(b + start, q + 1 - start);
          } else {
            text_.push_back('"');
          }
          p = q + 2;
          continue;
        }
        if (copying) {
          cell.length = text_.size() - cell.offset;
        } else {
          cell.offset = start - begin_;
          cell.length = q - start;
        }
        p = q + 1;
        break;
      }
      if (p == end) {
        if (!at_eof_) return Parse::NeedMore;
        add(cell);
        return done(0);
      }
      const char c = b[p];
      if (c == ',') {
        add(cell);
        ++p;
        continue;
      }
      if (c == '\n') {
        add(cell);
        return done(1);
      }
      if (c == '\r') {
        if (p + 1 == end) {
          if (!at_eof_) return Parse::NeedMore;
          add(cell);
          return done(1);
        }
        if (b[p + 1] == '\n') {
          add(cell);
          return done(2);
        }
      }
      problem_ = "text after the closing quote of a cell";
      bad_at_ = p;
      return Parse::Bad;
    }

    const size_t start = p;
    for (;;) {
      while (!kPlainStop[U(b[p])]) ++p;
      auto finish = [&] {
        cell.offset = start - begin_;
        cell.length = p - start;
        add(cell);
      };
      if (p == end) {
        if (!at_eof_) return Parse::NeedMore;
        finish();
        return done(0);
      }
      const char c = b[p];
      if (c == '\0') {
        cell.has_nul = true;
        ++p;
        continue;
      }
      if (c == '\r') {
        if (p + 1 == end) {
          if (!at_eof_) return Parse::NeedMore;
          finish();
          return done(1);  // a CR LF cut short by the end of the file
        }
        if (b[p + 1] == '\n') {
          finish();
          return done(2);
        }
        ++p;  // a lone CR is text
        continue;
      }
      if (c == '"') {
        problem_ = "a quote inside a cell that does not start with one";
        bad_at_ = p;
        return Parse::Bad;
      }
      finish();
      if (c == ',') {
        ++p;
        break;
      }
      return done(1);
    }
  }
}

void CsvReader::SkipBadRecord() {
  size_t from = begin_;
  for (;;) {
    const void* lf = std::memchr(buf_.get() + from, '\n', end_ - from);
    if (lf) {
      next_ = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get()) + 1;
      return;
    }
    if (at_eof_) {
      next_ = end_;
      return;
    }
    // Nothing of this line is kept: an endless line costs no memory.
    begin_ = end_ = from = 0;
    Fill();
  }
}

CsvReader::Kind CsvReader::Next() {
  if (!started_) {
    started_ = true;
    while (end_ < 3 && !at_eof_) Fill();
    if (read_error_) return Kind::ReadError;
    if (end_ >= 3 && std::memcmp(buf_.get(), "\xEF\xBB\xBF", 3) == 0) next_ = 3;
  }
  begin_ = next_;
  // Whatever lies beyond the limit makes the row too long, whether a problem
  // or the row's end would come later: so the answer never depends on how
  // much of the input a read happened to bring.
  auto too_long = [this] {
    problem_ = "a row longer than " + std::to_string(limit_) + " bytes, or a quote never closed";
    SkipBadRecord();
    return read_error_ ? Kind::ReadError : Kind::Bad;
  };
  for (;;) {
    if (begin_ == end_ && at_eof_) return read_error_ ? Kind::ReadError : Kind::End;
    switch (ParseRecord()) {
      case Parse::Done:
        if (content_end_ - begin_ > limit_) return too_long();
        return Kind::Record;
      case Parse::Blank:
        begin_ = next_;
        continue;
      case Parse::Bad:
        if (bad_at_ - begin_ > limit_) return too_long();
        SkipBadRecord();
        return read_error_ ? Kind::ReadError : Kind::Bad;
      case Parse::NeedMore:
        // One byte more than the limit may be a CR waiting for its LF.
        if (end_ - begin_ > limit_ + 1) return too_long();
        Fill();
        if (read_error_) return Kind::ReadError;
        continue;
    }
  }
}

}  // namespace nocturo::cli
