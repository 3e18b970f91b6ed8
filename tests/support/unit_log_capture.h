// The console rows printed since a point in a test (or all the view holds), joined, for unit
// tests that look for a loader's message among everything else the log holds.
#pragma once

#include <string>

#include "engine/common.h"

// Log text printed since construction (console rows joined).
struct LogCapture {
    int start = console_view_size();
    std::string text() const {
        std::string s;
        for (int k = start; k < console_view_size(); k++) s += console_view_row(k);
        return s;
    }
};

// Every row the console view holds, joined.
inline std::string log_text() { return LogCapture{0}.text(); }
