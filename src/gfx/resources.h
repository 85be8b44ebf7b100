// Named byte blocks: the embedded font and the font files the font loader reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vestrik {

struct Resource {
    bool from_file = false;            // a font file read by the font loader; its bytes are in `owned`
    int refcount = 0;                  // open fonts using the block
    std::string name;
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
    std::string owned;                 // a file's bytes, held for as long as the block is listed
};

// Adds a block compiled into the program (its bytes stay valid for the life of the process) at the head
// of the list. The first block ever registered becomes the default resource.
void register_resource(std::string_view name, std::span<const unsigned char> data);

// Adds the bytes of a whole file at the head of the list; the block owns them until release_resource.
// Reading rather than mapping the file means a file cut short later cannot fault the process.
Resource* register_file_resource(std::string_view name, std::string bytes);

// The newest block of that exact name, or null.
Resource* find_resource(std::string_view name);

// The first block ever registered (":default"), or null before start-up registered it.
Resource* default_resource();

// Removes a file's block from the list and frees its bytes; compiled-in blocks are left alone.
void release_resource(Resource* resource);

}  // namespace vestrik
