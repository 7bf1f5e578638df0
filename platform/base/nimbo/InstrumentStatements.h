// nimbo's statements for the simulated instruments, script pads and
// callback modules:
//   sim N connect | disconnect     plug instrument N in or out
//   sim N message CODE WORD...     the instrument sends a message
//   sim N log                      each command it received, one line of 0x words
//   $p = pad                       a pad that prints "pad p <- VALUE" for each value
//   $m = module [METHOD ...]       a script object that is a host module
// The simulated instruments follow the host's hardware table: one for each
// instrument entry, numbered from 0.
#pragma once

class NimboInterpreter;

void AddInstrumentStatements(NimboInterpreter& nimbo);
