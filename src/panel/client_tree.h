// A crit-bit tree on 64-bit window ids. Inner nodes branch on one bit of the id, in increasing bit
// order from the root down, and only on bits where the stored ids differ; a lookup is one descent of at
// most 64 steps. Every node is its own small allocation; the tree owns the records it holds.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

namespace vestrik {

template <class Record>
class CritBitTree {
public:
    struct Node {
        bool leaf = false;
        int index = 0;                 // inner: the bit this node tests
        std::uint64_t id = 0;          // leaf: the key
        std::unique_ptr<Record> record;
        std::unique_ptr<Node> child[2];
    };

    Record* find(std::uint64_t id) const
    {
        const Node* node = root_.get();
        if (!node)
            return nullptr;
        while (!node->leaf)
            node = node->child[(id >> node->index) & 1].get();
        return node->id == id ? node->record.get() : nullptr;
    }

    // Stores the record under id and returns it; when id is already stored, the tree is left unchanged,
    // the given record is dropped and the stored one returned.
    Record* insert(std::uint64_t id, std::unique_ptr<Record> record)
    {
        auto leaf = std::make_unique<Node>();
        leaf->leaf = true;
        leaf->id = id;
        leaf->record = std::move(record);
        if (!root_) {
            root_ = std::move(leaf);
            return root_->record.get();
        }
        const Node* near = root_.get();
        while (!near->leaf)
            near = near->child[(id >> near->index) & 1].get();
        if (near->id == id)
            return near->record.get();

        const int bit = std::countr_zero(id ^ near->id);
        auto inner = std::make_unique<Node>();
        inner->index = bit;
        const unsigned side = (id >> bit) & 1;
        Record* stored = leaf->record.get();
        inner->child[side] = std::move(leaf);

        std::unique_ptr<Node>* place = &root_;
        while (!(*place)->leaf && (*place)->index < bit)
            place = &(*place)->child[(id >> (*place)->index) & 1];
        inner->child[side ^ 1] = std::move(*place);
        *place = std::move(inner);
        return stored;
    }

    // Takes the record of id out of the tree; nothing when id is not stored.
    std::unique_ptr<Record> remove(std::uint64_t id)
    {
        if (!root_)
            return nullptr;
        std::unique_ptr<Node>* parent = nullptr;
        std::unique_ptr<Node>* place = &root_;
        unsigned side = 0;
        while (!(*place)->leaf) {
            parent = place;
            side = (id >> (*place)->index) & 1;
            place = &(*place)->child[side];
        }
        if ((*place)->id != id)
            return nullptr;
        std::unique_ptr<Record> record = std::move((*place)->record);
        if (!parent) {
            root_.reset();
        } else {
            // The sibling takes the parent's place; the parent and the leaf go with it.
            std::unique_ptr<Node> sibling = std::move((*parent)->child[side ^ 1]);
            *parent = std::move(sibling);
        }
        return record;
    }

    bool empty() const { return !root_; }
    const Node* root() const { return root_.get(); }

private:
    std::unique_ptr<Node> root_;
};

}  // namespace vestrik
