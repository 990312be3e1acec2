// What the output is, decided once from the name given with --of.
#pragma once

#include <string>

#include "app/sys/fdowner.h"

enum class outputkind {
  console,     // no name: the console, as one hex line
  descriptor,  // an open descriptor (standard output's file, /dev/fd/N), written where it stands
  file,        // a path, created or replaced when the first block is ready
};

struct target {
  outputkind kind = outputkind::console;
  std::string sPath;  // as the user gave it
  std::string sName;  // as errors name it
  fdowner direct;     // kind descriptor: the descriptor written through
};

// Returns what an output named sOFile ("" for the console) is; fails for a
// descriptor that is closed or was closed when the run began.
target decideoutput(const std::string& sOFile);
