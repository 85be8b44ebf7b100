// Menu file reader: any bytes parse without fault, and what was read survives a write and a second read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "menu/menu_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    MenuList trash;
    auto main = menu_file_parse(bytes, trash);
    if (menu_tree_count(*main) + trash.size() > size) std::abort();  // every entry costs at least its tag

    const std::string written = menu_file_encode(*main, &trash);
    MenuList trash_again;
    auto again = menu_file_parse(written, trash_again);
    if (!menu_tree_equal(*main, *again) || !menu_tree_equal(trash, trash_again)) std::abort();
    if (menu_file_encode(*again, &trash_again) != written) std::abort();
    return 0;
}
