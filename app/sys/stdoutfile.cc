#include "app/sys/stdoutfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/sys/paths.h"
#include "app/sys/stdio.h"

namespace {

// Returns whether sPath is the file standard output is open on; st gets its status.
bool samefileasstdout(const std::string& sPath, struct stat& st) {
  struct stat stOut {};
  return stat(sPath.c_str(), &st) == 0 && !closedatstart(STDOUT_FILENO) && fstat(STDOUT_FILENO, &stOut) == 0 &&
         sameinode(st, stOut);
}

}  // namespace

bool isstandardoutput(const std::string& sPath) {
  if (descriptorpath(sPath, STDOUT_FILENO) == STDOUT_FILENO) {
    return true;
  }
  // A terminal or /dev/null shared with standard output keeps the console as it is.
  struct stat st {};
  return samefileasstdout(sPath, st) && !S_ISCHR(st.st_mode);
}

fdowner outputdescriptor(const std::string& sPath) {
  const std::string sName = displayname(sPath, STDOUT_FILENO);
  const int iShared = descriptorpath(sPath, STDOUT_FILENO);
  if (iShared >= 0) {
    return sharedescriptor(iShared, sName);
  }
  struct stat st {};
  if (samefileasstdout(sPath, st) && S_ISREG(st.st_mode)) {
    // Standard output's own file: written through it, at its offset.
    return sharedescriptor(STDOUT_FILENO, sName);
  }
  return {};
}
