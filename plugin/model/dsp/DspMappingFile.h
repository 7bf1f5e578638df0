#pragma once
#include <cstdint>
#include <string>

class CPerformance;
class Variant;
class WordStream;

// The DSP mapping file beside a performance (extension "sz"): per parameter
// with DSP addresses, its UUID (four words), its module's ContextID, the link
// count n and n links of two words (kind, address). An end record of five
// words 0xFFFFFFFF closes it.
namespace DspMappingFile {

constexpr uint32_t kEndWord = 0xFFFFFFFF;

// "name/name" followed by the rate's digits: the DSP image and mapping files
// of that rate without their extension. False for an unsafe name.
bool BasePath(const Variant& performanceName, int32_t rate, std::string* out);

// Reads the records in order: a parameter found by its key gets the record's
// links in place of its own and writes its value to them; the links of an
// unknown key are passed over. Stops at the end record or at the end of the
// stream; a link count never reaches beyond the words left. Answers the
// number of records applied.
int Apply(WordStream& stream, CPerformance* performance);

}  // namespace DspMappingFile
