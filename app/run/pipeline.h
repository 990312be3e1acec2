// The crypt pipeline: message in, repeating-key XOR, result out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/ends/key.h"
#include "app/ends/sink.h"
#include "app/ends/source.h"
#include "app/run/runplan.h"

// Runs the transform the parsed-argument list (see parseargs) asks for: reads
// the message from the named file or as one word from standard input, decodes
// it from hex text when asked, XORs it with the key and writes it to the named
// file (raw, or hex text when asked) or to standard output as one hex line.
// Announces each choice on the console. Throws std::runtime_error
// "NAME: REASON" for unreadable input, bad hex text or a failed write; an
// output file is then left as it was.
void cryptio(std::vector<std::string> sParsedArgs);

// Runs what plan asks for, as cryptio does (several messages as
// cryptmessages runs them), reading iBlockSize bytes at a
// time on iThreads threads (1 to 3; 0 chooses by the processors and the
// input's size); the result never depends on either.
void cryptblocks(runplan plan, size_t iBlockSize, unsigned iThreads = 0);

// Runs the message in src through key into out, iBlockSize bytes at a time
// on iThreads threads (0 chooses), decoding it from hex text when
// bInputHex; out opens on the first block read and, with bClose, closes
// once the whole message is through and its input and key are known
// unchanged (without, it is left for the caller to close). Throws as
// cryptio does, out left unopened or abandoned.
void runblocks(source& src, keysource& key, sink& out, bool bInputHex, size_t iBlockSize, unsigned iThreads,
               bool bClose = true);
