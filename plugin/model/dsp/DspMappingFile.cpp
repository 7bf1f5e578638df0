/*
 * Forms the path stem of a performance's DSP files and reads a mapping stream into the links of
 * its parameters. Apply clips the link count of a record to the words left, then either installs
 * the links or steps over them.
 */
#include "plugin/model/dsp/DspMappingFile.h"

#include <vector>

#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/performance/SafeFileName.h"
#include "plugin/core/objects/ChunkList.h"
#include "plugin/model/performance/StreamBounds.h"
#include "plugin/model/performance/UuidKeys.h"

namespace DspMappingFile {

// Name Organ and rate 44100 give Organ/Organ44100. A refused name leaves out untouched.
bool BasePath(const Variant& performanceName, int32_t rate, std::string* out) {
  if (!IsSafeFileName(performanceName)) return false;
  char name[256];
  const int length = performanceName.Format(name, sizeof name - 1);
  name[length] = '\0';
  *out = std::string(name) + "/" + name + std::to_string(rate);
  return true;
}

int Apply(WordStream& stream, CPerformance* performance) {
  int applied = 0;
  for (;;) {
    uint32_t head[5] = {};
    if (stream.ReadWords(head, 5) < 5) break;
    if (head[4] == kEndWord) break;
    uint32_t count = 0;
    if (stream.ReadWord(&count) != 1) break;
    // Bounds the allocation below by what the stream holds: a count of 1000 with 6 words left
    // gives n = 3.
    const uint32_t fit = static_cast<uint32_t>(stream.GetWordsLeft()) / 2;
    const uint32_t n = count < fit ? count : fit;

    const UuidRef key = MakeKey(head, static_cast<int32_t>(head[4]));
    CUnresolvedParameter* found = performance->FindParameter(key);
    CParameter* parameter = found != nullptr ? found->Resolved() : nullptr;
    if (parameter == nullptr) {
      // Passing over the pairs puts the stream on the next record's head.
      SkipWordPairs(stream, n);
    } else {
      std::vector<DspLink> links(n);
      for (DspLink& link : links) {
        stream.ReadWord(&link.dsp);
        stream.ReadWord(&link.address);
      }
      parameter->DspLinks.SetLinks(n, links.data());
      // New links have not had the parameter's present value yet, so it goes out at once.
      parameter->SendToDsp();
      ++applied;
    }
    if (n < count) break;  // the file ended inside this record
  }
  return applied;
}

}  // namespace DspMappingFile
