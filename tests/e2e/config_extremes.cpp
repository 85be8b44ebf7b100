// Every numeric key of the configuration at once at the ends of the 32-bit range, at 0 and at -1: the
// panel starts, maps its dock, draws every part, opens its menu and shows a client's button, without a
// sanitizer report or an abort (the sanitizer build runs this same test against its own binary).
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include "config/schema.h"

#include <algorithm>
#include <climits>
#include <string>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// Every integer key of `schema` set to `value`, sections opened as blocks.
std::string every_integer_key(std::span<const ConfigField> schema, long value)
{
    std::string text;
    for (const ConfigField& row : schema) {
        if (row.kind == ConfigKind::integer)
            text += std::string(row.name) + " " + std::to_string(value) + "\n";
        else if (row.kind == ConfigKind::record)
            text += std::string(row.name) + " {\n" + every_integer_key(row.sub, value) + "}\n";
    }
    return text;
}

class ConfigExtremes : public ServerSuite, public ::testing::WithParamInterface<long> {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }
};

TEST_P(ConfigExtremes, ThePanelStartsAndDraws)
{
    const long value = GetParam();
    const std::string config = every_integer_key(panel_config_schema(), value);
    const std::vector<MenuSpec> box = {menu_command("a", "true", ":default-button.png"),
                                       menu_command("b", "true")};
    PanelRun panel(*server, {.config = config,
                             .appmenu = {{menu_command("One", "true", ":self-settings.png"), menu_separator(),
                                          menu_folder("More", {menu_command("Two", "true")}),
                                          menu_command(std::string(300, 'W'), "true")}},
                             .leftbox = box,
                             .rightbox = box});
    TestClient client({.title = "extreme client", .icon = std::vector<long>{2, 2, -1, 0, -1, 0}});

    // Every colour key holds the same value, so every part draws in its low 24 bits.
    const std::uint32_t colour = static_cast<std::uint32_t>(value) & 0xFFFFFF;
    const PanelParts parts = panel_parts(dpy(), panel.dock());
    ASSERT_NE(parts.pager, 0u);
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    if (pager->x >= 0 && pager->x < kScreenW) {  // gaps at their largest push the panel off the screen
        EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), parts.pager, 0, 0) == colour; }))
            << std::hex << read_pixel(dpy(), parts.pager, 0, 0);
    }

    // The menu, when the gaps leave its button on the screen (it may then cover the whole screen).
    const std::optional<Rect> dock = window_rect(dpy(), panel.dock());
    ASSERT_TRUE(dock);
    if (dock->x < kScreenW && dock->width > 2) {
        // Inside the dock, at whichever edge `position` (an integer key too) has put it.
        pointer_click(dpy(), dock->x + 1, std::clamp(dock->y + (dock->height - 1) / 2, 0, kScreenH - 1));
        EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).size() == 1; }));
    }

    // Still alive after a round trip with the server.
    XSync(dpy(), False);
    EXPECT_TRUE(panel.process().running()) << panel.process().stderr_text();
    const std::string errors = panel.process().stderr_text();
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(EveryKey, ConfigExtremes, ::testing::Values(long{INT_MIN}, long{INT_MAX}, 0L, -1L),
                         [](const ::testing::TestParamInfo<long>& info) {
                             return info.param == INT_MIN   ? std::string("IntMin")
                                    : info.param == INT_MAX ? std::string("IntMax")
                                    : info.param == 0       ? std::string("Zero")
                                                            : std::string("MinusOne");
                         });

}  // namespace
}  // namespace vestrik::test
