// The cipher core: repeating-key XOR, the hex text codec and key generation.
// Pure transforms on byte strings; no files, no streams.
#pragma once

#include <string>

// Returns sMessage with byte i XORed with key byte i mod the key's length.
// Throws std::invalid_argument when the key is empty and the message is not.
std::string xormessage(std::string sMessage, std::string sKey);

// With bHexToStr, returns the bytes that the hex text sMessage spells; pairs of
// digits of either case, with ASCII white space allowed between pairs.
// Throws std::invalid_argument naming the first fault. Without bHexToStr,
// returns sMessage as lower-case hex text, two digits per byte.
std::string hexify(std::string sMessage, bool bHexToStr);

// Returns a key of 11 letters drawn uniformly from A-Z and a-z by the
// system's cryptographic random source. Throws std::system_error if it fails.
std::string randomkey();
