/*
 * Loads a DSP program for one slot of a table from two paired word streams, kdl and ksa, and
 * unloads it again. A load checks both headers, frees the slot, then parses everything into
 * temporary storage; only when all of it has parsed are the block records, the start word and the
 * parameter links put in place. The ksa stream is read strictly in sequence, while kdl is reached
 * through a table of offsets. Any parse failure is thrown as an error word and caught in Load,
 * which stores it in the slot entry.
 */
#include "plugin/model/dsp/CDspProgramLoader.h"

#include <utility>
#include <vector>

#include "plugin/core/objects/CDspLinkList.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/CDevice.h"
#include "plugin/model/parameters/CParameter.h"

// Before C++17 a static constexpr array that is passed by address needs this definition outside
// the class.
constexpr uint32_t CDspProgramLoader::kStartWordUuid[4];

DspSlotTable& DspSlotTable::Static() {
  static DspSlotTable table;
  return table;
}

namespace {

struct LinkPair {
  uint32_t type = 0;
  uint32_t value = 0;
  // The DSP number is the third hex digit from the right: a type of 0x0112 names DSP 1.
  uint32_t Dsp() const { return (type >> 8) & 15; }
};

// The uuid comes from the kdl stream and the links from ksa; both list the bindings in the same
// order.
struct Binding {
  uint32_t uuid[4] = {};
  std::vector<DspLink> links;
};

// A load's failure: the error word it leaves.
struct LoadFailure {
  uint32_t error;
};

// Reads words and counts bounded by what the stream still holds; a stream
// that ends early fails with the reader's error word.
class Reader {
 public:
  Reader(WordStream& stream, uint32_t error) : stream_(stream), error_(error) {}

  uint32_t Word() {
    uint32_t word = 0;
    if (stream_.GetWordsLeft() < 1 || stream_.ReadWord(&word) != 1) throw LoadFailure{error_};
    return word;
  }
  // A count of items of at least perItem words each.
  uint32_t Count(uint32_t perItem) {
    const uint32_t n = Word();
    // The product is formed in 64 bits so that a huge count cannot wrap. Bounding it by the words
    // left also keeps callers from resizing a vector to an absurd size.
    if (static_cast<uint64_t>(n) * perItem > static_cast<uint64_t>(Left())) throw LoadFailure{error_};
    return n;
  }
  LinkPair Pair() {
    const uint32_t w = Word();
    if ((w & 0x80000000u) == 0) return LinkPair{w, Word()};
    // A set top bit packs the pair into one word, with the value in bits 20 to 30. 0x80500112
    // gives value 5 and type 0x80000112; the top bit stays in the type, where neither the DSP
    // number nor the low seven bits are touched by it.
    return LinkPair{w & ~0x7FF00000u, (w >> 20) & 0x7FF};
  }
  void SeekTo(uint32_t position) {
    if (position > static_cast<uint32_t>(stream_.GetLength()) ||
        stream_.Seek(static_cast<int32_t>(position), 0) != 0)
      throw LoadFailure{error_};
  }
  uint32_t Left() const {
    const int32_t left = stream_.GetWordsLeft();
    return left > 0 ? static_cast<uint32_t>(left) : 0;
  }
  WordStream& Stream() { return stream_; }
  void SetError(uint32_t error) { error_ = error; }

 private:
  WordStream& stream_;
  uint32_t error_;
};

// The table must hold what every relocation reaches: DSP ids with a memory
// map, symbol sections with a record, block records for the slot.
bool TableHolds(const DspSlotTable& table, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= table.entries.size()) return false;
  const DspSlotEntry& entry = table.entries[static_cast<size_t>(index)];
  // The block records of all slots lie one after another in one fixed array, so this slot's run
  // must end within it.
  if (CDspProgramLoader::FirstBlock(table, index) + entry.DspCount() > DspSlotTable::kMaxBlocks) return false;
  for (const DspDescriptor& d : entry.descriptors)
    if (d.w[0] >= DspSlotTable::kMaxMemoryMaps) return false;
  for (const DspSymbolRecord& s : entry.symbols)
    if (s.section >= table.sections.size()) return false;
  return true;
}

// A data item's 16-bit value; two values stand for the 32-bit extremes.
uint32_t ShortValue(uint32_t header) {
  // The value is the signed upper half, so 0xFFFF there becomes -1 in 32 bits.
  const auto half = static_cast<int16_t>(header >> 16);
  if (half == -32767) return 0x7FFFFFFF;
  if (half == -32768) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(half));
}

class ProgramLoad {
 public:
  ProgramLoad(DspSlotTable& table, DspSlotEntry& entry, WordStream& kdl, WordStream& ksa)
      : table_(table), entry_(entry), kdl_(kdl, kDspLoadFormat), ksa_(ksa, kDspLoadFormat) {}

  void ReadHeaders() {
    const uint32_t magic = kdl_.Word();
    const uint32_t version = kdl_.Word();
    if (magic != CDspProgramLoader::kKdlMagic || (version != 1 && version != 2)) throw LoadFailure{kDspLoadFormat};
    const uint32_t kdlCheck = kdl_.Word();
    const uint32_t ksaMagic = ksa_.Word();
    const uint32_t ksaVersion = ksa_.Word();
    if (ksaMagic != CDspProgramLoader::kKsaMagic || ksaVersion != 1) throw LoadFailure{kDspLoadFormat};
    // Both streams carry the same check word, which shows that they belong together; a difference
    // gets its own error.
    if (ksa_.Word() != kdlCheck) throw LoadFailure{kDspLoadMismatch};
  }

  void ReadBody() {
    const uint32_t header = kdl_.Word();
    // Scrambling has to be on before the next kdl word is read, since everything after this header
    // depends on it.
    if ((header & 1) != 0 && !kdl_.Stream().EnableScrambling()) throw LoadFailure{kDspLoadFormat};
    const uint32_t n = kdl_.Count(1);
    if (n == kdl_.Left()) throw LoadFailure{kDspLoadFormat};  // N + 1 offsets
    // The last offset is the extra one: it leads to the bindings, the others to symbol tables.
    offsets_.resize(static_cast<size_t>(n) + 1);
    for (uint32_t& offset : offsets_) offset = kdl_.Word();

    startWord_ = ksa_.Word();
    // These calls follow the layout of ksa and cannot be reordered, as each starts where the one
    // before stopped.
    ReadImports();
    ReadSections();
    ReadData();
    ReadBlocks();
    ReadBindings();
  }

  // Runs only after a complete parse and throws no LoadFailure, so a failed load leaves no
  // half-written blocks or links.
  void Commit(CDevice* device) {
    // The PC has no DSP memory: nothing of the resolved program is written.
    const uint32_t first = CDspProgramLoader::FirstBlock(table_, Index());
    // TableHolds has already made sure that first + i stays below the size of the block array.
    for (size_t i = 0; i < blocks_.size(); ++i) table_.blocks[first + i] = std::move(blocks_[i]);
    entry_.loaded = true;
    entry_.startWord = static_cast<int32_t>(startWord_);
    // Without a device the table is still updated; only the parameter links and the start word
    // parameter are left out.
    if (device == nullptr) return;
    for (const Binding& binding : bindings_) {
      CUnresolvedParameter* found = device->FindLinkParameter(binding.uuid);
      CParameter* parameter = found != nullptr ? found->Resolved() : nullptr;
      if (parameter == nullptr || binding.links.empty()) continue;
      parameter->DspLinks.SetLinks(static_cast<uint32_t>(binding.links.size()), binding.links.data());
      parameter->SendToDsp();
    }
    CUnresolvedParameter* start = device->ParameterByUUID(CDspProgramLoader::kStartWordUuid);
    CParameter* startParameter = start != nullptr ? start->Resolved() : nullptr;
    // The start word goes only to a parameter that already holds an integer, so a value of another
    // kind is not overwritten.
    if (startParameter != nullptr && startParameter->Value.IsInteger()) {
      startParameter->Value.SetInteger(entry_.startWord);
      startParameter->Send();
    }
  }

 private:
  // Works by pointer distance, so the entry must be an element of the table's own vector, and that
  // vector must not grow during a load.
  int32_t Index() const { return static_cast<int32_t>(&entry_ - table_.entries.data()); }

  const DspDescriptor* Descriptor(const LinkPair& pair) const {
    // The index is not checked here; pairs must have come through CheckedPair.
    return pair.Dsp() == CDspProgramLoader::kNoDsp ? nullptr : &entry_.descriptors[pair.Dsp()];
  }
  // A pair of a section, R record or binding must name a DSP of the slot or none.
  LinkPair CheckedPair() {
    const LinkPair pair = ksa_.Pair();
    if (pair.Dsp() != CDspProgramLoader::kNoDsp && pair.Dsp() >= entry_.DspCount())
      throw LoadFailure{kDspLoadFormat};
    return pair;
  }
  uint32_t ProgramWord(const LinkPair& pair) const {
    const uint32_t value = CDspProgramLoader::Relocate(table_, entry_, pair.type, pair.value);
    const DspDescriptor* d = Descriptor(pair);
    return d == nullptr ? value | 0x43E00000u : value | (d->w[0] | 0x110u) << 21;
  }

  void ReadImports() {
    const uint32_t m = ksa_.Count(2);
    for (uint32_t i = 0; i < m; ++i) {
      const LinkPair target = ksa_.Pair();
      const uint32_t word = ksa_.Word();
      uint32_t reference = word;
      uint32_t fixups = 0;
      // The short form holds the reference in the low 16 bits and the fixup count in the 15 bits
      // above: 0x80030102 means reference 0x102 with 3 fixups. Otherwise the count has a word of
      // its own.
      if ((word & 0x80000000u) != 0) {
        reference = word & 0xFFFF;
        fixups = (word >> 16) & 0x7FFF;
        if (fixups > ksa_.Left()) throw LoadFailure{kDspLoadFormat};
      } else {
        fixups = ksa_.Count(1);
      }
      // Reading the pairs moves the stream on to the next import.
      for (uint32_t f = 0; f < fixups; ++f) ksa_.Pair();
      LookUp(target, reference);
    }
  }

  void LookUp(const LinkPair& target, uint32_t reference) {
    // While the symbol is being followed, a kdl stream that ends early or an offset outside it
    // counts as a missing symbol. The format error is put back at the end for later reads.
    kdl_.SetError(kDspLoadSymbolMissing);
    // The upper part of the reference picks a symbol table and the low byte an entry in it: 0x102
    // is entry 2 of table 1. The last offset is excluded because it belongs to the bindings.
    if (target.Dsp() >= entry_.DspCount() || (reference & 0x80000000u) != 0 ||
        (reference >> 8) >= offsets_.size() - 1)
      throw LoadFailure{kDspLoadSymbolMissing};
    kdl_.SeekTo(offsets_[reference >> 8]);
    const uint32_t count = kdl_.Word();
    if ((reference & 255) >= count) throw LoadFailure{kDspLoadSymbolMissing};
    for (uint32_t s = 0; s < (reference & 255); ++s) kdl_.Word();
    // The inner call runs first and reads the entry's position; the seek then goes there, and the
    // three reads prove that the record is complete.
    kdl_.SeekTo(kdl_.Word());
    for (int w = 0; w < 3; ++w) kdl_.Word();
    kdl_.SetError(kDspLoadFormat);
  }

  void ReadSections() {
    const uint32_t s = ksa_.Count(2);
    for (uint32_t i = 0; i < s; ++i) {
      ksa_.Word();
      const uint32_t m = ksa_.Word() & 0xFF;
      // The relocated word is not kept. The walk advances the stream and refuses pairs that name a
      // DSP the slot does not have.
      for (uint32_t j = 0; j < m; ++j) ProgramWord(CheckedPair());
    }
    const uint32_t r = ksa_.Count(2);
    for (uint32_t i = 0; i < r; ++i) {
      ProgramWord(CheckedPair());
      ProgramWord(CheckedPair());
    }
  }

  void ReadData() {
    const uint32_t d = ksa_.Count(2);
    for (uint32_t i = 0; i < d; ++i) {
      const uint32_t header = ksa_.Word();
      if ((header & 0x80) != 0) {
        ShortValue(header);
      } else {
        const uint32_t count = header >> 16;
        // Counts of 0 and 1 both take one word, so at least one always follows a header without
        // the 0x80 bit.
        const uint32_t words = count < 2 ? 1 : count;
        if (words > ksa_.Left()) throw LoadFailure{kDspLoadFormat};
        for (uint32_t w = 0; w < words; ++w) ksa_.Word();
      }
      const uint32_t n = ksa_.Count(1);
      for (uint32_t j = 0; j < n; ++j) {
        const LinkPair pair = ksa_.Pair();
        // Unlike in sections and bindings, a pair that names another DSP is passed over here and
        // does not fail the load.
        if (pair.Dsp() == CDspProgramLoader::kNoDsp || pair.Dsp() < entry_.DspCount())
          CDspProgramLoader::Relocate(table_, entry_, pair.type, pair.value);
      }
    }
  }

  void ReadBlocks() {
    // The ksa stream must have been made for the number of DSPs this slot has, because one block
    // record is read for each of them.
    if (ksa_.Word() != entry_.DspCount()) throw LoadFailure{kDspLoadMismatch};
    blocks_.resize(entry_.DspCount());
    for (DspBlockRecord& block : blocks_) {
      for (uint32_t& w : block.head) w = ksa_.Word();
      const uint32_t c = ksa_.Count(1);
      block.words.resize(c);
      for (uint32_t& w : block.words) w = ksa_.Word();
    }
  }

  void ReadBindings() {
    // Symbol lookups have left kdl at some other place, so the bindings are found through the last
    // offset.
    kdl_.SeekTo(offsets_.back());
    const uint32_t t = kdl_.Count(4);
    if (ksa_.Word() != t) throw LoadFailure{kDspLoadMismatch};
    bindings_.resize(t);
    for (Binding& binding : bindings_) {
      const uint32_t k = ksa_.Word();
      // The limit is checked before the resize, and each link takes at least one word.
      if (k > CDspProgramLoader::kMaxBindingLinks || k > ksa_.Left()) throw LoadFailure{kDspLoadFormat};
      binding.links.resize(k);
      for (DspLink& link : binding.links) {
        const LinkPair pair = CheckedPair();
        const DspDescriptor* d = Descriptor(pair);
        // The link stores the DSP's id from its descriptor, not its index within the slot.
        link.dsp = d != nullptr ? d->w[0] : CDspProgramLoader::kNoDsp;
        link.address = CDspProgramLoader::Relocate(table_, entry_, pair.type, pair.value);
      }
      for (uint32_t& w : binding.uuid) w = kdl_.Word();
    }
  }

  DspSlotTable& table_;
  DspSlotEntry& entry_;
  Reader kdl_;
  Reader ksa_;
  std::vector<uint32_t> offsets_;
  uint32_t startWord_ = 0;
  std::vector<DspBlockRecord> blocks_;
  std::vector<Binding> bindings_;
};

}  // namespace

// A slot's first block is the sum of the DSP counts before it: with counts 2, 1 and 3, slot 2
// starts at block 3. Changing the descriptors of an earlier slot therefore shifts all later ones.
uint32_t CDspProgramLoader::FirstBlock(const DspSlotTable& table, int32_t entry) {
  uint32_t first = 0;
  for (int32_t i = 0; i < entry && static_cast<size_t>(i) < table.entries.size(); ++i)
    first += table.entries[static_cast<size_t>(i)].DspCount();
  return first;
}

uint32_t CDspProgramLoader::Relocate(const DspSlotTable& table, const DspSlotEntry& entry, uint32_t typeWord,
                                     uint32_t v) {
  const uint32_t dsp = (typeWord >> 8) & 15;
  // Null for no DSP, a DSP outside the slot, or an id without a memory map. The kinds that need a
  // descriptor or map then return v unchanged, so d and map are either both set or both null.
  const DspDescriptor* d =
      dsp != kNoDsp && dsp < entry.DspCount() && entry.descriptors[dsp].w[0] < DspSlotTable::kMaxMemoryMaps
          ? &entry.descriptors[dsp]
          : nullptr;
  const DspMemoryMap* map = d != nullptr ? &table.memoryMaps[d->w[0]] : nullptr;
  const uint32_t symbols = static_cast<uint32_t>(entry.symbols.size());
  uint32_t k = typeWord & 127;
  if (k <= 2 || k == 23) return v;
  // Kinds 3 to 15 are replaced by map words 14 to 26; v plays no part in the result.
  if (k <= 15) return map != nullptr ? map->w[14 + (k - 3)] : v;
  if (k == 16 || k == 17) return map != nullptr ? map->w[k == 16 ? 27 : 28] : v;
  if (k >= 18 && k <= 21) {
    // Kinds 18 to 21 add descriptor words 3, 1, 5 and 7 in that order, so kind 19 adds word 1.
    static constexpr int kBaseWord[4] = {3, 1, 5, 7};
    return d != nullptr ? v + d->w[kBaseWord[k - 18]] : v;
  }
  if (k == 22) return v + entry.base22;
  // Kinds from 56 up name symbols from 0 again, ahead of the direct numbering from 24: with 40
  // symbols, kind 56 is symbol 0 and not symbol 32. A kind beyond the symbols returns v.
  if (k >= 56 && k - 56 < symbols) k -= 32;
  if (k < 24 || k - 24 >= symbols) return v;
  const DspSymbolRecord& symbol = entry.symbols[k - 24];
  if (symbol.section >= table.sections.size()) return v;
  const uint32_t base = table.sections[symbol.section].w[2];
  const uint32_t a = symbol.offset + base + v;
  switch (symbol.kind) {
    case 0: return a * 2 + 49152;
    case 1:
      if (map == nullptr) return v;
      // Every 16 addresses advance the result by 32, so a = 37 gives 2 * 32 + 5 = 69 before the
      // base. The base depends on whether the symbol belongs to this DSP or to another one.
      return (a >> 4) * 32 + (a & 15) + (symbol.dspId == d->w[0] ? map->w[33] : map->w[34]);
    case 2: return map != nullptr ? v + map->w[30] + symbol.offset + base : v;
    case 3: return base + (symbol.offset + v) * 2;
    default: return v;
  }
}

bool CDspProgramLoader::Load(DspSlotTable& table, int32_t index, WordStream& kdl, WordStream& ksa,
                             CDevice* device) {
  if (index < 0 || static_cast<size_t>(index) >= table.entries.size()) return false;
  DspSlotEntry& entry = table.entries[static_cast<size_t>(index)];
  entry.loadError = kDspLoadOk;
  ProgramLoad load(table, entry, kdl, ksa);
  try {
    load.ReadHeaders();
    // The headers are checked first, so a wrong pair of streams leaves the present program loaded.
    // From here on a failure leaves the slot empty.
    Unload(table, index);
    if (!TableHolds(table, index)) throw LoadFailure{kDspLoadMismatch};
    load.ReadBody();
    if (entry.loaded) throw LoadFailure{kDspLoadSlotTaken};
  } catch (const LoadFailure& failure) {
    entry.loadError = failure.error;
    return false;
  }
  load.Commit(device);
  return true;
}

// Answers true in every case, also for an index outside the table or a slot with nothing loaded.
bool CDspProgramLoader::Unload(DspSlotTable& table, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= table.entries.size()) return true;
  DspSlotEntry& entry = table.entries[static_cast<size_t>(index)];
  if (!entry.loaded) return true;
  // The run of blocks is found from the present DSP counts, so descriptors must not change while a
  // program is loaded.
  const uint32_t first = FirstBlock(table, index);
  for (uint32_t i = first; i < first + entry.DspCount() && i < DspSlotTable::kMaxBlocks; ++i)
    table.blocks[i] = DspBlockRecord();
  entry.loaded = false;
  return true;
}

void CDspProgramLoader::UnloadAll(DspSlotTable& table) {
  for (size_t i = 0; i < table.entries.size(); ++i) {
    // The low four bits are ignored, so type codes 32 to 47 pass.
    if ((table.entries[i].typeCode & 0xFFF0) != 32) continue;
    // Must come before the entries are cleared, because Unload counts the DSPs of the entries in
    // front.
    Unload(table, static_cast<int32_t>(i));
    table.entries[i].occupant = nullptr;
  }
  table.memoryMaps = {};
  table.sections.clear();
  table.entries.clear();
  // Also empties blocks of slots whose type was skipped above.
  for (DspBlockRecord& block : table.blocks) block = DspBlockRecord();
}
