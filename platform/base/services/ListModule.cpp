/*
 * Builds a list module that is ready to use once its constructor returns. The constructor hands
 * the view's address to the script object's target, then fills the view with sized templates,
 * which the view owns from then on. Columns are appended afterwards, and script callers get the
 * list through the indirect call, which leaves other method names to the base class.
 */
#include "platform/base/services/ListModule.h"

#include <cstring>

namespace {

std::unique_ptr<GOContainer> Graphic(const char* name, int32_t width, int32_t height) {
  auto graphic = std::make_unique<GOContainer>(name);
  graphic->SetSize(width, height);
  return graphic;
}

}  // namespace

std::unique_ptr<GOContainer> MakeKeyboardGraphic(int32_t left, int32_t top, int32_t width, int32_t height) {
  auto keyboard = Graphic("KBBack", width, height);
  keyboard->SetPosition(left, top);
  for (const char* name : {"KBSelector", "KBBKSel", "KBBKSelClip"}) {
    auto fill = std::make_unique<GOContainer>(name);
    fill->solidColor = true;
    keyboard->AddChild(std::move(fill));
  }
  return keyboard;
}

HostListModule::HostListModule() : PepScriptObject({"GetList"}, true), m_view("View") {
  // The cast is unchecked, so Target() must be a ROCAlgo. It receives the address of a member, not
  // a copy of the view.
  static_cast<ROCAlgo*>(Target())->view = &m_view;
  auto back = Graphic("Back", 100, 12);
  back->AddChild(std::make_unique<GOContainer>("Bar"));
  // A plain array lets the loop move each unique_ptr out; the const elements of a
  // std::initializer_list would not.
  std::unique_ptr<GOContainer> templates[] = {Graphic("TextTemplate", 40, 12), std::move(back),
                                               Graphic("BtOff", 12, 12), Graphic("BtOn", 12, 12),
                                               MakeKeyboardGraphic(0, 0, 377, 20)};
  for (auto& t : templates) {
    t->flags |= kTemplateTakesColumnWidth;
    m_view.AddChild(std::move(t));
  }
  m_list.GetListView()->rowHeight = 14;
}

void HostListModule::AddColumn(int32_t number, int32_t kind, int32_t low, int32_t high, int32_t width) {
  // The braces fix the order of params: AddColumn(100, 4, 0, 127, 30) stores {100, 4, 0, 127} with
  // width 30.
  m_list.GetListView()->columns.push_back({{number, kind, low, high}, width});
}

int HostListModule::CallFunctionIndirect(const char* method, ROCParams* args, ROCParam** result) {
  if (!method || std::strcmp(method, "GetList") != 0) return PepScriptObject::CallFunctionIndirect(method, args, result);
  if (result) {
    // The old value is released before it is replaced, so *result must be initialised on entry.
    deleteROCParam(*result);
    *result = newROCParam(static_cast<RIOObject*>(&m_list));
  }
  return 0;
}
