// Micro-benchmarks of the hot paths: text rendering, the blits of coverage and images, icon shrinking,
// the window-id index, and a whole taskbar drawing with 100 buttons (against a private Xvfb that this
// program starts for itself and stops at exit).
#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "gfx/scale.h"
#include "panel/client_tree.h"
#include "panel/slot.h"
#include "panel/taskbar.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vestrik;

constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 24;
const std::string kTitle40 = "Mozilla Firefox - The quick brown fox 40";  // 40 characters

vestrik::Font* default_font()
{
    static vestrik::Font* font = [] {
        font_library_init();
        register_resource(":default", embedded_font_data());
        return font_open(":default", 10);
    }();
    return font;
}

void BM_text_render(benchmark::State& state)
{
    const vestrik::Font& font = *default_font();
    TextBitmap out;
    for (auto _ : state) {
        text_render(font, kTitle40, out);
        benchmark::DoNotOptimize(out.coverage.data());
    }
}
BENCHMARK(BM_text_render);

void BM_draw_coverage(benchmark::State& state)
{
    std::vector<std::uint32_t> dst(kPanelWidth * kPanelHeight);
    std::vector<std::uint8_t> src(kPanelWidth * kPanelHeight);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 7);
    for (auto _ : state) {
        draw_coverage(dst.data(), kPanelWidth, kPanelHeight, 0, 0, src.data(), kPanelWidth, kPanelHeight, 0, 0,
                      0x000000, 0xEDEDED, kPanelWidth, kPanelHeight);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPanelWidth * kPanelHeight);
}
BENCHMARK(BM_draw_coverage);

void BM_draw_image(benchmark::State& state)
{
    std::vector<std::uint32_t> dst(kPanelWidth * kPanelHeight);
    std::vector<std::uint32_t> src(kPanelWidth * kPanelHeight);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint32_t>(i * 2654435761u);  // every alpha and colour
    for (auto _ : state) {
        draw_image(dst.data(), kPanelWidth, kPanelHeight, 0, 0, src.data(), kPanelWidth, kPanelHeight, 0, 0,
                   kPanelWidth, kPanelHeight, 0xEDEDED);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPanelWidth * kPanelHeight);
}
BENCHMARK(BM_draw_image);

void BM_shrink_image(benchmark::State& state)
{
    Image src;
    src.width = 256;
    src.height = 256;
    src.owned.resize(256 * 256);
    for (std::size_t i = 0; i < src.owned.size(); ++i)
        src.owned[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
    for (auto _ : state) {
        auto out = shrink_image(src, 16, 16);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_shrink_image);

// Ids as a server hands them to clients: a client base in the high bits, a counter below.
std::uint64_t window_id(int i)
{
    return 0x1400000u + static_cast<std::uint64_t>(i % 250) + (static_cast<std::uint64_t>(i / 250) << 21);
}

void BM_critbit_find(benchmark::State& state)
{
    CritBitTree<int> tree;
    constexpr int kIds = 1000;
    for (int i = 0; i < kIds; ++i)
        tree.insert(window_id(i), std::make_unique<int>(i));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.find(window_id(i)));
        i = (i + 1) % kIds;
    }
}
BENCHMARK(BM_critbit_find);

// A private Xvfb, started on first use and stopped at exit.
class PrivateServer {
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            setpgid(0, 0);
            freopen("/dev/null", "w", stderr);  // its start-up chatter would break the results table
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid_ < 0 || number.empty())
            return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~PrivateServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// 100 client windows listed on the root, each with a 16 x 16 icon and a title of `title_length`
// characters, made through a connection of their own as other programs would.
class Clients {
public:
    explicit Clients(Display* dpy) : dpy_(dpy)
    {
        const Window root = DefaultRootWindow(dpy_);
        std::vector<unsigned long> icon(2 + 16 * 16, 0xFF3366CCu);
        icon[0] = icon[1] = 16;
        for (int i = 0; i < 100; ++i) {
            const Window w = XCreateSimpleWindow(dpy_, root, 0, 0, 100, 100, 0, 0, 0);
            XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
            windows_.push_back(w);
        }
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(windows_.data()), static_cast<int>(windows_.size()));
        const long desktop = 0;
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    }

    void set_titles(std::size_t length)
    {
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            std::string title = "Window " + std::to_string(i) + " ";
            while (title.size() < length)
                title += "abcdefghij klmnopqrstuvwxyz ";
            title.resize(length);
            XChangeProperty(dpy_, windows_[i], XInternAtom(dpy_, "_NET_WM_NAME", False),
                            XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        }
        XSync(dpy_, False);
    }

private:
    Display* dpy_;
    std::vector<::Window> windows_;
};

struct TaskbarScene {
    PrivateServer server;
    Display* clients_dpy = nullptr;
    std::unique_ptr<Clients> clients;
    bool ok = false;

    TaskbarScene()
    {
        if (!server.start() || !(clients_dpy = XOpenDisplay(nullptr)))
            return;
        clients = std::make_unique<Clients>(clients_dpy);
        clients->set_titles(40);
        if (display_open() != 0)
            return;
        const DisplayState& ds = display_state();
        intern_atoms();
        default_font();
        set_pixel_shifts(ds.red_shift, ds.green_shift, ds.blue_shift);
        const ::Window dock = XCreateSimpleWindow(ds.display, ds.root, 0, 768 - kPanelHeight, kPanelWidth,
                                                  kPanelHeight, 0, 0, 0);
        static PanelSlot slot;
        taskbar_build(dock, kPanelWidth, kPanelHeight, 768 - kPanelHeight, TaskbarSettings{}, &slot);
        XSync(ds.display, False);
        ok = true;
    }

    // Hands every queued event of the panel's connection to its handlers, as the main loop would:
    // title changes reach the client table this way.
    static void drain()
    {
        Display* dpy = display_state().display;
        XSync(dpy, False);
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            dispatch_event(&ev);
        }
    }
};

TaskbarScene& scene()
{
    static TaskbarScene s;
    return s;
}

// One whole drawing of the taskbar with 100 buttons, titles of range(0) characters, range(1) pixels wide:
// the cached client records answer everything but the client list, the desktop and the active window.
void BM_taskbar_draw(benchmark::State& state)
{
    TaskbarScene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    s.clients->set_titles(static_cast<std::size_t>(state.range(0)));
    taskbar_resize(static_cast<int>(state.range(1)), kPanelHeight);
    TaskbarScene::drain();
    for (auto _ : state)
        taskbar_draw();
    state.counters["buttons"] = 100;
}
// Titles of 40 and 4000 characters; a 1024-pixel taskbar, where 100 buttons leave no room for titles,
// and one of 100 full 150-pixel buttons, where every title shows its first 124 pixels.
BENCHMARK(BM_taskbar_draw)
    ->ArgNames({"title", "width"})
    ->Args({40, kPanelWidth})
    ->Args({4000, kPanelWidth})
    ->Args({40, 100 * 151})
    ->Args({4000, 100 * 151})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
