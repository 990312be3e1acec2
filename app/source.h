// Where the message comes from: a file (or standard input as "-"), or the
// one word typed at the console.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/console.h"
#include "app/files.h"

struct source {
  bool bConsole = false;  // the console word, read from standard input
  bool bRegular = false;  // a regular file, which never blocks
  fdowner fd;
  std::string sName;
  wordreader word;
  int64_t iSize = -1;   // bytes left to read, where that is known
  off_t iStart = 0;     // where the message starts in a regular file
  std::string sPrefix;  // bytes already read ahead, given out first
  size_t iPrefixAt = 0;
  bool bWatched = false;   // a regular file whose change while it is read is an error
  struct stat stStart {};  // its status when opened
  uint64_t iRead = 0;      // bytes read from the file
};

// Opens the message named by sIFile, the console word when it is empty.
source opensource(const std::string& sIFile);

// Returns the descriptor the message is read from.
int sourcefd(const source& src);

// Reads up to n bytes of the message; fewer only at its end. With iStopFd,
// gives up once it is readable while waiting on a pipe: throws stopped.
size_t fill(source& src, char* buf, size_t n, int iStopFd = -1);

// Reads up to n bytes of the message ahead into its prefix, which fill gives
// out first; returns the prefix.
const std::string& readahead(source& src, size_t n);

// Closes the message's file. Throws "NAME: file shrank by N bytes" when a
// regular file ended before its size, and "NAME: file changed as we read it"
// when its size, modification or change time moved meanwhile.
void closesource(source& src);
