// The console: the lines a person reads, and the one word read from standard input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

// The one writer of what a person reads: notices and the confirmation (on
// standard output, or standard error once diverted), errors and the
// progress line (on standard error). A line told while the progress line
// stands erases it first, as ninja's LinePrinter does, so that no line is
// ever written into another.
class console {
 public:
  console(const console&) = delete;
  console& operator=(const console&) = delete;
  // The process's console.
  static console& get();

  // Writes sLine and a line end at once; throws when it cannot.
  void say(const std::string& sLine);
  // As say, for a line that tells of a success already done: a reader that
  // has gone away is reported as an error (EPIPE), never a silent death by SIGPIPE.
  void confirm(const std::string& sLine);
  // Writes the error line sLine to standard error; nothing more can be done if that fails.
  void complain(const std::string& sLine) noexcept;
  // Draws sLine as the progress line, over the one standing.
  void drawprogress(const std::string& sLine) noexcept;
  // Erases the progress line, if one stands.
  void eraseprogress() noexcept;
  // Sends every later notice to standard error, keeping standard output for the data alone.
  void divert() { iFd_ = STDERR_FILENO; }
  // The descriptor notices go to.
  int fd() const { return iFd_; }

 private:
  console() = default;
  int write(const std::string& sLine);

  int iFd_ = STDOUT_FILENO;
  bool bProgress_ = false;  // a progress line stands on standard error
};

// console::get().say(sLine).
void say(const std::string& sLine);

// console::get().confirm(sLine).
void confirm(const std::string& sLine);

// Returns the descriptor notices go to.
int consolefd();

// console::get().divert().
void divertconsole();

// Where reading the console word has got to.
struct wordreader {
  bool bStarted = false;  // the word's first byte has been seen
  bool bDone = false;     // white space or the end of input has ended it
  bool bStopped = false;  // reading gave up, the run being stopped
};

// Reads the next bytes of the word on standard input into buf (at most n):
// leading white space is skipped and reading stops before the white space
// that ends the word, which stays unread where standard input can seek.
// Returns the count, 0 only once the word is complete. With iStopFd, gives
// up before a read once iStopFd is readable: returns 0 and sets bStopped.
size_t readword(wordreader& reader, char* buf, size_t n, int iStopFd = -1);
