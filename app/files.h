// The file system seam: opening, reading and writing by descriptor.
// Errors are thrown as std::runtime_error "NAME: REASON", NAME being the
// path (or "standard input"/"standard output") and REASON the system's text.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Throws std::runtime_error "NAME: the system's text for iError".
[[noreturn]] void fail(const std::string& sName, int iError);

// Owns a descriptor and closes it when it goes out of scope.
class fdowner {
 public:
  fdowner() = default;
  explicit fdowner(int fd) : fd_(fd) {}
  fdowner(const fdowner&) = delete;
  fdowner& operator=(const fdowner&) = delete;
  fdowner(fdowner&& other) noexcept : fd_(other.release()) {}
  fdowner& operator=(fdowner&& other) noexcept;
  ~fdowner();
  int get() const { return fd_; }
  // Gives up ownership; returns the descriptor.
  int release();
  // Closes now; a failing close is an error, since it may be the first to report a lost write.
  void close(const std::string& sName);

 private:
  int fd_ = -1;
};

// Opens fd 0, 1 and 2 on /dev/null where they are closed, so that no file the
// tool opens takes their place; a closed output still fails on every write.
// Remembers which were closed.
void guardstdio();

// Returns whether fd (0, 1 or 2) was closed when the run began.
bool closedatstart(int fd);

// Returns the descriptor that sPath names among the tool's own: "-" is
// iDash, /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N
// and /proc/PID/fd/N (PID our own), and links to them. Returns -1 otherwise.
int descriptorpath(const std::string& sPath, int iDash);

// Returns the name errors give for sPath: "standard input"/"standard output"
// for "-", else the path as given, quoted where it holds control bytes.
std::string displayname(const std::string& sPath, int iDash);

// Returns a descriptor of our own on the open file behind fd, at its offset;
// fails with EBADF when fd is closed or was closed when the run began.
fdowner sharedescriptor(int fd, const std::string& sName);

// Opens sPath for reading ("-" and descriptor paths reach the open file); returns the descriptor.
fdowner openinput(const std::string& sPath);

// Reads what is there, at most n bytes, waiting for at least one; returns 0 only at the end.
size_t readsome(int fd, char* buf, size_t n, const std::string& sName);

// Waits until fd has something to read; returns false, having read nothing,
// once iStopFd becomes readable first.
bool waitreadable(int fd, int iStopFd, const std::string& sName);

// Reads exactly n bytes at offset iAt; a file that ends before them is an error.
void readat(int fd, char* buf, size_t n, off_t iAt, const std::string& sName);

// Writes all n bytes.
void writeall(int fd, const char* buf, size_t n, const std::string& sName);

// Fails with "NAME: input file is output file" when out writes to the
// regular file that in reads and in has bytes left to read, wherever out
// stands in it: ahead or at the reading it feeds the input (the case cat
// refuses), behind it it changes what is still to be read.
void refuseselfcopy(int in, int out, const std::string& sName);
