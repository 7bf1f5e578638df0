#pragma once
// nimbo's statement for a script that needs the host to read another profile
// file for a while (the demo's DSP slots):
//   profile "FILE"   the host's profile becomes FILE (relative to the working
//                    directory), read from then on like --profile's
//   profile          back to the profile nimbo was started with
// The profile nimbo started with is the one set when this is added.

class NimboInterpreter;

void AddProfileStatement(NimboInterpreter& nimbo);
