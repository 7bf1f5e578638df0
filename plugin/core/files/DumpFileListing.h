#pragma once

// Writes the table of contents of a "KTBL" dump file to the debugger output:
// the magic line, the entry count, and each entry's name, offset, size and
// the first word of its data.
void ListDumpFile(const char* path);
