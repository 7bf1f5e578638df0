// nimbo's statement for reading memory that a method hands out by address:
//   peek TYPE ADDRESS COUNT
// TYPE is i8, i16, i24, i32 (little-endian signed) or f32; ADDRESS and COUNT
// are expressions. It prints COUNT values on one line, one space apart
// (integers in decimal, f32 as %.9g). An address that cannot be read fails
// the line; nimbo itself never touches the memory directly.
#pragma once

class NimboInterpreter;

void AddMemoryStatements(NimboInterpreter& nimbo);
