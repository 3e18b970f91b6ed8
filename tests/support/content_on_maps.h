// The fixture of the content tests run once per map (or per case on a map): each case skips when
// the OpenArena content is not laid out in media/.
#pragma once

#include <gtest/gtest.h>

#include "support/scratch.h"

template <class Param>
class ContentOnMaps : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        if (!ScratchMedia::content_available()) GTEST_SKIP() << "OpenArena content is not in media/";
    }
};
