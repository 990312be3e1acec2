// Output that would feed the input it is read from.
#pragma once

#include <string>

// Fails with "NAME: input file is output file" (sWhat the input's kind)
// when out writes to the regular file that in reads and in has bytes left
// to read, wherever out stands in it: ahead or at the reading it feeds the
// input (the case cat refuses), behind it it changes what is still to be read.
void refuseselfcopy(int in, int out, const std::string& sName, const std::string& sWhat = "input");
