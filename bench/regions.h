// Rows of crack_bench for a file that is not one message under one key:
// several messages under one key, concatenated (is the restart named?), and
// a region enciphered inside a plain file (is its range named with its key?).
// With REGIONS_BENCH_MISSED set, each file whose restarts or region are not
// named as made, and each message said to restart, is described on standard
// error.
#pragma once

#include <string>
#include <vector>

// The files the rows draw from, by corpus folder.
struct regionsources {
  std::vector<std::string> sEnglish;
  std::vector<std::string> sLatin;
  std::vector<std::string> sSource;
  std::vector<std::string> sMarkup;
  std::vector<std::string> sExec;
};

// Draws iTrials trials a row, with a generator of its own (the other rows'
// trials stay as they were), analyses them and prints the tables.
void regionrows(const regionsources& src, int iTrials);
