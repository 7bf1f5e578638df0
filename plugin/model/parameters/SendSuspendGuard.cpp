/*
 * Keeps one owner and one nesting depth: the first list to enter stays owner until its depth
 * returns to 0, and other lists' guards change nothing meanwhile.
 */
#include "plugin/model/parameters/SendSuspendGuard.h"

namespace {
CPresetList* g_owner = nullptr;
int32_t g_depth = 0;
}  // namespace

SendSuspendGuard::SendSuspendGuard(CPresetList* list) : list_(list) {
  if (g_owner == nullptr || g_owner == list) {
    ++g_depth;
    g_owner = list;
  }
}

SendSuspendGuard::~SendSuspendGuard() {
  if (g_owner != list_ || g_depth == 0) return;
  if (--g_depth == 0) g_owner = nullptr;
}

CPresetList* SendSuspendGuard::Owner() { return g_owner; }
int32_t SendSuspendGuard::Depth() { return g_depth; }
