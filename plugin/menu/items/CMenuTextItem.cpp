/*
 * Fills a menu field from a stored text, the item's module or a live query of a drive's space, so
 * the stream holds only the mode and the text on top of the base body. Read and Write go through
 * these parts in the same order and must change together. Render picks the source afresh on each
 * call, and a mode outside 1 to 5 shows the text.
 */
#include "plugin/menu/items/CMenuTextItem.h"

#include <new>

#include "plugin/core/files/DeviceFiles.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/model/performance/CModule.h"

namespace {
constexpr uint32_t kKilobyte = 1024;
}  // namespace

// The result refers into the module, so it must not be kept longer than the module lives.
const Variant& ShownModuleName(const CModule& module) {
  return module.Info.DisplayName.IsString() && module.Info.DisplayName.GetLength() > 0 ? module.Info.DisplayName
                                                                                        : module.Info.Name;
}

CPersistent* CMenuTextItem::Create() { return new (std::nothrow) CMenuTextItem(); }

int CMenuTextItem::Read(WordStream& stream) {
  CMenuItem::Read(stream);
  uint32_t mode = 0;
  stream.ReadWord(&mode);
  DisplayMode = static_cast<int32_t>(mode);
  Text.Read(stream);
  return 1;
}

void CMenuTextItem::Write(WordStream& stream) {
  CMenuItem::Write(stream);
  const uint32_t mode = static_cast<uint32_t>(DisplayMode);
  stream.WriteWord(&mode);
  Text.Write(stream);
}

void CMenuTextItem::Render(char* buffer, int width) {
  switch (DisplayMode) {
    case kModuleName:
      if (CModule* module = GetModule()) RenderText(ShownModuleName(*module), buffer, width);
      break;
    case kInternalTotal:
      // Divided before the cast: 3 GiB gives 3145728, while its byte count would not fit an
      // int32_t.
      RenderNumber(static_cast<int32_t>(GetDeviceTotalSpace("/IF/") / kKilobyte), buffer, width);
      break;
    case kInternalFree:
      RenderNumber(static_cast<int32_t>(GetDeviceFreeSpace("/IF/") / kKilobyte), buffer, width);
      break;
    case kCardTotal:
      RenderNumber(static_cast<int32_t>(GetDeviceTotalSpace("/CF/") / kKilobyte), buffer, width);
      break;
    case kCardFree:
      RenderNumber(static_cast<int32_t>(GetDeviceFreeSpace("/CF/") / kKilobyte), buffer, width);
      break;
    default:
      RenderText(Text, buffer, width);
  }
}
