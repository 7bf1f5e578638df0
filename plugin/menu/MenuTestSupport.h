#pragma once
// Helpers shared by the menu tests: menu data built in code, a recording
// panel, and a performance whose display shows pages of its own collection.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "plugin/menu/MenuObjectTypes.h"
#include "plugin/menu/MenuSetUp.h"
#include "plugin/menu/display/PanelHooks.h"
#include "plugin/model/performance/ModelObjectTypes.h"

inline void FillMenuObjectTypes() {
  ObjectTypeTable::Fill({KIVO_MODEL_OBJECT_TYPES, KIVO_MENU_OBJECT_TYPES});
  SetUpMenuModelAccess();
}

// What an item renders into a row of blanks, as the display shows it (zeros
// as blanks): its field of width and the `past` characters after it, where
// a test wants to see that nothing is written beyond the field.
inline std::string Rendered(CMenuItem& item, int width, int past = 0) {
  char buffer[41];
  std::memset(buffer, ' ', sizeof buffer);
  item.Render(buffer, width);
  for (char& c : buffer)
    if (c == '\0') c = ' ';
  return std::string(buffer, static_cast<size_t>(width + past));
}

inline CMenuCommand* Command(int32_t code, std::initializer_list<int32_t> args = {}, uint32_t flags = 0) {
  auto* command = new CMenuCommand(static_cast<uint32_t>(code) | flags);
  for (int32_t a : args) command->AddIntArgument(a);
  return command;
}

inline CMenuControlHandler* Handler(int32_t id, std::initializer_list<CMenuCommand*> commands = {},
                                    uint32_t flags = CMenuControlHandler::kActive) {
  auto* handler = new CMenuControlHandler();
  handler->Code = id;
  handler->Flags = flags;
  for (CMenuCommand* c : commands) handler->AddCommand(c);
  return handler;
}

// A handler that notes its tag on the panel (command 100, which climbs to
// the display) and lets the event go on.
inline CMenuControlHandler* Recorder(int32_t id, int32_t tag) {
  return Handler(id, {Command(100, {tag})}, CMenuControlHandler::kActive | CMenuControlHandler::kNotHandled);
}

inline CMenuTextItem* TextItem(int32_t start, int32_t end, const char* text = "",
                               uint32_t alignment = CMenuItem::kLeft) {
  auto* item = new CMenuTextItem();
  item->SetColumns(start, end);
  item->SetAlignment(alignment);
  item->SetText(text);
  return item;
}

inline CMenuLine* Line(std::initializer_list<CMenuItem*> items) {
  auto* line = new CMenuLine();
  for (CMenuItem* item : items) {
    line->Items.Add(item);
    item->Parent = line;
  }
  // As after reading: the first selectable item has the focus.
  for (int32_t i = 0; i < line->ItemCount(); ++i) {
    if (line->ItemAt(i)->IsSelectable()) {
      line->Focused = i;
      break;
    }
  }
  return line;
}

inline CMenuPage* Page(int32_t id, std::initializer_list<CMenuLine*> lines) {
  auto* page = new CMenuPage();
  page->PageIdWord = static_cast<uint32_t>(id);
  for (CMenuLine* line : lines) {
    page->Lines.Add(line);
    line->Parent = page;
  }
  return page;
}

// Records the panel hooks as text, in call order.
class PanelRecorder {
 public:
  PanelRecorder() {
    PanelHookTable table;
    table.panelCommand = [this](uint32_t w, uint32_t a) {
      calls.push_back("command " + std::to_string(static_cast<int32_t>(w)) + " " + std::to_string(a));
    };
    table.setPanelEnabled = [this](uint32_t f) { calls.push_back("enabled " + std::to_string(f)); };
    table.setTextCharacters = [this] { calls.push_back("text"); };
    table.setBarCharacters = [this] { calls.push_back("bar"); };
    table.setPanelCursor = [this](int32_t r, int32_t c) {
      calls.push_back("cursor " + std::to_string(r) + " " + std::to_string(c));
    };
    table.panelSpecialCommand = [this] { calls.push_back("special"); };
    previous_ = InstallPanelHooks(std::move(table));
  }
  ~PanelRecorder() { InstallPanelHooks(std::move(previous_)); }
  // The tags of command 100, in order.
  std::vector<int32_t> Tags() const {
    std::vector<int32_t> tags;
    for (const std::string& c : calls)
      if (c.rfind("command ", 0) == 0) tags.push_back(std::stoi(c.substr(8)));
    return tags;
  }
  std::vector<std::string> calls;

 private:
  PanelHookTable previous_;
};

// A performance with a display and its own page collection; pages are added
// with AddPage and attached to the performance.
class MenuWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    FillMenuObjectTypes();
    display = new CMenuDisplay();
    performance.SetDisplay(display);
    display->Attach(&performance, nullptr);
    pages = new CMenuPageCollection();
    performance.Pages = pages;
    pages->SetOwner(&performance);
  }
  CMenuPage* AddPage(CMenuPage* page, CModule* module = nullptr) {
    CModule* owner = module != nullptr ? module : &performance;
    CMenuPageCollection* collection = CMenuPageCollection::Of(owner);
    if (collection == nullptr) {
      collection = new CMenuPageCollection();
      owner->Pages = collection;
      collection->SetOwner(owner);
    }
    collection->AddPage(page);
    page->Attach(owner, nullptr);
    return page;
  }
  // A module at a ContextID, in the performance.
  CModule* AddModule(int32_t contextID, const char* name) {
    auto* module = new CModule();
    module->SetContextID(contextID);
    module->Info.Name.SetCString(name);
    module->Info.Key.uuid[0] = static_cast<uint32_t>(contextID) * 0x1111;
    performance.AppendModule(module);
    module->AttachToPerformance(&performance);
    return module;
  }
  bool Send(int32_t code) {
    CMenuEvent event(code, 1);
    return display->HandleEvent(&event);
  }

  PanelRecorder panel;
  CPerformance performance;
  CMenuDisplay* display = nullptr;
  CMenuPageCollection* pages = nullptr;
};
