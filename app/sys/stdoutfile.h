// Outputs that are written where they stand: standard output's own file,
// the tool's other open descriptors.
#pragma once

#include <string>

#include "app/sys/fdowner.h"

// Returns whether sPath names standard output's own open file: "-",
// /dev/stdout, /dev/fd/1 and the like, or a path to the same file.
bool isstandardoutput(const std::string& sPath);

// Returns the descriptor through which an output to sPath is written as it
// stands (standard output, another open descriptor), or none when sPath is
// to be opened (created or replaced, or a device written directly). Fails
// for a descriptor that is closed or was closed when the run began.
fdowner outputdescriptor(const std::string& sPath);
