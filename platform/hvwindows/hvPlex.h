#pragma once
#include <cstddef>
#include <iterator>
#include <new>
#include <utility>

// A block allocator: nodes of one size, taken from blocks that each hold a
// fixed number of nodes. Freed nodes go on a free list and are handed out
// again; the blocks themselves go only all together (FreeAll or the
// destructor). Not thread-safe: each owner uses its plex on one thread.
class hvPlex {
public:
    // nodeSize bytes per node (rounded up so that every node is aligned for
    // any type), nodesPerBlock nodes per block (at least 1).
    hvPlex(size_t nodeSize, size_t nodesPerBlock);
    ~hvPlex();
    hvPlex(const hvPlex&) = delete;
    hvPlex& operator=(const hvPlex&) = delete;

    // Uninitialised storage for one node; null when no memory is left.
    void* Alloc();
    // Gives back a node that Alloc handed out (null is ignored).
    void Free(void* node);
    // Frees every block; nodes handed out before are gone with them.
    void FreeAll();

    size_t NodeSize() const { return nodeSize_; }
    size_t NodesPerBlock() const { return nodesPerBlock_; }
    size_t BlockCount() const { return blockCount_; }
    size_t NodesInUse() const { return inUse_; }

private:
    struct Block {
        Block* next;
    };
    struct FreeNode {
        FreeNode* next;
    };
    size_t nodeSize_;
    size_t nodesPerBlock_;
    size_t blockHeader_;  // the block link, padded to node alignment
    Block* blocks_ = nullptr;
    FreeNode* free_ = nullptr;
    size_t blockCount_ = 0;
    size_t inUse_ = 0;
};

// An ordered list whose nodes come from an hvPlex, a block of nodesPerBlock
// at a time. When the list becomes empty its blocks are freed. Values are
// copied into the nodes; the list does not own what a pointer value names.
template <class T>
class hvPlexList {
    struct Node {
        Node* next;
        Node* prev;
        T value;
    };

public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;
        explicit iterator(Node* n = nullptr) : n_(n) {}
        T& operator*() const { return n_->value; }
        T* operator->() const { return &n_->value; }
        iterator& operator++() {
            n_ = n_->next;
            return *this;
        }
        bool operator==(const iterator& o) const { return n_ == o.n_; }
        bool operator!=(const iterator& o) const { return n_ != o.n_; }

    private:
        friend class hvPlexList;
        Node* n_;
    };

    explicit hvPlexList(size_t nodesPerBlock = 10) : plex_(sizeof(Node), nodesPerBlock) {}
    ~hvPlexList() { RemoveAll(); }
    hvPlexList(const hvPlexList&) = delete;
    hvPlexList& operator=(const hvPlexList&) = delete;

    // False when no memory is left for the node.
    bool AddTail(T value) {
        void* storage = plex_.Alloc();
        if (!storage) return false;
        Node* n = new (storage) Node{nullptr, tail_, std::move(value)};
        (tail_ ? tail_->next : head_) = n;
        tail_ = n;
        ++count_;
        return true;
    }
    // The first node whose value equals value, or end().
    iterator Find(const T& value) const {
        for (Node* n = head_; n; n = n->next)
            if (n->value == value) return iterator(n);
        return end();
    }
    // Removes the node at it; answers the iterator after it.
    iterator Remove(iterator it) {
        Node* n = it.n_;
        if (!n) return end();
        Node* after = n->next;
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        n->~Node();
        plex_.Free(n);
        if (--count_ == 0) plex_.FreeAll();
        return iterator(after);
    }
    // Removes the first node holding value; false when there is none.
    bool Remove(const T& value) {
        iterator it = Find(value);
        if (it == end()) return false;
        Remove(it);
        return true;
    }
    void RemoveAll() {
        for (Node* n = head_; n;) {
            Node* next = n->next;
            n->~Node();
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
        plex_.FreeAll();
    }

    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(nullptr); }
    size_t Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    const hvPlex& Plex() const { return plex_; }

private:
    hvPlex plex_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    size_t count_ = 0;
};
