// The console: lines on standard output and the one word read from standard input.
#pragma once

#include <cstddef>
#include <string>

// Writes sLine and a line end at once to standard output, or to standard
// error once divertconsole has been called.
void say(const std::string& sLine);

// Writes sLine as say does, for a line that tells of a success already
// done: a reader that has gone away is reported as an error (EPIPE), never
// a silent death by SIGPIPE.
void confirm(const std::string& sLine);

// Returns the descriptor console lines go to.
int consolefd();

// Sends every later console line to standard error, keeping standard output
// for the data alone.
void divertconsole();

// Where reading the console word has got to.
struct wordreader {
  bool bStarted = false;  // the word's first byte has been seen
  bool bDone = false;     // white space or the end of input has ended it
  bool bStopped = false;  // reading gave up, the run being stopped
};

// Reads the next bytes of the word on standard input into buf (at most n):
// leading white space is skipped and reading stops before the white space
// that ends the word, which stays unread where standard input can seek.
// Returns the count, 0 only once the word is complete. With iStopFd, gives
// up before a read once iStopFd is readable: returns 0 and sets bStopped.
size_t readword(wordreader& reader, char* buf, size_t n, int iStopFd = -1);
