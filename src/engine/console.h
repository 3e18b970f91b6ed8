// The console's command table: every command the engine's console takes, one row each. A line
// is dispatched on its command word; the settings table (engine/settings.h) takes the plain
// settings, and the game takes what neither does.
#pragma once

class Engine;

// A line split into its command word and its arguments.
struct command_t {
    char* line;        // as given: the game receives it unchanged
    char word[64];     // the command word; empty when longer than any command name
    const char* rest;  // the arguments, leading white space skipped
    bool bare;         // nothing after the word but white space
};

// One command: the word it answers to, what runs it and how it is written. run returns false
// when the line's arguments do not fit the row, and the line goes on to the later rows of its
// word.
struct command_row_t {
    const char* name;
    bool (*run)(Engine& engine, const command_t& line);
    const char* usage;
};

struct command_table_t {
    const command_row_t* rows;
    int count;
};

// The engine's commands, in the order a line tries them (engine_console.cpp).
command_table_t console_commands();

// Runs a command line the engine builds itself, through Engine::console.
void console_run(Engine& engine, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
