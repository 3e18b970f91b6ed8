#include "engine/command_line.h"

#include <cstring>

static std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string command_line_arguments(const char* full) {
    if (!full) return std::string();
    const char* c = full;
    while (*c == ' ' || *c == '\t') c++;
    if (*c == '"') {
        // A quoted path ends at the closing quote; a missing one means there are no arguments.
        c++;
        while (*c && *c != '"') c++;
        if (*c == '"') c++;
    }
    // The rest of the path word (all of it when unquoted, text glued to the quote otherwise).
    while (*c && *c != ' ' && *c != '\t') c++;
    while (*c == ' ' || *c == '\t') c++;
    std::string arguments = trimmed(c);
    const size_t n = arguments.size();
    if (n >= 2 && arguments[0] == '"' && arguments[n - 1] == '"' && arguments.find('"', 1) == n - 1)
        arguments = trimmed(arguments.substr(1, n - 2));
    return arguments;
}
