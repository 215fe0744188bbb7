#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Enough for the scheduler to favour the window's thread by a wide margin, not so much that the
// work starves when the window is idle.
constexpr int BackgroundNiceness = 5;

} // namespace

void LowerCurrentThreadPriority()
{
    // On Linux the nice value belongs to the thread (the thread ID names it), and threads it
    // creates inherit it.
    const id_t thread = id_t(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return;
    setpriority(PRIO_PROCESS, thread, current + BackgroundNiceness < 19 ? current + BackgroundNiceness : 19);
}
