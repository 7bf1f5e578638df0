#pragma once
#include <cstdint>

#include "plugin/core/objects/CPersistent.h"
#include "plugin/core/values/VariantArray.h"

class CMenuControlHandler;

// A command that a control handler runs: a code, routing flags and integer
// arguments taken by position.
class CMenuCommand : public CPersistent {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuCommand;

  static constexpr uint32_t kCodeMask = 0x0000FFFF;
  static constexpr uint32_t kCountShift = 16;
  static constexpr uint32_t kCountMask = 0x00FF0000;
  static constexpr uint32_t kLevelShift = 24;
  static constexpr uint32_t kLevelMask = 0x07000000;
  static constexpr uint32_t kBroadcast = 1u << 28;
  static constexpr uint32_t kNotHandled = 1u << 29;
  static constexpr uint32_t kBreakExecIfHandled = 1u << 30;
  // The stored count has eight bits.
  static constexpr int32_t kMaxArguments = 255;

  CMenuCommand() = default;
  explicit CMenuCommand(uint32_t word) : Word(word) {}

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuCommand"; }
  // The command word with its argument count, then each argument.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;

  int32_t Code() const { return static_cast<int32_t>(Word & kCodeMask); }
  int32_t BroadcastLevel() const { return static_cast<int32_t>((Word & kLevelMask) >> kLevelShift); }
  bool IsBroadcast() const { return (Word & kBroadcast) != 0; }
  bool IsNotHandled() const { return (Word & kNotHandled) != 0; }
  bool BreaksIfHandled() const { return (Word & kBreakExecIfHandled) != 0; }

  int32_t ArgumentCount() const { return Arguments.GetCount(); }
  // Argument n counts only when it exists and is an integer.
  bool HasIntArgument(int32_t n) const;
  // Argument n, or the fallback when it does not count.
  int32_t IntArgument(int32_t n, int32_t fallback = -1) const;
  // Appends an integer argument; false when the command holds 255 already.
  bool AddIntArgument(int32_t value);
  // Appends any argument, under the same limit.
  bool AddArgument(const Variant& value);

  static CPersistent* Create();

  CMenuControlHandler* Handler = nullptr;
  uint32_t Word = 0;
  VariantArray Arguments;
};
