/*
 * Exercises the block allocator directly and then through the list built on it. Block counts show
 * when memory is taken and given back: a freed node is reused without a new block, and blocks go
 * only when everything is released. The list tests also check that order survives removal at the
 * head, tail and middle.
 */
#include "platform/hvwindows/hvPlex.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(hvPlex, TakesBlocksOfTheGivenSizeAndReusesFreedNodes) {
    hvPlex plex(24, 10);
    std::vector<void*> nodes;
    for (int i = 0; i < 10; ++i) nodes.push_back(plex.Alloc());
    EXPECT_EQ(plex.BlockCount(), 1u);
    // The first block's 10 nodes are used up, so the eleventh needs a second block.
    nodes.push_back(plex.Alloc());
    EXPECT_EQ(plex.BlockCount(), 2u);
    EXPECT_EQ(plex.NodesInUse(), 11u);
    // Distinct, aligned nodes that do not overlap.
    std::set<uintptr_t> seen;
    for (void* n : nodes) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(n) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(n)).second);
    }
    for (uintptr_t a : seen) {
        // The set is sorted, so upper_bound gives the next higher address; neighbours closer than
        // a node's size would overlap.
        auto next = seen.upper_bound(a);
        if (next != seen.end()) {
            EXPECT_GE(*next - a, plex.NodeSize());
        }
    }
    void* freed = nodes[3];
    plex.Free(freed);
    // The free list is last in, first out, so the node just freed comes back even though the
    // second block has unused nodes.
    EXPECT_EQ(plex.Alloc(), freed);
    EXPECT_EQ(plex.BlockCount(), 2u);
    plex.FreeAll();
    EXPECT_EQ(plex.BlockCount(), 0u);
    EXPECT_EQ(plex.NodesInUse(), 0u);
    // The allocator stays usable after FreeAll and starts again with a fresh block.
    EXPECT_NE(plex.Alloc(), nullptr);
    EXPECT_EQ(plex.BlockCount(), 1u);
}

TEST(hvPlex, TinyNodesAndZeroBlockSizeStillWork) {
    // One byte is too small for the free-list link, so the node size is raised; zero nodes per
    // block becomes one, and each Alloc below takes its own block.
    hvPlex plex(1, 0);
    EXPECT_EQ(plex.NodesPerBlock(), 1u);
    void* a = plex.Alloc();
    void* b = plex.Alloc();
    EXPECT_NE(a, b);
    EXPECT_EQ(plex.BlockCount(), 2u);
}

std::vector<std::string> Items(const hvPlexList<std::string>& list) {
    std::vector<std::string> out;
    for (const std::string& s : list) out.push_back(s);
    return out;
}

TEST(hvPlexList, KeepsOrderRemovesAnywhereAndFreesItsBlocksWhenEmpty) {
    hvPlexList<std::string> list(10);
    // Twelve values at ten nodes per block need two blocks.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(list.AddTail("value number " + std::to_string(i)));
    EXPECT_EQ(list.Plex().BlockCount(), 2u);
    EXPECT_TRUE(list.Remove(std::string("value number 0")));   // head
    EXPECT_TRUE(list.Remove(std::string("value number 11")));  // tail
    EXPECT_TRUE(list.Remove(std::string("value number 5")));   // middle
    // The value was unique, so a second removal finds nothing.
    EXPECT_FALSE(list.Remove(std::string("value number 5")));
    std::vector<std::string> expected;
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 10}) expected.push_back("value number " + std::to_string(i));
    EXPECT_EQ(Items(list), expected);
    EXPECT_EQ(list.Count(), 9u);
    // Removing while walking, as a list of listeners drops dead entries.
    for (auto it = list.begin(); it != list.end();) it = it->back() == '3' ? ++it : list.Remove(it);
    // Remove answers the iterator after the removed node, so the walk above never steps from a
    // freed one.
    EXPECT_EQ(Items(list), std::vector<std::string>{"value number 3"});
    // One value is still stored, so both blocks stay, although one of them holds no live node.
    EXPECT_EQ(list.Plex().BlockCount(), 2u);
    // Removing the last value brings the count to 0, which frees both blocks.
    list.Remove(list.begin());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Plex().BlockCount(), 0u);
    // An emptied list can be filled again, taking a new block.
    ASSERT_TRUE(list.AddTail("again"));
    EXPECT_EQ(Items(list), std::vector<std::string>{"again"});
    EXPECT_EQ(list.Plex().BlockCount(), 1u);
}

}  // namespace
