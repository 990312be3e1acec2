// The file system seam: opening, reading and writing by descriptor.
// Errors are thrown as std::runtime_error "NAME: REASON", NAME being the
// path (or "standard input"/"standard output") and REASON the system's text.
#pragma once

#include <cstddef>
#include <string>

// Throws std::runtime_error "NAME: the system's text for iError".
[[noreturn]] void fail(const std::string& sName, int iError);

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
