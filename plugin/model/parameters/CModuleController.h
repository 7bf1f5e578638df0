#pragma once
#include <cstdint>

class CModule;
class CParameter;
class CModuleController;
struct BindingRow;

// A controller's reaction to one of its bound parameters; the result is not used.
using ControllerHandler = int (CModuleController::*)(CParameter*);

// Base of the objects that a module drives through its parameters (the MIDI
// engine, its arpeggiators and step sequencers, the entry-list editor).
// It has no data of its own; a derived controller that the performance is to
// attach answers the UUID of the module type it serves.
class CModuleController {
 public:
  static constexpr uint32_t kObjectType = 54;

  virtual ~CModuleController() = default;

  virtual int InvokeCallback(CParameter* parameter, ControllerHandler handler);
  // Null when the performance is not to attach this controller by module UUID.
  virtual const uint32_t* GetModuleUUID() const { return nullptr; }
  // The base is only ever reached for controllers without a module UUID, whose
  // results nobody reads.
  virtual int Attach(CModule*) { return 0; }
  virtual int Detach(CModule*) { return 0; }
  virtual void Release() { delete this; }
  virtual uint32_t GetObjectType() const { return kObjectType; }

  // Turns the module's callback parameters named by the table's rows towards
  // this controller (with callNow each handler runs at once); answers the
  // rows whose parameter is missing or no callback parameter.
  int BindCallbackParameters(CModule* module, const BindingRow* table, bool callNow);
  // Takes the controller from them again (their handlers stay); answers the
  // rows not found as callback parameters.
  int UnbindCallbackParameters(CModule* module, const BindingRow* table);

  static CModuleController* Create();
};
