// The main of every gl test program: each test process draws on an X server of its own, started
// here (listing the tests needs none), so gl tests never share a screen or need the user's display.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "support/gl_context.h"

// Mesa unloads its driver when the last context goes; allocations it keeps until exit would then
// show up in the leak check with no module to match the suppressions. Held open, they match.
void keep_gl_driver_loaded() {
    const char* modules[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* m : modules) dlopen(m, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    keep_gl_driver_loaded();
    if (!testing::GTEST_FLAG(list_tests) && !start_private_display()) {
        fprintf(stderr, "gl tests need Xvfb\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    stop_private_display();
    return result;
}
