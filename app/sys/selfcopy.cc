#include "app/sys/selfcopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "app/sys/io.h"
#include "app/sys/paths.h"

namespace {

// Returns whether a FIFO or pipe stOut is the one stIn reads: every byte
// written into it is read back, and with no other reader it fills and
// stops the run for ever.
bool feedsfifo(const struct stat& stIn, const struct stat& stOut) {
  return S_ISFIFO(stOut.st_mode) && sameinode(stIn, stOut);
}

[[noreturn]] void refuse(const std::string& sName, const std::string& sWhat) {
  throw std::runtime_error(sName + ": " + sWhat + " file is output file");
}

}  // namespace

void refuseselfcopy(int in, int out, const std::string& sName, const std::string& sWhat) {
  struct stat stIn {};
  struct stat stOut {};
  if (fstat(in, &stIn) != 0 || fstat(out, &stOut) != 0) {
    return;
  }
  if (feedsfifo(stIn, stOut)) {
    refuse(sName, sWhat);
  }
  if (!S_ISREG(stOut.st_mode) || !sameinode(stIn, stOut)) {
    return;
  }
  if (bytesleft(in, stIn) <= 0) {
    return;  // nothing left to read, so nothing written can be read back
  }
  // Written at or ahead of the reading, the output feeds the input, without
  // end at its end; written behind it, the output still changes the input
  // as it is read. Either way the run could not be told from a good one.
  refuse(sName, sWhat);
}

void refusefifocopy(int in, const std::string& sPath, const std::string& sName) {
  struct stat stIn {};
  struct stat stOut {};
  if (fstat(in, &stIn) == 0 && stat(sPath.c_str(), &stOut) == 0 && feedsfifo(stIn, stOut)) {
    refuse(sName, "input");
  }
}
