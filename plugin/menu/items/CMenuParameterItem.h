#pragma once
#include <cstdint>

#include "plugin/menu/items/ParameterItemBase.h"

// An item that shows and edits the parameter at ParameterIndex of its
// module.
class CMenuParameterItem : public ParameterItemBase {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuParameterItem;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuParameterItem"; }
  // The item's body and one word: ParameterIndex in the upper half, the
  // DisplayMode's lower 16 bits in the lower (so that a wide mode never
  // overwrites the index).
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  int Execute(CMenuCommand* command, CMenuEvent* event) override;
  CModule* GetModule() override { return OwnerModule; }

  CParameter* GetParameter() override;

  // The stored word of an index and a mode, and back.
  static uint32_t PackWord(int32_t parameterIndex, int32_t displayMode);
  static void UnpackWord(uint32_t word, int32_t* parameterIndex, int32_t* displayMode);

  static CPersistent* Create();

  int32_t ParameterIndex = 0;

 protected:
  // Codes 20, 21 and 24; *handled tells whether the code is one of them.
  int OwnCodes(CMenuCommand* command, CMenuEvent* event, bool* handled);
  // Writes the body without the type's own words before it.
  void WriteParameterBody(WordStream& stream);
  int ReadParameterBody(WordStream& stream);
  // The parameter at ParameterIndex of the module (for the performance
  // parameter item: the one that holds the key).
  CParameter* IndexedParameter() const;

 private:
  void TakeOver(CMenuCommand* command);
};
