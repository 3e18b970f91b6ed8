// String hash table of the key bindings.
#include "engine/hashtable.h"

#include <cstring>

namespace {

// The probe sequence of one key, with both hashes taken once instead of at every step.
struct probe_t {
    unsigned start, step;
    explicit probe_t(const char* key)
        : start(HashTable::hash_djb2(key)), step(HashTable::hash_sdbm(key) | 1u) {}  // odd step
    unsigned slot(unsigned k) const { return (start + k * step) % HashTable::size; }
};

char* copy_text(const char* s) {
    size_t n = std::strlen(s);
    char* c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}

}  // namespace

HashTable::HashTable() {
    for (int i = 0; i < size; i++) slot[i] = nullptr;
}

// Characters count as signed bytes, so bytes above 127 hash as negative values.
unsigned HashTable::hash_djb2(const char* s) {
    unsigned h = 5381;
    for (; *s; s++) h = h * 33 + (unsigned)(int)(signed char)*s;
    return h;
}

unsigned HashTable::hash_sdbm(const char* s) {
    unsigned h = 0;
    for (; *s; s++) h = h * 65599 + (unsigned)(int)(signed char)*s;
    return h;
}

unsigned HashTable::hash(const char* s, unsigned k) { return probe_t(s).slot(k); }

void HashTable::insert(const char* key, const char* value) {
    if (!key || !value) return;
    probe_t probe(key);
    for (unsigned k = 0; k < (unsigned)size; k++) {
        unsigned i = probe.slot(k);
        if (slot[i] == nullptr) {
            slot[i] = new entry_t{copy_text(key), copy_text(value)};
            return;
        }
    }
}

bool HashTable::update(const char* key, const char* value) {
    if (!key || !value) return false;
    probe_t probe(key);
    for (unsigned k = 0; k < (unsigned)size; k++) {
        entry_t* e = slot[probe.slot(k)];
        if (e && std::strcmp(e->key, key) == 0) {
            char* fresh = copy_text(value);  // before freeing: value may point into the old text
            delete[] e->value;
            e->value = fresh;
            return true;
        }
    }
    return false;
}

char* HashTable::find(const char* key) const {
    if (!key) return nullptr;
    probe_t probe(key);
    for (unsigned k = 0; k < (unsigned)size; k++) {
        entry_t* e = slot[probe.slot(k)];
        if (e == nullptr) return nullptr;
        if (std::strcmp(e->key, key) == 0) return e->value;
    }
    return nullptr;
}

void HashTable::destroy() {
    for (int i = 0; i < size; i++) {
        if (slot[i]) {
            delete[] slot[i]->key;
            delete[] slot[i]->value;
            delete slot[i];
            slot[i] = nullptr;
        }
    }
}
