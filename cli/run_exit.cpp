#include "run_exit.h"

#include <cstdio>
#include <unistd.h>

#include "browser/engine/engine_reaper.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFullTeardown = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFullTeardown = true;
#else
constexpr bool kFullTeardown = false;
#endif
#else
constexpr bool kFullTeardown = false;
#endif

// As long as the program's end has always waited for its engines.
constexpr int kEngineDeadlineMs = 5000;

}  // namespace

int LeaveRun(int code)
{
    EngineReaper::ReapAll(kEngineDeadlineMs);
    std::fflush(stdout);
    std::fflush(stderr);
    if (!kFullTeardown)
        ::_exit(code);
    return code;
}
