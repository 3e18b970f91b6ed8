// A server on oa_dm1 reports itself to a scripted master on loopback after its map loads, and again
// after a map change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "net/master.h"
#include "net/netcode.h"
#include "support/loopback.h"
#include "support/scratch.h"

namespace {

TEST(MasterContent, TheServerReportsAfterEveryMapLoad) {
    ScratchMedia scratch;
    if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
    ASSERT_TRUE(scratch.link_content());
    // Done before init(), so that X11 code finds no display to connect to, even on a desktop.
    unsetenv("DISPLAY");
    Socket master;
    // Port 0 lets the system pick a free port; the number it chose is read back from the socket
    // for the address below.
    ASSERT_EQ(master.bind("127.0.0.1", 0), 0);
    std::string address = loopback(("127.0.0.1:" + std::to_string(master.address.port)).c_str());

    // The capture spans both map loads. The result of bind() is kept and asserted only after the
    // capture ends, since a failed ASSERT returns at once and would leave stdout captured.
    testing::internal::CaptureStdout();
    std::unique_ptr<Engine> e(new Engine());
    unsigned long window = 0;
    char cmdline[] = "Varnok2 ";
    e->init(nullptr, &window, cmdline);
    EXPECT_EQ(e->netcode.master_count, 0u);  // none listed at start-up
    // The list entry points into the string's own buffer, so address must stay alive and unchanged
    // while master_count is 1.
    e->netcode.master_list[0] = &address[0];
    e->netcode.master_count = 1;
    std::string line = "map maps/oa_dm1.bsp";
    e->console(&line[0]);
    const int bound = e->netcode.bind(0);
    std::string change = "map maps/oa_dm2.bsp";
    e->console(&change[0]);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(bound, 0);
    EXPECT_NE(log.find("sent master report to " + address), std::string::npos);

    const char* maps[] = {"maps/oa_dm1.bsp", "maps/oa_dm2.bsp"};
    for (const char* map : maps) {
        SCOPED_TRACE(map);
        uint8_t got[256];
        // Reports wait on the master's socket and are read in map order; the first must name
        // oa_dm1, the second oa_dm2.
        ASSERT_EQ(poll_from(master, got, sizeof(got)), 128);
        const master_record_t r = read_master_record(got);
        EXPECT_EQ(r.type, MASTER_REPORT);
        EXPECT_EQ(r.server_id, e->netcode.qport);
        EXPECT_STREQ(r.host, "Varnok2 Server");
        EXPECT_STREQ(r.map, map);
        EXPECT_EQ(r.players, 0);
        EXPECT_EQ(r.max_players, Netcode::max_clients);
        EXPECT_EQ(r.fraglimit, e->game->fraglimit);
        EXPECT_EQ(r.timelimit, e->game->timelimit);
    }
    testing::internal::CaptureStdout();
    // With the count back at zero, destroy() finds no master listed.
    e->netcode.master_count = 0;
    e->shell_quit = [] {};
    e->destroy();
    testing::internal::GetCapturedStdout();
}

}  // namespace
