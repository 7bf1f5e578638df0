#pragma once

class NimboInterpreter;

// Host modules and parameters that scripts build for plug-ins to convert and
// map, and the message boxes the host shows:
//   $h = pcmodule [ID] [in $P]
//       a host algorithm for a new host module, carrying context id ID when
//       given, a child of $P's module when given
//   $q = hostparam $H "UUID" VALUE ["NAME"] [dsp W1 W2 ...]
//       a host parameter of $H's module with that key and name; its pad holds
//       VALUE and answers its DSP addresses with the words after dsp, two to
//       a record
// A message box prints as: messagebox "TITLE" "TEXT"
void AddHostModuleStatements(NimboInterpreter& nimbo);
