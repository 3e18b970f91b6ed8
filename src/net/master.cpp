/*
 * Converts between a master record and its fixed 128-byte little-endian form, and turns a whole
 * answer datagram into printable list lines. Writer and reader must keep the same field order,
 * since the reader uses fixed offsets while the writer simply appends.
 */
#include "net/master.h"

#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "net/wire.h"

namespace {

// The text and zeros to the field's end, so the field always holds its NUL.
void put_text(ByteWriter& w, const char* text) {
    // At most 31 characters are taken, so at least one zero always follows.
    size_t n = strnlen(text, MASTER_TEXT_SIZE - 1);
    w.bytes(text, n);
    w.zeros(MASTER_TEXT_SIZE - n);
}

void get_text(const uint8_t* p, char* out) {
    size_t n = 0;
    // Stopping at 31 leaves room for the NUL even when the field has none.
    while (n < MASTER_TEXT_SIZE - 1 && p[n]) {
        out[n] = (p[n] >= 0x20 && p[n] < 0x7f) ? (char)p[n] : '?';
        n++;
    }
    out[n] = '\0';
}

}  // namespace

void write_master_record(const master_record_t& r, uint8_t out[MASTER_RECORD_SIZE]) {
    ByteWriter w(out, MASTER_RECORD_SIZE);
    w.i32(r.type);
    put_text(w, r.address);
    w.u32(r.server_id);
    put_text(w, r.host);
    put_text(w, r.map);
    const int32_t numbers[6] = {r.players, r.max_players, r.gametype, r.fraglimit, r.timelimit, r.capturelimit};
    for (int32_t v : numbers) w.i32(v);
}

master_record_t read_master_record(const uint8_t in[MASTER_RECORD_SIZE]) {
    master_record_t r;
    r.type = (int32_t)read_le32(in);
    get_text(in + 4, r.address);
    r.server_id = read_le32(in + 36);
    get_text(in + 40, r.host);
    get_text(in + 72, r.map);
    int32_t* numbers[6] = {&r.players, &r.max_players, &r.gametype, &r.fraglimit, &r.timelimit, &r.capturelimit};
    // Six numbers from offset 104 end exactly at 128; the pointer order must match the writer's
    // array.
    for (int i = 0; i < 6; i++) *numbers[i] = (int32_t)read_le32(in + 104 + 4 * i);
    return r;
}

master_reply_t read_master_reply(const uint8_t* data, size_t length, std::string& lines, int& entries) {
    entries = 0;
    if (!data || length == 0 || length % MASTER_RECORD_SIZE != 0 || length > MASTER_MAX_RECORDS * MASTER_RECORD_SIZE)
        return MASTER_REPLY_IGNORED;
    // The length is a whole number of records here, so each read stays inside the datagram.
    for (size_t at = 0; at < length; at += MASTER_RECORD_SIZE) {
        const master_record_t r = read_master_record(data + at);
        if (r.type != MASTER_ENTRY) {
            lines += "Invalid response\n";
            return MASTER_REPLY_INVALID;
        }
        char line[512];
        // Three texts of at most 31 characters and six numbers of at most 11 fit well within 512,
        // so the newline is never cut.
        snprintf(line, sizeof(line),
                 "IP: %s Hostname: %s Map: %s Players: %d/%d Gametype: %d Fraglimit: %d Timelimit: %d Capturelimit: %d\n",
                 r.address, r.host, r.map, r.players, r.max_players, r.gametype, r.fraglimit, r.timelimit, r.capturelimit);
        lines += line;
        entries++;
    }
    return MASTER_REPLY_LISTED;
}
