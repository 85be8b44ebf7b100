/*
 * Keeps a registry of named byte blocks. Compiled-in blocks are registered by reference and file
 * blocks with a copy of their bytes. Lookups match names exactly, and the first block registered
 * becomes the default.
 */
#include "gfx/resources.h"

#include "gfx/embedded_font.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrik {
namespace {

TEST(Resources, FirstRegisteredStaysDefault)
{
    // Needs nothing registered yet in this process, so this test has to run before any other
    // registration.
    ASSERT_EQ(default_resource(), nullptr);
    const std::span<const unsigned char> font = embedded_font_data();
    register_resource(":default", font);
    Resource* def = find_resource(":default");
    ASSERT_NE(def, nullptr);
    // The size of the embedded font data; data points at that data itself, not a copy.
    EXPECT_EQ(def->size, 172324u);
    EXPECT_EQ(def->data, font.data());
    EXPECT_FALSE(def->from_file);
    EXPECT_EQ(default_resource(), def);

    static const unsigned char other[] = {1, 2, 3};
    register_resource(":other", other);
    EXPECT_EQ(default_resource(), def);
    ASSERT_NE(find_resource(":other"), nullptr);
    EXPECT_EQ(find_resource(":other")->size, 3u);
    // Names must match exactly: a prefix or a trailing space finds nothing.
    EXPECT_EQ(find_resource(":defaul"), nullptr);
    EXPECT_EQ(find_resource(":default "), nullptr);

    release_resource(def);  // compiled-in blocks are never released
    EXPECT_EQ(find_resource(":default"), def);
}

TEST(Resources, FileBlocksOwnTheirBytesUntilReleased)
{
    std::string bytes(5000, 'x');
    Resource* r = register_file_resource("/fonts/x.ttf", bytes);
    EXPECT_EQ(find_resource("/fonts/x.ttf"), r);
    EXPECT_TRUE(r->from_file);
    ASSERT_EQ(r->size, 5000u);
    EXPECT_NE(r->data, reinterpret_cast<const unsigned char*>(bytes.data())) << "the block keeps its own copy";
    bytes.assign(5000, 'y');
    // The caller's bytes changed, but the block's copy did not.
    EXPECT_EQ(r->data[4999], 'x');

    release_resource(r);
    EXPECT_EQ(find_resource("/fonts/x.ttf"), nullptr);
}

}  // namespace
}  // namespace vestrik
