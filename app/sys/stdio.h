// The standard streams and the tool's other open descriptors, reached by
// path: kept from being taken over when closed, shared where named.
#pragma once

#include <string>

#include "app/sys/fdowner.h"

// Remembers which descriptors were closed when the run began, then opens fd
// 0, 1 and 2 on /dev/null where they are closed, so that no file the tool
// opens takes their place; a closed output still fails on every write.
// Where /dev/null cannot be opened, says so and ends the run (status 1).
void guardstdio();

// Returns whether fd was closed when the run began: a path to it reaches
// nothing of the caller's, only, maybe, a descriptor of the tool's own.
bool closedatstart(int fd);

// Returns a descriptor of our own on the open file behind fd, at its offset;
// fails with EBADF when fd is closed or was closed when the run began.
fdowner sharedescriptor(int fd, const std::string& sName);

// Opens sPath for reading ("-" and descriptor paths reach the open file); returns the descriptor.
fdowner openinput(const std::string& sPath);
