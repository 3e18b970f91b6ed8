// The content archives listed in media/pk3list.txt, their digest checks, and the lookups every
// reader of content goes through: one place decides which archive answers for a name.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the digest check found for a listed archive.
enum archive_verdict_t {
    ARCHIVE_UNCHECKED = 0,  // not checked yet
    ARCHIVE_MALFORMED,      // the line is not in md5sum's form: skipped by the check
    ARCHIVE_GOOD,           // the digest matches the listed one
    ARCHIVE_DEMO,           // pak0.pk3 of the demo release, listed as the full one
    ARCHIVE_FAILED,         // any other digest (a missing file among them)
};

class Archives {
public:
    static constexpr int max_archives = 64;

    // The listed lines as md5sum writes them: 32 hex digits, two separators, then the path (34
    // characters in). The lines point into `file` or into text the caller of add keeps.
    char* lines[max_archives] = {};
    unsigned count = 0;
    char digest[max_archives][33] = {};  // the digest computed by check, "" before
    archive_verdict_t verdict[max_archives] = {};
    char* file = nullptr;  // the list file's buffer behind the lines it read
    // When set, every member read is appended as (archive index, member name): how the
    // benchmarks learn which bytes a map load read. Reads may come from several threads.
    std::vector<std::pair<int, std::string>>* read_log = nullptr;
    mutable std::mutex read_log_lock;

    Archives() = default;
    Archives(const Archives&) = delete;
    Archives& operator=(const Archives&) = delete;
    ~Archives();

    // Replaces the list with the lines of a list file (newlinelist's rules and messages).
    void load_list(const char* path);
    // Appends a line the caller keeps alive; false (after a message) when the list is full.
    bool add(char* line);
    // Forgets every line and frees the list file's buffer.
    void clear();

    // The archive path of listed line k; null for a line too short to hold one and past the end.
    const char* path(unsigned k) const;

    // Hashes every listed archive on a thread of its own, then reports in list order and records
    // each verdict. True when pak0.pk3 carries demo_pak0_digest (the demo release).
    bool check(const char* demo_pak0_digest);
    // Leaves out every archive whose directory cannot be read (missing or damaged): such an
    // archive answers no lookup, and once out of the list it is reported only here.
    void drop_unreadable();

    // The member from the first listed archive that holds it, as a new[] buffer with a NUL after
    // the last byte (the caller deletes it); *size its length and *archive the index of the
    // archive when those are not null. Null when no archive holds it.
    unsigned char* read(const char* member, int* size, int* archive = nullptr) const;
    // read, else the disk file of the same name.
    char* read_or_disk(const char* name, int* size) const;
    // A name under "media/" from disk only (a regular file of at most cap bytes), any other name
    // from the first archive that holds it.
    char* read_media(const char* name, int cap, int* size) const;

    // The names of the members whose names hold `part`, archive by archive in list order, each as
    // often as it is found.
    std::vector<std::string> members(const char* part) const;
};
