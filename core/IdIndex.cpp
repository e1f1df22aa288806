/*
 * Maps id views to 32-bit values in an open-addressing table. Each id is hashed with XXH3 and
 * probed linearly from hash & mask in a power-of-two array. Insert grows the array before it would
 * pass half full, so every probe run reaches an empty slot.
 */
#include "core/IdIndex.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

namespace {

// Capacity is a power of two so SlotOf can mask instead of dividing. For example, 100 expected ids
// give bit_ceil(200) = 256 slots, and 0 gives 16.
std::size_t CapacityFor(std::size_t count)
{
    // At most half full: probe runs stay short.
    return std::bit_ceil(std::max<std::size_t>(16, 2 * count));
}

std::uint64_t HashOf(std::string_view id)
{
    return XXH3_64bits(id.data(), id.size());
}

}  // namespace

IdIndex::IdIndex(std::size_t expected) : m_slots(CapacityFor(expected))
{
}

// Returns the slot holding `id`, or else the first empty slot of its probe run. The stored hash is
// compared first, so the id's bytes are read only on a full hash match.
std::size_t IdIndex::SlotOf(std::string_view id, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.value == kNone || (slot.hash == hash && slot.id == id))
            return at;
    }
}

bool IdIndex::Insert(std::string_view id, std::uint32_t value)
{
    // With 16 slots, the 9th insert gives 2 * 9 = 18 > 16 and grows the array to 32 first.
    if (2 * (m_size + 1) > m_slots.size())
        Grow();
    const std::uint64_t hash = HashOf(id);
    Slot& slot = m_slots[SlotOf(id, hash)];
    if (slot.value != kNone)
        return false;
    slot = Slot{hash, id, value};
    ++m_size;
    return true;
}

std::uint32_t IdIndex::Find(std::string_view id) const
{
    return m_slots[SlotOf(id, HashOf(id))].value;
}

void IdIndex::Grow()
{
    // Capacity doubles, since CapacityFor(n) is bit_ceil(2n). Kept slots are re-placed using their
    // stored hash, so no id is hashed again.
    std::vector<Slot> old(CapacityFor(m_slots.size()));
    old.swap(m_slots);
    for (const Slot& slot : old) {
        if (slot.value != kNone)
            m_slots[SlotOf(slot.id, slot.hash)] = slot;
    }
}
