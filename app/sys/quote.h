// File names and data in messages: shown as they are unless they could
// break the line or drive the terminal.
#pragma once

#include <string>

// Returns sName unchanged when every byte is printable (printable ASCII, or
// UTF-8 that is neither invalid nor a control character); otherwise quoted
// as a shell would read it back, control bytes as $'\n' or $'\033':
// "a\nb" gives 'a'$'\n''b'.
std::string quotename(const std::string& sName);

// Returns sBytes in double quotes as C writes a string: printable characters
// (as for quotename) as they are, a quote or backslash escaped by a
// backslash, control bytes and bytes that are not valid UTF-8 as \n, \t or
// \ooo in octal: the bytes 61 09 ff 22 give "a\t\377\"".
std::string quotebytes(const std::string& sBytes);
