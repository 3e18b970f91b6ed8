// Map lists for the content tests that walk many maps: the maps with a generated navigation file
// in the source tree's media/maps, and a comma-separated choice from the environment.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch.h"

// The maps that have a generated side file (media/maps/NAME.bsp.nav), by name ("oa_dm1"), sorted.
inline std::vector<std::string> nav_maps() {
    std::vector<std::string> out;
    DIR* dir = opendir((ScratchMedia::source_media() + "/maps").c_str());
    if (!dir) return out;
    while (dirent* d = readdir(dir)) {
        std::string n = d->d_name;
        if (n.size() > 8 && n.compare(n.size() - 8, 8, ".bsp.nav") == 0) out.push_back(n.substr(0, n.size() - 8));
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// "a,b,,c" as its non-empty items.
inline std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}
