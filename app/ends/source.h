// Where the message comes from: the seam the pipeline reads through, so
// that it runs the same on a file, on the console word, or on memory under
// test.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

// Thrown by a source that gives up waiting because the run has been
// stopped (see fill); ends the stage reading it quietly.
struct stopped {};

class source {
 public:
  source() = default;
  source(const source&) = delete;
  source& operator=(const source&) = delete;
  virtual ~source() = default;

  // The message as errors name it.
  const std::string& name() const { return sName_; }
  // Bytes left to read, where that is known; else -1.
  int64_t size() const { return iSize_; }
  // Whether it is the word typed at the console, which is asked for.
  virtual bool console() const { return false; }
  // The descriptor the message is read from; -1 for none.
  virtual int fd() const = 0;
  // Whether it is a regular file, which may be read anywhere with readat
  // from its start offset.
  virtual bool regular() const { return false; }
  virtual off_t start() const { return 0; }

  // Reads up to n bytes of the message; fewer only at its end. With iStopFd,
  // gives up once it is readable while waiting on a pipe: throws stopped.
  // With fault, a read that fails ends the fill rather than throwing: the
  // bytes read before it are returned, and the failure is put in *fault.
  size_t fill(char* buf, size_t n, int iStopFd = -1, std::exception_ptr* fault = nullptr);
  // Reads up to n bytes ahead, which fill gives out first; returns them.
  const std::string& readahead(size_t n);
  // Ends the reading; throws when the message turns out not to be the one
  // that was read (see filesource).
  virtual void close() {}

 protected:
  // Reads some bytes, 0 only at the end; as fill for iStopFd.
  virtual size_t read(char* buf, size_t n, int iStopFd) = 0;

  std::string sName_;
  int64_t iSize_ = -1;

 private:
  std::string sPrefix_;  // bytes already read ahead, given out first
  size_t iPrefixAt_ = 0;
};

// Opens the message named by sIFile ("-" for standard input), the console
// word when it is empty. Throws "NAME: REASON" when it cannot be opened.
std::unique_ptr<source> opensource(const std::string& sIFile);
