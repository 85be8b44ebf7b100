// Xft.dpi from the text of the RESOURCE_MANAGER property, and the factor `scale auto` makes of it.
#include <gtest/gtest.h>

#include "config/part_settings.h"
#include "core/xresources.h"

#include <optional>
#include <string>

namespace vestrik {
namespace {

struct DpiCase {
    std::string text;
    std::optional<double> dpi;
    double scale;   // what scale auto makes of it
};

void PrintTo(const DpiCase& c, std::ostream* out)
{
    *out << testing::PrintToString(c.text);
}

class XresourcesDpi : public testing::TestWithParam<DpiCase> {};

TEST_P(XresourcesDpi, ParsedAndRoundedToQuarters)
{
    const DpiCase& c = GetParam();
    const std::optional<double> dpi = xresources_dpi(c.text);
    EXPECT_EQ(dpi, c.dpi);
    EXPECT_EQ(scale_for_dpi(dpi), c.scale);
}

const std::string kHuge(1000, '9');

INSTANTIATE_TEST_SUITE_P(
    Cases, XresourcesDpi,
    testing::Values(
        // Absent: no property text, or other resources only.
        DpiCase{"", std::nullopt, 1}, DpiCase{"Xft.antialias:\t1\nXft.hinting:\t1\n", std::nullopt, 1},
        // As xrdb writes it, among other resources, and the usual resolutions.
        DpiCase{"Xft.antialias:\t1\nXft.dpi:\t96\nXft.rgba:\trgb\n", 96, 1}, DpiCase{"Xft.dpi:\t120\n", 120, 1.25},
        DpiCase{"Xft.dpi:\t144\n", 144, 1.5}, DpiCase{"Xft.dpi: 192", 192, 2},
        DpiCase{"  Xft.dpi  :  192.0 \r\n", 192, 2},
        // Quarter steps: 110/96 = 1.146 is nearer 1.25 than 1; 100/96 = 1.04 rounds to 1; 72 dpi shrinks.
        DpiCase{"Xft.dpi: 110", 110, 1.25}, DpiCase{"Xft.dpi: 100", 100, 1}, DpiCase{"Xft.dpi: 72", 72, 0.75},
        // The last line naming it wins; comments, directives and other names do not count.
        DpiCase{"Xft.dpi: 96\nXft.dpi: 192\n", 192, 2}, DpiCase{"Xft.dpi: 192\n! Xft.dpi: 96\n#define X 1\n", 192, 2},
        DpiCase{"Xft.dpix: 192\nXXft.dpi: 192\n*dpi: 192\n", std::nullopt, 1},
        // A continued line is one line.
        DpiCase{"Xft.dpi: 1\\\n92\n", 192, 2}, DpiCase{"Xft.dpi: 192\\", std::nullopt, 1},
        // Garbage, and garbage after a good line: the last one counts, so nothing.
        DpiCase{"Xft.dpi: lots\n", std::nullopt, 1}, DpiCase{"Xft.dpi: 192 dpi\n", std::nullopt, 1},
        DpiCase{"Xft.dpi:\n", std::nullopt, 1}, DpiCase{"Xft.dpi 192\n", std::nullopt, 1},
        DpiCase{"Xft.dpi: 192\nXft.dpi: 0x60\n", std::nullopt, 1}, DpiCase{"Xft.dpi: 0\n", std::nullopt, 1},
        DpiCase{"Xft.dpi: -192\n", std::nullopt, 1}, DpiCase{"Xft.dpi: nan\n", std::nullopt, 1},
        DpiCase{"Xft.dpi: inf\n", std::nullopt, 1}, DpiCase{std::string("Xft.dpi: 19\0" "2\n", 14), std::nullopt, 1},
        // Huge: past the double range is garbage; inside it, held at the largest factor. Tiny: the smallest.
        DpiCase{"Xft.dpi: " + kHuge + "\n", std::nullopt, 1}, DpiCase{"Xft.dpi: 1e300\n", 1e300, kScaleMax},
        DpiCase{"Xft.dpi: 100000\n", 100000, kScaleMax}, DpiCase{"Xft.dpi: 1\n", 1, kScaleMin}));

TEST(XresourcesDpi, EveryByteIsTaken)
{
    std::string text;
    for (int b = 0; b < 256; ++b)
        text += static_cast<char>(b);
    EXPECT_EQ(xresources_dpi(text + "\nXft.dpi: 144\n" + text), 144);
    EXPECT_EQ(xresources_dpi(std::string(1 << 20, '\\')), std::nullopt);
}

}  // namespace
}  // namespace vestrik
