#pragma once
// A map from string keys to string values in the host's own form. The block
// size its maker passes only tunes allocation there, so it is kept and
// otherwise unused; keys stay sorted, which is the order listings print.
#include <map>
#include <string>

class hvMapStringToString : public std::map<std::string, std::string> {
 public:
  explicit hvMapStringToString(int blockSize = 10) : blockSize_(blockSize) {}

  int GetCount() const { return static_cast<int>(size()); }
  void SetAt(const std::string& key, const std::string& value) { (*this)[key] = value; }
  // False, and the value untouched, for a key that is absent.
  bool Lookup(const std::string& key, std::string& value) const {
    const auto it = find(key);
    if (it == end()) return false;
    value = it->second;
    return true;
  }
  bool RemoveKey(const std::string& key) { return erase(key) != 0; }
  void RemoveAll() { clear(); }
  int BlockSize() const { return blockSize_; }

 private:
  int blockSize_;
};
