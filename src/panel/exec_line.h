// What a command part shows of one line its command printed: the text, cleaned for drawing, and the
// icon a line may name before it ("icon:battery-low 12%").
#pragma once

#include <string>
#include <string_view>

namespace vestrik {

struct ExecLine {
    std::string icon;   // a path or an icon name; empty for none
    std::string text;
    bool operator==(const ExecLine&) const = default;
};

// Cleans `raw` for showing: each byte that is not UTF-8 becomes U+FFFD, a tab a space, and control
// characters (C0, DEL, C1) go. A line "icon:NAME rest" shows the icon NAME before "rest"; "icon:" with
// nothing after it names no icon.
ExecLine exec_line_parse(std::string_view raw);

// The same cleaning without the icon: the text as it may be drawn.
std::string exec_text_clean(std::string_view raw);

}  // namespace vestrik
