// Output that would feed the input it is read from.
#pragma once

#include <string>

// Fails with "NAME: input file is output file" (sWhat the input's kind)
// when out writes to the regular file that in reads and in has bytes left
// to read, wherever out stands in it: ahead or at the reading it feeds the
// input (the case cat refuses), behind it it changes what is still to be
// read. Fails so too when out writes into the pipe or FIFO that in reads.
void refuseselfcopy(int in, int out, const std::string& sName, const std::string& sWhat = "input");

// Fails as refuseselfcopy does when sPath, an output still to be opened,
// is the FIFO that in reads, by whatever path or link: the output would be
// read back as input, or fill the FIFO that nothing else reads.
void refusefifocopy(int in, const std::string& sPath, const std::string& sName);
