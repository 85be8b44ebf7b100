// Surfaces on a server without MIT-SHM: the same pixels on screen, through the connection, silently.
#include "surface_checks.h"

namespace vestrik::test {
namespace {

using PlainSurface = SurfaceTest<false>;

TEST_F(PlainSurface, FallbackIsSilent)
{
    ::testing::internal::CaptureStderr();
    SurfacePtr s = surface_create(10, 10);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s->shared, 0);
    s.reset();
    EXPECT_EQ(pending_detach_count_for_testing(), 0u);
}

TEST_F(PlainSurface, CopiesReachTheScreenAndAreClipped)
{
    check_surface_copies(*this);
}

TEST_F(PlainSurface, HugeSizesAreCutToTheLimits)
{
    check_surface_limits();
}

TEST_F(PlainSurface, ExposureIsRepairedFromTheSurface)
{
    check_expose_repaint(*this);
}

}  // namespace
}  // namespace vestrik::test
