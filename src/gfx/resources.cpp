#include "gfx/resources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <list>

namespace vestrik {
namespace {

std::list<Resource> resources;  // newest first; list nodes keep Resource pointers stable
Resource* default_block = nullptr;

std::uint64_t page_rounded(std::uint64_t size)
{
    long page = sysconf(_SC_PAGESIZE);
    std::uint64_t p = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
    return (size + p - 1) / p * p;
}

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

Resource* register_mapped_resource(std::string_view name, const unsigned char* data, std::uint64_t size)
{
    Resource& r = resources.emplace_front();
    r.mapped = true;
    r.name = name;
    r.data = data;
    r.size = size;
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
    if (!resource || !resource->mapped)
        return;
    // The mapping is released as whole pages, the way it was made.
    munmap(const_cast<unsigned char*>(resource->data), page_rounded(resource->size));
    resources.remove_if([resource](const Resource& r) { return &r == resource; });
}

}  // namespace vestrik
