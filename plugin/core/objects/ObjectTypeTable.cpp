/*
 * Maps a stored object type id to the function that creates its empty object, in one array indexed
 * by id. Fill rebuilds that array from the core's entries and then lays the given ones over it, so
 * a second call drops what an earlier one added. CreateObjectByType looks the id up through Entry
 * and calls the function it finds.
 */
#include "plugin/core/objects/ObjectTypeTable.h"

#include "plugin/core/objects/CDspLinkList.h"
#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/objects/CValueHolder.h"

#include <array>

namespace {

using Table = std::array<ObjectTypeEntry, kObjectTypeCount>;

constexpr Table CoreEntries() {
  Table table{};
  table[kObjectTypePersistent] = {kObjectTypePersistent, &CPersistent::Create};
  table[kObjectTypeDspLinkList] = {kObjectTypeDspLinkList, &CDspLinkList::Create};
  table[kObjectTypeValueHolder] = {kObjectTypeValueHolder, &CValueHolder::Create};
  return table;
}

// Constant-initialised: the core's entries are there before any code runs,
// whatever the order of static set-up across files.
Table g_table = CoreEntries();

bool IsCoreId(uint32_t id) {
  return id == kObjectTypePersistent || id == kObjectTypeDspLinkList || id == kObjectTypeValueHolder;
}

bool CreatesNothing(uint32_t id) {
  return id == 0 || id == 31 || id == 32 || (id >= 37 && id <= 39) || id >= 53;
}

}  // namespace

void ObjectTypeTable::Fill(std::initializer_list<ObjectTypeEntry> entries) {
  g_table = CoreEntries();
  for (const auto& entry : entries) {
    // CreatesNothing is true from 53 up, so it also keeps the index below within the 54 slots.
    if (CreatesNothing(entry.typeId) || IsCoreId(entry.typeId) || !entry.create) continue;
    g_table[entry.typeId] = entry;
  }
}

ObjectTypeEntry ObjectTypeTable::Entry(uint32_t typeId) {
  if (typeId >= kObjectTypeCount) return {0, nullptr};
  return g_table[typeId];
}

CPersistent* CreateObjectByType(uint32_t typeId) {
  const ObjectTypeEntry entry = ObjectTypeTable::Entry(typeId);
  return entry.create ? entry.create() : nullptr;
}
