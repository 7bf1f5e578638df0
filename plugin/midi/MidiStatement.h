#pragma once
// The script host's "midi" statement, lent by the plug-in: it feeds words to
// the global engine, shows and empties what the engine's rings hold, plays
// and stops a MIDI file and shows the engine's file and tempo.
//   midi in PORT WORD...          each word to DispatchMidiEvent on PORT (0-2)
//   midi out                      "midi part P 0xWORD" per unread ring word,
//                                 then "midi program CONTEXTID BANK PROGRAM"
//   midi play "PATH" CONTEXTID FLAG, midi stop
//   midi file                     the player and the loaded file
//   midi tempo                    "midi tempo T"
// Once the host connects its output, each word a part plays directly prints
// at once as "midi part P direct 0xWORD".
namespace MidiStatement {

// Registers the statement and its withdrawal at unload.
void SetUp();

}  // namespace MidiStatement
