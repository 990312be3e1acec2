// What the output is, decided once from the name given with --of, and
// whether that is standard output, by one rule for both questions.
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

// Returns whether an output named sOFile is written to standard output's
// own file: "-", /dev/stdout, /dev/fd/1 and the like, or a path to that
// file unless it is a terminal or other character device. Never fails.
bool isstandardoutput(const std::string& sOFile);

// Returns what an output named sOFile ("" for the console) is; fails for a
// descriptor that is closed or was closed when the run began, is a folder
// ("Is a directory") or is not open for writing.
target decideoutput(const std::string& sOFile);
