#pragma once
// Resources of a module. A module's resources are data of the module itself:
// a table that it exports under the name kResourceTableSymbol, found through
// the module's instance handle (none: the program).
#include "platform/win32/Win32Types.h"

#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id))))

namespace win32 {

enum class ControlKind : WORD {
  PushButton,
  DefaultPushButton,
  RadioButton,      // checked by the dialog procedure
  AutoRadioButton,  // checks itself and clears the others of its group
  CheckBox,
  AutoCheckBox,
  GroupBox,
  Static,
  Edit,
  Trackbar,  // keeps a range and a position
};

constexpr DWORD kStartsGroup = 0x00020000;
constexpr DWORD kDisabled = 0x08000000;

// One control of a dialog template; positions and sizes in dialog units.
struct DialogControl {
  int id;  // -1 for controls that send nothing (group boxes, labels)
  ControlKind kind;
  const char* text;
  DWORD style;
  short x, y, cx, cy;
};

struct DialogTemplate {
  const char* title;
  const char* font;
  WORD pointSize;
  short cx, cy;  // dialog units
  const DialogControl* controls;
  int controlCount;
};

// One image of an icon: its directory entry and its bitmap (a 40-byte
// bitmap header of twice the height, the palette, the colour rows and the
// 1-bit mask rows, bottom-up, each row padded to 4 bytes).
struct IconImage {
  BYTE width, height, colorCount;
  WORD planes, bitCount;
  const BYTE* bitmap;
  DWORD size;
};

struct IconGroup {
  const IconImage* images;
  int count;
};

// One row of a module's table (a dialog or an icon group); the table ends
// with a row of id 0.
struct ResourceEntry {
  WORD id;
  const DialogTemplate* dialog;
  const IconGroup* icons = nullptr;
};

constexpr const char* kResourceTableSymbol = "Win32ResourceTable";

// The dialog template of resource `id` in that module, or none.
const DialogTemplate* FindDialogResource(HINSTANCE module, WORD id);
// The icon group of resource `id` in that module, or none.
const IconGroup* FindIconGroupResource(HINSTANCE module, WORD id);
// The rows of the module's table (none when it has no table).
const ResourceEntry* ResourceTable(HINSTANCE module);

}  // namespace win32
