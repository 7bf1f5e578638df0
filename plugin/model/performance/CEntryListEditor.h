#pragma once
// Edits the typed entry list that one module type keeps in four integer
// arrays, through eight callback parameters of the same module that act as
// its editing fields. The performance keeps one and attaches it to the module
// the front panel selects.
#include <cstdint>

#include "plugin/model/parameters/CModuleController.h"

class CParameter;

class CEntryListEditor : public CModuleController {
 public:
  // Entry types of the word's low byte.
  static constexpr uint32_t kPairHead = 16;
  static constexpr uint32_t kPairTail = 8;

  // Rows of the binding table, in order.
  enum Field { kSelectedEntry, kEntryInUse, kEntryType, kFieldCInput, kFieldAInput, kFieldBInput, kEntryMark,
               kEntryValue, kFieldCount };
  enum Array { kEntryWords, kFieldA, kFieldB, kFieldC, kArrayCount };

  const uint32_t* GetModuleUUID() const override;
  int Attach(CModule* module) override;
  int Detach(CModule* module) override;

  static const BindingRow* BindingTable();
  static const uint32_t* ArrayUUID(Array array);

  // The reactions, bound to the field rows; parameter is null when the editor
  // runs one itself.
  int Select(CParameter* parameter);
  int Use(CParameter* parameter);
  int SetType(CParameter* parameter);
  int SetFieldC(CParameter* parameter);
  int SetFieldA(CParameter* parameter);
  int SetFieldB(CParameter* parameter);
  int SetMark(CParameter* parameter);
  int SetValueByte(CParameter* parameter);

  CModule* Module = nullptr;
  int32_t Capacity = 0;
  int32_t Count = 0;
  uint32_t* EntryWords = nullptr;
  uint32_t* FieldA = nullptr;
  uint32_t* FieldB = nullptr;
  uint32_t* FieldC = nullptr;

 private:
  void Refresh();
  CParameter* FieldParameter(Field field) const;
  CParameter* ArrayParameter(Array array) const;
  int32_t FieldValue(Field field) const;
  void Publish(Field field, int32_t value);
  void SendArray(Array array);
  void SendAll();
  void SetCount(int32_t n);
  int32_t Locate();
  void PublishPosition(int32_t p);
  void Compact();
  void ClearMark();
  void InsertPair();
  void Truncate();
  // The field position of the word at p: a tail's head, except at position 1.
  int32_t FieldPosition(int32_t p, bool tail) const { return tail && p > 1 ? p - 1 : p; }
  void MoveWord(int32_t from, int32_t to);
};
