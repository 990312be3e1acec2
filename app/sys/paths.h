// Names in the file system: folders, links, the tool's own descriptors
// spelled as paths, and what a file is.
#pragma once

#include <sys/stat.h>

#include <string>

// Returns the folder of sPath as it is spelled: "." for a bare name, "/" at the top.
std::string folderof(const std::string& sPath);

// Returns the last part of sPath.
std::string lastpartof(const std::string& sPath);

// Sets sNext to where the symbolic link sPath points, spelled from sPath's
// folder, and returns 1; returns 0 when sPath is no link, and -1, errno
// saying why, when it is one that cannot be read.
int nextlink(const std::string& sPath, std::string& sNext);

// Returns where a missing sPath would be created, following links by hand
// so that a dangling one names the file to create. Fails with ELOOP or
// ENAMETOOLONG, naming sPath.
std::string creationpath(const std::string& sPath);

// Returns whether a and b are the status of one file.
bool sameinode(const struct stat& a, const struct stat& b);

// Returns the descriptor that sPath names among the tool's own: "-" is
// iDash; otherwise N where sPath, its last part's links followed, is N in
// the folder of the tool's own descriptors or of one of its threads, by
// whatever path the kernel reaches that folder (/dev/fd/N, /dev//fd/N,
// /proc/self/fd/N, /proc/PID/fd/N with PID our own, /proc/self/task/TID/fd/N,
// a relative path, a link to the folder), so /dev/stdin, /dev/stdout,
// /dev/stderr and links to any of them too. Returns -1 otherwise, also for
// another path to the file a descriptor is open on.
int descriptorpath(const std::string& sPath, int iDash);

// Returns the name errors give for sPath: "standard input"/"standard output"
// for "-", else the path as given, quoted where it holds control bytes.
std::string displayname(const std::string& sPath, int iDash);
