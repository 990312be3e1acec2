// The tool's console lines, as the tests expect them, written once.
#pragma once

#include <string>

// Each with its line end.
inline const std::string sPrompt = "No file path provided, please input message:\n";
inline const std::string sNotice = "No file path provided, outputting to stdout in hex\n";
inline const std::string sTry = "Try 'rkxor --help' for more information.\n";

// What lines start with, before their variable part.
inline const std::string sKeyLead = "No key provided, using generated key ";
inline const std::string sConfirmationLead = "*crypted output has been written to ";

// The confirmation for sPath, with its line end.
inline std::string confirmation(const std::string& sPath) { return sConfirmationLead + sPath + "\n"; }
