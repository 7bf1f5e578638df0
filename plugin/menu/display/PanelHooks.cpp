/*
 * Forwards panel calls to one replaceable table of functions. Each call tests its entry first,
 * because invoking an empty std::function throws.
 */
#include "plugin/menu/display/PanelHooks.h"

#include <utility>

namespace {
PanelHookTable& Hooks() {
  // Built on first use, so it is ready even for calls made during static initialization.
  static PanelHookTable table;
  return table;
}
}  // namespace

PanelHookTable InstallPanelHooks(PanelHookTable table) {
  // After the swap the by-value parameter holds the previous table, which a caller can install
  // again later.
  std::swap(Hooks(), table);
  return table;
}

void PanelCommand(uint32_t word, uint32_t argument) {
  if (Hooks().panelCommand) Hooks().panelCommand(word, argument);
}
void SetPanelEnabled(uint32_t flag) {
  if (Hooks().setPanelEnabled) Hooks().setPanelEnabled(flag);
}
uint32_t IsPanelEnabled() { return Hooks().isPanelEnabled ? Hooks().isPanelEnabled() : 1; }
void SetTextCharacters() {
  if (Hooks().setTextCharacters) Hooks().setTextCharacters();
}
void SetBarCharacters() {
  if (Hooks().setBarCharacters) Hooks().setBarCharacters();
}
void SetPanelCursor(int32_t row, int32_t column) {
  if (Hooks().setPanelCursor) Hooks().setPanelCursor(row, column);
}
void PanelSpecialCommand() {
  if (Hooks().panelSpecialCommand) Hooks().panelSpecialCommand();
}
