// Varnok2's hardware report: the facts only Windows can tell.
#include <windows.h>

#include "files/utility.h"

void show_hw_info() {
    double ticks_per_ms = 0;
    LARGE_INTEGER rate;
    if (QueryPerformanceFrequency(&rate)) ticks_per_ms = (double)rate.QuadPart / 1000.0;
    ULONGLONG kb = 0;
    if (!GetPhysicallyInstalledSystemMemory(&kb)) kb = 0;
    show_server_hw_info(ticks_per_ms, (double)kb);
}
