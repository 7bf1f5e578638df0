/*
 * Lets scripts fill, reorder and empty one menu line. SetUp registers the methods by name; a call
 * that takes arguments has them checked, and a non-zero return reports an argument error before
 * the line is changed. Answers go out through result. A wrapper without a line behind it is no
 * error: the methods then answer null, 0 or -1 and change nothing. The line's Items list holds the
 * items, and the code here deletes an item that the list refuses or that a script removes.
 */
#include "plugin/pepkivo/menu/PepKivoMenuLine.h"

#include "plugin/core/objects/ObjectTypeTable.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/pepkivo/menu/MenuScriptArgs.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuLine::" #method

void PepKivoMenuLine::SetUp() {
  static const ScriptMethod<PepKivoMenuLine> methods[] = {
      {"AddItem", &PepKivoMenuLine::AddItem},
      {"RemoveItem", &PepKivoMenuLine::RemoveItem},
      {"ItemCount", &PepKivoMenuLine::ItemCount},
      {"ItemByIndex", &PepKivoMenuLine::ItemByIndex},
      {"ItemIndex", &PepKivoMenuLine::ItemIndex},
      {"FocusItem", &PepKivoMenuLine::FocusItem},
      {"ScrollOffset", &PepKivoMenuLine::ScrollOffset},
  };
  SetUpScriptClass<PepKivoMenuLine>("PepKivoMenuLine", "PepKivoMenuCommandTarget", methods);
}

int PepKivoMenuLine::AddItem(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(AddItem),
                                    {{"Type", ROC_INT}, {"OwnerModule", ROC_OBJECT, true}}))
    return error;
  ROCParam* owner = args->Arg(2);
  // The module is optional, and a null object counts as none given. A wrapper of another class
  // ends the call here, before an item exists that would have to be cleaned up.
  if (owner != nullptr && owner->Object() != nullptr) {
    PepDispatch* wrapper = nullptr;
    if (int error = ScriptArgs::CheckWrapperClass(owner, result, LABEL(AddItem), "OwnerModule", 2, "PepKivoModule",
                                                  &wrapper))
      return error;
  }
  CMenuLine* line = Line();
  // Only item types are made: making another object could reach far (a
  // performance detaches the MIDI engine) just to be destroyed again.
  const int32_t type = args->Arg(1)->Int();
  if (line == nullptr || !CMenuLine::IsItemType(static_cast<uint32_t>(type))) return AnswerObject(result, nullptr);
  CPersistent* made = CreateObjectByType(static_cast<uint32_t>(type));
  auto* item = dynamic_cast<CMenuItem*>(made);
  // The cast gives null both when nothing was made and when the object is no menu item. In the
  // second case nothing else holds the object yet, so it is deleted here.
  if (item == nullptr) {
    if (made != nullptr) made->Delete();
    return AnswerObject(result, nullptr);
  }
  // The index lookup afterwards tells whether the list took the item; if it did not, the item
  // still belongs to this method.
  line->AddItem(item);
  if (line->ItemIndex(item) < 0) {  // no room in the list
    item->Delete();
    return AnswerObject(result, nullptr);
  }
  // Comes after the line has taken the item, so the given module replaces the line's own module
  // while the line stays the parent.
  if (auto* module = owner != nullptr ? dynamic_cast<CModule*>(owner->Object()) : nullptr) item->Attach(module, line);
  return AnswerObject(result, item);
}

int PepKivoMenuLine::RemoveItem(ROCParams* args, ROCParam** result) {
  RIOObject* object = nullptr;
  if (int error = MenuScriptArgs::ObjectToRemove(args, result, LABEL(RemoveItem), "pItem", nullptr, &object))
    return error;
  CMenuLine* line = Line();
  auto* item = dynamic_cast<CMenuItem*>(object);
  // Only an item of this line goes.
  if (line != nullptr && item != nullptr && line->ItemIndex(item) >= 0) {
    // Out of the list first, then deleted, so that the list does not hold a pointer to a freed
    // item.
    line->Items.Remove(item);
    item->Delete();
  }
  return AnswerNothing(result);
}

int PepKivoMenuLine::ItemCount(ROCParams*, ROCParam** result) {
  CMenuLine* line = Line();
  return AnswerLong(result, line != nullptr ? line->ItemCount() : 0);
}

int PepKivoMenuLine::ItemByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(ItemByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CMenuLine* line = Line();
  // An index past the end is not an error; ItemAt gives null for it and the script gets null.
  return AnswerObject(result, line != nullptr ? line->ItemAt(index->Int()) : nullptr);
}

int PepKivoMenuLine::ItemIndex(ROCParams* args, ROCParam** result) {
  if (int error = ScriptArgs::Check(args, result, LABEL(ItemIndex),
                                    {{"Item", ROC_OBJECT}, {"NewIndex", ROC_INT, true}}))
    return error;
  CMenuLine* line = Line();
  auto* item = dynamic_cast<CMenuItem*>(args->Arg(1)->Object());
  // The old position is the answer even when the item moves. An object that is no item, or an item
  // of another line, gives -1 and skips the move.
  const int32_t old = line != nullptr && item != nullptr ? line->ItemIndex(item) : -1;
  if (old >= 0 && args->Has(2)) {
    // The item goes before the one at NewIndex: at the end past the list, at
    // the start before it.
    const int32_t to = args->Arg(2)->Int();
    CMenuItem* before = line->ItemAt(to);
    // An item moved to its own index would go before itself, so nothing is done.
    if (before != item) {
      // Inserted first, so that a list that cannot grow keeps the item.
      const int32_t at = before != nullptr ? to : (to < 0 ? 0 : line->ItemCount());
      // For a moment the list holds the item twice. Moving B in A B C D to 3 gives A B C B D, and
      // the old copy is still at 1; moving it to 0 gives B A B C D, where the insertion pushed the
      // old copy to 2.
      if (line->Items.InsertAt(at, item) >= 0) line->Items.RemoveAt(at <= old ? old + 1 : old);
    }
  }
  return AnswerLong(result, old);
}

int PepKivoMenuLine::FocusItem(ROCParams* args, ROCParam** result) {
  CMenuLine* line = Line();
  // No range check and no focus events.
  return ModelRows::IntField(args, result, LABEL(FocusItem), "NewItemIndex", line != nullptr ? line->Focused : -1,
                             [line](int32_t index) {
                               if (line != nullptr) line->Focused = index;
                             });
}

int PepKivoMenuLine::ScrollOffset(ROCParams* args, ROCParam** result) {
  CMenuLine* line = Line();
  return ModelRows::IntField(args, result, LABEL(ScrollOffset), "NewScrollOffset", line != nullptr ? line->Scroll : 0,
                             [line](int32_t offset) {
                               if (line != nullptr) line->Scroll = offset;
                             });
}
