/*
 * Creates a spacer part: an input-only child of the dock window, sized through
 * panel_drawable_size. It keeps a fixed width, or, when it stretches, starts at 0 and takes
 * whatever width the layout passes to resize.
 */
#include "panel/spacer.h"

#include "core/display.h"
#include "panel/layout.h"

namespace vestrik {
namespace {

class Spacer final : public Part {
public:
    // An input-only window: it holds the place and shows the dock window's background through it.
    Spacer(const PartContext& context, bool stretches, int width)
        : stretches_(stretches), width_(stretches ? 0 : width), height_(context.height)
    {
        const DisplayState& ds = display_state();
        XSetWindowAttributes attributes{};
        // An InputOnly window must have border width 0 and depth 0, hence the zeros and
        // CopyFromParent.
        window_ = XCreateWindow(ds.display, context.dock, 0, 0, panel_drawable_size(width_),
                                panel_drawable_size(height_), 0, 0, InputOnly, CopyFromParent, 0, &attributes);
        XMapWindow(ds.display, window_);
    }

    ::Window window() const override { return window_; }
    int width() const override { return width_; }
    bool stretches() const override { return stretches_; }
    void resize(int width) override
    {
        // The height stays the one from the context; only the width follows the layout.
        width_ = width;
        XResizeWindow(display_state().display, window_, panel_drawable_size(width_), panel_drawable_size(height_));
    }

private:
    bool stretches_;
    int width_;
    int height_;
    ::Window window_ = 0;
};

}  // namespace

std::unique_ptr<Part> spacer_new(const PartContext& context, bool stretches, int width)
{
    return std::make_unique<Spacer>(context, stretches, width);
}

}  // namespace vestrik
