// nimbo's statement for scripts that write files, such as the demo, which
// runs from the source tree:
//   scratch          go into a fresh directory of nimbo's own (mkdtemp)
//   scratch leave    go back to where the script was, removing that
//                    directory with everything written into it
// nimbo also leaves and removes it when the script ends.
#pragma once

class NimboInterpreter;

void AddScratchStatements(NimboInterpreter& nimbo);
