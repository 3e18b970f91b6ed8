// Key-name to command-text table of the key bindings: 256 slots, open addressing with double
// hashing, no removal and no growth. Keys and values are copies owned by the table.
#pragma once

class HashTable {
public:
    static const int size = 256;

    struct entry_t {
        char* key;
        char* value;
    };

    entry_t* slot[size];

    HashTable();
    ~HashTable() { destroy(); }
    // Owns its entries: a copy would free them twice.
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Stores copies in the first empty slot of the key's probe sequence (an existing entry of the
    // same key is not looked for and keeps hiding the new one). A full sequence stores nothing.
    void insert(const char* key, const char* value);
    // Gives the first entry of this key a copy of value (which may point into the old value).
    // False, and nothing changed, when the key is absent.
    bool update(const char* key, const char* value);
    // The value of the first entry of this key (case-sensitive), or null. Owned by the table.
    char* find(const char* key) const;
    // Frees every entry (the engine calls it at shutdown; the destructor repeats it harmlessly).
    void destroy();

    static unsigned hash_djb2(const char* s);
    static unsigned hash_sdbm(const char* s);
    // The slot probed at step k (0..255): (djb2 + k * step) mod 256 with an odd step, so the 256
    // steps visit every slot once.
    static unsigned hash(const char* s, unsigned k);
};

// Reads the key-binding file's text (size bytes followed by a NUL, changed in place): every line of
// the form bind KEY "COMMAND" goes into the table; other lines that start with "bind" are skipped
// with a message naming their line.
void read_bindings(char* file, int size, HashTable& table);
