// Temporary files beside a destination: unnamed ones, linked in through
// /proc when complete, and the names of named ones.
#pragma once

#include <sys/types.h>

#include <string>

// Returns the path the kernel resolved for an open file, or "" where /proc is missing.
std::string openedpath(int fd);

// Returns a name for a temporary file beside sDest, ".NAME.XXXXXXXX", that
// keeps at most 200 bytes of its name, so that even a name as long as a
// name may be leaves room for the dot and the random suffix.
std::string tempname(const std::string& sDest);

// Creates a new file named as tempname says, with mode iMode (the kernel
// applies the umask or the folder's default ACL); returns its descriptor
// and sets sPath to its name, or returns -1 with errno saying why.
int createtemp(const std::string& sDest, mode_t iMode, std::string& sPath);

// Returns whether an unnamed file can be linked in: /proc is there.
bool canlinkunnamed();

// Links the unnamed file fd at sTarget; returns errno, 0 on success.
int linkunnamed(int fd, const std::string& sTarget);
