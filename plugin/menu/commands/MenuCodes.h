#pragma once
// The codes of menu events and menu commands. Event codes the menus make
// themselves are below; every other event code is a front-panel control
// that a script hands in. Each command code is taken by the most specific
// class on a target's way up that knows it.
#include <cstdint>

namespace MenuEvent {
constexpr int32_t kDisplayChanged = 1;
constexpr int32_t kPageEntered = 2;
constexpr int32_t kParameterPicked = 3;
constexpr int32_t kFocusLost = 4;
constexpr int32_t kFocusGot = 5;
constexpr int32_t kParameterChanged = 6;
constexpr int32_t kValueStepped = 7;
constexpr int32_t kPresetStored = 8;
constexpr int32_t kStoreFailed = 9;
constexpr int32_t kBankWriteProtected = 21;
}  // namespace MenuEvent

namespace MenuCode {
// Display.
constexpr int32_t kRedraw = 1;
constexpr int32_t kGoToPage = 2;
constexpr int32_t kGoBack = 3;
constexpr int32_t kReturnPage2 = 5;
constexpr int32_t kMoveRowLine = 14;
constexpr int32_t kMidiFile = 64;
constexpr int32_t kCompare = 65;
constexpr int32_t kStorePresets = 70;
constexpr int32_t kPanelSpecial = 71;
constexpr int32_t kPanelCommand = 100;
// Every target.
constexpr int32_t kSetDisplayMode = 4;
constexpr int32_t kSelectController = 6;
constexpr int32_t kSwitchHandler = 40;
constexpr int32_t kResendUp = 41;
constexpr int32_t kSendToFocused = 42;
constexpr int32_t kCompactPresetFiles = 66;
// Pages and lines.
constexpr int32_t kNextItem = 10;
constexpr int32_t kPreviousItem = 11;
constexpr int32_t kCursorUp = 12;
constexpr int32_t kCursorDown = 13;
constexpr int32_t kScrollLine = 16;
constexpr int32_t kPutCursor = 27;
// Items.
constexpr int32_t kCursorRight = 8;
constexpr int32_t kCursorLeft = 9;
constexpr int32_t kShowItem = 31;
// Module, parameter, bank and preset items.
constexpr int32_t kSetIndex = 20;
constexpr int32_t kStepIndex = 21;
constexpr int32_t kTakeOver = 24;
// Parameter items, bank and preset items.
constexpr int32_t kApplyValue = 22;      // bank, preset item: select, restore or store a name
constexpr int32_t kReadValue = 23;       // bank, preset item: take over
constexpr int32_t kStepName = 25;
constexpr int32_t kStepValue = 26;
constexpr int32_t kNewBank = 28;         // preset item: store
constexpr int32_t kStorePreset = 29;
constexpr int32_t kDeleteEntry = 30;
constexpr int32_t kSetValue = 32;
constexpr int32_t kToggleValue = 33;     // bank item: move the file to the other drive
constexpr int32_t kParameterPage = 34;
constexpr int32_t kStepElement = 35;
constexpr int32_t kStoreSettingsWord = 72;
}  // namespace MenuCode
