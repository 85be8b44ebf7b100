// Test harness: waiting for a condition by polling it until a deadline, never by a fixed sleep.
//
//   ASSERT_TRUE(wait_until([&] { return window_mapped(dpy, w); }));          // default 30 s
//   EXPECT_FALSE(wait_until([&] { return moved(); }, std::chrono::milliseconds(1500)));
//
// A deadline bounds a wait that ends as soon as its condition holds, so it costs nothing when the
// program is right and only has to outlast a loaded machine: the default is generous. A short one
// belongs only where a test asserts that something does not happen.
#pragma once

#include <chrono>
#include <functional>

namespace vestrik::test {

inline constexpr std::chrono::milliseconds kDefaultDeadline{30000};

// Calls predicate every few milliseconds until it returns true (-> true) or timeout passes (-> false).
// The predicate is always evaluated at least once, and once more after the deadline.
bool wait_until(const std::function<bool()>& predicate,
                std::chrono::milliseconds timeout = kDefaultDeadline);

}  // namespace vestrik::test
