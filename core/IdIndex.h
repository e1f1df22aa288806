#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Record ids, each with a number (a record's place, say): the lookups a save or a merge makes
// for each of a hundred thousand records. One array of slots probed in turn, so that most
// lookups touch one slot and the id's own bytes, where a node-based map touches several
// scattered nodes. The ids are views into texts that outlive the index.
class IdIndex {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit IdIndex(std::size_t expected = 0);

    // Adds the id with its value unless the index holds it: whether it was added.
    bool Insert(std::string_view id, std::uint32_t value);
    // The id's value; kNone when the index does not hold it.
    std::uint32_t Find(std::string_view id) const;
    bool Contains(std::string_view id) const { return Find(id) != kNone; }
    std::size_t Size() const { return m_size; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::string_view id;
        std::uint32_t value = kNone;  // kNone: an empty slot
    };

    std::size_t SlotOf(std::string_view id, std::uint64_t hash) const;
    void Grow();

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
};
