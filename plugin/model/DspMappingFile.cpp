/*
 * Builds the base path for a performance's DSP mapping and applies a stream of mapping records to
 * its parameters. A record is five key words, a link count and that many pairs of DSP and address;
 * Apply answers how many records reached a resolved parameter.
 */
#include "plugin/model/DspMappingFile.h"

#include <vector>

#include "plugin/core/UuidRef.h"
#include "plugin/core/Variant.h"
#include "plugin/core/WordStream.h"
#include "plugin/model/CParameter.h"
#include "plugin/model/CPerformance.h"
#include "plugin/model/SafeFileName.h"
#include "plugin/core/ChunkList.h"
#include "plugin/model/StreamBounds.h"
#include "plugin/model/UuidKeys.h"

namespace DspMappingFile {

bool BasePath(const Variant& performanceName, int32_t rate, std::string* out) {
  if (!IsSafeFileName(performanceName)) return false;
  char name[256];
  // One byte is held back for the terminator. The name "Lead" at rate 48000 gives
  // "Lead/Lead48000".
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
    // The end mark sits where a record has its context id, so it is tested before a count is read.
    if (head[4] == kEndWord) break;
    uint32_t count = 0;
    if (stream.ReadWord(&count) != 1) break;
    // The stored count is limited before it sizes the vector: with 7 words left and a count of 10,
    // n becomes 3.
    const uint32_t fit = static_cast<uint32_t>(stream.GetWordsLeft()) / 2;
    const uint32_t n = count < fit ? count : fit;

    const UuidRef key = MakeKey(head, static_cast<int32_t>(head[4]));
    CUnresolvedParameter* found = performance->FindParameter(key);
    CParameter* parameter = found != nullptr ? found->Resolved() : nullptr;
    if (parameter == nullptr) {
      SkipWordPairs(stream, n);
    } else {
      std::vector<DspLink> links(n);
      for (DspLink& link : links) {
        stream.ReadWord(&link.dsp);
        stream.ReadWord(&link.address);
      }
      parameter->DspLinks.SetLinks(n, links.data());
      parameter->SendToDsp();
      ++applied;
    }
    if (n < count) break;  // the file ended inside this record
  }
  return applied;
}

}  // namespace DspMappingFile
