// The start-up name query: one DNS question (RFC 1035) for a host name, sent to a resolver the
// user sets, and a short piece of the answer printed. Nothing uses the answer; the query is off
// unless the user turns it on, and its answer is outside bytes: checked for its sender, its
// identifier and its length, and only printable characters of it are shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint16_t NAME_QUERY_ID = 0xAAAA;
// Where the printed piece of an answer starts.
constexpr size_t NAME_ANSWER_OFFSET = 23;
constexpr size_t NAME_ANSWER_SIZE = 512;

// The question for `name` (labels of letters, digits and '-', 1 to 63 characters each, at most 253
// in all) into out: its length, or 0 when the name breaks those rules or does not fit.
size_t build_name_query(const char* name, uint8_t* out, size_t capacity);
// The printable characters of an answer from offset 23 up to the first NUL (at most to the end of
// the datagram). False, and nothing, when the answer is shorter or not ours by its identifier.
bool read_name_answer(const uint8_t* data, size_t length, std::string& text);
