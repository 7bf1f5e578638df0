// A list module as the host makes one for the sampler's list views: a module
// whose script object answers "GetList" with its list, and whose view holds
// the graphic templates the cells are made from.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/objects/ScriptObject.h"
#include "platform/base/services/ListViews.h"

// Bit 16 of a template's flag word: the zone list gives its cells the
// column's width.
constexpr uint32_t kTemplateTakesColumnWidth = 1u << 16;

// A keyboard graphic "KBBack" at (left, top) with its solid-colour children
// "KBSelector", "KBBKSel" and "KBBKSelClip".
std::unique_ptr<GOContainer> MakeKeyboardGraphic(int32_t left, int32_t top, int32_t width, int32_t height);

class HostListModule : public PepScriptObject {
 public:
  // The view holds "TextTemplate" 40x12, "Back" 100x12 with its bar "Bar",
  // "BtOff" and "BtOn" 12x12 and "KBBack" 377x20; each template takes the
  // column's width. Rows are 14 high.
  HostListModule();

  List& GetList() { return m_list; }
  GOContainer& View() { return m_view; }
  // Appends a column: parameter number, cell kind, lowest and highest value, width.
  void AddColumn(int32_t number, int32_t kind, int32_t low, int32_t high, int32_t width);

  int CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) override;

 private:
  List m_list;
  GOContainer m_view;
};
