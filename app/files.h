// The file system seam: every open, read, write and rename of the tool.
// Errors are thrown as std::runtime_error "NAME: REASON", NAME being the
// path (or "standard input"/"standard output") and REASON the system's text.
#pragma once

#include <cstddef>
#include <string>

// Opens fd 0, 1 and 2 on /dev/null where they are closed, so that no file the
// tool opens takes their place; a closed output still fails on every write.
void guardstdio();

// Opens sPath for reading; returns the descriptor.
int openinput(const std::string& sPath);

// Returns the whole content of sPath, a key: small, and held in memory.
std::string readkeyfile(const std::string& sPath);

// Reads up to n bytes, fewer only at the end of input; returns the count.
size_t readfull(int fd, char* buf, size_t n, const std::string& sName);

// Reads what is there, at most n bytes, waiting for at least one; returns 0 only at the end.
size_t readsome(int fd, char* buf, size_t n, const std::string& sName);

// Writes all n bytes.
void writeall(int fd, const char* buf, size_t n, const std::string& sName);

// Closes fd; a failing close is an error, since it may be the first to report a lost write.
void closefile(int fd, const std::string& sName);

// An output being written: a temporary file beside the destination (renamed
// over it by commitoutput), or the destination itself when that is not a
// regular file (a device, a FIFO, a terminal).
struct outfile {
  int fd = -1;
  std::string sPath;  // the destination as the user named it
  std::string sTemp;  // the temporary file, empty when writing directly
  std::string sDest;  // the file the temporary replaces, links followed
  bool bReplaces = false;
};

// Starts writing to sPath.
outfile openoutput(const std::string& sPath);

// Makes the output complete: flushes it to disk when it replaces a file, closes it,
// and renames the temporary file over the destination.
void commitoutput(outfile& out);

// Abandons the output, removing the temporary file; never throws.
void discardoutput(outfile& out) noexcept;
