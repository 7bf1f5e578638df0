// One attached instrument as the plug-in keeps it. Making one opens nothing:
// every instrument starts closed and chooses its device only when opened.
#pragma once

#include "platform/base/RIOObject.h"

class CInstrument : public RIOObject {
 public:
  CInstrument() = default;
  ~CInstrument() override = default;

  const char* GetTypeName() const override { return "CInstrument"; }
  const char* GetTempDispatchName() const override { return "PepKivo"; }
};
