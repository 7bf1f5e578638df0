// Host objects: the base of every object that the host and its scripts can
// hold, with the host-kind tests that argument checks use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PepDispatch;
class ROCParam;
class RODModule;

class RIOObject {
 public:
  // Every host object is known as live from here to its destructor, under a
  // serial number no other object of the process ever gets.
  RIOObject();
  RIOObject(const RIOObject&);  // a copy is a new object, with no wrappers of its own
  RIOObject& operator=(const RIOObject&) { return *this; }
  // Every wrapper of the object loses it here, and values holding it hold
  // none from now on, so none reaches freed memory.
  virtual ~RIOObject();

  uint64_t Serial() const { return m_serial; }
  // Whether object is the live host object that had serial when a value took
  // it (an address that a later object reuses does not count).
  static bool IsLive(const RIOObject* object, uint64_t serial);

  virtual const char* GetTypeName() const { return "RIOObject"; }
  // The script class a script sees the object as; null: none.
  virtual const char* GetTempDispatchName() const { return nullptr; }
  virtual int GetTypeID() const { return 0; }

  virtual bool isROCAlgo() const { return false; }
  virtual bool isROCPad() const { return false; }
  virtual bool isROCParameter() const { return false; }
  virtual bool isRODPad() const { return false; }
  virtual bool isCSample() const { return false; }
  virtual bool isGOContainer() const { return false; }

  // A script variable of the object by name (index -1: the whole variable);
  // null when it has none.
  virtual const ROCParam* GetVariable(const char* name, int index) const;
  // How nimbo prints the object when it has a text of its own: false for
  // objects without one.
  virtual bool PrintText(std::string& text);

  // The wrapper the host keeps for this object (as Dispatcher), or null.
  // Callers pass true; the host answers the same either way.
  PepDispatch* GetDispatch(bool create = true) const;

 private:
  uint64_t m_serial;
};

// Host modules, pads and parameters, as far as the plug-ins test for them.
class GOContainer;

class ROCAlgo : public RIOObject {
 public:
  const char* GetTypeName() const override { return "ROCAlgo"; }
  bool isROCAlgo() const override { return true; }
  // The host module the algorithm runs in; null for one outside any module.
  virtual RODModule* GetModule() const { return nullptr; }
  // The graphic container the algorithm shows (not owned); none by default.
  GOContainer* view = nullptr;

  // A value for a pad, from any thread (HostSignals.cpp).
  static void SendValue(RIOObject* pad, ROCParam* value);
  // A parameter value the instrument reports under its five key words.
  static void AddUpdateAlgo(const uint32_t key[5], ROCParam* value);
};

class ROCPad : public RIOObject {
 public:
  const char* GetTypeName() const override { return "ROCPad"; }
  bool isROCPad() const override { return true; }

  // A new value: the pad takes it, then passes it on to what it feeds.
  virtual void SetValue(const ROCParam*) {}
  virtual void PassOn() {}

  // The host value the pad holds; null when it holds none.
  virtual const ROCParam* HeldValue() const { return nullptr; }
  // The type code of the pad's data value (safe from any thread); none by default.
  virtual int32_t DataType() const { return 0; }
  // Tells the pad's owner that its value changed, without sending it.
  virtual void NotifyChanged() {}
  // The objects linked to the pad (its link holder); null without a holder.
  virtual const std::vector<RIOObject*>* LinkHolder() const { return nullptr; }
  // Fills at most max DSP address records (two words each) and answers how
  // many the pad has, which may be more than max; 0 for none.
  virtual int GetDSPAdresses(uint32_t* records, int max) const;
};
