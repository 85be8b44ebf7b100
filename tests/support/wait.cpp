/*
 * Polls a predicate with a doubling pause until it holds or the deadline passes, then checks it
 * one last time.
 */
#include "support/wait.h"

#include <thread>

namespace vestrik::test {

bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(pause);
        // The pause doubles from 0.5 ms to 1, 2, 4, 8 and 16 ms, then stays at 20 ms, so a quick
        // condition is seen almost at once and a slow one costs little CPU.
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    return predicate();
}

}  // namespace vestrik::test
