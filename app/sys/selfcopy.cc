#include "app/sys/selfcopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "app/sys/io.h"
#include "app/sys/paths.h"

void refuseselfcopy(int in, int out, const std::string& sName, const std::string& sWhat) {
  struct stat stIn {};
  struct stat stOut {};
  if (fstat(in, &stIn) != 0 || fstat(out, &stOut) != 0 || !S_ISREG(stOut.st_mode) || !sameinode(stIn, stOut)) {
    return;
  }
  if (bytesleft(in, stIn) <= 0) {
    return;  // nothing left to read, so nothing written can be read back
  }
  // Written at or ahead of the reading, the output feeds the input, without
  // end at its end; written behind it, the output still changes the input
  // as it is read. Either way the run could not be told from a good one.
  throw std::runtime_error(sName + ": " + sWhat + " file is output file");
}
