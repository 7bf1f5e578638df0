/*
 * Keeps EditModeWord equal to the parameter's value word by copying it after a stream read and
 * again after a change, once the base class has finished.
 */
#include "plugin/model/parameters/CParameterEditMode.h"

#include <new>

#include "plugin/model/parameters/EditModeWord.h"

CParameterEditMode::CParameterEditMode() = default;

int CParameterEditMode::Read(WordStream& stream) {
  const int result = CParameter::Read(stream);
  EditModeWord::Set(Value.GetValueWord());
  return result;
}

void CParameterEditMode::OnChanged() {
  CParameter::OnChanged();
  EditModeWord::Set(Value.GetValueWord());
}

CPersistent* CParameterEditMode::Create() { return new (std::nothrow) CParameterEditMode(); }
