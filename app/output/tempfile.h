// Temporary files beside a destination: unnamed ones, linked in through
// /proc when complete, and the names of named ones. Every name is taken in
// the folder's descriptor, so that no path is built longer than the
// destination's own name.
#pragma once

#include <sys/types.h>

#include <string>

// Returns the path through /proc that names the open file fd.
std::string procpath(int fd);

// Returns the path the kernel resolved for an open file, or "" where /proc
// is missing or the path is longer than it tells.
std::string openedpath(int fd);

// Returns a name for a temporary file beside sLast (a name in a folder),
// ".NAME.XXXXXXXX", that keeps at most 200 bytes of the name, so that even
// a name as long as a name may be leaves room for the dot and the random
// suffix. Each call gives another suffix, random bytes or not.
std::string tempname(const std::string& sLast);

// Creates, in the folder open on iFolder, a new file named as tempname
// says for sLast, with mode iMode (the kernel applies the umask or the
// folder's default ACL); returns its descriptor and sets sName to its
// name, or returns -1 with errno saying why.
int createtemp(int iFolder, const std::string& sLast, mode_t iMode, std::string& sName);

// Returns whether an unnamed file can be linked in: /proc is there.
bool canlinkunnamed();

// Links the unnamed file fd at sName in the folder open on iFolder;
// returns errno, 0 on success.
int linkunnamed(int fd, int iFolder, const std::string& sName);
