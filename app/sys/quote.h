// File names in messages: shown as they are unless they could break the
// line or drive the terminal.
#pragma once

#include <string>

// Returns sName unchanged when every byte is printable (printable ASCII, or
// UTF-8 that is neither invalid nor a control character); otherwise quoted
// as a shell would read it back, control bytes as $'\n' or $'\033':
// "a\nb" gives 'a'$'\n''b'.
std::string quotename(const std::string& sName);
