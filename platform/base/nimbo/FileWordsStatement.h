#pragma once
// nimbo's statement for looking into a file a script had written:
//   words PATH [FIRST [COUNT]]
// prints the file's little-endian 32-bit words from word FIRST (default 0),
// COUNT of them (default: to the end), as 0x%08X, eight to a line. A file
// that does not open, or a FIRST beyond its end, fails the line.

class NimboInterpreter;

void AddFileWordsStatement(NimboInterpreter& nimbo);
