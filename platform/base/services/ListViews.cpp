/*
 * Keeps graphics as an owned tree and list rows as owned elements. A cell is made by deep-copying
 * a template, so drawing in one cell leaves the template and the other cells unchanged. Pointers
 * returned here are borrowed from the owning container.
 */
#include "platform/base/services/ListViews.h"

// Copies children recursively; redraws and refreshes are left out, so a copy counts from zero.
GOContainer::GOContainer(const GOContainer& other)
    : RIOObject(other),
      rect(other.rect),
      originX(other.originX),
      originY(other.originY),
      flags(other.flags),
      text(other.text),
      autoSize(other.autoSize),
      solidColor(other.solidColor),
      color(other.color),
      m_name(other.m_name) {
  for (const auto& child : other.m_children) m_children.push_back(std::make_unique<GOContainer>(*child));
}

GOContainer* GOContainer::AddChild(std::unique_ptr<GOContainer> child) {
  if (!child) return nullptr;
  m_children.push_back(std::move(child));
  return m_children.back().get();
}

GOContainer* GOContainer::GetChild(const char* name) const {
  if (!name) return nullptr;
  // The first pass covers direct children, so a shallow match wins over a deeper one in an earlier
  // sibling.
  for (const auto& child : m_children)
    if (child->m_name == name) return child.get();
  for (const auto& child : m_children)
    if (GOContainer* deeper = child->GetChild(name)) return deeper;
  return nullptr;
}

GOContainer* ListElement::CreateGO(const GOContainer& templ) {
  m_go = std::make_unique<GOContainer>(templ);
  return m_go.get();
}

void ListElement::SetData(ROCParam* value) {
  // The old value is released first, so value must bring a reference of its own.
  deleteROCParam(m_data);
  m_data = value;
}

// Fills gaps up to column: column 2 on an empty row makes three elements, and only the last gets a
// graphic.
ListElement* ListItem::CreateGO(size_t column, const GOContainer& templ) {
  while (m_elements.size() <= column) m_elements.push_back(std::make_unique<ListElement>());
  m_elements[column]->CreateGO(templ);
  return m_elements[column].get();
}

ListItem* List::AddTail() {
  m_items.push_back(std::make_unique<ListItem>());
  return m_items.back().get();
}
