// nimbo's statements for the time and the engines inside loaded plug-ins:
//   clock N            the multimedia timer's count becomes N ms
//   clock +N           the count moves on by N ms (modulo 2^32)
//   midi ...           run by the MIDI engine of a loaded PepKivo; without
//                      one the line fails
// The timer starts at 0 for each script host.
#pragma once

class NimboInterpreter;

void AddPluginStatements(NimboInterpreter& nimbo);
