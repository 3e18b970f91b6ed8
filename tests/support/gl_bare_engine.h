// An Engine on the gl fixture's window started as init starts it, without the content: the
// renderer exists and draws, nothing is loaded. Its render targets go with it at the end.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "support/gl_fixture.h"

class BareEngineGL : public GLFixture {
protected:
    std::unique_ptr<Engine> engine;

    using GLFixture::GLFixture;

    void start_engine() {
        engine.reset(new Engine());
        engine->renderer.graphics.init(window.display, &window.window);
        engine->started = true;
    }
    void TearDown() override {
        if (engine) engine->renderer.delete_targets();
        engine.reset();
        GLFixture::TearDown();
    }
};
