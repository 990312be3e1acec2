#include "app/output/metadata.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/sys/fdowner.h"

// Gives the new file what cp -p keeps of the replaced one: owner and group
// where the kernel allows (our own otherwise), mode, ACLs and extended
// attributes. Only a failing chmod is an error: the rest is kept where it may.
// The set-user-ID and set-group-ID bits wait for finishoutput: the kernel
// clears them on the first write of a process that may not keep them.
void copymetadata(const std::string& sOld, const struct stat& st, int iNew, const std::string& sName) {
  if (fchown(iNew, st.st_uid, st.st_gid) != 0 && fchown(iNew, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not allowed: the new file stays the user's own, as cp -p leaves it.
  }
  if (fchmod(iNew, st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) {
    fail(sName, errno);
  }
  const ssize_t iListSize = listxattr(sOld.c_str(), nullptr, 0);
  if (iListSize <= 0) {
    return;
  }
  std::vector<char> sList(static_cast<size_t>(iListSize));
  const ssize_t iList = listxattr(sOld.c_str(), sList.data(), sList.size());
  std::vector<char> sValue;
  for (ssize_t i = 0; i < iList; i += static_cast<ssize_t>(std::strlen(&sList[i])) + 1) {
    const char* sAttr = &sList[i];
    const ssize_t iSize = getxattr(sOld.c_str(), sAttr, nullptr, 0);
    if (iSize < 0) {
      continue;
    }
    sValue.resize(static_cast<size_t>(iSize) + 1);
    const ssize_t iGot = getxattr(sOld.c_str(), sAttr, sValue.data(), sValue.size());
    if (iGot >= 0) {
      (void)fsetxattr(iNew, sAttr, sValue.data(), static_cast<size_t>(iGot), 0);
    }
  }
}
