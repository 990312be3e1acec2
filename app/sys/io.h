// Reading and writing by descriptor, every error reported as fdowner.h says.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Reads what is there, at most n bytes, waiting for at least one; returns 0 only at the end.
size_t readsome(int fd, char* buf, size_t n, const std::string& sName);

// Waits until fd has something to read; returns false, having read nothing,
// once iStopFd becomes readable first.
bool waitreadable(int fd, int iStopFd, const std::string& sName);

// Reads exactly n bytes at offset iAt; a file that ends before them is an error.
void readat(int fd, char* buf, size_t n, off_t iAt, const std::string& sName);

// Writes all n bytes.
void writeall(int fd, const char* buf, size_t n, const std::string& sName);

// Returns the bytes left to read in the regular file st describes, from
// fd's offset on; -1 when it is no regular file.
int64_t bytesleft(int fd, const struct stat& st);
