#pragma once
#include <cstdint>

#include "plugin/core/values/PtrArray.h"
#include "plugin/menu/CMenuObject.h"

class CMenuCommand;
class CMenuControlHandler;
class CMenuDisplay;
class CMenuEvent;
class CModule;

// Remembers a menu object so that the code that ran a command can tell
// whether the command deleted it: a slot or multi-mode change deletes a
// module with its pages, lines, items and their handlers.
class MenuObjectWatch {
 public:
  explicit MenuObjectWatch(const RIOObject* object)
      : object_(object), serial_(object != nullptr ? object->Serial() : 0) {}
  bool Gone() const { return object_ == nullptr || !RIOObject::IsLive(object_, serial_); }

 private:
  const RIOObject* object_;
  uint64_t serial_;
};

// A node of the menu tree (display, page, line, item): it offers events to
// its control handlers and executes commands or passes them on, up to its
// parent or, at the top, to its display.
class CMenuCommandTarget : public CMenuObject {
 public:
  static constexpr uint32_t kObjectType = kObjectTypeMenuCommandTarget;
  // Events nest no deeper than this: data that re-send an event to itself
  // end there.
  static constexpr int kMaxEventDepth = 64;

  explicit CMenuCommandTarget(CMenuCommandTarget* parent = nullptr);
  ~CMenuCommandTarget() override;

  uint32_t GetObjectType() const override { return kObjectType; }
  const char* GetTempDispatchName() const override { return "PepKivoMenuCommandTarget"; }
  // The chunk list, the handler count and each handler's body.
  int Read(WordStream& stream) override;
  void Write(WordStream& stream) override;
  // Keeps a module as owner module; anything else leaves none.
  void SetOwner(CPersistent* owner) override;

  // 1. Offers an event to this target: here, its own handlers.
  virtual bool HandleEvent(CMenuEvent* event);
  // 2. Runs a command here or passes it on; non-zero when handled.
  virtual int Execute(CMenuCommand* command, CMenuEvent* event);
  // 3.
  virtual bool HasFocus() { return true; }
  // 4. Stores the owner module and the parent.
  virtual void Attach(CModule* module, CMenuCommandTarget* parent);
  // 5.
  virtual bool IsDisplay() const { return false; }
  // 6. A preset list was restored; nothing here.
  virtual void NotifyPresetRestored(CPersistent* presetList) { (void)presetList; }

  // A module that is deleted: every target that still names it as owner
  // module (a script attached it there) takes its parent's module instead,
  // or none.
  static void LetGoOfDeletedModule(CModule* module);

  CMenuControlHandler* FindControlHandler(int32_t code) const;
  CMenuDisplay* GetDisplay() const;
  // The target that many levels up: the parent, or from a target without
  // parent its display (which is its own display); null when a target
  // without parent has no display before the level is reached.
  CMenuCommandTarget* LevelsUp(int32_t levels);

  int32_t HandlerCount() const { return Handlers.GetCount(); }
  CMenuControlHandler* HandlerAt(int32_t index) const;
  // Appends a handler that the target owns from then on.
  void AddHandler(CMenuControlHandler* handler);

  static CPersistent* Create();

  CModule* OwnerModule = nullptr;
  PtrArray Handlers{1};
  CMenuCommandTarget* Parent = nullptr;
  int32_t DisplayMode = 0;

 protected:
  // Offers the event to the handlers in list order.
  bool OfferToHandlers(CMenuEvent* event);
  // The base command set; *handled tells whether the code is one of it.
  int BaseCommands(CMenuCommand* command, CMenuEvent* event, bool* handled);
  // A command no class of this target took: up to the parent, or from the top
  // to the display (unless this is it); 0 at the end.
  int Climb(CMenuCommand* command, CMenuEvent* event);
  // The answer of a command that a class handled: 1, unless it is marked to
  // go on (then -1: go on).
  static int HandledAnswer(const CMenuCommand* command);

  // Children a target keeps in a list of their own (its handlers, a page's
  // lines, a line's items), owned by it. Child names the stored type.
  template <class Child>
  static Child* ChildAt(const PtrArray& children, int32_t index) {
    return static_cast<Child*>(children.GetAt(index));
  }
  template <class Child>
  void AddChild(PtrArray& children, Child* child) {
    if (child == nullptr) return;
    if (children.Add(child) >= 0) child->Attach(OwnerModule, this);
  }
  // Stores the owner module and the parent, then attaches every child here.
  template <class Child>
  void AttachWithChildren(const PtrArray& children, CModule* module, CMenuCommandTarget* parent) {
    OwnerModule = module;
    Parent = parent;
    for (int32_t i = 0; i < children.GetCount(); ++i) ChildAt<Child>(children, i)->Attach(module, this);
  }
  template <class Child>
  static void DeleteChildren(PtrArray& children) {
    for (int32_t i = children.GetCount() - 1; i >= 0; --i) ChildAt<Child>(children, i)->Delete();
    children.RemoveAll();
  }

  // Counts nested event deliveries for the length of a scope.
  class EventNesting {
   public:
    EventNesting();
    ~EventNesting();
    EventNesting(const EventNesting&) = delete;
    EventNesting& operator=(const EventNesting&) = delete;
    bool Allowed() const;
  };

 private:
  void DeleteHandlers();

  static CMenuCommandTarget* s_newestLive;
  CMenuCommandTarget* newerLive_ = nullptr;
  CMenuCommandTarget* olderLive_ = nullptr;
};
