// Master servers: the 128-byte record a server reports itself with and a master lists servers in,
// and the reading of a master's answer. The answer is outside bytes: every record is checked for
// its size, its type and terminated text fields before anything of it is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t MASTER_RECORD_SIZE = 128;
constexpr size_t MASTER_TEXT_SIZE = 32;
// The most records one answer datagram may hold.
constexpr size_t MASTER_MAX_RECORDS = 16;

enum master_type_t { MASTER_REPORT = 0, MASTER_QUERY = 1, MASTER_ENTRY = 2 };

struct master_record_t {
    int32_t type = MASTER_REPORT;
    char address[MASTER_TEXT_SIZE] = {0};  // list entries only
    uint32_t server_id = 0;                // the server's qport
    char host[MASTER_TEXT_SIZE] = {0};
    char map[MASTER_TEXT_SIZE] = {0};
    int32_t players = 0;
    int32_t max_players = 0;
    int32_t gametype = 0;
    int32_t fraglimit = 0;
    int32_t timelimit = 0;
    int32_t capturelimit = 0;
};

// The record as 128 little-endian bytes; text fields are cut to 31 characters and terminated.
void write_master_record(const master_record_t& record, uint8_t out[MASTER_RECORD_SIZE]);
// The record back from 128 bytes. Text fields are copied up to their first NUL or 31 bytes,
// with every unprintable byte made a '?', so a field without its NUL still prints safely.
master_record_t read_master_record(const uint8_t in[MASTER_RECORD_SIZE]);

enum master_reply_t {
    MASTER_REPLY_IGNORED,  // empty, too long, or not a whole number of records
    MASTER_REPLY_INVALID,  // a record not of the entry type: the reading stopped there
    MASTER_REPLY_LISTED,   // every record was an entry
};

// Reads one answer datagram; each entry adds one line of the server list to `lines`, in order
// (entries before an invalid record are kept).
master_reply_t read_master_reply(const uint8_t* data, size_t length, std::string& lines, int& entries);
