#pragma once

class CModule;
class Variant;

// What a module asks of its collection of menu pages (the menu page file and
// page lookups). The menus' page collection implements it.
class ModulePages {
 public:
  virtual ~ModulePages() = default;
  virtual bool LoadFile(const Variant& path, CModule* module) = 0;
  virtual bool SaveFile(const Variant& path) = 0;
  virtual int PageIndex(const void* page) const = 0;
};
