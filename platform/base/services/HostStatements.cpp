/*
 * Maps keywords to the statements that plug-ins lend the host. Registering a keyword again
 * replaces its statement. Only pointers are held, so a statement must be withdrawn before it is
 * destroyed.
 */
#include "platform/base/services/HostStatements.h"

#include <map>

namespace {
std::map<std::string, HostStatement*>& Table() {
  static std::map<std::string, HostStatement*> table;
  return table;
}
}  // namespace

void RegisterHostStatement(const std::string& keyword, HostStatement* statement) {
  if (statement == nullptr)
    Table().erase(keyword);
  else
    Table()[keyword] = statement;
}

HostStatement* FindHostStatement(const std::string& keyword) {
  auto it = Table().find(keyword);
  return it != Table().end() ? it->second : nullptr;
}

std::vector<HostStatement*> HostStatementList() {
  std::vector<HostStatement*> list;
  // The list comes in keyword order, not in order of registration.
  for (const auto& entry : Table()) list.push_back(entry.second);
  return list;
}
