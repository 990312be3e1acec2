// A passage of prose to encipher and recover.
#pragma once

#include <string>

// Some 2 KiB of plain English, written for the tests of key recovery.
inline const std::string sProse =
    "The tool reads a message and a key, and combines every byte of the message with the byte of "
    "the key at the same position. When the key runs out, it starts again from its first byte, "
    "as often as the message needs. Running the tool a second time with the same key gives the "
    "message back, because each byte combined twice with the same key byte is the byte it was. "
    "This is why people who find such a message without its key are not stopped for long: the key "
    "repeats, and so the message shows through it wherever two of its bytes meet the same key byte. "
    "Letters in ordinary writing are far from equally common. Spaces come every few letters, the "
    "letter e is everywhere, and a handful of others make up most of what remains, while some "
    "letters appear only now and then. A column of the message that shares one key byte keeps "
    "that pattern, shifted by the key byte, and the shift that makes the column look most like "
    "writing is very likely the key byte itself. Counting how often bytes repeat at a given "
    "distance tells the length of the key, since bytes a whole key apart were combined with the "
    "same key byte, and equal bytes of the message stay equal. With the length and the bytes, the "
    "whole key is known, and the message with it. None of this needs a guess at what the message "
    "says, only that it was written by people for people, in the way that people usually write. "
    "Longer messages make the work easier, shorter keys too, and a key as long as the message, "
    "used once and never again, makes it impossible, which is the one case where this old cipher "
    "keeps its secret. Everything else about it is a lesson in how patterns survive disguise, and "
    "a reminder that hiding data is not the same as protecting it from people who look closely.\n";

// A passage in Arabic script: six times over, some 1.3 KiB.
inline const std::string sArabic = [] {
  std::string s;
  for (int i = 0; i < 6; ++i) {
    s += "\xd9\x81\xd9\x8a \xd8\xa7\xd9\x84\xd8\xa8\xd8\xaf\xd8\xa1 \xd9\x83\xd8\xa7\xd9\x86 "
         "\xd8\xa7\xd9\x84\xd9\x86\xd8\xb5 \xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a "
         "\xd9\x85\xd9\x83\xd8\xaa\xd9\x88\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xad\xd8\xb1\xd9\x88\xd9\x81 "
         "\xd9\x85\xd8\xaa\xd8\xb5\xd9\x84\xd8\xa9\xd8\x8c \xd9\x88\xd9\x8a\xd9\x82\xd8\xb1\xd8\xa3 "
         "\xd9\x85\xd9\x86 \xd8\xa7\xd9\x84\xd9\x8a\xd9\x85\xd9\x8a\xd9\x86 \xd8\xa5\xd9\x84\xd9\x89 "
         "\xd8\xa7\xd9\x84\xd9\x8a\xd8\xb3\xd8\xa7\xd8\xb1. \xd9\x87\xd8\xb0\xd9\x87 "
         "\xd8\xb1\xd8\xb3\xd8\xa7\xd9\x84\xd8\xa9 \xd9\x82\xd8\xb5\xd9\x8a\xd8\xb1\xd8\xa9 "
         "\xd9\x84\xd8\xa7\xd8\xae\xd8\xaa\xd8\xa8\xd8\xa7\xd8\xb1 \xd8\xa3\xd8\xaf\xd8\xa7\xd8\xa9 "
         "\xd9\x81\xd9\x83 \xd8\xa7\xd9\x84\xd8\xaa\xd8\xb4\xd9\x81\xd9\x8a\xd8\xb1. ";
  }
  return s;
}();
