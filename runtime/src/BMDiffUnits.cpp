#include "runtime/BMDiffUnits.h"

#include "runtime/TextUnits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Line breaks in Unicode's sense: LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
// Returns the length in bytes of the line break at `at`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= '\n' && c <= '\r') {
        return 1;
    }
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

// Reads every byte without stopping early, which the compiler turns into a few wide operations.
bool isAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text) {
        any |= static_cast<unsigned char>(c);
    }
    return any < 0x80;
}

bool isTrimmedAscii(unsigned char c) {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> made{};
        for (char32_t c = 0; c < 128; ++c) {
            made[c] = TextUnits::isWhitespaceOrNewline(c);
        }
        return made;
    }();
    return table[c];
}

// The unit a piece of text makes: the piece trimmed, when it is longer than 11 characters.
std::optional<std::string_view> unitOf(std::string_view piece) {
    std::string_view trimmed = BMDiffUnits::trimmedView(piece);
    // A piece of 11 bytes or fewer cannot hold more than 11 characters; in ASCII bytes are
    // characters. Otherwise the piece has at most 11 characters when its first 11 are all of
    // it, which reads no further than the twelfth character of a long sentence.
    if (trimmed.size() <= 11 ||
        (!isAscii(trimmed) && TextUnits::prefix(trimmed, 11).size() == trimmed.size())) {
        return std::nullopt;
    }
    return trimmed;
}

// Bytes at which a piece may end: the one-byte line breaks, the period of ". ", and the lead
// bytes of NEL (C2 85) and of LINE and PARAGRAPH SEPARATOR (E2 80 A8/A9).
const std::array<bool, 256> kPieceEndCandidates = [] {
    std::array<bool, 256> made{};
    for (unsigned char c = '\n'; c <= '\r'; ++c) {
        made[c] = true;
    }
    made['.'] = made[0xC2] = made[0xE2] = true;
    return made;
}();

// Whether any of the 8 bytes at `bytes` may end a piece: a byte from 0x08 to 0x0F (which takes
// in the one-byte line breaks), a period, or the lead byte C2 or E2. Sentences run for dozens
// of bytes between such bytes, so most of a text is passed over 8 bytes at a time.
bool mayHoldPieceEnd(const char* bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    // True exactly when one of the bytes of `v` is zero.
    auto hasZeroByte = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    return hasZeroByte(word ^ (ones * '.')) || hasZeroByte(word ^ (ones * 0xC2)) ||
           hasZeroByte(word ^ (ones * 0xE2)) || hasZeroByte((word & (ones * 0xF8)) ^ (ones * 0x08));
}

bool isKeyCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// What a byte of an ASCII unit stands for in its key: the lowercase letter or digit, a blank
// for a separator, 0xFF for a byte outside ASCII.
const std::array<unsigned char, 256> kAsciiKeyBytes = [] {
    std::array<unsigned char, 256> made{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            made[c] = static_cast<unsigned char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            made[c] = static_cast<unsigned char>(c - 'A' + 'a');
        } else {
            made[c] = c >= 0x80 ? 0xFF : ' ';
        }
    }
    return made;
}();

// Appends the key of an all-ASCII unit, the common case, to `out` without a round trip through
// ICU: in ASCII the letters, marks and numbers are exactly A-Z, a-z and 0-9. Returns false, and
// leaves `out` as it was, for a unit with a byte outside ASCII.
bool appendAsciiKey(std::string_view unit, std::string& out) {
    if (!isAscii(unit)) {
        return false;
    }
    auto keyByte = [&](std::size_t at) {
        return kAsciiKeyBytes[static_cast<unsigned char>(unit[at])];
    };
    std::size_t at = 0;
    while (at < unit.size() && keyByte(at) == ' ') {
        ++at;
    }
    if (at == unit.size()) {
        return true;
    }
    // Past the leading separators, a byte is kept when it or the byte after it is a letter or
    // digit: a run of separators leaves one blank when a word follows it, none at the end. The
    // byte is always written and the end moved on only when it is kept, so the loop does not
    // branch on letters and separators, which alternate every few bytes.
    const std::size_t start = out.size();
    out.resize(start + unit.size() - at);
    char* write = out.data() + start;
    for (; at + 1 < unit.size(); ++at) {
        unsigned char here = keyByte(at);
        *write = static_cast<char>(here);
        write += (here != ' ') | (keyByte(at + 1) != ' ');
    }
    unsigned char last = keyByte(at);
    *write = static_cast<char>(last);
    write += last != ' ';
    out.resize(static_cast<std::size_t>(write - out.data()));
    return true;
}

// Appends `c` to the key in `out`: its UTF-8 when it is a letter, mark or number, else it marks
// a blank to be written before the next such character.
void appendKeyCharacter(UChar32 c, std::size_t keyStart, bool& pendingBlank, std::string& out) {
    if (!isKeyCharacter(c)) {
        pendingBlank = out.size() != keyStart;
        return;
    }
    if (pendingBlank) {
        out += ' ';
        pendingBlank = false;
    }
    char bytes[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    out.append(bytes, length);
}

// The key of any unit: lowercased in full, cut at every character that is not a letter, mark
// or number.
void appendUnicodeKey(std::string_view unit, std::string& out) {
    const std::size_t keyStart = out.size();
    bool pendingBlank = false;
    // Lowercasing character by character gives the text's full lowercase form, except for the
    // two characters whose lowercase form is not one character or depends on the characters
    // around them: U+0130 (lowercase "i" and a combining dot) and U+03A3 (final or medial
    // sigma). A unit holding either is lowercased as a whole.
    if (unit.find("\xC4\xB0") != std::string_view::npos ||
        unit.find("\xCE\xA3") != std::string_view::npos) {
        std::string lower = TextUnits::lowercased(unit);
        std::size_t at = 0;
        while (at < lower.size()) {
            UChar32 c = 0;
            U8_NEXT_OR_FFFD(lower.data(), at, lower.size(), c);
            appendKeyCharacter(c, keyStart, pendingBlank, out);
        }
        return;
    }
    std::size_t at = 0;
    while (at < unit.size()) {
        unsigned char byte = static_cast<unsigned char>(unit[at]);
        if (byte < 0x80) {
            // Long units are mostly ASCII even when they hold a few other characters.
            unsigned char keyByte = kAsciiKeyBytes[byte];
            if (keyByte == ' ') {
                pendingBlank = out.size() != keyStart;
            } else {
                if (pendingBlank) {
                    out += ' ';
                    pendingBlank = false;
                }
                out += static_cast<char>(keyByte);
            }
            ++at;
            continue;
        }
        UChar32 c = 0;
        // Bytes that are not UTF-8 read as U+FFFD, a separator, as they do once converted.
        U8_NEXT_OR_FFFD(unit.data(), at, unit.size(), c);
        appendKeyCharacter(u_tolower(c), keyStart, pendingBlank, out);
    }
}

} // namespace

namespace BMDiffUnits {

std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[begin]);
        if (c < 0x80) {
            if (!isTrimmedAscii(c)) {
                break;
            }
            ++begin;
            continue;
        }
        std::size_t next = begin;
        UChar32 code = 0;
        U8_NEXT_OR_FFFD(text.data(), next, text.size(), code);
        if (!TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(code))) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80) {
            if (!isTrimmedAscii(c)) {
                break;
            }
            --end;
            continue;
        }
        // Step back to the lead byte and read forward; bytes that do not form one character
        // ending here are not white space.
        std::size_t lead = end - 1;
        for (int trail = 0;
             trail < 3 && lead > begin && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80;
             ++trail) {
            --lead;
        }
        std::size_t next = lead;
        UChar32 code = 0;
        U8_NEXT_OR_FFFD(text.data(), next, text.size(), code);
        if (next != end || !TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(code))) {
            break;
        }
        end = lead;
    }
    return text.substr(begin, end - begin);
}

void forEachUnit(std::string_view text, const std::function<void(std::string_view)>& visit) {
    auto piece = [&](std::size_t start, std::size_t end) {
        if (std::optional<std::string_view> unit = unitOf(text.substr(start, end - start))) {
            visit(*unit);
        }
    };
    std::size_t pieceStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (at + 8 <= text.size() && !mayHoldPieceEnd(text.data() + at)) {
            at += 8;
            continue;
        }
        // These 8 bytes byte by byte (a break found may carry `at` a little past them).
        for (const std::size_t stop = std::min(at + 8, text.size()); at < stop;) {
            if (!kPieceEndCandidates[static_cast<unsigned char>(text[at])]) {
                ++at;
            } else if (std::size_t length = lineBreakLength(text, at)) {
                piece(pieceStart, at);
                at += length;
                pieceStart = at;
            } else if (text[at] == '.' && at + 1 < text.size() && text[at + 1] == ' ') {
                piece(pieceStart, at);
                at += 2;
                pieceStart = at;
            } else {
                ++at;
            }
        }
    }
    piece(pieceStart, text.size());
}

void appendKey(std::string_view unit, std::string& out) {
    if (!appendAsciiKey(unit, out)) {
        appendUnicodeKey(unit, out);
    }
}

KeyedUnits::KeyedUnits(std::string_view text) {
    m_keyBuffer.reserve(text.size());
    std::vector<std::size_t> keyEnds;
    forEachUnit(text, [&](std::string_view unit) {
        m_units.push_back(unit);
        appendKey(unit, m_keyBuffer);
        keyEnds.push_back(m_keyBuffer.size());
    });
    // Views are taken once the buffer has stopped growing.
    std::string_view keys = m_keyBuffer;
    m_keys.reserve(keyEnds.size());
    m_hashes.reserve(keyEnds.size());
    std::size_t keyStart = 0;
    for (std::size_t keyEnd : keyEnds) {
        m_keys.push_back(keys.substr(keyStart, keyEnd - keyStart));
        m_hashes.push_back(std::hash<std::string_view>()(m_keys.back()));
        keyStart = keyEnd;
    }
    m_slots.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * m_keys.size())), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        std::size_t slot = m_hashes[i] & mask;
        while (m_slots[slot] != 0) {
            std::size_t held = m_slots[slot] - 1;
            if (m_hashes[held] == m_hashes[i] && m_keys[held] == m_keys[i]) {
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] == 0) {
            m_slots[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }
}

bool KeyedUnits::hasKey(std::string_view key, std::size_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        std::size_t held = m_slots[slot] - 1;
        if (m_hashes[held] == hash && m_keys[held] == key) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> KeyedUnits::unitsNotIn(const KeyedUnits& other, std::size_t limit) const {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < m_units.size() && listed.size() < limit; ++i) {
        if (!other.hasKey(m_keys[i], m_hashes[i])) {
            listed.emplace_back(m_units[i]);
        }
    }
    return listed;
}

} // namespace BMDiffUnits
