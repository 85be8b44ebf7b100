/*
 * Keeps every named byte block in one list, newest first, so find_resource returns the latest
 * block of a name. Compiled-in blocks only point at their bytes; file blocks own theirs, and only
 * those are ever removed, so default_block, always a compiled-in block, stays valid.
 */
#include "gfx/resources.h"

#include <list>
#include <utility>

namespace vestrik {
namespace {

std::list<Resource> resources;  // newest first; list nodes keep Resource pointers stable
Resource* default_block = nullptr;

}  // namespace

void register_resource(std::string_view name, std::span<const unsigned char> data)
{
    Resource& r = resources.emplace_front();
    r.name = name;
    r.data = data.data();
    r.size = data.size();
    if (!default_block)
        default_block = &r;
}

Resource* register_file_resource(std::string_view name, std::string bytes)
{
    Resource& r = resources.emplace_front();
    r.from_file = true;
    r.name = name;
    r.owned = std::move(bytes);
    // data points into owned; list nodes never move, so it stays valid until release_resource.
    r.data = reinterpret_cast<const unsigned char*>(r.owned.data());
    r.size = r.owned.size();
    return &r;
}

Resource* find_resource(std::string_view name)
{
    for (Resource& r : resources)
        if (r.name == name)
            return &r;
    return nullptr;
}

Resource* default_resource() { return default_block; }

void release_resource(Resource* resource)
{
    if (!resource || !resource->from_file)
        return;
    resources.remove_if([resource](const Resource& r) { return &r == resource; });
}

}  // namespace vestrik
