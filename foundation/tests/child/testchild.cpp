// A small program the process tests launch to act as the other side of
// their inter-process cases:
//   testchild wait-event NAME   prints "ready", waits for the named event once,
//                               prints "released" and exits 0
//   testchild hold-event NAME   sets the named event, prints "ready" and
//                               sleeps until it is killed
// It ends by itself after a while, so a failed test leaves nothing behind.

#include "kivo/namedevent.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    alarm(30);
    if (argc != 3)
        return 2;
    Kivo::NamedEvent event(argv[2]);
    if (std::strcmp(argv[1], "wait-event") == 0)
    {
        std::printf("ready\n");
        std::fflush(stdout);
        event.wait();
        std::printf("released\n");
        return 0;
    }
    if (std::strcmp(argv[1], "hold-event") == 0)
    {
        event.set();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    return 2;
}
