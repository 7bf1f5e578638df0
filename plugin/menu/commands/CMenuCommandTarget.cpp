/*
 * Routes menu events to control handlers and carries their commands up the menu tree. HandleEvent
 * offers an event to the handlers in list order; a handler runs its commands through Execute,
 * which tries the base command set first and then climbs to the parent, or from the top to the
 * display. Two base commands send the same event object on to another target, so a route can loop,
 * and one depth counter shared by the targets ends it. Live targets are also linked in a list,
 * which is searched when a module is deleted.
 */
#include "plugin/menu/commands/CMenuCommandTarget.h"

#include <algorithm>
#include <new>
#include <vector>

#include "plugin/core/objects/CoreError.h"
#include "plugin/core/streams/WordStream.h"
#include "plugin/menu/commands/CMenuCommand.h"
#include "plugin/menu/commands/CMenuControlHandler.h"
#include "plugin/menu/display/CMenuDisplay.h"
#include "plugin/menu/commands/CMenuEvent.h"
#include "plugin/menu/items/CMenuItem.h"
#include "plugin/menu/pages/CMenuPage.h"
#include "plugin/menu/commands/MenuCodes.h"
#include "plugin/model/performance/CModule.h"
#include "plugin/model/performance/CPerformance.h"
#include "plugin/model/presets/CPresetFile.h"

namespace {
int g_eventDepth = 0;
}  // namespace

// The newest live target: every target is on one list from its constructor
// to its destructor, so that a deleted module can be let go of everywhere.
// A plain pointer, so that the list needs nothing made or destroyed; the
// menus run on one thread.
CMenuCommandTarget* CMenuCommandTarget::s_newestLive = nullptr;

CMenuCommandTarget::EventNesting::EventNesting() { ++g_eventDepth; }
CMenuCommandTarget::EventNesting::~EventNesting() { --g_eventDepth; }
// The guard has already counted itself when this is asked, so 64 nested deliveries pass and the
// 65th is refused.
bool CMenuCommandTarget::EventNesting::Allowed() const { return g_eventDepth <= kMaxEventDepth; }

CMenuCommandTarget::CMenuCommandTarget(CMenuCommandTarget* parent) : Parent(parent) {
  // This is a copy: if the parent's module changes later, Attach or SetOwner has to bring the
  // change here.
  OwnerModule = parent != nullptr ? parent->OwnerModule : nullptr;
  olderLive_ = s_newestLive;
  if (olderLive_ != nullptr) olderLive_->newerLive_ = this;
  s_newestLive = this;
}

CMenuCommandTarget::~CMenuCommandTarget() {
  DeleteHandlers();
  Parent = nullptr;
  // With C newest, then B, then A, deleting B joins C to A, and deleting C makes B the newest.
  if (newerLive_ != nullptr) newerLive_->olderLive_ = olderLive_;
  if (olderLive_ != nullptr) olderLive_->newerLive_ = newerLive_;
  if (s_newestLive == this) s_newestLive = olderLive_;
}

void CMenuCommandTarget::LetGoOfDeletedModule(CModule* module) {
  if (module == nullptr) return;
  std::vector<CMenuCommandTarget*> orphans;
  for (CMenuCommandTarget* target = s_newestLive; target != nullptr; target = target->olderLive_)
    if (target->OwnerModule == module) orphans.push_back(target);
  // Every orphan is cleared before one looks upward; otherwise an item could take the deleted
  // module back from a line not yet cleared.
  for (CMenuCommandTarget* target : orphans) target->OwnerModule = nullptr;
  // Then each takes the module of the nearest ancestor that still has one.
  for (CMenuCommandTarget* target : orphans)
    for (CMenuCommandTarget* up = target->Parent; up != nullptr && target->OwnerModule == nullptr; up = up->Parent)
      target->OwnerModule = up->OwnerModule;
}

CPersistent* CMenuCommandTarget::Create() { return new (std::nothrow) CMenuCommandTarget(); }

void CMenuCommandTarget::DeleteHandlers() { DeleteChildren<CMenuControlHandler>(Handlers); }

CMenuControlHandler* CMenuCommandTarget::HandlerAt(int32_t index) const {
  return ChildAt<CMenuControlHandler>(Handlers, index);
}

void CMenuCommandTarget::AddHandler(CMenuControlHandler* handler) {
  if (handler == nullptr) return;
  if (Handlers.Add(handler) >= 0) handler->Target = this;
}

int CMenuCommandTarget::Read(WordStream& stream) {
  CPersistent::Read(stream);
  DeleteHandlers();
  uint32_t count = 0;
  // With 5 words left at most 5 / 2 = 2 handlers fit, so a count of 3 leaves the list empty.
  // Negative words left count as 0, as the cast would turn them into a huge limit.
  stream.ReadWord(&count);
  // A handler takes two words at least.
  if (count == 0 || count > static_cast<uint32_t>(std::max<int32_t>(stream.GetWordsLeft(), 0)) / 2) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    CMenuControlHandler* handler = static_cast<CMenuControlHandler*>(CMenuControlHandler::Create());
    if (handler == nullptr || Handlers.Add(handler) < 0) {
      // The list did not take this handler, so it is deleted here; those read before it stay, and
      // Read still returns 1.
      if (handler != nullptr) handler->Delete();
      ReportCoreError(kErrorOutOfMemory);
      break;
    }
    handler->Target = this;
    handler->Read(stream);
  }
  return 1;
}

void CMenuCommandTarget::Write(WordStream& stream) {
  CPersistent::Write(stream);
  const uint32_t count = static_cast<uint32_t>(Handlers.GetCount());
  stream.WriteWord(&count);
  for (int32_t i = 0; i < Handlers.GetCount(); ++i) HandlerAt(i)->Write(stream);
}

void CMenuCommandTarget::SetOwner(CPersistent* owner) {
  OwnerModule = owner != nullptr && owner->IsModule() ? static_cast<CModule*>(owner) : nullptr;
}

void CMenuCommandTarget::Attach(CModule* module, CMenuCommandTarget* parent) {
  OwnerModule = module;
  Parent = parent;
}

// Finds inactive handlers too, which lets kSwitchHandler turn one on again. Of several with the
// same ID the first wins.
CMenuControlHandler* CMenuCommandTarget::FindControlHandler(int32_t code) const {
  for (int32_t i = 0; i < Handlers.GetCount(); ++i)
    if (HandlerAt(i)->ID() == code) return HandlerAt(i);
  return nullptr;
}

CMenuDisplay* CMenuCommandTarget::GetDisplay() const {
  const CMenuCommandTarget* root = this;
  while (root->Parent != nullptr) root = root->Parent;
  if (root->IsDisplay()) return static_cast<CMenuDisplay*>(const_cast<CMenuCommandTarget*>(root));
  // The tree does not end in a display, so the one of the owner module's performance is used,
  // provided it really is a menu display.
  if (OwnerModule == nullptr || OwnerModule->OwnerPerformance() == nullptr) return nullptr;
  CPersistent* display = OwnerModule->OwnerPerformance()->Display;
  if (display == nullptr || display->GetObjectType() != kObjectTypeMenuDisplay) return nullptr;
  return dynamic_cast<CMenuDisplay*>(display);
}

CMenuCommandTarget* CMenuCommandTarget::LevelsUp(int32_t levels) {
  CMenuCommandTarget* at = this;
  for (int32_t i = 0; i < levels; ++i) {
    if (at->Parent != nullptr) {
      at = at->Parent;
    } else {
      // A display at the top finds itself here, so surplus levels stay on it. Levels of 0 or less
      // return the starting target.
      CMenuDisplay* display = at->GetDisplay();
      if (display == nullptr) return nullptr;
      at = display;
    }
  }
  return at;
}

bool CMenuCommandTarget::OfferToHandlers(CMenuEvent* event) {
  const MenuObjectWatch self(this);
  for (int32_t i = 0; i < Handlers.GetCount(); ++i) {
    if (HandlerAt(i)->HandleEvent(this, event)) return true;
    // Checked before the loop reads Handlers again. Answering true stops the callers from passing
    // the event on.
    if (self.Gone()) return true;
  }
  return false;
}

bool CMenuCommandTarget::HandleEvent(CMenuEvent* event) {
  EventNesting nesting;
  // Refusing counts as not handled, so a handler that re-sends its own code to its own target
  // unwinds from here.
  if (!nesting.Allowed()) return false;
  return OfferToHandlers(event);
}

// Both answers are non-zero, so a caller that tests only for zero takes either as handled.
int CMenuCommandTarget::HandledAnswer(const CMenuCommand* command) { return command->IsNotHandled() ? -1 : 1; }

// A known code counts as handled even when it finds nothing to act on, such as a missing display
// or handler ID. For the two commands that re-send, the return value is the answer to the event.
int CMenuCommandTarget::BaseCommands(CMenuCommand* command, CMenuEvent* event, bool* handled) {
  *handled = true;
  switch (command->Code()) {
    case MenuCode::kSetDisplayMode:
      DisplayMode = command->IntArgument(0);
      return 1;
    case MenuCode::kSelectController: {
      CMenuDisplay* display = GetDisplay();
      if (display == nullptr) return 1;
      if (command->ArgumentCount() > 0)
        display->SelectControllerModule(command->IntArgument(0));
      else if (OwnerModule != nullptr)
        display->SelectControllerModule(OwnerModule->ContextID());
      return 1;
    }
    case MenuCode::kSwitchHandler:
      if (CMenuControlHandler* handler = FindControlHandler(command->IntArgument(0))) {
        // Arguments 1 and 2 are optional, and a missing one leaves its setting alone: 102, 0, 3
        // switches handler 102 off and sets its skip counter to 3.
        if (command->HasIntArgument(1)) handler->SetFlag(CMenuControlHandler::kActive, command->IntArgument(1) != 0);
        if (command->HasIntArgument(2)) handler->SkipCounter = command->IntArgument(2);
      }
      return 1;
    case MenuCode::kResendUp: {
      if (event == nullptr) return 0;
      CMenuCommandTarget* at = LevelsUp(command->IntArgument(1, 0));
      if (at == nullptr) return 0;
      // The event is re-coded in place, so step and arguments travel along. The old code must come
      // back afterwards, because the handlers still to be offered this event compare against it.
      const int32_t code = event->Code;
      event->Code = command->IntArgument(0);
      const bool answer = at->HandleEvent(event);
      event->Code = code;
      return answer ? 1 : 0;
    }
    case MenuCode::kSendToFocused: {
      if (event == nullptr) return 0;
      CMenuDisplay* display = GetDisplay();
      CMenuPage* page = display != nullptr ? display->CurrentPage() : nullptr;
      if (page == nullptr) return 0;
      CMenuCommandTarget* focused = page->GetFocusedItem();
      if (focused == nullptr) return 0;
      // Holds the page busy for the whole delivery; the hold ends with this scope.
      CMenuPage::BusyHold busy(page);
      const int32_t code = event->Code;
      event->Code = command->IntArgument(0);
      const bool answer = focused->HandleEvent(event);
      event->Code = code;
      return answer ? 1 : 0;
    }
    case MenuCode::kCompactPresetFiles: {
      CPerformance* performance = OwnerModule != nullptr ? OwnerModule->OwnerPerformance() : nullptr;
      const int32_t drive = command->IntArgument(0);
      if (drive == 0) CPresetFile::CompactAllOnIF(performance);
      else if (drive == 1) CPresetFile::CompactAllOnCF(performance);
      return 1;
    }
    default:
      *handled = false;
      return 0;
  }
}

int CMenuCommandTarget::Climb(CMenuCommand* command, CMenuEvent* event) {
  if (Parent != nullptr) return Parent->Execute(command, event);
  // GetDisplay on a display at the top returns that display, so without this test Execute and
  // Climb would call each other endlessly.
  if (IsDisplay()) return 0;
  CMenuDisplay* display = GetDisplay();
  return display != nullptr ? display->Execute(command, event) : 0;
}

int CMenuCommandTarget::Execute(CMenuCommand* command, CMenuEvent* event) {
  if (command == nullptr) return 0;
  bool handled = false;
  const int answer = BaseCommands(command, event, &handled);
  if (handled) {
    const int32_t code = command->Code();
    // These return the event's answer, even 0, and do not climb: a parent would send the event a
    // second time.
    if (code == MenuCode::kResendUp || code == MenuCode::kSendToFocused) return answer;
    // A command marked not handled acts here and still climbs: setting display mode 7 that way
    // from an item also sets it on each parent that leaves the command to this method.
    if (!command->IsNotHandled()) return 1;
  }
  // RunCommand has already carried a broadcast up to its level, so it goes no higher.
  if (command->IsBroadcast()) return 0;
  return Climb(command, event);
}
