// The Windows server's command line as the system hands it over: the program's own path first
// (quoted when it holds spaces), then the arguments the user gave.
#pragma once

#include <string>

// The text after the program's path and the blanks that follow it: the arguments only, empty when
// there are none. Arguments that are one quoted word (how a launcher passes a single argument that
// holds spaces) lose their quotes, so "net_port 1;host a.bsp" quoted or not gives the same commands.
std::string command_line_arguments(const char* full);
