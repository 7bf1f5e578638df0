#pragma once
// The front panel's hooks: what the menus ask of the instrument's panel
// (lights, cursor, character set, panel commands). On the PC nothing is
// there to drive, so the table does nothing until a test puts a recording
// one in its place.
#include <cstdint>
#include <functional>

struct PanelHookTable {
  std::function<void(uint32_t word, uint32_t argument)> panelCommand;
  std::function<void(uint32_t flag)> setPanelEnabled;
  std::function<uint32_t()> isPanelEnabled;
  std::function<void()> setTextCharacters;
  std::function<void()> setBarCharacters;
  std::function<void(int32_t row, int32_t column)> setPanelCursor;
  std::function<void()> panelSpecialCommand;
};

// Puts a table in place (an empty entry does nothing; IsPanelEnabled then
// answers 1); answers the one that was there.
PanelHookTable InstallPanelHooks(PanelHookTable table);

void PanelCommand(uint32_t word, uint32_t argument);
void SetPanelEnabled(uint32_t flag);
uint32_t IsPanelEnabled();
void SetTextCharacters();
void SetBarCharacters();
void SetPanelCursor(int32_t row, int32_t column);
void PanelSpecialCommand();
