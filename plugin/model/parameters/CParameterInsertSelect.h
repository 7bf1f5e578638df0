#pragma once
// Chooses the part an insert effect sits on. While a part's preset list is
// stored, recalled or compared, the value is seen from that part: 1 for
// "this part", with the link to the insert's list captured accordingly.

#include "plugin/model/parameters/CParameter.h"

class CParameterInsertSelect : public CParameter {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeParameterInsertSelect;

  CParameterInsertSelect();

  uint32_t GetObjectType() const override { return kObjectType; }
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  const char* GetTempDispatchName() const override { return "PepParameterInsertSelect"; }
  Variant& GetValue(Variant& out) override;
  void SetFromUser(const Variant& value) override;

  int32_t DeviceContextID = -1;

  static CPersistent* Create();
};
