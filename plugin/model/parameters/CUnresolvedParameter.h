#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/UuidRef.h"
#include "plugin/core/values/Variant.h"

class CModule;
class CParameter;

// The key and value of a parameter. Preset lists keep one for every parameter
// of a module that is not loaded; every parameter class derives from it.
class CUnresolvedParameter : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = 29;

  CUnresolvedParameter();
  ~CUnresolvedParameter() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  // Keeps only modules as owner.
  void SetOwner(CPersistent* owner) override;
  const char* GetTempDispatchName() const override { return "PepUnresolvedKivoParameter"; }

  virtual CParameter* Resolved() { return nullptr; }
  virtual void SetValue(const Variant& value);
  virtual int SetValueAndSend(const Variant& value);
  virtual bool IsEqual(const Variant& value);
  virtual void OnChanged() {}
  virtual Variant& GetValue(Variant& out);
  virtual void SetFromUser(const Variant& value);
  virtual void SyncDisplay() {}

  static CPersistent* Create();

  Variant Value;
  CModule* Owner = nullptr;
  UuidRef Key;  // the parameter's UUID and the ContextID of the module it refers to
};
