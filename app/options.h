// The command line.
#pragma once

#include <string>
#include <vector>

// Returns the parsed-argument list {input path, input-is-hex "true"/"false",
// output path, output-is-hex "true"/"false", key}; an empty path means none.
// Writes the option listing for --help, and announces a generated key when
// --k is absent. Throws boost::program_options::error for any usage error,
// before it writes anything.
std::vector<std::string> parseargs(int argc, char* argv[]);
