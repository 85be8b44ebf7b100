/*
 * Tests CritBitTree<int>, a tree keyed by 64-bit ids that owns its records. It checks the branch
 * shape after three inserts, that insert keeps an existing record, and that remove hands ownership
 * back. Random edits are compared against a std::map. check_shape walks the tree recursively,
 * checking the branch-index and path-bit invariants and counting leaves so the count can be
 * matched to the map's size.
 */
#include "panel/client_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace vestrik {
namespace {

using Tree = CritBitTree<int>;

// Checks the shape invariants: inner indices grow downwards, and every leaf sits on the side its id
// selects at each inner node above it.
void check_shape(const Tree::Node* node, int min_index, std::uint64_t path_mask, std::uint64_t path_bits,
                 int* leaves)
{
    ASSERT_NE(node, nullptr);
    if (node->leaf) {
        // path_mask holds the bits tested above this leaf, and path_bits the side taken at each of
        // them.
        EXPECT_EQ(node->id & path_mask, path_bits);
        ++*leaves;
        return;
    }
    // min_index is the parent's index + 1, so indices strictly grow downwards.
    EXPECT_GE(node->index, min_index);
    // Side 0 or 1 fixes bit node->index of every id below it, so that bit joins the mask with the
    // side's value.
    for (unsigned side = 0; side < 2; ++side)
        check_shape(node->child[side].get(), node->index + 1, path_mask | (1ull << node->index),
                    path_bits | (std::uint64_t{side} << node->index), leaves);
}

// 0x1000 differs from the others in bit 0, so the root branches on bit 0. 0x1001 and 0x1003 differ
// first in bit 1, which gives the inner node under side 1.
TEST(ClientTree, ThreeIdsBranchOnTheLowBitsWhereTheyDiffer)
{
    Tree tree;
    tree.insert(0x1000, std::make_unique<int>(1));
    tree.insert(0x1001, std::make_unique<int>(2));
    tree.insert(0x1003, std::make_unique<int>(3));

    const Tree::Node* root = tree.root();
    ASSERT_FALSE(root->leaf);
    EXPECT_EQ(root->index, 0);
    ASSERT_TRUE(root->child[0]->leaf);
    EXPECT_EQ(root->child[0]->id, 0x1000u);
    const Tree::Node* right = root->child[1].get();
    ASSERT_FALSE(right->leaf);
    EXPECT_EQ(right->index, 1);
    EXPECT_EQ(right->child[0]->id, 0x1001u);
    EXPECT_EQ(right->child[1]->id, 0x1003u);

    // 0x1002 is absent, so find gives nullptr even though it shares bits with stored ids.
    EXPECT_EQ(tree.find(0x1002), nullptr);
    EXPECT_EQ(*tree.find(0x1003), 3);
}

TEST(ClientTree, InsertKeepsTheStoredRecordAndRemoveHandsItBack)
{
    Tree tree;
    EXPECT_EQ(tree.find(7), nullptr);
    EXPECT_EQ(tree.remove(7), nullptr);

    int* first = tree.insert(7, std::make_unique<int>(70));
    // A second insert of 7 returns the record already stored and keeps 70; the new record is not
    // stored.
    EXPECT_EQ(tree.insert(7, std::make_unique<int>(71)), first);
    EXPECT_EQ(*tree.find(7), 70);

    EXPECT_EQ(tree.remove(8), nullptr);
    EXPECT_EQ(tree.find(7), first);

    // remove returns ownership; the tree keeps nothing for 7 afterwards.
    auto removed = tree.remove(7);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(*removed, 70);
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.find(7), nullptr);
}

TEST(ClientTree, AgreesWithAMapUnderRandomEdits)
{
    // A fixed seed makes every run repeat the same edits.
    std::mt19937_64 rng(12345);
    Tree tree;
    std::map<std::uint64_t, int> model;
    // Ids drawn from a small pool with random high bits, so that lookups hit and miss and the tree
    // branches on low and high bits alike.
    std::vector<std::uint64_t> pool;
    for (int i = 0; i < 200; ++i)
        pool.push_back(rng() >> (rng() % 64));
    pool.push_back(0);
    pool.push_back(~0ull);

    for (int step = 0; step < 20000; ++step) {
        const std::uint64_t id = pool[rng() % pool.size()];
        const int value = step;
        switch (rng() % 3) {
        case 0: {
            const int* stored = tree.insert(id, std::make_unique<int>(value));
            // emplace keeps an existing entry, as the tree's insert does, so both sides keep the
            // first value.
            auto [it, added] = model.emplace(id, value);
            ASSERT_EQ(*stored, it->second);
            (void)added;
            break;
        }
        case 1: {
            auto removed = tree.remove(id);
            auto it = model.find(id);
            ASSERT_EQ(removed != nullptr, it != model.end());
            if (removed) {
                ASSERT_EQ(*removed, it->second);
                model.erase(it);
            }
            break;
        }
        default: {
            const int* found = tree.find(id);
            auto it = model.find(id);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (found) {
                ASSERT_EQ(*found, it->second);
            }
        }
        }
        // check_shape needs a non-null root, so an empty tree is skipped; the leaf count must
        // match the map's size.
        if (step % 1000 == 0 && !tree.empty()) {
            int leaves = 0;
            check_shape(tree.root(), 0, 0, 0, &leaves);
            ASSERT_EQ(static_cast<std::size_t>(leaves), model.size());
        }
    }
    for (const auto& [id, value] : model)
        ASSERT_EQ(*tree.find(id), value);
}

}  // namespace
}  // namespace vestrik
