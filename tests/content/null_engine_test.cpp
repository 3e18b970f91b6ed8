// The headless build: the whole engine on the server build's renderer and programs starts up and
// loads a map with no display, and the program carries no OpenGL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/scratch.h"

namespace {

std::string run(Engine& engine, const std::string& command) {
    std::string line = command;
    testing::internal::CaptureStdout();
    engine.console(&line[0]);
    return testing::internal::GetCapturedStdout();
}

// What follows each "Failed to load " up to the end of its line.
std::vector<std::string> failed_loads(const std::string& log) {
    std::vector<std::string> names;
    const std::string mark = "Failed to load ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
        at += mark.size();
        names.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return names;
}

TEST(NullEngine, StartsAndLoadsAMapWithoutADisplay) {
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    ScratchMedia scratch;
    ASSERT_TRUE(scratch.link_content());
    unsetenv("DISPLAY");
    Engine engine;
    unsigned long window = 0;
    char cmdline[] = "Varnok2 ";
    testing::internal::CaptureStdout();
    engine.init(nullptr, &window, cmdline);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Done"), std::string::npos) << log;
    // Nothing fails to load but the HUD icons the content does not carry, each reported by name.
    ASSERT_NE(engine.game, nullptr);
    for (const std::string& failure : failed_loads(log)) {
        bool missing_icon = false;
        for (const icon_t& icon : engine.game->icons)
            if (failure == icon.file) missing_icon = missing_icon || icon.texture == 0;
        EXPECT_TRUE(missing_icon) << "Failed to load " << failure << "\n" << log;
    }

    log = run(engine, "map maps/aggressor.bsp");
    EXPECT_TRUE(engine.bsp.loaded) << log;
    EXPECT_EQ(log.find("Failed to load"), std::string::npos) << "no program failure on the null programs:\n" << log;
    EXPECT_GE(engine.entity_list.size(), (size_t)engine.max_dynamic);
    for (int t = 0; t < 10; t++) engine.step(t);
    engine.render(8.0);
    EXPECT_EQ(engine.renderer.graphics.buffer_bytes, 0) << "the null renderer uploads nothing";
    // The orderly shut-down, without ending the test program.
    engine.shell_quit = [] {};
    testing::internal::CaptureStdout();
    engine.destroy();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Shutting down."), std::string::npos) << log;
}

TEST(NullEngine, ProgramLinksNoOpenGL) {
    char self[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    std::string command = std::string("nm -C '") + self + "' 2>&1; nm -D '" + self + "' 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::string gl, all;
    char line[1024];
    while (fgets(line, sizeof(line), nm)) {
        std::string s(line);
        all += s;
        size_t name = s.rfind(' ');
        std::string symbol = name == std::string::npos ? s : s.substr(name + 1);
        if (symbol.size() > 3 && symbol[0] == 'g' && symbol[1] == 'l' && std::isupper((unsigned char)symbol[2]))
            gl += s;
    }
    pclose(nm);
    EXPECT_NE(all.find("Engine::init"), std::string::npos) << "nm read this program";
    EXPECT_EQ(gl, "");
}

}  // namespace
