/*
 * Hands out fixed-size nodes from a free list that is refilled one malloc block at a time. Each
 * block starts with a link to the block before it, followed by its nodes. A free node stores the
 * list link in its own memory, so the list needs no extra storage.
 */
#include "platform/hvwindows/hvPlex.h"

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
// With an alignment of 16, 24 becomes 39 / 16 * 16 = 32.
size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
}  // namespace

hvPlex::hvPlex(size_t nodeSize, size_t nodesPerBlock)
    : nodeSize_(RoundUp(nodeSize < sizeof(FreeNode) ? sizeof(FreeNode) : nodeSize)),
      nodesPerBlock_(nodesPerBlock ? nodesPerBlock : 1),
      blockHeader_(RoundUp(sizeof(Block))) {}

hvPlex::~hvPlex() { FreeAll(); }

void* hvPlex::Alloc() {
    if (!free_) {
        // Checks by division, so that the size computed for malloc cannot wrap around.
        if (nodesPerBlock_ > (SIZE_MAX - blockHeader_) / nodeSize_) return nullptr;
        void* raw = std::malloc(blockHeader_ + nodeSize_ * nodesPerBlock_);
        if (!raw) return nullptr;
        Block* block = static_cast<Block*>(raw);
        block->next = blocks_;
        blocks_ = block;
        ++blockCount_;
        // Chain the new nodes so that they are handed out in address order.
        char* first = static_cast<char*>(raw) + blockHeader_;
        // Runs from the last node down to the first, leaving the lowest address at the head.
        for (size_t i = nodesPerBlock_; i-- > 0;) {
            FreeNode* node = reinterpret_cast<FreeNode*>(first + i * nodeSize_);
            node->next = free_;
            free_ = node;
        }
    }
    FreeNode* node = free_;
    free_ = node->next;
    ++inUse_;
    return node;
}

void hvPlex::Free(void* node) {
    if (!node) return;
    FreeNode* n = static_cast<FreeNode*>(node);
    // Overwrites the start of the node, so its content must be finished with; the next Alloc
    // returns this node.
    n->next = free_;
    free_ = n;
    --inUse_;
}

void hvPlex::FreeAll() {
    while (blocks_) {
        // The link lies inside the block, so it is read before the block is freed.
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
    free_ = nullptr;
    blockCount_ = 0;
    inUse_ = 0;
}
