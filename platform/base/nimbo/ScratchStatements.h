// nimbo's statement for scripts that write files, such as the demo, which
// runs from the source tree:
//   scratch          go into a fresh directory of nimbo's own (mkdtemp)
//   scratch mirror   the same, holding a copy of the local mirror (the
//                    profile's [staticpath] kivo) in its folder "mirror",
//                    and a copy of the profile naming that copy as the
//                    mirror's root ("profile.ini"), which the host reads
//                    from then on: what the script stores goes there
//   scratch leave    go back to where the script was, removing that
//                    directory with everything written into it (after
//                    scratch mirror, the profile nimbo had is read again)
// nimbo also leaves and removes it when the script ends.
#pragma once

class NimboInterpreter;

void AddScratchStatements(NimboInterpreter& nimbo);
