// An engine on the server build's null bodies with a recording game attached and a scratch media
// folder, for unit tests that load maps: the projection is the one the map tests measure against,
// and the map goes with the test.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/recording_game.h"
#include "support/scratch.h"

class RecordingEngineTest : public ::testing::Test {
protected:
    ScratchMedia scratch;
    Engine engine;
    RecordingGame game;

    void SetUp() override {
        game.init(&engine);
        engine.game = &game;
        engine.projection.perspective(50.0f, 1.0f, 1.0f, 2001.0f, true);
    }
    void TearDown() override {
        engine.unload();  // the map's bsp too
        engine.game = nullptr;
    }
};
