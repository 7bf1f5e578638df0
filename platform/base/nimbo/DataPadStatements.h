// nimbo statements of DSP pads and their byte blocks:
//   $d = datapad                 a DSP pad whose data is empty
//   paddata $d                   prints "paddata LENGTH: XX XX ..."
//   paddata $d bytes XX ...      sets the data to those bytes (hex)
//   paddata $d load PATH         sets the data to the file's bytes
//   paddata $d save PATH         writes the data to the file
#pragma once

class NimboInterpreter;

void AddDataPadStatements(NimboInterpreter& nimbo);
