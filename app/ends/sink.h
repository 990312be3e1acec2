// Where the result goes: the seam the pipeline writes through, so that it
// runs the same on the console, on a file, or in memory under test.
#pragma once

#include <cstddef>
#include <cstdint>

class sink {
 public:
  sink() = default;
  sink(const sink&) = delete;
  sink& operator=(const sink&) = delete;
  virtual ~sink() = default;

  // Whether the result is written as hex text.
  virtual bool hex() const = 0;
  // Whether the result goes to the console, where no progress line may stand.
  virtual bool console() const = 0;
  // Starts the output, once the first block has proved the input readable.
  // iExpected, when not negative, is the output's size as far as it is known
  // beforehand (an upper bound).
  virtual void open(int64_t iExpected) = 0;
  // Writes n bytes of the result (hex text already, where the output is hex).
  virtual void write(const char* data, size_t n) = 0;
  // The descriptor the result is written to, once opened; -1 before, or
  // where it is written nowhere one can see.
  virtual int fd() const = 0;
  // Ends an output that a fault cut short: every byte written before it
  // stays where it was written (bytes held back are written now); nothing
  // is committed or confirmed. Never throws.
  virtual void abandon() noexcept {}
  // Makes the output ready to commit, after its last write: all that close
  // does before the commit (an output file cut to size and flushed), so
  // that several outputs are each ready before any is committed.
  virtual void finish() {}
  // Ends the output: the console's line end, or the output file committed,
  // then confirmed; a confirmation that cannot be written is an error, the
  // output staying committed.
  virtual void close() = 0;
};
