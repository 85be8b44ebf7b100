// A command's output split into lines and cleaned for a command part: whatever the bytes, every line
// is at most the kept length, and what is shown is valid UTF-8 without control characters.
#include "core/command_output.h"
#include "gfx/utf8.h"
#include "panel/exec_line.h"

#include <cstdlib>

using namespace vestrik;

namespace {

void check_shown(const std::string& shown, std::size_t raw_size)
{
    std::vector<std::int32_t> codepoints;
    if (utf8_to_codepoints(shown, codepoints))
        std::abort();
    for (std::int32_t c : codepoints)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            std::abort();
    // A byte becomes at most U+FFFD, three bytes.
    if (shown.size() > 3 * raw_size)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LineSplitter splitter;
    const auto line = [](std::string_view raw) {
        if (raw.size() > kCommandLineMax)
            std::abort();
        const ExecLine parsed = exec_line_parse(raw);
        check_shown(parsed.text, raw.size());
        if (exec_text_clean(raw).size() > 3 * raw.size())
            std::abort();
    };
    // In two pieces, as a pipe may hand them over.
    splitter.feed(bytes.substr(0, size / 2), line);
    splitter.feed(bytes.substr(size / 2), line);
    splitter.finish(line);
    return 0;
}
