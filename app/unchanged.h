// Files that must not change while they are read: the message and the key.
#pragma once

#include <sys/stat.h>

#include <string>

// Returns whether the file behind fd still has the size, modification time
// and change time of st, as when it was first looked at.
bool unchangedsince(int fd, const struct stat& st);

// Throws "NAME: file changed as we read it".
[[noreturn]] void changedwhileread(const std::string& sName);

// Throws as changedwhileread unless unchangedsince(fd, st).
void refusechanged(int fd, const struct stat& st, const std::string& sName);
