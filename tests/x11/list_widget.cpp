// The list widget on a private server, driven with XTest: what it draws, what a press selects, the
// arrows, double clicks, draw_label, and its release with its parent.
#include "support/suite.h"
#include "support/dialog_picture_png.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/icon_cache.h"
#include "settings/list_widget.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

constexpr int kListX = 20, kListY = 30, kListW = 300, kListH = 206;  // visible 200: 7 rows of 26 fit

struct Clicks {
    std::vector<void*> selected;
    std::vector<void*> activated;
};

void on_select(void* user_data, ListWidget*, ListRow* row)
{
    static_cast<Clicks*>(user_data)->selected.push_back(row->user_data);
}

void on_activate(void* user_data, ListWidget*, ListRow* row)
{
    static_cast<Clicks*>(user_data)->activated.push_back(row->user_data);
}

void* tag(long n)
{
    return reinterpret_cast<void*>(n);
}

class ListWidgetTest : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server_with_panel_layers({.width = 800, .height = 600});
        const DisplayState& ds = display_state();
        parent = XCreateSimpleWindow(ds.display, ds.root, 0, 0, 400, 300, 0, 0, 0x336699);
        XMapWindow(ds.display, parent);
        XSync(ds.display, False);
    }
    static inline ::Window parent = 0;


    void SetUp() override
    {
        handlers_before = handler_count_for_testing();
        surfaces_before = live_surface_count_for_testing();
    }
    void TearDown() override
    {
        list.reset();
        pump_panel_events();
        EXPECT_EQ(handler_count_for_testing(), handlers_before);
        EXPECT_EQ(live_surface_count_for_testing(), surfaces_before);
    }

    void make_list(int rows)
    {
        list = list_create(parent, kListX, kListY, kListW, kListH, on_select, on_activate, &clicks);
        for (long i = 0; i < rows; ++i)
            list_append(list.get(), list_make_row(nullptr, 0, 0, "row " + std::to_string(i), tag(i + 1)));
        settle();
    }

    // Pumps until the window shows the surface (a pixel of each column region agrees).
    void settle()
    {
        ASSERT_TRUE(pump_panel_events_until([&] {
            return read_pixel(dpy(), list->window, 5, kListH - 1) == 0xEDEDEDu &&
                   read_pixel(dpy(), list->window, kListW - 1, kListH - 1) == 0xFFFFFFu;
        }));
    }

    bool window_shows(int x, int y, std::uint32_t rgb)
    {
        // Gives up and returns false when the pixel never takes that colour within the pump's
        // wait.
        return pump_panel_events_until([&] { return read_pixel(dpy(), list->window, x, y) == rgb; });
    }

    // Any non-white pixel in the 16 x 16 arrow square.
    bool arrow_drawn(const Rect& r)
    {
        // Compares against the strip grey 0xEDEDED. The arrow rectangles are in list window
        // coordinates.
        pump_panel_events();
        const PixelGrab g = grab_pixels(dpy(), list->window, r.x, r.y, r.width, r.height);
        for (const std::uint32_t p : g.rgb)
            if (p != 0xEDEDEDu)
                return true;
        return false;
    }

    void click(int x, int y, unsigned button = 1)
    {
        XSync(display_state().display, False);  // the list's drawing and windows reach the server first
        pointer_click(dpy(), kListX + x, kListY + y, button);
    }

    ListWidgetPtr list;
    Clicks clicks;
    int handlers_before = 0;
    std::size_t surfaces_before = 0;
};

TEST_F(ListWidgetTest, EmptyListShowsStripAndWhiteAreaAndIgnoresPresses)
{
    make_list(0);
    const PixelGrab g = grab_pixels(dpy(), list->window, 0, 0, kListW, kListH);
    // Every seventh pixel row is sampled. Column 21 is the last of the strip and column 22 the
    // first of the white area.
    for (int y = 0; y < kListH; y += 7) {
        EXPECT_EQ(g.at(0, y), 0xEDEDEDu);
        EXPECT_EQ(g.at(21, y), 0xEDEDEDu);
        EXPECT_EQ(g.at(22, y), 0xFFFFFFu);
    }
    EXPECT_EQ(list->arrows_shown, (ListArrows{}));
    // One press lands in the white area and one in the strip. With no rows, neither selects
    // anything.
    click(50, 10);
    click(8, kListH / 2);
    pump_panel_events();
    EXPECT_TRUE(clicks.selected.empty());
}

TEST_F(ListWidgetTest, PressSelectsTheRowUnderThePointerAndSecondPressActivates)
{
    // Rows are 26 pixels high: row 0 covers 0..25, row 1 covers 26..51, and row 1 carries tag(2).
    make_list(3);
    // Row 1 spans window rows 26..51: its first and last pixel rows select it.
    click(60, 26);
    ASSERT_TRUE(pump_panel_events_until([&] { return clicks.selected.size() == 1; }));
    EXPECT_EQ(clicks.selected[0], tag(2));
    click(60, 51);
    ASSERT_TRUE(pump_panel_events_until([&] { return clicks.activated.size() == 1; }));
    EXPECT_EQ(clicks.activated[0], tag(2));
    EXPECT_EQ(clicks.selected.size(), 1u) << "the second click of a double click does not select";
    // A third quick press begins a new double click; a press below the last row hits nothing.
    click(60, 40);
    // Row 2 ends at 77, so y 150 hits no row. Only the press at 40 adds a selection.
    click(60, 150);
    ASSERT_TRUE(pump_panel_events_until([&] { return clicks.selected.size() == 2; }));
    EXPECT_EQ(clicks.activated.size(), 1u);
}

TEST_F(ListWidgetTest, ServerTimesDecideDoubleClicks)
{
    make_list(2);
    // Events go straight to dispatch_event with chosen server times, so the outcome doesn't depend
    // on real timing.
    auto press = [&](::Time time) {
        XEvent e{};
        e.xbutton.type = ButtonPress;
        e.xbutton.window = list->window;
        e.xbutton.button = Button1;
        e.xbutton.x = 60;
        e.xbutton.y = 5;
        e.xbutton.time = time;
        dispatch_event(&e);
    };
    press(1000);
    // A press 401 ms after the first counts as a new first press and makes a second selection. The
    // press 400 ms after it, at 1801, activates.
    press(1401);
    EXPECT_EQ(clicks.selected.size(), 2u);
    EXPECT_TRUE(clicks.activated.empty());
    press(1801);
    EXPECT_EQ(clicks.activated.size(), 1u);
    // Without on_activate the second click does nothing at all.
    list->on_activate = nullptr;
    // With on_activate null, the press at 5100, only 100 ms later, neither selects nor activates,
    // so selected rises only from 2 to 3.
    press(5000);
    press(5100);
    EXPECT_EQ(clicks.selected.size(), 3u);
    EXPECT_EQ(clicks.activated.size(), 1u);
}

TEST_F(ListWidgetTest, ArrowsAppearOnlyWithMoreToSeeAndPageTheList)
{
    // Seven rows take 182 of the 200 visible pixels, so no arrow shows. Nine rows take 234 and the
    // down arrow appears.
    make_list(7);
    EXPECT_EQ(list->arrows_shown, (ListArrows{}));
    EXPECT_FALSE(arrow_drawn(list->down_arrow));
    list_append(list.get(), list_make_row(nullptr, 0, 0, "row 7", tag(8)));
    list_append(list.get(), list_make_row(nullptr, 0, 0, "row 8", tag(9)));
    pump_panel_events();
    EXPECT_EQ(list->arrows_shown, (ListArrows{.down = true}));
    EXPECT_TRUE(arrow_drawn(list->down_arrow));
    EXPECT_FALSE(arrow_drawn(list->up_arrow));
    // The down arrow: inverted while held, a page down on release.
    const Rect down = list->down_arrow;
    XSync(display_state().display, False);
    pointer_move(dpy(), kListX + down.x + 8, kListY + down.y + 8);
    pointer_press(dpy());
    // arrow_pressed is set on the press. The page only moves on release, which the next wait
    // checks.
    ASSERT_TRUE(pump_panel_events_until([&] { return list->arrow_pressed == ListArrow::down; }));
    pointer_release(dpy());
    // Scroll is a pixel offset: 182 is seven rows, so row 7 (tag 8) is at the top and rows 7 and 8
    // fill 182..233.
    ASSERT_TRUE(pump_panel_events_until([&] { return list->scroll == 182; }));
    EXPECT_EQ(list->arrows_shown, (ListArrows{.up = true}));
    EXPECT_TRUE(arrow_drawn(list->up_arrow));
    // The first row shown is the one a press at the top selects.
    click(60, 3);
    ASSERT_TRUE(pump_panel_events_until([&] { return clicks.selected.size() == 1; }));
    EXPECT_EQ(clicks.selected[0], tag(8));
    // Wheel up pages back.
    click(60, 100, 4);
    // Button 4 is the wheel up. The wait expects scroll 8 after one step from 182.
    ASSERT_TRUE(pump_panel_events_until([&] { return list->scroll == 8; }));
}

TEST_F(ListWidgetTest, HighlightInvertsTheRowAndLongRowsAreCut)
{
    make_list(0);
    list_append(list.get(), list_make_row(nullptr, 0, 0, std::string(200, 'W'), tag(1)));
    // 200 Ws are far wider than the 300-pixel window, so the row's picture is cut when drawn.
    ASSERT_TRUE(window_shows(kListW - 1, 10, 0xFFFFFFu));
    ASSERT_GT(list->rows[0]->width, static_cast<unsigned>(kListW));
    // Columns past width - 3 (22 + width - 25) stay white even for the long row.
    const PixelGrab before = grab_pixels(dpy(), list->window, 22, 0, kListW - 22, 26);
    // Grab column 0 is window column 22, the first white column, so grab column kListW - 23 is the
    // window's last column.
    list_set_highlight(list.get(), list->rows[0].get(), true);
    // The white background under the row turns black when inverted, so this waits for the
    // highlight to reach the window.
    ASSERT_TRUE(window_shows(23, 0, 0x000000u));
    const PixelGrab after = grab_pixels(dpy(), list->window, 22, 0, kListW - 22, 26);
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < kListW - 25; ++x)
            ASSERT_EQ(after.at(x, y), before.at(x, y) ^ 0xFFFFFFu) << x << "," << y;
        EXPECT_EQ(after.at(kListW - 23, y), 0xFFFFFFu);
    }
}

TEST_F(ListWidgetTest, IconsAreShrunkOrCentredInTheirSixteenPixels)
{
    make_list(0);
    // Pixels are ARGB with full alpha. The masks below drop the alpha byte before comparing.
    const std::vector<std::uint32_t> big(32 * 32, 0xFFFF0000u), small(10 * 12, 0xFF0000FFu);
    list_append(list.get(), list_make_row(big.data(), 32, 32, "big", tag(1)));
    list_append(list.get(), list_make_row(small.data(), 10, 12, "small", tag(2)));
    // Row 0: 16 x 16 red at x 3..18 (row coordinates), rows 5..20; row 1: blue at x 6..15, rows 7..18.
    const std::vector<std::uint32_t>& r0 = list->rows[0]->pixels;
    // The 32 x 32 icon is shrunk to 16 x 16. The 10 x 12 icon keeps its size and is centred: (16 -
    // 10) / 2 = 3 and (16 - 12) / 2 = 2, added to the 3, 5 origin, give x 6..15 and y 7..18.
    const unsigned w0 = list->rows[0]->width;
    EXPECT_EQ(r0[5 * w0 + 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r0[20 * w0 + 18] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(r0[4 * w0 + 3] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(r0[5 * w0 + 19] & 0xFFFFFF, 0xFFFFFFu);
    const std::vector<std::uint32_t>& r1 = list->rows[1]->pixels;
    const unsigned w1 = list->rows[1]->width;
    EXPECT_EQ(r1[7 * w1 + 6] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r1[18 * w1 + 15] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(r1[7 * w1 + 5] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(r1[6 * w1 + 6] & 0xFFFFFF, 0xFFFFFFu);
}

// Rows made lazily load their icon and draw their text only when they come into view, each icon file
// once, and look exactly like rows drawn at once; a name of a megabyte costs one row's width.
TEST_F(ListWidgetTest, LazyRowsAreDrawnWhenShownAndLookTheSame)
{
    namespace fs = std::filesystem;
    // The directory name carries the process id so that runs in separate processes don't share
    // files.
    const fs::path dir = fs::temp_directory_path() / ("vestrik-lazy-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string icon = (dir / "icon.png").string();
    const std::vector<std::uint32_t> red(256 * 256, 0xFFE02020u);
    ASSERT_TRUE(write_png_argb(icon, 256, 256, red.data()));
    icon_cache_clear();
    const std::size_t decodes = icon_cache_stats().decodes;

    make_list(0);
    std::vector<std::unique_ptr<ListRow>> rows;
    // Odd rows name the real icon and even rows each name a missing file of their own. So every
    // even row drawn costs one decode, while the real file costs one in all.
    for (long i = 0; i < 2000; ++i)
        rows.push_back(list_make_lazy_row(i % 2 ? icon : (dir / ("missing" + std::to_string(i))).string(),
                                          "row " + std::to_string(i), tag(i + 1)));
    rows.push_back(list_make_lazy_row(std::string(), std::string(1 << 20, 'W'), tag(9999)));
    list_append_rows(list.get(), std::move(rows));
    settle();
    auto drawn = [&] {
        return std::count_if(list->rows.begin(), list->rows.end(), [](const auto& r) { return !r->pending; });
    };
    // Rows 0..7 are drawn. Evens 0, 2, 4 and 6 each read a missing file, and the odd rows share
    // icon.png, hence 5 decodes.
    EXPECT_EQ(drawn(), 8) << "the seven rows in view and the one cut by the bottom edge";
    EXPECT_EQ(icon_cache_stats().decodes - decodes, 5u) << "icon.png once, four missing files";
    EXPECT_EQ(list->rows[1999]->y, 1999 * 26) << "placed without being drawn";

    // A row built at once from the cached 16 x 16 icon must match lazy row 1, which names
    // icon.png.
    const auto eager = list_make_row(icon_cache_get(icon, 16, 16)->pixels(), 16, 16, "row 1", tag(2));
    EXPECT_EQ(list->rows[1]->width, eager->width);
    EXPECT_EQ(list->rows[1]->pixels, eager->pixels);

    list_page_down(list.get());
    // A page down draws rows 8 to 14 as well. Evens 8, 10, 12 and 14 add four decodes, and
    // icon.png comes from the cache.
    EXPECT_EQ(drawn(), 15);
    EXPECT_EQ(icon_cache_stats().decodes - decodes, 9u) << "rows 8 to 14: four more missing files";
    // Bringing the megabyte row into view draws it, and its picture must stay within the window
    // width plus 40.
    list_show_row(list.get(), list->rows.back().get());
    EXPECT_LE(list->rows.back()->width, static_cast<unsigned>(kListW + 40));
    // The cache is cleared before the directory is removed, so no cached entry outlives its file.
    icon_cache_clear();
    fs::remove_all(dir);
}

TEST_F(ListWidgetTest, RemovingRowsScrollsBackAndForgetsTheirClicks)
{
    make_list(20);
    list_page_down(list.get());
    list_page_down(list.get());
    // Two page downs of 182 give 364, so row 14 (tag 15) is at the top, and the press at y 5
    // (content y 369) selects it.
    ASSERT_EQ(list->scroll, 364);
    click(60, 5);
    ASSERT_TRUE(pump_panel_events_until([&] { return clicks.selected.size() == 1; }));
    std::unique_ptr<ListRow> taken;
    while (list->rows.size() > 14)
        taken = list_remove(list.get(), list->rows.back().get());
    EXPECT_EQ(list->scroll, 14 * 26 - 200) << "a view starting at the end shows the last screenful";
    // At 13 rows the content is 338 pixels, still past 164, so the scroll stays.
    list_free_row(list_remove(list.get(), list->rows.back().get()));
    EXPECT_EQ(list->scroll, 14 * 26 - 200) << "still inside the content: unchanged";
    // The clicked row left the list: a press on the row now in its place is a first click.
    const int before = static_cast<int>(clicks.selected.size());
    // At scroll 164 the point 60,5 is content y 169, row 6. That row is removed too, so the next
    // press lands on a row never clicked.
    list_free_row(list_remove(list.get(), list->rows[list_row_at(list->rows, list->scroll, list->visible, 60, 5)].get()));
    click(60, 5);
    ASSERT_TRUE(pump_panel_events_until([&] { return static_cast<int>(clicks.selected.size()) == before + 1; }));
    // The earlier click was on row 14, which is no longer in the list, so this press is a first
    // click and activates nothing.
    EXPECT_TRUE(clicks.activated.empty());
    // Rows taken out can go into another list; find and insert keep the order.
    list_clear(list.get());
    EXPECT_EQ(list->scroll, 0);
    list_append(list.get(), std::move(taken));
    list_insert_before(list.get(), list->rows[0].get(), list_make_row(nullptr, 0, 0, "first", tag(100)));
    list_insert_after(list.get(), list->rows[0].get(), list_make_row(nullptr, 0, 0, "second", tag(101)));
    ASSERT_EQ(list->rows.size(), 3u);
    EXPECT_EQ(list_row_data(list->rows[0].get()), tag(100));
    EXPECT_EQ(list_row_data(list->rows[1].get()), tag(101));
    // Inserting recomputes positions: the moved row, now third, lies at 2 * 26 = 52.
    EXPECT_EQ(list->rows[2]->y, 52);
    EXPECT_EQ(list_find(list.get(), tag(101)), list->rows[1].get());
    EXPECT_EQ(list_find(list.get(), tag(999)), nullptr);
}

TEST_F(ListWidgetTest, DrawLabelShowsTheEndOfATextTooWide)
{
    make_list(0);
    // A 60-pixel rectangle is far narrower than the 42 characters drawn into it.
    const Rect rect{30, 100, 60, 22};
    draw_label(list->window, *list->surface, rect, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiWW", 0x000000, 0xFFFF00);
    ASSERT_TRUE(window_shows(30, 100, 0xFFFF00u));
    // The two Ws at the end fill the right-hand part of the rectangle with ink.
    const PixelGrab g = grab_pixels(dpy(), list->window, rect.x, rect.y, rect.width, rect.height);
    // Counts pixels other than the yellow background in the rectangle's last 20 columns, where the
    // end of the text is drawn.
    int right_ink = 0;
    for (int y = 0; y < rect.height; ++y)
        for (int x = rect.width - 20; x < rect.width; ++x)
            right_ink += g.at(x, y) != 0xFFFF00u;
    EXPECT_GT(right_ink, 40);
    EXPECT_EQ(read_pixel(dpy(), list->window, rect.x + rect.width, rect.y), 0xFFFFFFu) << "nothing right of it";
}

}  // namespace
}  // namespace vestrik::test
