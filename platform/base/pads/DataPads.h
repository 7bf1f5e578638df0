// DSP pads that carry data between modules, and the pads a script object
// owns by name.
#pragma once

#include <string>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

class PepDispatch;

// A DSP pad: its current data value is a byte block that modules read and
// write in place.
class RODPad : public RIOObject {
 public:
  const char* GetTypeName() const override { return "RODPad"; }
  bool isRODPad() const override { return true; }
  ROCParam& Data() { return m_data; }

 private:
  ROCParam m_data;
};

// A pad with a current value that it sends on, and counts how often it did.
class ValuePad : public ROCPad {
 public:
  void SetValue(const ROCParam* value) override {
    if (value) m_value = *value;
  }
  void PassOn() override { ++m_sent; }
  ROCParam& Value() { return m_value; }
  unsigned Sent() const { return m_sent; }

 private:
  ROCParam m_value;
  unsigned m_sent = 0;
};

// The pads of a script object by name: the host attaches them, modules find
// them. A pad is not owned here; detach it before it goes.
void PepAttachPad(PepDispatch* owner, const char* name, ROCPad* pad);
void PepDetachPads(PepDispatch* owner);
ROCPad* PepFindPad(PepDispatch* owner, const char* name);
