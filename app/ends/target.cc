#include "app/ends/target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "app/sys/paths.h"
#include "app/sys/stdio.h"

namespace {

// Returns whether sPath is the file standard output is open on, other than
// a character device: a terminal or /dev/null shared with standard output
// is opened as a device, and keeps the console as it is.
bool isstdoutfile(const std::string& sPath) {
  struct stat st {};
  struct stat stOut {};
  return stat(sPath.c_str(), &st) == 0 && !S_ISCHR(st.st_mode) && !closedatstart(STDOUT_FILENO) &&
         fstat(STDOUT_FILENO, &stOut) == 0 && sameinode(st, stOut);
}

// Fails where the descriptor written through cannot take the data: a
// write there would say only "Bad file descriptor", the words for one that
// was closed when the run began.
void refuseunwritable(int fd, const std::string& sName) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    fail(sName, EISDIR);
  }
  const int iFlags = fcntl(fd, F_GETFL);
  if (iFlags != -1 && ((iFlags & O_PATH) != 0 || (iFlags & O_ACCMODE) == O_RDONLY)) {
    throw std::runtime_error(sName + ": not open for writing");
  }
}

}  // namespace

bool isstandardoutput(const std::string& sOFile) {
  return !sOFile.empty() && (descriptorpath(sOFile, STDOUT_FILENO) == STDOUT_FILENO || isstdoutfile(sOFile));
}

target decideoutput(const std::string& sOFile) {
  target t;
  t.sPath = sOFile;
  if (sOFile.empty()) {
    t.sName = "standard output";
    return t;
  }
  t.sName = displayname(sOFile, STDOUT_FILENO);
  const int iShared = descriptorpath(sOFile, STDOUT_FILENO);
  if (iShared >= 0) {
    t.direct = sharedescriptor(iShared, t.sName);
  } else if (isstdoutfile(sOFile)) {
    // Standard output's own file: written through it, at its offset.
    t.direct = sharedescriptor(STDOUT_FILENO, t.sName);
  }
  t.kind = t.direct.get() >= 0 ? outputkind::descriptor : outputkind::file;
  if (t.kind == outputkind::descriptor) {
    refuseunwritable(t.direct.get(), t.sName);
  }
  return t;
}
