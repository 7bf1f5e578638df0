#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/core/values/Variant.h"

// A Standard MIDI File read into tracks of timed MIDI words (ticks from the
// track's start) and a tempo list. The reader never reads past the file's
// image: whatever runs past it ends the track (or the file) with what was
// read before.
class CMidiFile {
 public:
  struct Event {
    uint32_t ticks;
    uint32_t word;
  };
  struct Tempo {
    uint32_t ticks;
    uint32_t microseconds;  // per quarter note
  };
  struct Track {
    std::vector<Event> events;
    uint32_t lengthTicks = 0;
  };

  CMidiFile() = default;
  // Reads and parses the device file named by a string value (an empty path
  // when the value holds no string); a file that does not open has no tracks.
  explicit CMidiFile(const Variant& name);

  // Parses an image of bytes packed four to a word (byte i in bits
  // 8 x (i mod 4) of word i / 4). Answers false for a header shorter than 6
  // bytes or a track without its mark; a file without the header mark has
  // no tracks and succeeds.
  bool Parse(const uint32_t* image, size_t words);

  uint32_t format = 0;
  uint32_t trackCount = 0;
  uint32_t division = 0;
  std::vector<std::unique_ptr<Track>> tracks;
  std::vector<Tempo> tempos;
  bool hasTimeSignature = false;
  uint32_t timeSignature = 0;

 private:
  void DeleteTracks();
};
