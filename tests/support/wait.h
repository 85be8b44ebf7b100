// Test harness: waiting for a condition by polling it until a deadline, never by a fixed sleep.
//
//   ASSERT_TRUE(wait_until([&] { return window_mapped(dpy, w); }));          // default 5 s
//   ASSERT_TRUE(wait_until([&] { ... }, std::chrono::milliseconds(500)));
#pragma once

#include <chrono>
#include <functional>

namespace vestrik::test {

inline constexpr std::chrono::milliseconds kDefaultDeadline{5000};

// Calls predicate every few milliseconds until it returns true (-> true) or timeout passes (-> false).
// The predicate is always evaluated at least once, and once more after the deadline.
bool wait_until(const std::function<bool()>& predicate,
                std::chrono::milliseconds timeout = kDefaultDeadline);

}  // namespace vestrik::test
