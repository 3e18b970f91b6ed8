// Network play on loopback: a headless server hosting oa_dm1 and clients in the same test program
// (each an Engine of its own on the null bodies), and scripted peers speaking the protocol by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/net_state.h"
#include "game/player.h"
#include "game/quake3.h"
#include "game/trigger.h"
#include "net/netcode.h"
#include "physics/rigidbody.h"
#include "support/content_net_engine.h"
#include "support/loopback.h"
#include "support/scratch.h"

namespace {

// Time as the engines see it. It stands still until a test or ticks() adds to it, so waits and
// silences measured on it come out the same on a fast or a slow machine. Netplay::SetUp puts it
// back to 1000.
uint32_t fake_ms = 1000;
uint32_t fake_clock() { return fake_ms; }

const char* const map_name = "maps/oa_dm1.bsp";

std::unique_ptr<Engine> start_engine(const char* name) { return start_net_engine(name, fake_clock); }

// console() takes a writable char pointer, so the command is copied first; the copy ends with this
// call and must not be kept by anything the command starts.
void run(Engine& e, const std::string& command) {
    std::string line = command;
    e.console(&line[0]);
}

// Counts whole rows that match exactly. chatmsg is one log for the test program, shared by the
// engines in it, which is why a line shown by the server and by one client counts as 2.
int chat_rows(const char* line) {
    int n = 0;
    for (int k = 0; k < chatmsg.size(); k++)
        if (strcmp(chatmsg.row(k), line) == 0) n++;
    return n;
}

// A peer that speaks the client packet by hand.
struct Peer {
    Socket socket;
    uint16_t qport;
    // The one-argument send raises this before use, so a peer's first packet goes out as 101.
    uint16_t sequence = 100;
    // The extra byte lets a datagram above the limit show up as longer than max_server_packet
    // instead of being cut to a legal length.
    uint8_t buffer[max_server_packet + 1];
    server_packet_t reply;

    Peer(int port, uint16_t q) : qport(q) { EXPECT_EQ(socket.connect(loopback("127.0.0.1"), port), 0); }
    // The packet's sequence and the text's stamp are given apart, so a test can carry an old text
    // in a newer packet. A null text leaves the reliable block at size 0. The packet is static and
    // keeps its contents between calls, so the header is cleared and each field the server reads
    // is set again.
    void send(const char* text, uint16_t seq, uint16_t stamp) {
        static client_packet_t p;
        p.header = clientmsg_t{};
        p.header.qport = qport;
        p.header.sequence = seq;
        p.header.count = 1;
        p.header.up[1] = 1.0f;
        p.header.forward[2] = -1.0f;
        p.keys[0] = 0;
        if (text)
            set_reliable(p.reliable, stamp, text);
        else
            p.reliable.size = 0;
        uint8_t out[max_client_packet];
        size_t n = write_client_packet(p, out, sizeof(out));
        ASSERT_GT(n, 0u);
        socket.send((const char*)out, (int)n);
    }
    // Uses the new sequence as the stamp too, so a text sent this way counts as a new one even
    // when its words repeat.
    void send(const char* text) {
        sequence++;
        send(text, sequence, sequence);
    }
    // The reliable texts of every packet waiting, in order.
    std::vector<std::string> texts() {
        // Empties the socket, stopping at the first recv that yields nothing. Packets that do not
        // parse or carry no text are passed over, and reply is left holding whatever was read
        // last.
        std::vector<std::string> out;
        for (;;) {
            long n = socket.recv((char*)buffer, (int)sizeof(buffer));
            if (n <= 0) break;
            if (read_server_packet(buffer, (size_t)n, reply) && reliable_present(reply.reliable))
                out.push_back(reply.reliable.text);
        }
        return out;
    }
};

bool contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// One server and its clients run on a single thread and move only when a test calls ticks() or
// pump(). The engines share the fake clock, the chat log and the tick number, and an entity has
// the same index in the server's list and in a client's.
class Netplay : public ::testing::Test {
public:
    ScratchMedia scratch;
    std::unique_ptr<Engine> server;
    std::vector<std::unique_ptr<Engine>> clients;
    int port = 0;
    int tick = 0;

    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
        ASSERT_TRUE(scratch.link_content());
        // With DISPLAY unset, nothing in this process can find an X display through the
        // environment.
        unsetenv("DISPLAY");
        fake_ms = 1000;
        testing::internal::CaptureStdout();
        server = start_engine("Host");
        run(*server, std::string("map ") + map_name);
        // Port 0 lets the system pick a free one, so test programs running side by side do not
        // collide; the number it chose is read back from the socket below.
        int bound = server->netcode.bind(0);
        // The capture ends before the asserts. A failed assert returns at once, and GoogleTest
        // aborts the program if a second capture starts while one is open, as the one in TearDown
        // would.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(server->bsp.loaded);
        ASSERT_EQ(bound, 0);
        port = server->netcode.socket.address.port;
        ASSERT_GT(port, 0);
    }
    // Runs after a skipped or failed SetUp as well, when server may still be null and clients
    // empty. The clients go first, while the server they talk to still exists.
    void TearDown() override {
        testing::internal::CaptureStdout();
        for (auto& c : clients) {
            // Replaced by an empty function before destroy(), so a quit asked for during the
            // teardown does nothing to the test program.
            c->shell_quit = [] {};
            c->destroy();
        }
        if (server) {
            server->shell_quit = [] {};
            server->destroy();
        }
        testing::internal::GetCapturedStdout();
    }
    // Lets the server read what has arrived without a tick: no step is run and the clock does not
    // move. It is static because connect_pump is a plain function with a data pointer, which must
    // be the fixture.
    static void pump(void* data) {
        Netplay* t = (Netplay*)data;
        Engine::receive_capped([&] { return t->server->netcode.server_recv(); });
    }
    // The connect command waits for the server's answer inside console(), and both live on this
    // thread, so the pump must be set before the command runs or nobody would answer. The sequence
    // is set before it too, so the first packet already carries it. The returned reference stays
    // good when later joins grow the vector, because the vector holds pointers. Callers capture
    // stdout around the call.
    Engine& join(const char* name, int start_sequence = 0) {
        clients.push_back(start_engine(name));
        Engine& c = *clients.back();
        c.netcode.sequence = start_sequence;
        c.netcode.connect_pump = pump;
        c.netcode.connect_pump_data = this;
        char address[64];
        snprintf(address, sizeof(address), "connect 127.0.0.1:%d", port);
        // Skips the 8 characters of "connect " to hand the helper just the address and port.
        loopback(address + 8);
        run(c, address);
        return c;
    }
    // Ticks of every engine, the server first; the clock moves by the step's 8 ms.
    void ticks(int n) {
        for (int k = 0; k < n; k++) {
            tick++;
            fake_ms += 8;
            // The server steps first, so the state it sends in this tick is already waiting when
            // the clients step. A client without a map, such as one just kicked, is passed over.
            // 60 ticks move the clock by 480 ms.
            server->step(tick);
            for (auto& c : clients)
                if (c->bsp.loaded) c->step(tick);
        }
    }
    // Opens a capture of its own, so it must not be called while another one is open; code that
    // already captures calls ticks() directly.
    std::string quiet_ticks(int n) {
        testing::internal::CaptureStdout();
        ticks(n);
        return testing::internal::GetCapturedStdout();
    }
    // Every entity whose record the server sends has the same state on the client.
    void expect_converged(Engine& c) {
        // Walks the map's entities, from max_dynamic up, by their common index. An entity missing
        // on either side is skipped. One with a trigger on both sides is judged by its hidden flag
        // alone, other bodies by position. Players are left out here, and the tests check them
        // with wider bounds where they need to.
        std::vector<Entity*>& a = server->entity_list;
        std::vector<Entity*>& b = c.entity_list;
        ASSERT_EQ(a.size(), b.size());
        int compared = 0;
        for (size_t i = (size_t)server->max_dynamic; i < a.size(); i++) {
            if (!a[i] || !b[i]) continue;
            if (a[i]->trigger && b[i]->trigger) {
                EXPECT_EQ(a[i]->trigger->hidden, b[i]->trigger->hidden) << "entity " << i;
                compared++;
            } else if (a[i]->rigid && b[i]->rigid && !a[i]->player) {
                EXPECT_LT((a[i]->position - b[i]->position).magnitude(), 0.01f) << "entity " << i;
                compared++;
            }
        }
        // Keeps the check from passing on nothing: without it, two lists where hardly any entity
        // could be compared would count as converged.
        EXPECT_GT(compared, 10);
    }
};

TEST_F(Netplay, AClientJoinsPlaysChatsAndIsKicked) {
    testing::internal::CaptureStdout();
    Engine& c = join("Alice");
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(c.netcode.client) << log;
    ASSERT_TRUE(c.bsp.loaded) << log;
    EXPECT_STREQ(c.bsp.map_name, map_name);
    EXPECT_EQ(c.find_type(ENT_LOCAL_PLAYER, 0), -1) << "a client's player comes from the server's list";
    log = quiet_ticks(60);

    ASSERT_EQ(server->netcode.clients.size(), 1u) << log;
    // The index is taken from the server's client record and then used in both lists, so it also
    // proves that the two sides number the entities alike.
    const int mine = server->netcode.clients[0]->entity;
    ASSERT_GE(mine, 0);
    EXPECT_EQ(server->entity_list[(size_t)mine]->ent_type, ENT_NET_CLIENT);
    EXPECT_STREQ(server->entity_list[(size_t)mine]->player->name, "Alice");
    EXPECT_EQ(c.netcode.own_entity, mine) << log;
    EXPECT_EQ(c.find_type(ENT_LOCAL_PLAYER, 0), mine);
    // The host's own player shows on the client as a remote player.
    const int host = server->find_type(ENT_LOCAL_PLAYER, 0);
    ASSERT_GE(host, 0);
    EXPECT_EQ(c.entity_list[(size_t)host]->ent_type, ENT_REMOTE_PLAYER);
    EXPECT_STREQ(c.entity_list[(size_t)host]->player->name, "Host");
    expect_converged(c);

    // The player the client steers moves on the server, and the client's copy follows.
    const vec3 start = server->entity_list[(size_t)mine]->position;
    // Held for 100 ticks, which is 800 ms, then released for 10 more so the last movement reaches
    // the client before the two positions are compared.
    c.input.moveup = 1;
    quiet_ticks(100);
    c.input.moveup = 0;
    quiet_ticks(10);
    const vec3 moved = server->entity_list[(size_t)mine]->position;
    EXPECT_GT((moved - start).magnitude(), 20.0f) << "the client's keys move its player on the server";
    // A wide bound on purpose: the client's copy of a moving player may trail the server's, unlike
    // the resting bodies held to 0.01 in expect_converged.
    EXPECT_LT((c.entity_list[(size_t)mine]->position - moved).magnitude(), 30.0f);

    // Chat both ways; two lines queued before any acknowledgement each arrive once.
    char first[] = "first line", second[] = "second line";
    c.netcode.chat(nullptr, first);
    c.netcode.chat(nullptr, second);
    quiet_ticks(40);
    EXPECT_EQ(chat_rows("Alice: first line"), 2) << "shown once by the server and once by the client";
    EXPECT_EQ(chat_rows("Alice: second line"), 2);
    run(*server, "say \"hello <data> there\"");
    quiet_ticks(40);
    EXPECT_EQ(chat_rows("Host: hello data there"), 2) << "tags are stripped before relaying";
    EXPECT_STREQ(c.netcode.last_chat, "Host: hello data there");

    // Kicked: the client leaves its map, the server frees the player.
    testing::internal::CaptureStdout();
    // The argument is a place in the client list, not an entity index. The client learns of the
    // kick from a packet, so it needs the ticks that follow before its own state can be checked.
    server->netcode.kick(0);
    log = testing::internal::GetCapturedStdout();
    quiet_ticks(5);
    EXPECT_TRUE(server->netcode.clients.empty());
    // The entity itself stays in the list with its player and body gone, so the indices of the
    // others do not shift.
    EXPECT_EQ(server->entity_list[(size_t)mine]->player, nullptr);
    EXPECT_EQ(server->entity_list[(size_t)mine]->rigid, nullptr);
    EXPECT_FALSE(c.netcode.client);
    EXPECT_FALSE(c.bsp.loaded) << log;

    // It connects again and plays on.
    char address[64];
    // The same engine connects a second time, not through join(), which would make a new one. Its
    // connect_pump is still set from the first join.
    snprintf(address, sizeof(address), "connect 127.0.0.1:%d", port);
    testing::internal::CaptureStdout();
    run(c, address);
    ticks(60);
    log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(server->netcode.clients.size(), 1u) << log.substr(0, 2000);
    EXPECT_TRUE(c.bsp.loaded);
    // Read afresh, because nothing here promises the player the same entity as before the kick.
    const int again = server->netcode.clients[0]->entity;
    EXPECT_EQ(c.netcode.own_entity, again);
    EXPECT_EQ(c.find_type(ENT_LOCAL_PLAYER, 0), again);
    expect_converged(c);
}

TEST_F(Netplay, ASessionRunsPastTheSequenceWrap) {
    // The counter in the engine is wider than the 16 bits in the packet. Starting at 65336, one
    // packet a tick for 450 ticks brings it to about 65786, while the number in the packet passes
    // 65535 and starts again from 0.
    server->netcode.sequence = 65536 - 200;
    testing::internal::CaptureStdout();
    Engine& c = join("Wrap", 65536 - 150);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(c.netcode.client);
    std::string log = quiet_ticks(450);
    EXPECT_GT(server->netcode.sequence, 65536 + 200);
    EXPECT_GT(c.netcode.sequence, 65536 + 200);
    ASSERT_EQ(server->netcode.clients.size(), 1u) << log.substr(0, 2000);
    EXPECT_TRUE(c.netcode.client);
    // A plain less-than on the 16-bit numbers would take the packets after the wrap for old ones
    // and count them here, on the server or, in the next check, on the client.
    EXPECT_EQ(server->netcode.stats.old_packets, 0);
    EXPECT_EQ(c.netcode.stats.old_packets, 0);
    expect_converged(c);
    char line[] = "after the wrap";
    c.netcode.chat(nullptr, line);
    quiet_ticks(40);
    EXPECT_EQ(chat_rows("Wrap: after the wrap"), 2);
}

// A second program that cannot have the server's port gives up its whole map, not just the file.
TEST_F(Netplay, AFailedBindUnloadsTheWholeMap) {
    testing::internal::CaptureStdout();
    clients.push_back(start_engine("Second"));
    Engine& second = *clients.back();
    run(second, std::string("map ") + map_name);
    // The map and its entities are checked before the bind, so that finding them gone afterwards
    // can only come from the failed bind.
    ASSERT_TRUE(second.bsp.loaded);
    ASSERT_FALSE(second.entity_list.empty());
    const int bound = second.netcode.bind(port);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(bound, -1);
    EXPECT_FALSE(second.netcode.server);
    EXPECT_FALSE(second.bsp.loaded);
    EXPECT_TRUE(second.entity_list.empty()) << "the entities go with the map";
    EXPECT_EQ(second.graph.size(), 0) << "and so does the navigation graph";
}

// Drops every third state packet the client would read, and every one while `dropping`.
int lossy_count = 0;
bool dropping = false;
// Stands in for the client's own reading of the socket. True means a datagram was taken, even if
// it was then dropped, so the caller goes on reading; false means nothing is waiting. The counter
// rises before the test, so packets 3, 6, 9 and so on are lost, and it keeps rising while dropping
// is set.
bool lossy_receive(Netcode& n) {
    static uint8_t buffer[max_server_packet + 1];
    if (!n.socket.is_open()) return false;
    long got = n.socket.recv((char*)buffer, (int)sizeof(buffer));
    if (got <= 0) return false;
    if (++lossy_count % 3 == 0 || dropping) return true;
    n.client_handle(buffer, (size_t)got);
    return true;
}

TEST_F(Netplay, ALateJoinerAndALossyClientConverge) {
    quiet_ticks(50);
    // An item taken before the join, and a second client losing packets.
    int item = -1;
    // Takes the first entity with a trigger; the same index is then looked up in both clients.
    for (size_t i = (size_t)server->max_dynamic; i < server->entity_list.size(); i++)
        if (server->entity_list[i] && server->entity_list[i]->trigger) {
            item = (int)i;
            break;
        }
    ASSERT_GE(item, 0);
    // Taken: hidden until its countdown brings it back, long after this test.
    server->entity_list[(size_t)item]->trigger->hidden = true;
    server->entity_list[(size_t)item]->trigger->countdown = 1e6f;
    quiet_ticks(50);
    testing::internal::CaptureStdout();
    Engine& late = join("Late");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(late.bsp.loaded);
    quiet_ticks(60);
    EXPECT_TRUE(late.entity_list[(size_t)item]->trigger->hidden) << "a late joiner sees the taken item hidden";
    expect_converged(late);

    testing::internal::CaptureStdout();
    Engine& lossy = join("Lossy");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(lossy.bsp.loaded);
    // Set after the join, so the connection itself is made without losses and only the play that
    // follows suffers them.
    lossy.netcode.receive_source = lossy_receive;
    quiet_ticks(60);
    // A change whose packets are all lost, then nothing changes again: it must still arrive.
    dropping = true;
    // The flag changes once and then rests. A server that sent a change only in the tick it
    // happened would leave the lossy client with the old value for good, so this passes only if
    // the state is sent again until it has arrived.
    server->entity_list[(size_t)item]->trigger->hidden = false;
    quiet_ticks(3);
    dropping = false;
    quiet_ticks(60);
    EXPECT_FALSE(lossy.entity_list[(size_t)item]->trigger->hidden);
    expect_converged(lossy);
    expect_converged(late);
    ASSERT_EQ(server->netcode.clients.size(), 2u);
    // Each sees the other, as a remote player under the name it chose.
    const int late_entity = late.netcode.own_entity, lossy_entity = lossy.netcode.own_entity;
    ASSERT_GE(late_entity, 0);
    ASSERT_GE(lossy_entity, 0);
    EXPECT_NE(late_entity, lossy_entity);
    ASSERT_NE(late.entity_list[(size_t)lossy_entity]->player, nullptr);
    EXPECT_EQ(late.entity_list[(size_t)lossy_entity]->ent_type, ENT_REMOTE_PLAYER);
    EXPECT_STREQ(late.entity_list[(size_t)lossy_entity]->player->name, "Lossy");
    ASSERT_NE(lossy.entity_list[(size_t)late_entity]->player, nullptr);
    EXPECT_EQ(lossy.entity_list[(size_t)late_entity]->ent_type, ENT_REMOTE_PLAYER);
    EXPECT_STREQ(lossy.entity_list[(size_t)late_entity]->player->name, "Late");
}

TEST_F(Netplay, ScriptedPeersMeetTheLimitsAndTheRemoteConsole) {
    // Eight peers join by hand; the ninth is refused by connect and by a bare player text.
    std::vector<std::unique_ptr<Peer>> peers;
    testing::internal::CaptureStdout();
    for (int k = 0; k < 8; k++) {
        // The peers share one IP address; each has its own socket and its own qport, 500 to 507.
        peers.emplace_back(new Peer(port, (uint16_t)(500 + k)));
        peers.back()->send("<connect/>");
        // No ticks run in this part of the test, so the server sees a packet only when it is
        // pumped, and the pump must come before the reply is read.
        pump(this);
        std::vector<std::string> t = peers.back()->texts();
        EXPECT_TRUE(contains(t, std::string("<map>") + map_name + "</map>"));
        char name[32];
        snprintf(name, sizeof(name), "<player \"Peer%d\"/>", k);
        peers.back()->send(name);
        pump(this);
    }
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(server->netcode.clients.size(), 8u) << log;
    Peer ninth(port, 999);
    testing::internal::CaptureStdout();
    ninth.send("<connect/>");
    pump(this);
    EXPECT_TRUE(contains(ninth.texts(), "full"));
    ninth.send("<player \"Ninth\"/>");
    pump(this);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(ninth.texts(), "full"));
    EXPECT_EQ(server->netcode.clients.size(), 8u) << "no ninth client record, however it asks";

    // getinfo answers anyone.
    testing::internal::CaptureStdout();
    ninth.send("getinfo");
    pump(this);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(ninth.texts(), std::string("/map ") + map_name + "/players 8/"));
    for (const char* unanswered : {"getstatus", "getchallenge"}) {
        testing::internal::CaptureStdout();
        ninth.send(unanswered);
        pump(this);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ninth.texts().empty()) << unanswered;
    }

    // The remote console: off without a password, then right, wrong, unconnected, too fast and
    // not a server command. A command that ran is seen by its effect on the host name.
    Peer& admin = *peers[0];
    // One remote console attempt. A null password means the server has none set, although the
    // packet still sends one. wait_ms passes on the clock before the text goes out, and runs tells
    // whether the host name should change.
    struct RconCase {
        const char* what;
        Peer* from;
        const char* password;
        const char* command;
        uint32_t wait_ms;
        bool runs;
    };
    // The order matters: the case sent too soon must come straight after the one that ran, 10 ms
    // later, while the others wait 2000 ms so that their result does not depend on the limit.
    const RconCase cases[] = {
        {"no password set", &admin, nullptr, "sv_hostname \"Unset\"", 2000, false},
        {"right password", &admin, "s3cret", "sv_hostname \"Renamed\"", 2000, true},
        {"too soon after the last", &admin, "s3cret", "sv_hostname \"Soon\"", 10, false},
        {"wrong password", &admin, "guess", "sv_hostname \"Wrong\"", 2000, false},
        {"unconnected sender", &ninth, "s3cret", "sv_hostname \"Stranger\"", 2000, false},
        {"not a server command", &admin, "s3cret", "screenshot", 2000, false},
        {"a file command", &admin, "s3cret", "record x.dm", 2000, false},
    };
    for (const RconCase& rc : cases) {
        // The server's password is the same in all the cases that have one; a wrong guess goes
        // only into the packet.
        if (rc.password) snprintf(server->netcode.rcon_password, sizeof(server->netcode.rcon_password), "%s", "s3cret");
        else server->netcode.rcon_password[0] = '\0';
        // Put back before each attempt, so a name changed by an earlier case cannot be taken for
        // the effect of this one.
        snprintf(server->netcode.sv_hostname, sizeof(server->netcode.sv_hostname), "Before");
        fake_ms += rc.wait_ms;
        char text[128];
        snprintf(text, sizeof(text), "rcon %s %s", rc.password ? rc.password : "s3cret", rc.command);
        testing::internal::CaptureStdout();
        rc.from->send(text);
        pump(this);
        log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(strcmp(server->netcode.sv_hostname, "Before") != 0, rc.runs) << rc.what << "\n" << log;
        EXPECT_EQ(log.find("s3cret"), std::string::npos) << rc.what << ": the password reached the log";
        EXPECT_EQ(log.find("guess"), std::string::npos) << rc.what;
    }

    // An old or repeated packet is dropped; a text runs once however many packets carry it.
    const uint16_t seq = ++admin.sequence;
    testing::internal::CaptureStdout();
    admin.send("<chat>Peer0: once</chat>", seq, seq);
    admin.send("<chat>Peer0: once</chat>", seq, seq);
    admin.send("<chat>Peer0: once</chat>", (uint16_t)(seq + 1), seq);
    // Moves the peer's counter past the numbers used by hand, so its next ordinary send is not
    // dropped as old.
    admin.sequence = (uint16_t)(seq + 1);
    pump(this);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chat_rows("Peer0: once"), 1) << log;
    EXPECT_NE(log.find("Got old client packet"), std::string::npos);

    // Silence: after 91 seconds, not 90, every silent peer goes in one pass.
    for (size_t k = 0; k < peers.size(); k++) peers[k]->send(nullptr);
    pump(this);
    fake_ms += 90000;
    for (size_t k = 2; k < peers.size(); k++) peers[k]->send(nullptr);
    pump(this);
    testing::internal::CaptureStdout();
    // The silence is judged when the server sends, so calling server_send() alone is enough to
    // test it, without a full step.
    server->netcode.server_send();
    EXPECT_EQ(server->netcode.clients.size(), 8u);
    fake_ms += 1000;
    server->netcode.server_send();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(server->netcode.clients.size(), 6u) << "the two silent peers went, the others stayed";
}

TEST_F(Netplay, ARecordedMatchPlaysBackTickForTick) {
    const int host = server->find_type(ENT_LOCAL_PLAYER, 0);
    ASSERT_GE(host, 0);
    testing::internal::CaptureStdout();
    run(*server, "record match.dem");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(server->recording);
    // Set after the recording starts, so the whole movement lies inside it.
    server->input.moveup = 1;
    std::vector<vec3> recorded;
    for (int k = 0; k < 80; k++) {
        quiet_ticks(1);
        // One position after each tick: entry 0 is the state after the first recorded tick, which
        // the viewer must show after its own first step.
        recorded.push_back(server->entity_list[(size_t)host]->position);
    }
    testing::internal::CaptureStdout();
    run(*server, "stop");
    testing::internal::GetCapturedStdout();
    ASSERT_GT((recorded.back() - recorded.front()).magnitude(), 10.0f) << "the host moved while recording";

    testing::internal::CaptureStdout();
    // Kept among the clients so that TearDown destroys it, though it never connects. It is stepped
    // by hand below, because ticks() would move the server as well.
    clients.push_back(start_engine("Viewer"));
    Engine& viewer = *clients.back();
    run(viewer, "play match.dem");
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(viewer.playback) << log;
    ASSERT_TRUE(viewer.bsp.loaded);
    testing::internal::CaptureStdout();
    size_t matched = 0;
    for (size_t k = 0; k < recorded.size(); k++) {
        viewer.step(viewer.tick + 1);
        // A playback that ends early unloads the map, and the entity looked up next would be gone;
        // the count of matches then falls short and fails the test.
        if (!viewer.bsp.loaded) break;
        const Entity* e = viewer.entity_list[(size_t)host];
        if ((e->position - recorded[k]).magnitude() < 0.01f) matched++;
    }
    viewer.step(viewer.tick + 1);  // past the last frame: the playback ends
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(matched, recorded.size()) << log.substr(0, 2000);
    EXPECT_FALSE(viewer.playback);
    EXPECT_NE(log.find("Invalid frame"), std::string::npos);
}

// A full server under load: eight scripted clients send their input every tick, a fifth of the
// state packets they would read are lost on the way, and every client stays in and keeps up. The
// server's tick time and the bytes each client gets a second are the bench figures.
TEST_F(Netplay, EightClientsUnderLossKeepUp) {
    // 7500 ticks of 8 ms are 60 seconds of game time; the variable makes the run longer or
    // shorter, and the limits below scale with it.
    const int ticks_run = getenv("VARNOK_NET_LOAD_TICKS") ? atoi(getenv("VARNOK_NET_LOAD_TICKS")) : 7500;  // a minute of play
    std::vector<std::unique_ptr<Peer>> peers;
    testing::internal::CaptureStdout();
    for (int k = 0; k < Netcode::max_clients; k++) {
        peers.emplace_back(new Peer(port, (uint16_t)(700 + k)));
        char name[32];
        snprintf(name, sizeof(name), "<player \"Load%d\"/>", k);
        peers.back()->send(name);
        pump(this);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(server->netcode.clients.size(), (size_t)Netcode::max_clients);
    // The newest state packet each peer has read, sent back as its ack. It moves only forward, so
    // a packet arriving late cannot turn it back, and a lost one is neither acknowledged nor
    // counted as taken.
    std::vector<uint16_t> acked(peers.size(), 0);
    std::vector<int> taken(peers.size(), 0);
    // A fixed seed for the small generator below, so the run of random numbers that picks the
    // losses is the same each time.
    unsigned lost = 12345;
    double tick_seconds = 0, worst = 0;
    long long bytes = 0;
    testing::internal::CaptureStdout();
    for (int t = 0; t < ticks_run; t++) {
        for (size_t k = 0; k < peers.size(); k++) {
            Peer& p = *peers[k];
            for (;;) {
                long n = p.socket.recv((char*)p.buffer, (int)sizeof(p.buffer));
                if (n <= 0) break;
                // The choice uses the bits from 16 up, because the low bits of a generator of this
                // kind repeat after very few steps.
                lost = lost * 1103515245u + 12345u;
                if ((lost >> 16) % 5 == 0) continue;  // the proxy's fifth
                if (!read_server_packet(p.buffer, (size_t)n, p.reply)) continue;
                if (sequence_newer(p.reply.header.sequence, acked[k])) acked[k] = p.reply.header.sequence;
                taken[k]++;
            }
            static client_packet_t in;
            in.header = clientmsg_t{};
            in.header.qport = p.qport;
            in.header.sequence = ++p.sequence;
            in.header.ack = acked[k];
            in.header.up[1] = 1.0f;
            in.header.forward[2] = -1.0f;
            in.header.count = 1;
            // The keys change every 50 ticks, which is 0.4 seconds, and neighbouring peers hold
            // opposite ones. At tick 0 peer 0 moves left and peer 1 up; at tick 50 they swap.
            in.keys[0] = (t / 50 + (int)k) % 2 ? KEY_MOVEUP : KEY_MOVELEFT;
            in.reliable.size = 0;
            uint8_t out[max_client_packet];
            size_t n = write_client_packet(in, out, sizeof(out));
            p.socket.send((const char*)out, (int)n);
        }
        // Real time, not the fake clock, and only around the server's step, so the work of the
        // scripted peers is not part of the figure.
        const auto start = std::chrono::steady_clock::now();
        tick++;
        fake_ms += 8;
        server->step(tick);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tick_seconds += took;
        if (took > worst) worst = took;
        for (client_t* c : server->netcode.clients) bytes += c->bytes_sent;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(server->netcode.clients.size(), (size_t)Netcode::max_clients) << "nobody dropped out";
    // With a fifth lost, a peer sent one packet a tick reads about 6000 of 7500. The bar is 4500,
    // which leaves room for chance and still fails a peer that the server stops feeding.
    for (size_t k = 0; k < peers.size(); k++)
        EXPECT_GT(taken[k], ticks_run * 6 / 10) << "peer " << k << " kept up through the losses";
    const double mean_ms = tick_seconds / ticks_run * 1000.0;
    // The total over all peers, divided by their number and by the seconds of game time, 60 for
    // the default run.
    const double per_client_second = (double)bytes / (double)peers.size() / (ticks_run * 0.008);
    printf("server tick with %d clients: mean %.3f ms (%.1f%% of the 8 ms step), worst %.3f ms; %.0f bytes per client per second\n",
           (int)peers.size(), mean_ms, mean_ms / 8.0 * 100.0, worst * 1000.0, per_client_second);
    // Properties go into GoogleTest's XML or JSON report, where a script can pick them up.
    RecordProperty("mean_tick_ms", std::to_string(mean_ms));
    RecordProperty("bytes_per_client_second", std::to_string((long long)per_client_second));
    // The tick time is a figure for the bench and scripts/net_soak.sh, never a pass mark: a busy machine
    // or a sanitizer build is slower without anything being wrong.
}

// A fake server: answers the first datagram with a text of its choosing, or stays silent.
struct FakeServer {
    Socket socket;
    std::string answer;  // empty: never answers
    int port = 0;
    FakeServer() {
        EXPECT_EQ(socket.bind(loopback("127.0.0.1"), 0), 0);
        port = socket.address.port;
    }
    // Called while the client waits in its connect command, and handles at most one datagram a
    // call. With an empty answer the datagram is still read and then forgotten, so the client
    // hears nothing.
    static void pump(void* data) {
        FakeServer* f = (FakeServer*)data;
        char buffer[max_client_packet + 1], from[32];
        if (f->socket.recvfrom(buffer, (int)sizeof(buffer), from, (int)sizeof(from)) <= 0 || f->answer.empty()) return;
        reliablemsg_t block;
        set_reliable(block, 7, f->answer.c_str());
        servermsg_t h = {};
        // The answer goes out as sequence 7. The state packets built in the malformed packet test
        // rely on this: 20 is newer than it and 2 is older.
        h.sequence = 7;
        uint8_t out[max_server_packet];
        size_t n = write_server_text(h, &block, out, sizeof(out));
        f->socket.sendto((const char*)out, (int)n, loopback(from));
    }
};

class FakeServerTest : public ::testing::Test {
public:
    ScratchMedia scratch;
    std::unique_ptr<Engine> client;
    FakeServer fake;
    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "needs the OpenArena content (scripts/setup-content.sh)";
        ASSERT_TRUE(scratch.link_content());
        unsetenv("DISPLAY");
        testing::internal::CaptureStdout();
        client = start_engine("Alice");
        testing::internal::GetCapturedStdout();
        client->netcode.connect_pump = FakeServer::pump;
        client->netcode.connect_pump_data = &fake;
    }
    void TearDown() override {
        // A skipped SetUp leaves no client to destroy.
        if (!client) return;
        testing::internal::CaptureStdout();
        client->shell_quit = [] {};
        client->destroy();
        testing::internal::GetCapturedStdout();
    }
    // Returns once the connect command has either joined or given up, with what it printed in
    // between.
    std::string connect() {
        char line[64];
        snprintf(line, sizeof(line), "connect 127.0.0.1:%d", fake.port);
        testing::internal::CaptureStdout();
        run(*client, line);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(FakeServerTest, ASilentServerTimesOutAfterFiveSeconds) {
    // Measured on the real clock, since nothing moves the fake one during this test. The lower
    // bound is a little under five seconds to allow for rounding, and there is no upper one, so a
    // busy machine does not fail it.
    const auto start = std::chrono::steady_clock::now();
    std::string log = connect();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(log.find("Connection timed out"), std::string::npos) << log;
    EXPECT_GE(seconds, 4.9);
    EXPECT_FALSE(client->bsp.loaded);
    EXPECT_FALSE(client->netcode.client);
}

TEST_F(FakeServerTest, AHostileOrMissingMapNameIsRefused) {
    // A path that climbs out of the media folder, a map that does not exist, a reply with no map
    // in it and a map tag that is never closed. The same client tries them in turn, so each
    // refusal must also leave it fit to connect again.
    for (const char* answer : {"<map>../../etc/passwd</map>", "<map>maps/no_such_map.bsp</map>", "full",
                               "<map>maps/oa_dm1.bsp"}) {
        fake.answer = answer;
        std::string log = connect();
        EXPECT_FALSE(client->bsp.loaded) << answer << "\n" << log;
        EXPECT_FALSE(client->netcode.client) << answer;
    }
    // Loading a map writes an entity file beside it, so a file here would mean the loader had
    // started on a name that has no map.
    EXPECT_NE(access("media/maps/no_such_map.bsp.ent", F_OK), 0) << "no side file for a map a server named";
}

TEST_F(FakeServerTest, EveryMalformedStatePacketChangesNothing) {
    fake.answer = std::string("<map>") + map_name + "</map>";
    std::string log = connect();
    ASSERT_TRUE(client->bsp.loaded) << log;
    std::vector<Entity*>& list = client->entity_list;
    // Picks an item that is still visible, because its hidden flag is what tells a packet that was
    // applied from one that was refused.
    int item = -1;
    for (size_t i = (size_t)client->max_dynamic; i < list.size() && item < 0; i++)
        if (list[i] && list[i]->trigger && !list[i]->trigger->hidden) item = (int)i;
    ASSERT_GE(item, 0);

    // What is altered in an otherwise correct packet. The extras are added to the true values,
    // compressed replaces the size field unless it is negative, sequence is used for both the
    // packet and its text, and position matters only for a rigid record.
    struct Case {
        const char* what;
        int kind, index, count_extra, length_extra, uncompressed_extra, compressed;
        int sequence;
        float position;
    };
    const int n = (int)list.size();
    // The unaltered packet must stay last. It is the one that hides the item and moves the last
    // sequence on; the refused ones before it change neither, which is why nearly all of them can
    // use sequence 20.
    const Case cases[] = {
        {"length differs from the datagram", RECORD_TRIGGER, item, 0, 1, 0, -1, 20, 0},
        {"older than the last accepted", RECORD_TRIGGER, item, 0, 0, 0, -1, 2, 0},
        {"decompressed size differs", RECORD_TRIGGER, item, 0, 0, 1, -1, 20, 0},
        {"compressed size beyond the datagram", RECORD_TRIGGER, item, 0, 0, 0, 60000, 20, 0},
        {"record count beyond the data", RECORD_TRIGGER, item, 1, 0, 0, -1, 20, 0},
        {"unknown kind", 9, item, 0, 0, 0, -1, 20, 0},
        {"entity index beyond the list", RECORD_TRIGGER, n, 0, 0, 0, -1, 20, 0},
        {"a vector that is not finite", RECORD_RIGID, item, 0, 0, 0, -1, 20, NAN},
        {"the packet itself", RECORD_TRIGGER, item, 0, 0, 0, -1, 20, 0},
    };
    for (const Case& c : cases) {
        const bool valid = &c == &cases[sizeof(cases) / sizeof(cases[0]) - 1];
        uint8_t records[256];
        ByteWriter w(records, sizeof(records));
        // Each packet opens with a good record that hides the item, and the doubtful record comes
        // second. A client that applied records as it read them would hide the item before meeting
        // the bad one, so the whole packet has to be checked first.
        net_trigger_t trigger = {{RECORD_TRIGGER, 0, (uint16_t)item, 0}, 1};
        write_trigger(w, trigger);
        if (c.kind == RECORD_RIGID) {
            net_rigid_t rigid = {};
            rigid.header = {RECORD_RIGID, 0, (uint16_t)item, 0};
            rigid.position[0] = c.position;
            write_rigid(w, rigid);
        } else {
            net_trigger_t second = {{(uint16_t)c.kind, 0, (uint16_t)c.index, 0}, 1};
            // A second writer over the rest of the buffer, so the first writer's position has to
            // be moved on by hand afterwards.
            ByteWriter raw(records + w.pos, sizeof(records) - w.pos);
            write_trigger(raw, second);
            records[w.pos] = (uint8_t)c.kind;  // the kind as given, sizable or not
            w.pos += raw.pos;
        }
        reliablemsg_t block;
        set_reliable(block, (uint16_t)c.sequence, "<chat>should not show</chat>");
        servermsg_t h = {};
        h.sequence = (uint16_t)c.sequence;
        h.count = (uint16_t)(2 + c.count_extra);
        uint8_t packet[max_server_packet + 8];
        static huffman_scratch_t scratch;
        // The writer is told of 8 bytes fewer than there are, which keeps room for the byte that
        // may be added behind the packet.
        size_t len = write_state_packet(h, records, w.pos, &block, packet, sizeof(packet) - 8, &scratch);
        ASSERT_GT(len, 0u);
        // The fields are altered after writing, since the writer itself fills in matching sizes.
        // They lie low byte first: a compressed size of 60000, hex EA60, becomes 60 in byte 2 and
        // EA in byte 3.
        if (c.uncompressed_extra) packet[10] = (uint8_t)(packet[10] + c.uncompressed_extra);
        if (c.count_extra) packet[8] = (uint8_t)(2 + c.count_extra);
        if (c.compressed >= 0) {
            packet[2] = (uint8_t)(c.compressed & 0xff);
            packet[3] = (uint8_t)(c.compressed >> 8);
        }
        if (c.length_extra) packet[len++] = 0;  // one byte more than the length field says
        const uint16_t last = client->netcode.last_server_sequence;
        testing::internal::CaptureStdout();
        // Handed straight to the handler, without a socket, so the length given is exactly the one
        // under test.
        bool taken = client->netcode.client_handle(packet, len);
        log = testing::internal::GetCapturedStdout();
        // Shows that the other packets were refused for the one thing altered in them, not for the
        // way this loop builds them.
        if (valid) {
            EXPECT_TRUE(taken) << log;
            EXPECT_TRUE(list[(size_t)item]->trigger->hidden);
            EXPECT_EQ(chat_rows("should not show"), 1);
            continue;
        }
        EXPECT_FALSE(taken) << c.what << "\n" << log;
        EXPECT_FALSE(list[(size_t)item]->trigger->hidden) << c.what;
        // Had a refused packet moved this on, genuine packets with lower numbers would be dropped
        // as old afterwards.
        EXPECT_EQ(client->netcode.last_server_sequence, last) << c.what;
        EXPECT_EQ(chat_rows("should not show"), 0) << c.what;
        EXPECT_TRUE(client->bsp.loaded) << c.what;
    }
}

}  // namespace
