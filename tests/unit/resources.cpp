#include "gfx/resources.h"

#include "gfx/embedded_font.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace vestrik {
namespace {

TEST(Resources, FirstRegisteredStaysDefault)
{
    ASSERT_EQ(default_resource(), nullptr);
    const std::span<const unsigned char> font = embedded_font_data();
    register_resource(":default", font);
    Resource* def = find_resource(":default");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->size, 172324u);
    EXPECT_EQ(def->data, font.data());
    EXPECT_FALSE(def->mapped);
    EXPECT_EQ(default_resource(), def);

    static const unsigned char other[] = {1, 2, 3};
    register_resource(":other", other);
    EXPECT_EQ(default_resource(), def);
    ASSERT_NE(find_resource(":other"), nullptr);
    EXPECT_EQ(find_resource(":other")->size, 3u);
    EXPECT_EQ(find_resource(":defaul"), nullptr);
    EXPECT_EQ(find_resource(":default "), nullptr);

    release_resource(def);  // compiled-in blocks are never released
    EXPECT_EQ(find_resource(":default"), def);
}

TEST(Resources, ReleaseUnmapsAWholeMappedBlock)
{
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t size = static_cast<std::size_t>(page) + 100;  // spans two pages
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(data, MAP_FAILED);
    Resource* r = register_mapped_resource("/fonts/x.ttf", static_cast<const unsigned char*>(data), size);
    EXPECT_EQ(find_resource("/fonts/x.ttf"), r);
    EXPECT_TRUE(r->mapped);

    release_resource(r);
    EXPECT_EQ(find_resource("/fonts/x.ttf"), nullptr);
    unsigned char resident[2];
    EXPECT_EQ(mincore(data, size, resident), -1);
    EXPECT_EQ(errno, ENOMEM);
}

}  // namespace
}  // namespace vestrik
