// The member names of one of the content's zip archives, for the content tests that walk every
// map, script or sound the archives hold.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "files/junzip.h"

// The names list_zipfile gives for `archive` (one a line) when they fit into `capacity` bytes;
// false, and no names, when the archive cannot be listed or its names do not fit.
inline bool archive_members(const std::string& archive, int capacity, std::vector<std::string>& out) {
    out.clear();
    std::vector<char> names((size_t)capacity, '\0');
    if (list_zipfile(archive.c_str(), names.data(), capacity) != 0) return false;
    std::istringstream in(names.data());
    for (std::string name; std::getline(in, name);) out.push_back(name);
    return true;
}
