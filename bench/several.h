// Several messages under one key: each given as its own sample at offset 0
// to the analysis, under a repeating key; and read by the keystream's
// recovery, under a keystream as long as the longest. Rows of English,
// source lines (from the corpus), and log lines and JSON records made here.
// With CRACK_BENCH_SEVERAL_WRONG set, each wrong key and each wrong byte
// announced is described on standard error.
#pragma once

#include <string>
#include <vector>

// Prints the rows' tables, iTrials trials a cell.
void severalrows(const std::vector<std::string>& sEnglish, const std::vector<std::string>& sSource, int iTrials);
