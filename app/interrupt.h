// What a signal that ends the run must undo first: a named temporary file
// to remove, a progress line to erase. The one owner of the signal handlers.
#pragma once

#include <string>

// Removes sTemp if a signal ends the run before unwatchtemp; names longer
// than the handler can hold are not watched. Installs the handlers.
void watchtemp(const std::string& sTemp);

// Stops watching the temporary file: it has been renamed or removed.
void unwatchtemp();

// Says whether a progress line stands on standard error, to be erased if a
// signal ends the run. Installs the handlers.
void watchprogress(bool bDrawn);
