// Fuzzes the Windows server's reading of its command line: the arguments it keeps are a piece of
// the line (never longer, never running past its end), and never begin or end with a blank.
#include <cstdint>
#include <string>

#include "engine/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    const std::string arguments = command_line_arguments(line.c_str());
    if (arguments.size() > line.size()) __builtin_trap();
    if (!arguments.empty() && (arguments.front() == ' ' || arguments.back() == ' ')) __builtin_trap();
    if (!arguments.empty() && line.find(arguments) == std::string::npos) __builtin_trap();
    return 0;
}
