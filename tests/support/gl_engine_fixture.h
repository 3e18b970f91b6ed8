// The engine started on a window of its own: a scratch media/ with the programs and the content
// (plus whatever a test links besides), an Engine initialised at the window's size, and the scene
// target read back after a frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/player.h"
#include "support/gl_context.h"
#include "support/scratch.h"

class EngineGL : public ::testing::Test {
protected:
    const int width, height;
    const std::vector<std::string> media_links;  // linked from the source tree's media/ besides the content
    GLTestWindow window;
    std::unique_ptr<ScratchMedia> scratch;
    std::unique_ptr<Engine> engine;

    EngineGL(int w, int h, std::vector<std::string> links = {}) : width(w), height(h), media_links(std::move(links)) {}

    // Files a test makes in the scratch media/ before anything is linked, so that the links go
    // beside them rather than the writes going through a link into the source tree.
    virtual void write_media() {}

    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "the OpenArena content is not laid out in media/";
        ASSERT_TRUE(window.open(width, height));
        scratch.reset(new ScratchMedia());
        write_media();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(scratch->link("glsl"));
        for (const std::string& name : media_links) ASSERT_TRUE(scratch->link(name)) << name;
        ASSERT_TRUE(scratch->link_content());
        engine.reset(new Engine());
        char cmdline[] = "";
        engine->resize(width, height);
        engine->init(window.display, &window.window, cmdline);
        engine->resize(width, height);
    }
    void TearDown() override {
        if (engine) {
            engine->shell_quit = [] {};
            engine->destroy();
        }
        engine.reset();
        scratch.reset();
        window.close();
    }

    // Renders `renders` frames and reads the scene target (RGBA, rows from the bottom).
    std::vector<unsigned char> frame(int renders = 2) {
        for (int k = 0; k < renders; k++) engine->render(8.0);
        std::vector<unsigned char> rgba((size_t)width * height * 4);
        EXPECT_TRUE(engine->renderer.graphics.ReadPixels((int)engine->renderer.fb_main, width, height, rgba.data()));
        return rgba;
    }

    // A picture kept under build/artifacts (rows from the bottom, as read).
    void keep_ppm(const std::vector<unsigned char>& rgba, const char* name) {
        GLTestWindow::write_ppm(std::string(VARNOK_BINARY_DIR) + "/artifacts/" + name, rgba, width, height);
    }

    // oa_dm1 loaded and stepped once, so that the match has spawned the local player; its slot is
    // written out and it is given full health. Wrap the call in ASSERT_NO_FATAL_FAILURE.
    void start_on_oa_dm1(int& local) {
        char command[] = "map maps/oa_dm1.bsp";
        engine->console(command);
        ASSERT_TRUE(engine->bsp.loaded);
        engine->step(engine->tick + 1);
        local = engine->find_type(ENT_LOCAL_PLAYER, 0);
        ASSERT_GE(local, 0);
        engine->entity_list[(size_t)local]->player->health = 100;
    }
};
