/*
 * Provides UTF-8 text helpers that measure and cut text in grapheme clusters found by an ICU
 * character break iterator. They also trim Unicode whitespace, lowercase text, and convert to and
 * from ICU's UTF-16 strings. Plain ASCII without carriage returns takes byte-based fast paths,
 * since there each byte is one cluster. The cluster walks share one break iterator per thread, so
 * a visit callback must not start another walk on the same thread.
 */
#include "runtime/TextUnits.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace {

bool isPlainAscii(std::string_view text) {
    for (unsigned char c : text) {
        // A carriage return joins a following line feed into one cluster.
        if (c >= 0x80 || c == '\r') {
            return false;
        }
    }
    return true;
}

// Break iterators are costly to create; each thread keeps one and re-targets it.
icu::BreakIterator& characterIterator() {
    // Created once per thread on first use; failure to create it aborts the process.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created) {
            std::abort();
        }
        return created;
    }();
    return *iterator;
}

// Byte offsets of every cluster boundary of a UTF-8 text, walked over the UTF-8 directly.
template <typename Visit> void forEachBoundary(std::string_view text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the string in place, so text must outlive the walk; if opening fails, no
    // boundary is visited.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return;
    }
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(utext, status);
    if (U_SUCCESS(status)) {
        for (int32_t boundary = iterator.first(); boundary != icu::BreakIterator::DONE;
             boundary = iterator.next()) {
            // Returning false from visit ends the walk early.
            if (!visit(static_cast<std::size_t>(boundary))) {
                break;
            }
        }
    }
    // The iterator keeps its own shallow clone of the UText; it is re-targeted before it is
    // used again, so the text it still points at is never read after this returns.
    utext_close(utext);
}

char32_t decodeAt(std::string_view text, std::size_t& index) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(index);
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    index = static_cast<std::size_t>(i);
    // An ill-formed sequence decodes as U+FFFD, and index still moves past it.
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

} // namespace

namespace TextUnits {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    if (isPlainAscii(utf8)) {
        return utf8.size();
    }
    std::size_t count = 0;
    forEachBoundary(utf8, [&](std::size_t boundary) {
        // The boundary at offset 0 opens the text, so n clusters give n + 1 boundaries and this
        // counts n; "e" plus a combining accent plus "x" counts 2.
        if (boundary > 0) {
            ++count;
        }
        return true;
    });
    return count;
}

std::string prefix(std::string_view utf8, std::size_t count) {
    if (isPlainAscii(utf8)) {
        return std::string(utf8.substr(0, count));
    }
    std::size_t end = utf8.size();
    std::size_t seen = 0;
    forEachBoundary(utf8, [&](std::size_t boundary) {
        // Trace for count 2: boundary 0 and the end of cluster 1 raise seen to 2, so the end of
        // cluster 2 becomes the cut; with fewer clusters, end stays at the full length.
        if (seen == count) {
            end = boundary;
            return false;
        }
        ++seen;
        return true;
    });
    return std::string(utf8.substr(0, end));
}

std::string suffix(std::string_view utf8, std::size_t count) {
    std::size_t total = characterCount(utf8);
    if (total <= count) {
        return std::string(utf8);
    }
    // Example: five clusters with count 2 give skip 3, so the cut falls at the start of the fourth
    // cluster.
    std::size_t skip = total - count;
    if (isPlainAscii(utf8)) {
        return std::string(utf8.substr(skip));
    }
    std::size_t start = 0;
    std::size_t seen = 0;
    forEachBoundary(utf8, [&](std::size_t boundary) {
        if (seen == skip) {
            start = boundary;
            return false;
        }
        ++seen;
        return true;
    });
    return std::string(utf8.substr(start));
}

bool isWhitespaceOrNewline(char32_t codePoint) {
    // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR are tested explicitly alongside the ICU
    // White_Space property.
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) || codePoint == 0x85 ||
           codePoint == 0x2028 || codePoint == 0x2029;
}

std::string trim(std::string_view utf8) {
    // Only the two ends are read: the middle of a long page is never decoded.
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t next = begin;
        if (!isWhitespaceOrNewline(decodeAt(utf8, next))) {
            break;
        }
        begin = next;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        int32_t previous = static_cast<int32_t>(end);
        UChar32 c = 0;
        // Steps back one code point; an ill-formed byte stops trimming from the end and is kept.
        U8_PREV(utf8.data(), static_cast<int32_t>(begin), previous, c);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            break;
        }
        end = static_cast<std::size_t>(previous);
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::string lowercased(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // The ASCII path changes only A to Z; otherwise ICU root-locale lowercasing applies, which
        // can change the byte length.
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    icu::UnicodeString text = toUnicode(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

} // namespace TextUnits
