#pragma once
// A growable list of strings in the host's own form. It is a standard vector
// underneath, so code that only reads it can take it as one.
#include <string>
#include <vector>

class hvStringArray : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;

  int GetSize() const { return static_cast<int>(size()); }
  // The index of the new element.
  int Add(const std::string& text) {
    push_back(text);
    return GetSize() - 1;
  }
  // Empty for an index outside the list.
  std::string GetAt(int index) const {
    return index >= 0 && index < GetSize() ? (*this)[static_cast<size_t>(index)] : std::string();
  }
  void RemoveAll() { clear(); }
};
