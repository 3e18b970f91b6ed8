// The brush models a body touched (its trigger volumes): each model once, in the order found.
#pragma once

struct touched_models_t {
    // More volumes than a body can stand in at once; a model found when all are taken is dropped.
    static constexpr int max = 16;
    int count = 0;
    int model[max] = {};

    bool has(int m) const {
        for (int i = 0; i < count; i++)
            if (model[i] == m) return true;
        return false;
    }
    // Brush model 0 is the world, no volume. False when m was there already or there is no room.
    bool add(int m) {
        if (m <= 0 || count >= max || has(m)) return false;
        model[count++] = m;
        return true;
    }
    // Adds each model of other not held yet, in other's order, while there is room.
    void add_all(const touched_models_t& other) {
        for (int i = 0; i < other.count; i++) add(other.model[i]);
    }
    // Takes m out, keeping the order of the rest; false when it was not there.
    bool remove(int m) {
        for (int i = 0; i < count; i++) {
            if (model[i] != m) continue;
            for (int j = i + 1; j < count; j++) model[j - 1] = model[j];
            count--;
            return true;
        }
        return false;
    }
    void clear() { count = 0; }
};
