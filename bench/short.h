// The rows of short messages: 4-10 bytes a key byte, keys of 4-40 bytes,
// for the kinds of text the byte 4-gram models read, with keys random and
// of letters, the length unknown and given; then what a message costs in
// time. Drawn with a generator of their own, so that the other rows'
// trials stay as they were.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Prints the table, iTrials trials a cell; files(FOLDER) gives the corpus
// folder's files.
void shortrows(const std::function<const std::vector<std::string>&(const char*)>& files, int iTrials);
