// Files that must not change while they are read: the message and the key.
#pragma once

#include <sys/stat.h>

#include <string>

// Returns whether the content of the file behind fd may be the one it had
// when st was taken: the same size and modification time. A rename, a link,
// chmod or chown (the change time alone) is no change; touch, which sets the
// modification time as a write does, is one.
bool unchangedsince(int fd, const struct stat& st);

// Throws "NAME: file changed as we read it".
[[noreturn]] void changedwhileread(const std::string& sName);

// Throws as changedwhileread unless unchangedsince(fd, st).
void refusechanged(int fd, const struct stat& st, const std::string& sName);
