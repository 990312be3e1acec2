// Where the result goes: the console as one hex line, or an output file
// (raw or hex text) written safely, durably where it replaces a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/files.h"
#include "app/output.h"
#include "app/pagebuffer.h"
#include "app/target.h"

struct sink {
  bool bConsole = false;
  bool bHex = false;
  std::string sName;  // as errors name it
  std::string sPath;  // as the user gave it
  outfile out;
  int fd = -1;  // where the bytes go
  pagebuffer holdstore;
  char* hold = nullptr;  // bytes held back so that console writes end on page boundaries
  bool bWholePages = false;
  size_t iHeld = 0;
  uint64_t iOffset = 0;   // where standard output stands in its file
  uint64_t iWritten = 0;  // bytes written to the output
  char cLast = 0;         // the last byte written
  bool bPreallocated = false;
  bool bWriteBack = false;  // start the write-back as the data is written
  uint64_t iStarted = 0;    // write-back started up to here
  uint64_t iSettled = 0;    // on disk, and out of the cache, up to here
};

// Starts the output, once the first block has proved the input readable:
// the console notice, or the output file. iExpected, when not negative, is
// the output's size as far as it is known beforehand (an upper bound), and
// iInput the message's descriptor, whose file is never dropped from the cache.
void opensink(sink& out, target& dest, int64_t iExpected, int iInput, size_t iBlockSize);

// Writes n bytes of the result (hex text already, where the output is hex).
void writeout(sink& out, const char* data, size_t n);

// Ends the output: the console's line end, or the output file committed,
// then confirmed; a confirmation that cannot be written is an error, the
// output staying committed.
void closesink(sink& out);
