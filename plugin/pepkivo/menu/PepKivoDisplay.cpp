/*
 * Connects scripts and the host module to a performance's display. Calls from a script go through
 * the wrapper to the core display, which is looked up anew each time and may be gone. Redraws
 * travel the other way: CBRedrawDisplay passes the text on to the object that DisplayCallBack
 * stored earlier, and does nothing until one is set.
 */
#include "plugin/pepkivo/menu/PepKivoDisplay.h"

#include "platform/base/objects/ScriptObject.h"
#include "plugin/core/script/ScriptArgs.h"
#include "plugin/menu/commands/CMenuEvent.h"

// Joins the class name and the stringized method name: LABEL(Redraw) gives
// "PepKivoDisplay::Redraw".
#define LABEL(method) "PepKivoDisplay::" #method

void PepKivoDisplay::SetUp() {
  static const ScriptMethod<PepKivoDisplay> methods[] = {
      {"DisplayCallBack", &PepKivoDisplay::DisplayCallBack},
      {"CBRedrawDisplay", &PepKivoDisplay::CBRedrawDisplay},
      {"OnCommand", &PepKivoDisplay::OnCommand},
      {"DisplayPage", &PepKivoDisplay::DisplayPage},
      {"Redraw", &PepKivoDisplay::Redraw},
  };
  SetUpScriptClass<PepKivoDisplay>("PepKivoDisplay", "PepKivoMenuCommandTarget", methods);
}

// The answer is built before the new object is stored, so a script gets the previous callback
// back. Without an argument nothing changes; an object argument that holds nothing clears the
// callback.
int PepKivoDisplay::DisplayCallBack(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(DisplayCallBack),
                                    {{"NewDisplayCallBack", ROC_OBJECT, true, "ROCAlgo"}}))
    return error;
  *result = newROCParam(callback_.Object());
  if (ROCParam* given = args != nullptr ? args->Arg(1) : nullptr) {
    if (given->Object() != nullptr)
      callback_.SetRIOPtr(given->Object(), given->Dispatch());
    else
      callback_.SetRIOPtr(nullptr);
  }
  return 0;
}

int PepKivoDisplay::CBRedrawDisplay(ROCParams* args, ROCParam**) {
  RIOObject* object = callback_.Object();
  CMenuDisplay* display = Display();
  if (object == nullptr || display == nullptr || args == nullptr) return 0;
  // Prefers the wrapper stored along with the object and asks Dispatcher for one only if none was
  // given.
  PepDispatch* wrapper = callback_.Dispatch() != nullptr ? callback_.Dispatch() : Dispatcher(object);
  if (wrapper == nullptr) return 0;
  ROCParams forward;
  // The receiver gets three parameters whatever the caller passed: a missing line becomes "", so
  // the display stays in third place.
  for (uint32_t p = 1; p <= 2; ++p) forward.AddTail(args->Has(p) ? newROCParam(args->Arg(p)) : newROCParam(""));
  forward.AddTail(newROCParam(static_cast<RIOObject*>(display)));
  PepCallVirtualMethodVoidIfExists(wrapper, "KDRedrawDisplay", &forward);
  return 0;
}

int PepKivoDisplay::OnCommand(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(OnCommand), {{"pControlID", ROC_INT}})) return error;
  CMenuDisplay* display = Display();
  if (display == nullptr) return 0;
  // The event lives on the stack, so its pointer is valid only until HandleEvent returns.
  CMenuEvent event(static_cast<int32_t>(args->Arg(1)->Long()), 1);
  display->HandleEvent(&event);
  return 0;
}

int PepKivoDisplay::DisplayPage(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(DisplayPage), {{"NewPageIndex", ROC_INT, true}}))
    return error;
  CMenuDisplay* display = Display();
  *result = newROCParam(static_cast<long>(display != nullptr ? display->PageId : 0));
  // Runs after the answer is made: on page 3, DisplayPage(5) answers 3 and then moves. An answer
  // of 0 can also mean that there is no display.
  if (display != nullptr && args != nullptr && args->Has(1))
    display->GoToPage(static_cast<int32_t>(args->Arg(1)->Long()), -1, 0);
  return 0;
}

int PepKivoDisplay::Redraw(ROCParams*, ROCParam**) {
  if (CMenuDisplay* display = Display()) display->RequestRedraw();
  return 0;
}
