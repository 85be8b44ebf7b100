// Named byte blocks: the embedded font and the font files the font loader maps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vestrik {

struct Resource {
    bool mapped = false;               // a font file mapped by the font loader
    int refcount = 0;                  // open fonts using the block
    std::string name;
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
};

// Adds a block compiled into the program (its bytes stay valid for the life of the process) at the head
// of the list. The first block ever registered becomes the default resource.
void register_resource(std::string_view name, std::span<const unsigned char> data);

// Adds a read-only mapping of a whole file at the head of the list; it is unmapped by release_resource.
Resource* register_mapped_resource(std::string_view name, const unsigned char* data, std::uint64_t size);

// The newest block of that exact name, or null.
Resource* find_resource(std::string_view name);

// The first block ever registered (":default"), or null before start-up registered it.
Resource* default_resource();

// Removes a mapped block from the list and unmaps it; compiled-in blocks are left alone.
void release_resource(Resource* resource);

}  // namespace vestrik
