#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The sentences that the diff engine compares, and their keys. Used by BMDiffEngine, whose
// header describes what a unit and a key are; kept apart so that a page of thousands of
// sentences is split, keyed and looked up with a handful of allocations.
namespace BMDiffUnits {

// What TextUnits::trim keeps, as a view, reading only the characters at the two ends.
std::string_view trimmedView(std::string_view text);

// Calls `visit` with every comparison unit of `text`, a view into it, in order.
void forEachUnit(std::string_view text, const std::function<void(std::string_view)>& visit);

// Appends the key of `unit` to `out`.
void appendKey(std::string_view unit, std::string& out);

// The units of one text with their keys, and the set of those keys. The units are views into
// the text, which must outlive this.
class KeyedUnits {
public:
    explicit KeyedUnits(std::string_view text);
    KeyedUnits(const KeyedUnits&) = delete;
    KeyedUnits& operator=(const KeyedUnits&) = delete;

    // The units whose key `other` does not have, in order, at most `limit` of them.
    std::vector<std::string> unitsNotIn(const KeyedUnits& other, std::size_t limit) const;

private:
    bool hasKey(std::string_view key, std::size_t hash) const;

    std::vector<std::string_view> m_units;
    std::string m_keyBuffer;              // the keys one after another
    std::vector<std::string_view> m_keys; // views into m_keyBuffer, one a unit
    std::vector<std::size_t> m_hashes;    // one a unit
    // Open addressing over the distinct keys: 1 + the index of a unit holding the key, 0 for a
    // free slot. The size is a power of two, at least twice the number of units.
    std::vector<std::uint32_t> m_slots;
};

} // namespace BMDiffUnits
