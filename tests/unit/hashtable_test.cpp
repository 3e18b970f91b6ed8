// The key-binding table: both string hashes, the double-hashing probe sequence, hidden
// duplicates, updates that may point into the old value, and a table with no room left.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/hashtable.h"

namespace {

// Reads the slots directly instead of probing, so it also sees entries that find cannot reach.
// With two entries for one key it gives the lower slot, which need not be the one find returns.
int slot_of(const HashTable& t, const char* key) {
    for (int i = 0; i < HashTable::size; i++)
        if (t.slot[i] && std::strcmp(t.slot[i]->key, key) == 0) return i;
    return -1;
}

int used(const HashTable& t) {
    int n = 0;
    for (auto* e : t.slot) n += e != nullptr;
    return n;
}

TEST(HashTable, HashesTakeCharactersAsSignedBytes) {
    EXPECT_EQ(HashTable::hash_djb2(""), 5381u);
    EXPECT_EQ(HashTable::hash_djb2("a"), 177670u);        // 5381 * 33 + 97
    EXPECT_EQ(HashTable::hash_djb2("ab"), 5863208u);      // 177670 * 33 + 98
    EXPECT_EQ(HashTable::hash_djb2("\xff"), 177572u);     // 5381 * 33 - 1
    EXPECT_EQ(HashTable::hash_djb2("\x80"), 177445u);     // 5381 * 33 - 128
    EXPECT_EQ(HashTable::hash_sdbm(""), 0u);
    EXPECT_EQ(HashTable::hash_sdbm("a"), 97u);
    EXPECT_EQ(HashTable::hash_sdbm("ab"), 6363201u);      // 97 * 65599 + 98
    EXPECT_EQ(HashTable::hash_sdbm("\xff"), 0xFFFFFFFFu); // -1
}

TEST(HashTable, ProbeSequence) {
    struct { const char* key; unsigned k, slot; } cases[] = {
        {"", 0, 5}, {"", 1, 6}, {"", 2, 7}, {"", 251, 0},  // djb2 5 mod 256, step 1
        {"a", 0, 6}, {"a", 1, 103}, {"a", 2, 200}, {"a", 3, 41},  // step 97
        {"b", 0, 7}, {"b", 1, 106}, {"b", 2, 205},  // sdbm 98 is even: step 99
        {"ab", 0, 40}, {"ab", 1, 105}, {"ab", 2, 170},  // step 6363201, 65 mod 256
    };
    // hash gives (djb2 + k * step) mod 256, where the step is the sdbm hash, raised by one when it
    // is even. For "b", 177671 mod 256 is 7 and 98 becomes 99, so the slots run 7, 106, 205.
    for (auto& c : cases) EXPECT_EQ(HashTable::hash(c.key, c.k), c.slot) << c.key << " " << c.k;
    // An odd step walks every slot once.
    for (const char* key : {"", "a", "b", "ab", "mousewheelup", "\xe9t\xe9"}) {
        std::set<unsigned> seen;
        // An even step shares the factor 2 with 256 and would be back at its first slot after at
        // most 128 probes, leaving at least half the table out of reach.
        for (unsigned k = 0; k < 256; k++) seen.insert(HashTable::hash(key, k));
        EXPECT_EQ(seen.size(), 256u) << key;
    }
}

TEST(HashTable, ACollisionMovesAlongTheSequence) {
    HashTable t;
    // "Aa" starts at slot 7 like "b": 69 + 33 * 65 + 97 = 2311, 7 mod 256; its step is 97.
    EXPECT_EQ(t.find("Aa"), nullptr);
    t.insert("b", "first");
    EXPECT_EQ(t.find("Aa"), nullptr) << "slot 7 holds another key, slot 104 is empty";
    t.insert("Aa", "second");
    EXPECT_EQ(slot_of(t, "b"), 7);
    EXPECT_EQ(slot_of(t, "Aa"), 104);
    EXPECT_STREQ(t.find("b"), "first");
    EXPECT_STREQ(t.find("Aa"), "second");
    t.insert("", "empty key");
    EXPECT_EQ(slot_of(t, ""), 5);
    EXPECT_STREQ(t.find(""), "empty key");
}

TEST(HashTable, ASecondEntryForAKeyStaysHidden) {
    HashTable t;
    t.insert("W", "moveup");
    // insert does not look for the key first. "W" starts at slot 252 with step 87, so this entry
    // lands in (252 + 87) mod 256 = 83, while find and update stop at the earlier one in 252.
    t.insert("W", "moveleft");
    EXPECT_EQ(used(t), 2);
    EXPECT_STREQ(t.find("W"), "moveup");
    EXPECT_TRUE(t.update("W", "jump"));
    EXPECT_STREQ(t.find("W"), "jump");
    EXPECT_EQ(t.slot[HashTable::hash("W", 1)] != nullptr, true);
    EXPECT_STREQ(t.slot[HashTable::hash("W", 1)]->value, "moveleft");
    EXPECT_EQ(t.find("w"), nullptr) << "case-sensitive";
}

TEST(HashTable, StoresCopiesAndUpdatesFromTheOldValue) {
    HashTable t;
    char key[] = "F1", value[] = "say hello";
    t.insert(key, value);
    // If the table kept the caller's pointers, these two writes would turn the stored key into
    // "X1" and the lookup of "F1" would fail.
    key[0] = 'X';
    value[0] = 'X';
    EXPECT_STREQ(t.find("F1"), "say hello");
    // The new text lies inside the old one, which is freed only after the copy.
    EXPECT_TRUE(t.update("F1", t.find("F1") + 4));
    EXPECT_STREQ(t.find("F1"), "hello");
}

TEST(HashTable, UpdateOfAnAbsentKeyChangesNothing) {
    HashTable t;
    t.insert("a", "1");
    // The probe for "b" meets the empty slot 7 at once and ends there; update adds no entry of its
    // own.
    EXPECT_FALSE(t.update("b", "2"));
    EXPECT_EQ(used(t), 1);
    EXPECT_EQ(t.find("b"), nullptr);
    EXPECT_STREQ(t.find("a"), "1");
}

TEST(HashTable, AFullTableStoresNothingMore) {
    HashTable t;
    // Both strings are temporaries that end with the statement, so the table has to hold copies.
    // The last free slots are found only because a probe sequence reaches all 256.
    for (int i = 0; i < 256; i++) t.insert(("key" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    EXPECT_EQ(used(t), 256);
    for (int i = 0; i < 256; i++)
        ASSERT_STREQ(t.find(("key" + std::to_string(i)).c_str()), std::to_string(i).c_str());
    t.insert("one too many", "x");
    EXPECT_EQ(slot_of(t, "one too many"), -1);
    EXPECT_EQ(t.find("one too many"), nullptr) << "after 256 steps, with no empty slot to stop at";
    EXPECT_FALSE(t.update("one too many", "y"));
    t.destroy();
    EXPECT_EQ(used(t), 0);
}

}  // namespace
