// String hash table of the key bindings.
#include "hashtable.h"

#include <cstring>

namespace {

// The n + 1 bytes include the terminator. The copy is the caller's to free with delete[].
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

// Double hashing: probe k lands k steps past the djb2 slot. The step is made odd, so a sum of 10
// becomes 11 and the probes go to h, h + 11, h + 22, modulo size. An odd step is never zero and
// shares no factor with a power-of-two size.
unsigned HashTable::hash(const char* s, unsigned k) {
    unsigned step = hash_sdbm(s);
    if ((step & 1) == 0) step += 1;
    return (hash_djb2(s) + k * step) % size;
}

// Takes the first empty slot without comparing keys: a repeated key lands further along the path,
// and find keeps returning the earlier one. With no empty slot on the path, nothing is stored.
void HashTable::insert(const char* key, const char* value) {
    if (!key || !value) return;
    for (unsigned k = 0; k < (unsigned)size; k++) {
        unsigned i = hash(key, k);
        if (slot[i] == nullptr) {
            slot[i] = new entry_t{copy_text(key), copy_text(value)};
            return;
        }
    }
}

bool HashTable::update(const char* key, const char* value) {
    if (!key || !value) return false;
    for (unsigned k = 0; k < (unsigned)size; k++) {
        entry_t* e = slot[hash(key, k)];
        if (e && std::strcmp(e->key, key) == 0) {
            char* fresh = copy_text(value);  // before freeing: value may point into the old text
            delete[] e->value;
            e->value = fresh;
            return true;
        }
    }
    return false;
}

// The result points at the table's own text, which lasts until that key is updated or the table
// destroyed.
char* HashTable::find(const char* key) const {
    if (!key) return nullptr;
    for (unsigned k = 0; k < (unsigned)size; k++) {
        entry_t* e = slot[hash(key, k)];
        // insert fills the first gap on this same path and slots are only emptied all together, so
        // the key cannot lie beyond one.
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
