// The host's list and graphic objects as the sampler's views use them:
// graphics in a tree found by name, lists of rows of elements under a view of
// columns. They record what is done to them (positions, sizes, texts,
// colours, redraws) so that what a view drew can be read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

struct GORect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

class GOContainer : public RIOObject {
 public:
  explicit GOContainer(std::string name = "") : m_name(std::move(name)) {}
  GOContainer(const GOContainer& other);  // copies the whole tree
  GOContainer& operator=(const GOContainer&) = delete;

  const char* GetTypeName() const override { return "GOContainer"; }
  bool isGOContainer() const override { return true; }

  const std::string& Name() const { return m_name; }
  GOContainer* AddChild(std::unique_ptr<GOContainer> child);
  size_t ChildCount() const { return m_children.size(); }
  GOContainer* Child(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
  // The first child of that name: direct children first, then their trees.
  GOContainer* GetChild(const char* name) const;

  GORect rect;                  // relative to the origin
  int32_t originX = 0, originY = 0;
  uint32_t flags = 0;
  std::string text;
  bool autoSize = true;
  bool solidColor = false;      // the graphic is a solid-colour fill
  int32_t color = 0;
  int redraws = 0, refreshes = 0;

  bool isSolidColor() const { return solidColor; }
  GORect AbsoluteRect() const { return {rect.left + originX, rect.top + originY, rect.width, rect.height}; }
  void SetPosition(int32_t left, int32_t top) { rect.left = left, rect.top = top; }
  void SetSize(int32_t width, int32_t height) { rect.width = width, rect.height = height; }
  void Redraw() { ++redraws; }
  void Refresh() { ++refreshes; }

 private:
  std::string m_name;
  std::vector<std::unique_ptr<GOContainer>> m_children;
};

// One cell of a row: its graphic, the row index it carries and a data value.
class ListElement {
 public:
  ListElement() = default;
  ~ListElement() { deleteROCParam(m_data); }
  ListElement(const ListElement&) = delete;
  ListElement& operator=(const ListElement&) = delete;

  // The element's graphic becomes a copy of the template.
  GOContainer* CreateGO(const GOContainer& templ);
  GOContainer* GO() const { return m_go.get(); }
  int32_t index = 0;
  // Takes the caller's reference; the value held before is given back.
  void SetData(ROCParam* value);
  ROCParam* Data() const { return m_data; }

 private:
  std::unique_ptr<GOContainer> m_go;
  ROCParam* m_data = nullptr;
};

class ListItem {
 public:
  // The element of column (made when missing) with a graphic from the template.
  ListElement* CreateGO(size_t column, const GOContainer& templ);
  size_t ElementCount() const { return m_elements.size(); }
  ListElement* Element(size_t column) const { return column < m_elements.size() ? m_elements[column].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<ListElement>> m_elements;
};

struct ListColumn {
  std::vector<int32_t> params;  // parameter number, cell kind, lowest, highest
  int32_t width = 0;
};

struct ListView {
  std::vector<ListColumn> columns;
  int32_t rowHeight = 14;
};

class List : public RIOObject {
 public:
  const char* GetTypeName() const override { return "List"; }

  ListView* GetListView() { return &m_view; }
  ListItem* AddTail();
  size_t ItemCount() const { return m_items.size(); }
  ListItem* Item(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
  void AddListElementToViewTree(ListElement* element, size_t column) { m_viewTree.emplace_back(element, column); }
  const std::vector<std::pair<ListElement*, size_t>>& ViewTree() const { return m_viewTree; }

 private:
  ListView m_view;
  std::vector<std::unique_ptr<ListItem>> m_items;
  std::vector<std::pair<ListElement*, size_t>> m_viewTree;
};
