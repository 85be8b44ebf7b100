// SVG icons through the real helper: what it draws, what the cache keeps, and what a hostile file or a
// helper that never ends leaves the panel with (nothing, quickly).
#include <gtest/gtest.h>

#include "gfx/png.h"
#include "gfx/svg_icon.h"
#include "support/process.h"
#include "support/wait.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before the next line reads it. Binary mode with truncation means the file holds exactly these
// bytes, whatever it held before.
void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Prepends a shell line and gives the owner read, write and execute only. Returning the path lets
// a caller pass the result straight to svg_icon_set_helper_for_testing.
fs::path write_script(const fs::path& path, const std::string& body)
{
    write_file(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// The rectangle covers the whole 10 x 10 viewBox, so every pixel of the drawn square is the given
// colour. The colour is pasted in unescaped.
std::string square_svg(const char* colour)
{
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill=")") +
           colour + R"("/></svg>)";
}

// State and parent of a process, from /proc/PID/stat.
std::optional<std::pair<char, pid_t>> process_state(pid_t pid)
{
    // A process that has already gone has no stat file; the failed read then gives nullopt rather
    // than a made-up state.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name sits in parentheses and may itself hold spaces or ')'. Parsing after the
    // last ')' leaves the state letter and then the parent PID as the first two fields.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return std::pair{state, parent};
}

// Finds children of this test process that have exited but were never waited for. Entries of /proc
// that are not numbers parse as 0 and are skipped, as are processes that vanish between the
// listing and the read.
std::vector<pid_t> our_zombies()
{
    std::vector<pid_t> zombies;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        const auto ps = pid > 0 ? process_state(pid) : std::nullopt;
        if (ps && ps->first == 'Z' && ps->second == getpid())
            zombies.push_back(pid);
    }
    return zombies;
}

class SvgIcon : public ::testing::Test {
protected:
    // Pointing XDG_CACHE_HOME at a temporary directory puts the cache under cache/vestrik/icons,
    // which icons() assumes. Resetting the helper, the time limit and the remembered failures
    // makes each test start like a fresh process, apart from files on disk.
    void SetUp() override
    {
        ::setenv("XDG_CACHE_HOME", cache.str().c_str(), 1);
        svg_icon_set_helper_for_testing(VESTRIK_SVG_RENDER);
        svg_icon_set_time_limit_for_testing(3000ms);
        svg_icon_forget_failures_for_testing();
    }
    void TearDown() override
    {
        svg_icon_set_helper_for_testing("");
        svg_icon_set_time_limit_for_testing(3000ms);
        ::unsetenv("XDG_CACHE_HOME");
    }

    // Must match where the code under test builds its cache from XDG_CACHE_HOME; cached() lists
    // this directory.
    fs::path icons() const { return cache.path() / "vestrik" / "icons"; }

    // The names in the icon cache with the given ending.
    std::vector<std::string> cached(const std::string& ending) const
    {
        // A cache directory that was never created counts as empty rather than making
        // directory_iterator throw.
        std::vector<std::string> names;
        if (fs::exists(icons()))
            for (const auto& entry : fs::directory_iterator(icons()))
                if (entry.path().string().ends_with(ending))
                    names.push_back(entry.path().filename().string());
        return names;
    }

    Image read_back(const std::string& png) const
    {
        Image image;
        const std::optional<std::string> failure = read_png(png, image);
        // gtest streams the message only when the check fails, so *failure is read only when it
        // holds a value. On failure the default Image is returned.
        EXPECT_FALSE(failure) << *failure;
        return image;
    }

    // Sources and cache live in separate directories so that files written as input never show up
    // in cached().
    test::TempDir cache{"vestrik-svg-cache"};
    test::TempDir sources{"vestrik-svg-src"};
};

TEST_F(SvgIcon, DrawsToFitKeepingProportionsCentred)
{
    struct Case {
        const char* name;
        std::string svg;
        unsigned size;
        unsigned side;   // of the picture
        std::vector<std::pair<int, int>> inside;
        std::vector<std::pair<int, int>> outside;   // transparent margins
        std::uint32_t colour;
    };
    // Portrait 10 x 20 at 32 scales to 16 x 32, centred in columns 8 to 23, so x 2 and 29 are
    // transparent. Landscape 40 x 10 scales to 32 x 8, in rows 12 to 19. A request of 4000 yields
    // a 512-pixel picture.
    const Case cases[] = {
        {"portrait viewBox",
         R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20"><rect width="10" height="20" fill="#ff0000"/></svg>)",
         32, 32, {{16, 16}, {10, 1}, {21, 30}}, {{2, 16}, {29, 16}}, 0xFFFF0000},
        {"landscape width and height in pixels",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="10"><rect width="40" height="10" fill="#00ff00"/></svg>)",
         32, 32, {{16, 16}, {1, 14}, {30, 17}}, {{16, 3}, {16, 28}}, 0xFF00FF00},
        {"percentages: the viewBox gives the shape",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="100%" viewBox="0 0 5 5"><rect width="5" height="5" fill="#0000ff"/></svg>)",
         24, 24, {{12, 12}, {1, 1}, {22, 22}}, {}, 0xFF0000FF},
        {"sizes past the largest are drawn at it", square_svg("#ff00ff"), 4000, 512, {{256, 256}, {3, 508}}, {},
         0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path svg = sources.path() / (std::string(c.name) + ".svg");
        write_file(svg, c.svg);
        const std::optional<std::string> png = svg_icon_png(svg.string(), c.size);
        ASSERT_TRUE(png);
        EXPECT_EQ(fs::path(*png).parent_path(), icons());
        const Image image = read_back(*png);
        ASSERT_EQ(image.width, c.side);
        ASSERT_EQ(image.height, c.side);
        for (const auto& [x, y] : c.inside)
            EXPECT_EQ(image.owned[y * c.side + x], c.colour) << x << "," << y;
        for (const auto& [x, y] : c.outside)
            EXPECT_EQ(image.owned[y * c.side + x] >> 24, 0u) << x << "," << y;
    }
    // Both the vestrik directory and the icons directory must be created owner-only (0700).
    for (const fs::path& dir : {cache.path() / "vestrik", icons()})
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
    // No leftover .tmp files: a drawing is left only under its final name.
    EXPECT_TRUE(cached(".tmp").empty());
}

TEST_F(SvgIcon, CacheServesAnUnchangedFileAndAChangedOneIsDrawnAgain)
{
    const fs::path svg = sources.path() / "icon.svg";
    write_file(svg, square_svg("#ff0000"));
    const std::optional<std::string> first = svg_icon_png(svg.string(), 16);
    ASSERT_TRUE(first);

    // No helper to run: only the cache can answer, in this process and in the next one.
    svg_icon_set_helper_for_testing((sources.path() / "no-such-helper").string());
    EXPECT_EQ(svg_icon_png(svg.string(), 16), first);
    svg_icon_forget_failures_for_testing();
    EXPECT_EQ(svg_icon_png(svg.string(), 16), first);
    // A relative name of the same file is the same file.
    const fs::path before = fs::current_path();
    // The working directory is changed so that the bare name resolves to the same file, and it is
    // restored before any other path is used.
    fs::current_path(sources.path());
    EXPECT_EQ(svg_icon_png("icon.svg", 16), first);
    fs::current_path(before);

    // Another size is another picture.
    svg_icon_set_helper_for_testing(VESTRIK_SVG_RENDER);
    const std::optional<std::string> other_size = svg_icon_png(svg.string(), 20);
    ASSERT_TRUE(other_size);
    EXPECT_NE(other_size, first);
    EXPECT_EQ(read_back(*other_size).width, 20u);

    // Rewritten with another colour: drawn again, and the new picture shows it.
    write_file(svg, square_svg("#0000ff") + "\n");
    const std::optional<std::string> changed = svg_icon_png(svg.string(), 16);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    EXPECT_EQ(read_back(*changed).owned[8 * 16 + 8], 0xFF0000FFu);
}

TEST_F(SvgIcon, FailedFileIsNotTriedAgainUntilItChanges)
{
    const fs::path svg = sources.path() / "broken.svg";
    write_file(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect");
    testing::internal::CaptureStderr();
    // The second call is answered from the remembered failure: only one line reaches stderr and
    // only one .failed marker is written.
    EXPECT_FALSE(svg_icon_png(svg.string(), 16));
    EXPECT_FALSE(svg_icon_png(svg.string(), 16));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vestrik: can't draw icon " + svg.string() + "\n");
    EXPECT_EQ(cached(".failed").size(), 1u);
    EXPECT_TRUE(cached(".png").empty());

    // Another start (nothing in memory): the marker alone keeps the helper from running.
    const fs::path ran = sources.path() / "ran";
    // The script appends a line to ran each time it runs, so whether ran exists shows whether the
    // helper ran. Exiting 1 makes every run fail.
    svg_icon_set_helper_for_testing(write_script(sources.path() / "helper", "echo >> '" + ran.string() + "'; exit 1"));
    svg_icon_forget_failures_for_testing();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(svg_icon_png(svg.string(), 16));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(ran));

    // Once the file changes it is tried again.
    write_file(svg, square_svg("#ff0000") + "  ");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(svg_icon_png(svg.string(), 16));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::read_file(ran), "\n");
}

TEST_F(SvgIcon, HelperThatCannotStartIsNotHeldAgainstTheFile)
{
    const fs::path svg = sources.path() / "icon.svg";
    write_file(svg, square_svg("#00ff00"));
    // A path with nothing there and a directory both fail to start. Neither may leave a .failed
    // marker, so once a working helper is set the same file draws.
    for (const fs::path& helper : {sources.path() / "missing", sources.path()}) {
        svg_icon_set_helper_for_testing(helper.string());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(svg_icon_png(svg.string(), 16)) << helper;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(cached(".failed").empty());
    EXPECT_TRUE(cached(".tmp").empty());
    svg_icon_set_helper_for_testing(VESTRIK_SVG_RENDER);
    EXPECT_TRUE(svg_icon_png(svg.string(), 16));
}

TEST_F(SvgIcon, HostileFilesFailQuicklyAndLeaveNothingBehind)
{
    const fs::path dir = sources.path();
    // Over the size bound, though every byte of it is a valid SVG.
    write_file(dir / "large.svg", square_svg("#ff0000") + "<!--" + std::string(5 << 20, 'x') + "-->");
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(i * 7 % 256);
    write_file(dir / "garbage.svg", garbage);
    write_file(dir / "png-named-svg.svg", "\x89PNG\r\n\x1a\n" + std::string(100, '\0'));
    write_file(dir / "enormous.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000000" height="100000000">)"
                                     R"(<rect width="100000000" height="100000000" fill="red"/></svg>)");
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY l0 \"lol\">\n";
    // Each entity l1 to l9 holds ten references to the one before it, so l9 would expand to 10^9
    // copies of "lol".
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&l9;</text></svg>\n";
    write_file(dir / "laughs.svg", laughs);
    write_file(dir / "no-size.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="10" height="10"/></svg>)");
    ASSERT_EQ(::mkfifo((dir / "fifo.svg").c_str(), 0600), 0);
    fs::create_directory(dir / "directory.svg");

    // The 3000 ms limit set up by SetUp exceeds the 2 s bound checked below, so passing shows a
    // refusal rather than a timeout. A fifo could block an open with no writer, so it has to be
    // turned away before anything reads it.
    for (const char* name : {"large.svg", "garbage.svg", "png-named-svg.svg", "enormous.svg", "laughs.svg",
                             "no-size.svg", "fifo.svg", "directory.svg", "missing.svg"}) {
        const Clock::time_point start = Clock::now();
        testing::internal::CaptureStderr();
        const std::optional<std::string> png = svg_icon_png((dir / name).string(), 32);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(png) << name;
        // The helper refused it: nowhere near the time limit.
        EXPECT_LT(Clock::now() - start, 2s) << name;
        EXPECT_EQ(said, "vestrik: can't draw icon " + (dir / name).string() + "\n");
    }
    EXPECT_TRUE(cached(".png").empty());
    EXPECT_TRUE(cached(".tmp").empty());
    // Every helper started for these files must have been waited for, leaving no zombies.
    EXPECT_TRUE(our_zombies().empty());

    // And the next good icon is drawn as ever.
    write_file(dir / "good.svg", square_svg("#ff0000"));
    EXPECT_TRUE(svg_icon_png((dir / "good.svg").string(), 32));
}

TEST_F(SvgIcon, HelperThatHangsIsKilledAtTheTimeLimit)
{
    const fs::path svg = sources.path() / "icon.svg";
    write_file(svg, square_svg("#ff0000"));
    // The helper's own child is killed with it: the whole process group goes.
    const fs::path pid_file = sources.path() / "sleeper";
    // The shell starts a sleep in the background, records its PID and waits. Killing only the
    // shell would leave the sleep running.
    svg_icon_set_helper_for_testing(write_script(sources.path() / "hangs",
                                                 "sleep 100 & echo $! > '" + pid_file.string() + "'; wait"));
    svg_icon_set_time_limit_for_testing(300ms);

    const Clock::time_point start = Clock::now();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(svg_icon_png(svg.string(), 16));
    testing::internal::GetCapturedStderr();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_TRUE(our_zombies().empty());
    EXPECT_TRUE(cached(".tmp").empty());
    // Unlike a helper that cannot start, a timeout marks the file as failed.
    EXPECT_EQ(cached(".failed").size(), 1u);

    ASSERT_TRUE(test::wait_until([&] { return !test::read_file(pid_file).empty(); }));
    const pid_t sleeper = std::stoi(test::read_file(pid_file));
    // After the group is killed, the sleep may briefly show as a zombie before whatever adopted it
    // reaps it, so either a gone process or a 'Z' state counts as stopped.
    EXPECT_TRUE(test::wait_until([&] {
        const auto ps = process_state(sleeper);
        return !ps || ps->first == 'Z';
    })) << "the helper's child " << sleeper << " still runs";
}

// The helper's own checks, which the panel's checks before it would hide.
TEST(SvgRender, RefusesBadArgumentsAndFiles)
{
    test::TempDir dir{"vestrik-svg-render"};
    const fs::path good = dir.path() / "good.svg";
    write_file(good, square_svg("#ff0000"));
    const fs::path large = dir.path() / "large.svg";
    write_file(large, square_svg("#ff0000") + "<!--" + std::string(5 << 20, 'x') + "-->");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const fs::path out = dir.path() / "out.png";

    struct Case {
        std::vector<std::string> args;
        bool drawn;
    };
    // The size must be plain decimal in 1 to 512, and an output path is required. The oversized
    // file, the fifo and the directory must each be refused by the helper itself.
    const Case cases[] = {
        {{good.string(), "16", out.string()}, true},
        {{good.string(), "512", out.string()}, true},
        {{good.string(), "0", out.string()}, false},
        {{good.string(), "513", out.string()}, false},
        {{good.string(), "16px", out.string()}, false},
        {{good.string(), "", out.string()}, false},
        {{good.string(), "-16", out.string()}, false},
        {{good.string(), "16"}, false},
        {{large.string(), "16", out.string()}, false},
        {{(dir.path() / "fifo").string(), "16", out.string()}, false},
        {{dir.path().string(), "16", out.string()}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {VESTRIK_SVG_RENDER};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Removing the output first means the existence check reflects this run alone.
        fs::remove(out);
        const test::ProcessResult result = test::run_process(argv);
        std::string shown;
        for (const std::string& arg : c.args)
            shown += " '" + arg.substr(0, 60) + "'";
        EXPECT_EQ(result.exit_status == 0, c.drawn) << shown << ": " << result.stderr_text;
        EXPECT_EQ(fs::exists(out), c.drawn) << shown;
        // The helper writes nothing to stdout in any case, successful or not.
        EXPECT_TRUE(result.stdout_text.empty());
    }
}

}  // namespace
}  // namespace vestrik
