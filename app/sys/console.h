// The console: the lines a person reads.
#pragma once

#include <string>

// The one writer of what a person reads: notices and the confirmation (on
// standard output, or standard error once diverted), errors and the
// progress line (on standard error). A line told while the progress line
// stands erases it first, as ninja's LinePrinter does, so that no line is
// ever written into another.

// Writes the notice sLine and a line end at once; throws when it cannot.
void say(const std::string& sLine);

// As say, for a line that tells of a success already done: a reader that
// has gone away is reported as an error (EPIPE), never a silent death by SIGPIPE.
void confirm(const std::string& sLine);

// Writes the error line sLine to standard error; nothing more can be done if that fails.
void complain(const std::string& sLine) noexcept;

// Draws sLine as the progress line on standard error, over the one standing.
void drawprogress(const std::string& sLine) noexcept;

// Erases the progress line, if one stands.
void eraseprogress() noexcept;

// Sends every later notice to standard error, keeping standard output for the data alone.
void divertconsole();

// Returns the descriptor notices go to.
int consolefd();
