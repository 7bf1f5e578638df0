#pragma once

class NimboInterpreter;

// What a script needs to watch and drive a performance's display:
//   $s = screen
//       a host module whose one method, KDRedrawDisplay, prints the two
//       display lines it receives as a framed screen of four lines:
//         +----------------------------------------+
//         |line 1                                  |
//         |line 2                                  |
//         +----------------------------------------+
//       each byte as a character; outside 0x20-0x7E 0x08 prints as '>',
//       0x0C as '.', 0x0D as ':', 0x0E as '=', 0x0F as '#', any other as '?'
//   panel $VAR CODE [CODE ...]
//       hands each integer code in turn to $VAR.OnCommand(CODE); prints
//       nothing itself
void AddMenuStatements(NimboInterpreter& nimbo);
