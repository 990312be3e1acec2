#include "app/sys/unchanged.h"

#include <stdexcept>

namespace {

bool sametime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool unchangedsince(int fd, const struct stat& st) {
  struct stat now {};
  // The change time alone moves with a rename, a link, chmod or chown, none
  // of which touches the content: only the size and the modification time tell.
  return fstat(fd, &now) == 0 && now.st_size == st.st_size && sametime(now.st_mtim, st.st_mtim);
}

void changedwhileread(const std::string& sName) { throw std::runtime_error(sName + ": file changed as we read it"); }

void refusechanged(int fd, const struct stat& st, const std::string& sName) {
  if (!unchangedsince(fd, st)) {
    changedwhileread(sName);
  }
}
