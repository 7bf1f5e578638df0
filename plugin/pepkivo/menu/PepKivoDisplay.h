#pragma once
#include "platform/base/objects/ROCParam.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"

// The script face of a performance's display: scripts hand it the panel's
// controls, choose its page, ask for redraws and name the host module whose
// "KDRedrawDisplay" receives the two lines on every redraw.
class PepKivoDisplay
    : public ScriptClass<PepKivoDisplay, PepKivoMenuCommandTarget, WrapperKind::Persistent, InitVarsKind::Host> {
 public:
  static void SetUp();

  // The display, or null when the wrapper has none or it was deleted.
  CMenuDisplay* Display() const { return dynamic_cast<CMenuDisplay*>(GetObject()); }
  const ROCParam& CallbackObject() const { return callback_; }

  int DisplayCallBack(ROCParams* args, ROCParam** result);
  int CBRedrawDisplay(ROCParams* args, ROCParam** result);
  int OnCommand(ROCParams* args, ROCParam** result);
  int DisplayPage(ROCParams* args, ROCParam** result);
  int Redraw(ROCParams* args, ROCParam** result);

 private:
  ROCParam callback_;
};
