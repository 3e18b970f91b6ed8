/*
 * Builds a single-question DNS packet from a dotted name, and extracts printable text from a reply
 * whose first two bytes carry the same identifier.
 */
#include "net/name_query.h"

#include <cstring>

namespace {

bool label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

size_t build_name_query(const char* name, uint8_t* out, size_t capacity) {
    if (!name || !out) return 0;
    const size_t name_length = strlen(name);
    // 253 is the DNS limit for a name in dotted text.
    if (name_length == 0 || name_length > 253) return 0;
    // header, the labels (one length byte more than the name's text), the end byte, type and class
    const size_t total = 12 + name_length + 1 + 1 + 4;
    // Checked once for the whole packet, so the writes below need no checks. For "a.bc" it is 12 +
    // 4 + 1 + 1 + 4 = 22.
    if (capacity < total) return 0;
    const uint8_t header[12] = {0xAA, 0xAA, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
    memcpy(out, header, sizeof(header));
    size_t at = 12;
    const char* label = name;
    while (true) {
        const char* dot = strchr(label, '.');
        const size_t n = dot ? (size_t)(dot - label) : strlen(label);
        // An empty label, as from a leading, doubled or trailing dot, is refused; out may already
        // be partly written.
        if (n == 0 || n > 63) return 0;
        for (size_t i = 0; i < n; i++)
            if (!label_char(label[i])) return 0;
        out[at++] = (uint8_t)n;
        memcpy(out + at, label, n);
        at += n;
        if (!dot) break;
        label = dot + 1;
    }
    out[at++] = 0;
    // Type A and class IN, both big-endian.
    const uint8_t type_class[4] = {0, 1, 0, 1};
    memcpy(out + at, type_class, sizeof(type_class));
    return at + 4;
}

bool read_name_answer(const uint8_t* data, size_t length, std::string& text) {
    text.clear();
    if (!data || length < 2 || ((uint16_t)(data[0] << 8 | data[1])) != NAME_QUERY_ID) return false;
    if (length > NAME_ANSWER_SIZE) length = NAME_ANSWER_SIZE;
    for (size_t i = NAME_ANSWER_OFFSET; i < length && data[i]; i++)
        if (data[i] >= 0x20 && data[i] < 0x7f) text += (char)data[i];
    return true;
}
