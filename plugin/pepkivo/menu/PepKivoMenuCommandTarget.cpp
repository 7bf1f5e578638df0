/*
 * Lets scripts work on a core command target: ask for its display, parent and owner module, move
 * it to another module, edit its list of control handlers, and overwrite it with another target of
 * the same type. Methods that need an argument check it first and return the error code at once,
 * before they touch the core object. Target() may be null, and then the answer is null, zero or
 * false, or nothing is changed. A new handler is linked into the target before it is answered, and
 * a removed one is unlinked before it is deleted.
 */
#include "plugin/pepkivo/menu/PepKivoMenuCommandTarget.h"

#include "platform/base/objects/PepDispatch.h"
#include "plugin/core/streams/MemoryWordStream.h"
#include "plugin/menu/commands/CMenuControlHandler.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/pepkivo/menu/MenuScriptArgs.h"
#include "plugin/pepkivo/model/ModelScriptRows.h"

#define LABEL(method) "PepKivoMenuCommandTarget::" #method

void PepKivoMenuCommandTarget::SetUp() {
  static const ScriptMethod<PepKivoMenuCommandTarget> methods[] = {
      {"Display", &PepKivoMenuCommandTarget::Display},
      {"Owner", &PepKivoMenuCommandTarget::Owner},
      {"GetKivoModule", &PepKivoMenuCommandTarget::GetKivoModule},
      {"SetKivoModule", &PepKivoMenuCommandTarget::SetKivoModule},
      {"RemoveControlHandler", &PepKivoMenuCommandTarget::RemoveControlHandler},
      {"AddControlHandler", &PepKivoMenuCommandTarget::AddControlHandler},
      {"ControlHandlerByIndex", &PepKivoMenuCommandTarget::ControlHandlerByIndex},
      {"ControlHandlerCount", &PepKivoMenuCommandTarget::ControlHandlerCount},
      {"CopyFrom", &PepKivoMenuCommandTarget::CopyFrom},
  };
  // The second name is the script parent class and matches the C++ base. PepKivoMenuItem names
  // this class in the same way, which is how an item answers Display, Owner and the handler calls.
  SetUpScriptClass<PepKivoMenuCommandTarget>("PepKivoMenuCommandTarget", "PepKivoBase", methods);
}

int PepKivoMenuCommandTarget::Display(ROCParams*, ROCParam** result) {
  CMenuCommandTarget* target = Target();
  CMenuDisplay* display = target != nullptr ? target->GetDisplay() : nullptr;
  // The cast names its path through CMenuCommandTarget, so the answer is the RIOObject of the
  // display as a command target.
  return AnswerObject(result, display != nullptr ? static_cast<RIOObject*>(static_cast<CMenuCommandTarget*>(display))
                                                 : nullptr);
}

int PepKivoMenuCommandTarget::Owner(ROCParams*, ROCParam** result) {
  CMenuCommandTarget* target = Target();
  return AnswerObject(result, target != nullptr ? target->Parent : nullptr);
}

int PepKivoMenuCommandTarget::GetKivoModule(ROCParams*, ROCParam** result) {
  CMenuCommandTarget* target = Target();
  return AnswerObject(result, target != nullptr ? target->OwnerModule : nullptr);
}

// Fails without changing anything when the argument is null (a value error) or wraps another class
// (a dispatch error).
int PepKivoMenuCommandTarget::SetKivoModule(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(SetKivoModule), "ParentKivoModule", ROC_OBJECT, 1,
                                               &arg))
    return error;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, LABEL(SetKivoModule), "ParentKivoModule", 1,
                                                "PepKivoModule", &wrapper))
    return error;
  // Only the owner module changes; parent and children keep theirs.
  if (CMenuCommandTarget* target = Target()) {
    // An item finds its display through its own module: when that display
    // changes, the old one lets go of the item, or it would keep the item
    // after it is gone (the next render watches it on the new one).
    CMenuDisplay* before = dynamic_cast<CMenuItem*>(target) != nullptr ? target->GetDisplay() : nullptr;
    target->OwnerModule = dynamic_cast<CModule*>(arg->Object());
    // The display is asked for again after the module has changed, since an item's answer depends
    // on it. A null new display also counts as a change. The static_cast holds because before is
    // set only when the target is a CMenuItem.
    if (before != nullptr && before != target->GetDisplay()) before->UnwatchItem(static_cast<CMenuItem*>(target));
  }
  return AnswerNothing(result);
}

// A null argument passes the check and leaves object null, so the call then does nothing.
int PepKivoMenuCommandTarget::RemoveControlHandler(ROCParams* args, ROCParam** result) {
  RIOObject* object = nullptr;
  if (int error = MenuScriptArgs::ObjectToRemove(args, result, LABEL(RemoveControlHandler), "ControlHandler",
                                                 "PepKivoMenuControlHandler", &object))
    return error;
  CMenuCommandTarget* target = Target();
  auto* handler = dynamic_cast<CMenuControlHandler*>(object);
  // A handler of another target stays where it is.
  if (target != nullptr && handler != nullptr && target->Handlers.Find(handler) >= 0) {
    // Unlinked before deletion, so the list does not keep a pointer to a deleted handler.
    target->Handlers.Remove(handler);
    handler->Delete();
  }
  return AnswerNothing(result);
}

// The new handler starts with the given ID and kActive as its only flag.
int PepKivoMenuCommandTarget::AddControlHandler(ROCParams* args, ROCParam** result) {
  ROCParam* id = nullptr;
  if (int error = ScriptArgs::RequiredArgument(args, result, LABEL(AddControlHandler), "ControlID", ROC_INT, 1, &id))
    return error;
  CMenuCommandTarget* target = Target();
  if (target == nullptr) return AnswerObject(result, nullptr);
  auto* handler = static_cast<CMenuControlHandler*>(CMenuControlHandler::Create());
  if (handler == nullptr) return AnswerObject(result, nullptr);
  handler->Code = id->Int();
  handler->Flags = CMenuControlHandler::kActive;
  target->AddHandler(handler);
  // AddHandler's outcome is read from the back pointer. A handler that was not linked has no
  // owner, so it must be deleted here.
  if (handler->Target != target) {  // no room in the list
    handler->Delete();
    return AnswerObject(result, nullptr);
  }
  return AnswerObject(result, handler);
}

int PepKivoMenuCommandTarget::ControlHandlerByIndex(ROCParams* args, ROCParam** result) {
  ROCParam* index = nullptr;
  if (int error =
          ScriptArgs::RequiredArgument(args, result, LABEL(ControlHandlerByIndex), "Index", ROC_INT, 1, &index))
    return error;
  CMenuCommandTarget* target = Target();
  // The index goes on unchecked: HandlerAt answers null for -1 and for an index past the end.
  return AnswerObject(result, target != nullptr ? target->HandlerAt(index->Int()) : nullptr);
}

int PepKivoMenuCommandTarget::ControlHandlerCount(ROCParams*, ROCParam** result) {
  CMenuCommandTarget* target = Target();
  return AnswerLong(result, target != nullptr ? target->HandlerCount() : 0);
}

// A null argument or one that is no command target is an error, but a target of another type, such
// as a line copied into a page, only answers false and changes nothing.
int PepKivoMenuCommandTarget::CopyFrom(ROCParams* args, ROCParam** result) {
  ROCParam* arg = nullptr;
  if (int error =
          ScriptArgs::RequiredArgument(args, result, LABEL(CopyFrom), "CopyCommandTarget", ROC_OBJECT, 1, &arg))
    return error;
  PepDispatch* wrapper = nullptr;
  if (int error = ScriptArgs::CheckWrapperClass(arg, result, LABEL(CopyFrom), "CopyCommandTarget", 1,
                                                "PepKivoMenuCommandTarget", &wrapper))
    return error;
  CMenuCommandTarget* target = Target();
  auto* source = dynamic_cast<CMenuCommandTarget*>(arg->Object());
  if (target == nullptr || source == nullptr || source->GetObjectType() != target->GetObjectType())
    return Answer(result, false);
  // Exactly what the stream form carries; the copy keeps its own place.
  MemoryWordStream stream;
  // Writing and reading share one stream, so it is rewound in between for Read to start at the
  // first word.
  source->Write(stream);
  stream.Seek(0, 0);
  target->Read(stream);
  // Read brings in new children and handlers. Attach gets the target's own module and parent, not
  // the source's, and afterwards the copied items point to this target and its module.
  target->Attach(target->OwnerModule, target->Parent);
  return Answer(result, true);
}
