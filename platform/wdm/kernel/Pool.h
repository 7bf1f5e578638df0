#pragma once
// Tagged executive pool with level checks, failure injection and a leak list.
#include "platform/wdm/kernel/NtStatus.h"

enum POOL_TYPE { NonPagedPool = 0, PagedPool = 1 };

void* ExAllocatePoolWithTag(POOL_TYPE type, size_t bytes, ULONG tag);
void* ExAllocatePool(POOL_TYPE type, size_t bytes);
void ExFreePool(void* block);
void ExFreePoolWithTag(void* block, ULONG tag);

namespace wdm {
// Blocks in use, in all or with one tag.
size_t PoolBlocksInUse();
size_t PoolBlocksWithTag(ULONG tag);
// Tag and type of a block in use; false when the block is not one.
bool PoolBlockInfo(const void* block, ULONG* tag, POOL_TYPE* type, size_t* bytes);
}  // namespace wdm
