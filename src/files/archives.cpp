/*
 * Keeps an ordered list of content archives, compares each with its listed digest and answers
 * lookups by member name. Lines arrive through load_list or add, and the arrays lines, digest and
 * verdict share one index, so anything that moves an entry must move all three. check fills in
 * digests and verdicts, and drop_unreadable then closes the gaps left by archives that cannot be
 * opened. Lookups walk the list in order and the first hit wins, so list order is priority. The
 * verdicts are a record only: no lookup here consults them.
 */
#include "files/archives.h"

#include <cstring>
#include <thread>

#include "engine/common.h"
#include "files/files.h"
#include "files/junzip.h"
#include "files/md5sum.h"

Archives::~Archives() { clear(); }

void Archives::load_list(const char* path) {
    // Clearing first frees the previous buffer, whose pointer newlinelist is about to overwrite.
    clear();
    newlinelist(path, lines, max_archives, count, &file);
}

bool Archives::add(char* line) {
    if (!line) return false;
    if (count >= (unsigned)max_archives) {
        debugf("More than %d archives listed, ignoring %.60s\n", max_archives, line);
        return false;
    }
    lines[count++] = line;  // the slots past the count are kept empty
    return true;
}

void Archives::clear() {
    // All slots are reset, not just the used ones, and before the buffer they may point into is
    // freed. Lines given to add belong to their caller and are only forgotten.
    for (unsigned k = 0; k < (unsigned)max_archives; k++) {
        lines[k] = nullptr;
        digest[k][0] = '\0';
        verdict[k] = ARCHIVE_UNCHECKED;
    }
    count = 0;
    delete[] file;
    file = nullptr;
}

const char* Archives::path(unsigned k) const {
    const char* line = k < count ? lines[k] : nullptr;
    // At least one character must follow the 34 of digest and separators. A line of exactly 34
    // gives null, while one of 35 gives a one-letter path.
    return line && strnlen(line, 35) == 35 ? line + 34 : nullptr;
}

// A line that is not in md5sum's form is skipped: every lookup takes the path 34 characters in.
bool Archives::check(const char* demo_pak0_digest) {
    bool demo = false;
    std::thread threads[max_archives];
    bool started_thread[max_archives] = {false};
    for (unsigned k = 0; k < count; k++) {
        digest[k][0] = '\0';
        // This verdict stands for lines skipped below; the others get theirs after the join.
        verdict[k] = ARCHIVE_MALFORMED;
        const char* line = lines[k];
        // The length test also protects the digit test: strchr would accept a terminating NUL as a
        // match, and here none can lie within the first 32 characters.
        bool hex = strlen(line) >= 35;
        for (int i = 0; hex && i < 32; i++)
            hex = strchr("0123456789abcdefABCDEF", line[i]) != nullptr;
        if (!hex) {
            debugf("Skipping malformed line %u of media/pk3list.txt: %.40s\n", k + 1, line);
            continue;
        }
        // Each thread writes only its own digest slot. The slot must not be read, nor the list
        // changed, until the join below.
        threads[k] = std::thread(calc_hash, line + 34, digest[k]);
        started_thread[k] = true;
    }
    for (unsigned k = 0; k < count; k++) {
        if (!started_thread[k]) continue;
        threads[k].join();
        const char* line = lines[k];
        const char* archive = line + 34;
        debugf("Checking hash for %s...", archive);
        if (strncmp(line, digest[k], 32) == 0) {
            debugf("Good!\n");
            verdict[k] = ARCHIVE_GOOD;
        } else if (strstr(line, "media/pak0.pk3") && strstr(digest[k], demo_pak0_digest)) {
            debugf("pak0.pk3 is from Q3A Demo\n");
            verdict[k] = ARCHIVE_DEMO;
            demo = true;
        } else {
            debugf("\n%s failed hash check:\n\t[%s] expected [%.32s]\n", archive, digest[k], line);
            verdict[k] = ARCHIVE_FAILED;
        }
    }
    return demo;
}

// The reader's own line names the archive and the fault; a missing archive has already been
// reported by its digest check.
void Archives::drop_unreadable() {
    unsigned kept = 0;
    for (unsigned k = 0; k < count; k++) {
        // Kept entries slide down over the gaps. With three archives and the second unreadable,
        // entry 2 moves to slot 1 and the count becomes 2. Archive indices handed out earlier by
        // read may then mean another archive.
        const char* archive = path(k);
        if (!archive || check_zipfile(archive) != 0) continue;
        if (kept != k) {
            lines[kept] = lines[k];
            memcpy(digest[kept], digest[k], sizeof(digest[k]));
            verdict[kept] = verdict[k];
        }
        kept++;
    }
    // Restores the rule that slots past the count are empty, which add relies on.
    for (unsigned k = kept; k < count; k++) {
        lines[k] = nullptr;
        digest[k][0] = '\0';
        verdict[k] = ARCHIVE_UNCHECKED;
    }
    count = kept;
}

unsigned char* Archives::read(const char* member, int* size, int* archive) const {
    for (unsigned k = 0; k < count; k++) {
        const char* at = path(k);
        if (!at) continue;
        unsigned char* data = nullptr;
        int n = 0;
        if (get_zipfile(at, member, &data, &n) == 0 && data) {
            if (size) *size = n;
            if (archive) *archive = (int)k;
            if (read_log) {
                // Only the log needs the lock; the lookup itself changes no member.
                std::lock_guard<std::mutex> hold(read_log_lock);
                read_log->emplace_back((int)k, member);
            }
            return data;
        }
    }
    return nullptr;
}

char* Archives::read_or_disk(const char* name, int* size) const {
    char* data = reinterpret_cast<char*>(read(name, size));
    return data ? data : get_file(name, size);
}

char* Archives::read_media(const char* name, int cap, int* size) const {
    // Names under "media/" do not fall back to the archives, and the cap applies to them alone.
    if (strncmp(name, "media/", 6) == 0) return read_regular_file(name, cap, size);
    return reinterpret_cast<char*>(read(name, size));
}

std::vector<std::string> Archives::members(const char* part) const {
    std::vector<std::string> found;
    const int buffer_size = 512 * 1024;
    char* names = new char[buffer_size];
    for (unsigned k = 0; k < count; k++) {
        const char* at = path(k);
        if (!at) continue;
        // Emptied for each archive, so one that lists nothing does not repeat the names of the one
        // before.
        names[0] = '\0';
        list_zipfile(at, names, buffer_size);
        for (char* name = strtok(names, "\n"); name; name = strtok(nullptr, "\n"))
            if (strstr(name, part)) found.emplace_back(name);
    }
    delete[] names;
    return found;
}
