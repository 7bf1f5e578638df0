/*
 * Ties a menu item to a model parameter in both directions. Commands arrive in SharedCodes and
 * work on the shown parameter, mostly through its display object, whose ranged value moves first
 * and is then written into the parameter by ApplyRangedValue. Rendering registers the parameters
 * it draws with the display, and their changes come back through OnParameterChanged, which asks
 * for a redraw. Living items sit in one static set, through which a module or page that goes away
 * is dropped. Changing a value can delete the item itself, so a MenuObjectWatch is asked before
 * the item is used again.
 */
#include "plugin/menu/items/ParameterItemBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "plugin/core/settings/Settings.h"
#include "plugin/core/values/TextAlign.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/display/PanelHooks.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/model/displays/CDisplayBase.h"
#include "plugin/model/parameters/CParameter.h"
#include "plugin/model/parameters/EditModeWord.h"
#include "plugin/model/parameters/ValueKinds.h"
#include "plugin/model/performance/CPerformance.h"

namespace {

constexpr uint32_t kBarCharacters = 2;

// Made by the first item, so it outlives every item (statics included) and
// goes when the plug-in is unloaded: nothing is left behind.
std::unordered_set<ParameterItemBase*>& LiveItems() {
  static std::unordered_set<ParameterItemBase*> items;
  return items;
}

// Only the four uuid words decide: a single bit set in one of them makes the key count.
bool IsNonEmptyKey(const Variant& value) {
  UuidRef key;
  return value.IsObjectKey() && value.GetObjectKey(key) && (key.uuid[0] | key.uuid[1] | key.uuid[2] | key.uuid[3]) != 0;
}

// A word-packed name field of n characters as text.
void NameText(const uint32_t* words, int n, char* out) {
  // Four characters to a word, the first in the lowest byte: character 5 is word 5 / 4 = 1,
  // shifted by (5 % 4) * 8 = 8 bits.
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>((words[i / 4] >> ((i % 4) * 8)) & 0xFF);
  // So out needs n + 1 bytes; a name that fills its field brings no zero of its own.
  out[n] = '\0';
}

}  // namespace

ParameterItemBase::ParameterItemBase() { LiveItems().insert(this); }

ParameterItemBase::~ParameterItemBase() {
  // Left first, so that a Forget...Everywhere loop still holding this pointer in its copy finds it
  // gone and skips it.
  LiveItems().erase(this);
  Hide();
}

void ParameterItemBase::ForgetModule(CModule* module) {
  if (module != nullptr && OwnerModule == module) OwnerModule = nullptr;
}

void ParameterItemBase::ForgetModuleEverywhere(CModule* module) {
  if (module == nullptr) return;
  // Copied: forgetting may release pages, whose lines delete items.
  const std::vector<ParameterItemBase*> items(LiveItems().begin(), LiveItems().end());
  // An earlier round may have deleted an item that is still in the copy, so each one is looked up
  // in the live set before it is called.
  for (ParameterItemBase* item : items)
    if (LiveItems().count(item) != 0) item->ForgetModule(module);
}

void ParameterItemBase::ForgetPageEverywhere(CMenuPage* page) {
  if (page == nullptr) return;
  const std::vector<ParameterItemBase*> items(LiveItems().begin(), LiveItems().end());
  for (ParameterItemBase* item : items)
    if (LiveItems().count(item) != 0) item->ForgetPage(page);
}

bool ParameterItemBase::HasNumberArgument(const CMenuCommand* command, int32_t n) {
  const Variant* argument = command != nullptr ? command->Arguments.GetAt(n) : nullptr;
  return argument != nullptr && (argument->IsInteger() || argument->IsFloat());
}

int32_t ParameterItemBase::NumberArgument(const CMenuCommand* command, int32_t n, int32_t fallback) {
  const Variant* argument = command != nullptr ? command->Arguments.GetAt(n) : nullptr;
  if (argument == nullptr) return fallback;
  if (argument->IsInteger()) return argument->GetInteger();
  // Truncates toward zero: 1.9 gives 1 and -1.9 gives -1. Casting a float beyond the int32_t range
  // would be undefined, hence the saturating conversion.
  if (argument->IsFloat()) return ValueKinds::SaturateToInt32(std::trunc(argument->GetFloat()));
  return fallback;
}

// The search runs over the whole performance, so the key may name a parameter of another module. A
// break at any point of the chain, down to a found entry that does not resolve, gives null.
CParameter* ParameterItemBase::ParameterOfKey(const Variant& value, CModule* module) {
  if (!IsNonEmptyKey(value) || module == nullptr) return nullptr;
  CPerformance* performance = module->OwnerPerformance();
  if (performance == nullptr) return nullptr;
  UuidRef key;
  // The answer needs no check: IsNonEmptyKey has already read this key successfully.
  value.GetObjectKey(key);
  CUnresolvedParameter* found = performance->FindParameter(key);
  return found != nullptr ? found->Resolved() : nullptr;
}

// Follows one key and no further: if the named parameter holds a key itself, that parameter is
// still the one shown.
CParameter* ParameterItemBase::GetShownParameter() {
  CParameter* parameter = GetParameter();
  if (DisplayMode < kIndirectModes || parameter == nullptr) return parameter;
  return ParameterOfKey(parameter->Value, parameter->Owner);
}

CDisplayBase* ParameterItemBase::GetDisplayObject() {
  CParameter* parameter = GetShownParameter();
  return parameter != nullptr ? parameter->DisplayObject : nullptr;
}

// Watches the shown parameter only; in an indirect mode the item's own parameter, which holds the
// key, is added when RenderParameter runs.
void ParameterItemBase::Show() {
  if (CMenuDisplay* display = GetDisplay()) display->WatchParameter(GetShownParameter(), this);
}

void ParameterItemBase::Hide() {
  if (CMenuDisplay* display = GetDisplay()) display->UnwatchItem(this);
}

void ParameterItemBase::OnParameterChanged(CParameter*) { OnParameterChanged(); }

void ParameterItemBase::OnParameterChanged() {
  const MenuObjectWatch self(this);
  CMenuEvent changed(MenuEvent::kParameterChanged, 1);
  HandleEvent(&changed);
  // A handler of the event may have deleted this item, and GetDisplay would then read freed
  // memory.
  if (self.Gone()) return;
  CMenuDisplay* display = GetDisplay();
  // Only the page on view needs a redraw. The null test keeps an item without a page from matching
  // a display without a current page.
  if (display != nullptr && Page() != nullptr && Page() == display->CurrentPage()) display->RedrawPending = true;
}

void ParameterItemBase::ApplyRangedValue() {
  CDisplayBase* display = GetDisplayObject();
  CParameter* parameter = GetShownParameter();
  if (display == nullptr) return;
  // Writing the value may change a slot, which deletes this item's module.
  const MenuObjectWatch self(this);
  // The order matters: the write comes first and may delete the item, so Gone() is asked after it.
  // When nothing was written, no event follows.
  if (!display->UpdateParameterValueFromRanged(GetElementIndex()) || self.Gone()) return;
  CMenuEvent changed(MenuEvent::kParameterChanged, 1);
  Variant argument;
  argument.SetPointer(parameter);
  changed.Arguments.Add(argument);
  HandleEvent(&changed);
}

void ParameterItemBase::NotifyValueStepped() {
  CMenuEvent stepped(MenuEvent::kValueStepped, 1);
  HandleEvent(&stepped);
}

void ParameterItemBase::RenderBar(double value, double min, double max, char* buffer, int width) {
  if (buffer == nullptr || width <= 0 || max == min) return;
  const double cells = static_cast<double>(width) * 5.0;
  // Each cell has five steps: 55 in 0..100 over 4 cells gives 55 * 20 / 100 = 11 steps, which is
  // two full cells and a partial one for the remaining 1.
  const double raw = std::trunc((value - min) * cells / (max - min));
  // Written this way round so that a NaN returns here too, before the cast to an integer.
  if (!(raw > 0)) return;
  // Over the maximum the field is full, and no more.
  const int64_t n = raw >= cells ? static_cast<int64_t>(cells) : static_cast<int64_t>(raw);
  const int64_t full = n / 5;
  for (int64_t i = 0; i < full; ++i) buffer[i] = kFullCell;
  const int64_t r = n - 5 * full;
  if (r >= 1 && r <= 4 && full < width) buffer[full] = kPartialCells[r];
}

// During a name edit CMenuItem draws the field, and this render adds no watches.
void ParameterItemBase::Render(char* buffer, int width) {
  if (IsEditing()) {
    CMenuItem::Render(buffer, width);
    return;
  }
  RenderParameter(buffer, width);
}

void ParameterItemBase::RenderParameter(char* buffer, int width) {
  if (buffer == nullptr || width <= 0) return;
  CMenuDisplay* display = GetDisplay();
  CParameter* own = GetParameter();
  CParameter* shown = GetShownParameter();
  // Here own holds the key that names shown, so a change of either alters the field. It is watched
  // before the null return below, so that an item whose key names nothing still hears when the key
  // changes.
  if (display != nullptr && own != nullptr && own != shown) display->WatchParameter(own, this);
  if (shown == nullptr) return;
  if (display != nullptr) display->WatchParameter(shown, this);
  // The tens only select the indirection: 12 shows the value (2) of the parameter the key names.
  // The remainder keeps its sign, so -1 stays -1 and matches no case.
  const int32_t mode = DisplayMode % 10;
  CDisplayBase* object = shown->DisplayObject;
  switch (mode) {
    case kName:
    case kShortName: {
      char text[CParameter::kNameChars + 1];
      if (mode == kName)
        NameText(shown->Name, CParameter::kNameChars, text);
      else
        NameText(shown->ShortName, CParameter::kShortNameChars, text);
      RenderText(text, buffer, width);
      break;
    }
    case kValue: {
      if (object == nullptr) {
        RenderText(shown->Value, buffer, width);
        break;
      }
      std::string text(static_cast<size_t>(width) + 1, '\0');
      const int count = object->FormatDisplayValue(&text[0], width);
      // Clamped before the conversion, since a negative count would become a huge size_t.
      text.resize(static_cast<size_t>(std::clamp(count, 0, width)));
      RenderText(text.c_str(), buffer, width);
      break;
    }
    case kUnit: {
      if (object == nullptr) break;
      const int count = std::clamp(object->GetUnitText(buffer, width), 0, width);
      // The unit text was written straight into the buffer from the left, so only the other two
      // alignments have to move it.
      if (GetAlignment() == kRight)
        AlignTextRight(buffer, count, width);
      else if (GetAlignment() == kCentre)
        AlignTextCenter(buffer, count, width);
      break;
    }
    case kBar: {
      if (display != nullptr) display->SetCharacterMode(kBarCharacters);
      // With a display object the bar follows the ranged value and its range; without one, only an
      // integer value gets a bar.
      if (object != nullptr)
        RenderBar(object->RangedValue, object->GetRangeMin(), object->GetRangeMax(), buffer, width);
      else if (shown->Value.IsInteger())
        RenderBar(shown->Value.GetInteger(), shown->RangeMin, shown->RangeMax, buffer, width);
      break;
    }
    case kElement:
      RenderNumber(GetElementIndex() + 1, buffer, width);
      break;
    default:
      break;  // a negative mode shows nothing
  }
}

// The source is the item focused on the page this one returns to. It must have this item's object
// type, and its value must be of the same kind as the target's; otherwise nothing is copied.
void ParameterItemBase::CopyFromReturnPage(CParameter* parameter) {
  CMenuPage* page = Page();
  CMenuPage* back = page != nullptr ? page->FindPageByKey(page->ReturnKey1) : nullptr;
  CMenuItem* focused = back != nullptr ? back->GetFocusedItem() : nullptr;
  if (focused == nullptr || focused->GetObjectType() != GetObjectType()) return;
  auto* source = dynamic_cast<ParameterItemBase*>(focused);
  CParameter* from = source != nullptr ? source->GetParameter() : nullptr;
  if (from == nullptr || !ValueKinds::SameKind(from->Value, parameter->Value)) return;
  // Held in a copy, because setting the target may change a slot and delete the module that owns
  // the source.
  const Variant value(from->Value);
  parameter->SetValue(value);
}

// The display must not be null; both callers test it first.
void ParameterItemBase::StepValue(CParameter* parameter, CDisplayBase* display, CMenuCommand* command,
                                  CMenuEvent* event) {
  CMenuEvent local(0, 1);
  CMenuEvent* at = event != nullptr ? event : &local;
  const uint32_t editMode = EditModeWord::Get();
  CParameter* own = GetParameter();
  // The step is overwritten in the caller's event, not in a copy, so whatever uses that event
  // later sees 1 as well. Edit mode 1 does this only when the item's own value holds a key.
  if (editMode == 2 || (editMode == 1 && own != nullptr && IsNonEmptyKey(own->Value))) at->Step = 1;
  (void)parameter;
  if (display->Step(command->IntArgument(0), static_cast<float>(at->Step), CursorPos())) NotifyValueStepped();
}

void ParameterItemBase::SetValueTo(CParameter* parameter, CDisplayBase* display, int32_t value) {
  const MenuObjectWatch self(this);
  if (display != nullptr) {
    if (display->RangedValue != value) {
      // Moved before the event, so that handlers already see the new value.
      display->RangedValue = value;
      NotifyValueStepped();
      if (self.Gone()) return;
    }
    // Runs even when the ranged value was already right, as the parameter may still hold another
    // value.
    ApplyRangedValue();
    return;
  }
  if (parameter == nullptr) return;
  if (parameter->Value.IsInteger() && parameter->Value.GetInteger() != value) {
    parameter->Value.SetInteger(value);
    // May change a slot and delete this item: only the parameter is used on.
    parameter->OnChanged();
  }
  // Sent even when nothing changed: setting 6 twice sends it twice.
  parameter->Send();
}

void ParameterItemBase::ToggleMinMax(CParameter* parameter, CDisplayBase* display) {
  if (display != nullptr) {
    const MenuObjectWatch self(this);
    const int32_t before = display->RangedValue;
    // Any value other than the minimum goes to the minimum: in 3..9, 5 gives 3, 3 gives 9 and 9
    // gives 3.
    display->RangedValue =
        display->RangedValue == display->GetRangeMin() ? display->GetRangeMax() : display->GetRangeMin();
    if (display->RangedValue != before) {
      NotifyValueStepped();
      if (self.Gone()) return;
    }
    ApplyRangedValue();
    return;
  }
  if (parameter == nullptr || !parameter->Value.IsInteger()) return;
  const int32_t now = parameter->Value.GetInteger();
  parameter->Value.SetInteger(now == parameter->RangeMin ? parameter->RangeMax : parameter->RangeMin);
  parameter->OnChanged();
  parameter->Send();
}

void ParameterItemBase::GoToParameterPage(CParameter* parameter, CMenuCommand* command) {
  CMenuDisplay* display = GetDisplay();
  if (display == nullptr) return;
  const int32_t flags = command->IntArgument(0);
  const int64_t value = parameter != nullptr && parameter->Value.IsInteger() ? parameter->Value.GetInteger() : 0;
  // Bit 0 of the flags adds the parameter's value to the page id, bit 1 to the context ID.
  // Arguments 1, 8, 0 with the value 8 go to page 8 + 8 = 16 in context 0.
  const int64_t pageId = static_cast<int64_t>(NumberArgument(command, 1, -1)) + ((flags & 1) != 0 ? value : 0);
  // Stays -1 without a numeric third argument, and flag bit 1 then has no effect.
  int64_t contextID = -1;
  if (HasNumberArgument(command, 2)) contextID = static_cast<int64_t>(NumberArgument(command, 2, -1)) + ((flags & 2) != 0 ? value : 0);
  display->GoToPage(static_cast<int32_t>(pageId), static_cast<int32_t>(contextID), 0);
}

void ParameterItemBase::StepElement(CParameter* parameter, CDisplayBase* display, CMenuCommand* command,
                                    CMenuEvent* event) {
  const int32_t before = GetElementIndex();
  int64_t index = static_cast<int64_t>(before) + command->IntArgument(0);
  CParameter* own = GetParameter();
  index = std::max<int64_t>(index, 0);
  // Only a value with a payload sets an upper limit: with two words, index 0 plus 3 ends at 1,
  // while a plain integer lets it reach 3.
  if (own != nullptr && own->Value.HasPayload())
    index = std::min<int64_t>(index, static_cast<int64_t>(own->Value.GetWordCount()) - 1);
  // Needed a second time: a word count of 0 would have made the limit -1.
  index = std::max<int64_t>(index, 0);
  SetElementIndex(static_cast<int32_t>(index));
  if (display == nullptr) return;
  // Loads the new element into the ranged value, or the step below would start from the old
  // element's value.
  if (GetElementIndex() != before) display->UpdateRangedValueFromParameter(GetElementIndex());
  // Then the value steps as code 26 does, with the same delta.
  StepValue(parameter, display, command, event);
}

void ParameterItemBase::StoreSettingsWord(CParameter* parameter) {
  if (parameter == nullptr || !parameter->Value.IsInteger()) return;
  const uint32_t value = static_cast<uint32_t>(parameter->Value.GetInteger());
  // The whole file is loaded first, so that saving changes this one word and keeps the others.
  CSettings settings;
  // A file that cannot be read counts as the default words.
  if (!settings.Load()) settings = CSettings();
  if (settings.scdt == value) return;
  settings.scdt = value;
  // The new word takes effect only once it has been written.
  if (settings.Save()) settings.Apply();
}

// Starts from handled and takes it back for an unknown code, or for the last two codes when the
// command is marked as not handled. The shown parameter and its display are looked up once, before
// any code runs.
int ParameterItemBase::SharedCodes(CMenuCommand* command, CMenuEvent* event, bool* handled) {
  *handled = true;
  CParameter* shown = GetShownParameter();
  CDisplayBase* display = shown != nullptr ? shown->DisplayObject : nullptr;
  switch (command->Code()) {
    case MenuCode::kApplyValue:
      if (shown == nullptr) break;
      if (command->IntArgument(0) == 2)
        CopyFromReturnPage(shown);
      else
        ApplyRangedValue();
      break;
    case MenuCode::kReadValue:
      // While an edit is open, Render would go on drawing the edited name instead of the value
      // read here.
      EndNameEdit();
      if (display != nullptr && display->UpdateRangedValueFromParameter(GetElementIndex())) NotifyValueStepped();
      break;
    case MenuCode::kStepValue:
      if (display != nullptr) StepValue(shown, display, command, event);
      break;
    case MenuCode::kSetValue:
      SetValueTo(shown, display, command->IntArgument(0));
      break;
    case MenuCode::kToggleValue:
      ToggleMinMax(shown, display);
      break;
    case MenuCode::kParameterPage:
      GoToParameterPage(shown, command);
      break;
    case MenuCode::kStepElement:
      StepElement(shown, display, command, event);
      break;
    case MenuCode::kStoreSettingsWord:
    case MenuCode::kPanelCommand: {
      if (command->Code() == MenuCode::kStoreSettingsWord)
        StoreSettingsWord(shown);
      else if (shown != nullptr && shown->Value.IsInteger())
        PanelCommand(static_cast<uint32_t>(command->IntArgument(0)), static_cast<uint32_t>(shown->Value.GetInteger()));
      // The work above is done either way; a command marked this way then also goes on to
      // CMenuItem::Execute, so a panel command can reach the panel twice.
      if (command->IsNotHandled()) {
        *handled = false;
        return 0;
      }
      return 1;
    }
    default:
      *handled = false;
      return 0;
  }
  return 1;
}


int ParameterItemBase::Execute(CMenuCommand* command, CMenuEvent* event) { return ExecuteShared(command, event); }

int ParameterItemBase::ExecuteShared(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = false;
  const int answer = SharedCodes(command, event, &handled);
  // Returns on locals alone, because a handled code may have deleted this item.
  if (handled) return answer;
  return CMenuItem::Execute(command, event);
}
