// The whole test harness in one include: private X server and window manager (x_server.h), polling
// waits (wait.h), input, property, geometry and pixel probes (x_probe.h), test clients and root
// message watching (test_client.h), child processes and temporary directories (process.h).
// VESTRIK_BINARY is the path of the built panel, VESTRIK_SOURCE_DIR the source tree.
// Include it before any Xlib header (it brings gtest first; Xlib's None/Bool macros break gtest).
#pragma once

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_client.h"
#include "support/wait.h"
#include "support/x_probe.h"
#include "support/x_server.h"
