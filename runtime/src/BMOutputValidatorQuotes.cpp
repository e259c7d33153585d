// Quote grounding and validation records of BMOutputValidator (the checks of figures and
// phrases live in BMOutputValidator.cpp).
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <charconv>

namespace {

// The lines of a text, split at "\n"; a "\r" before it goes with the trimming every caller does.
std::vector<std::string_view> lines(std::string_view text) {
    // "a\n" yields "a" and an empty line; an empty text yields one empty line.
    std::vector<std::string_view> result;
    while (true) {
        std::size_t newline = text.find('\n');
        result.push_back(text.substr(0, newline));
        if (newline == std::string_view::npos) {
            return result;
        }
        text.remove_prefix(newline + 1);
    }
}

// The page a trimmed line opens: "page " (caselessly) followed directly by digits. A number too
// large to be a page makes no marker.
std::optional<std::int64_t> pageMarker(std::string_view trimmedLine) {
    constexpr std::string_view kPrefix = "page ";
    // At least one character must follow "page ". For example, "Page 3: intro" gives 3, while
    // "page x" and "page" give none.
    if (trimmedLine.size() <= kPrefix.size() ||
        TextUnits::lowercased(trimmedLine.substr(0, kPrefix.size())) != kPrefix) {
        return std::nullopt;
    }
    std::string_view rest = trimmedLine.substr(kPrefix.size());
    std::size_t digits = 0;
    // Digits only need to open the rest of the line, so "page 12abc" gives 12.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    std::int64_t page = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, page);
    // A run of digits too long for int64 makes from_chars fail, so no marker results.
    if (digits == 0 || error != std::errc() || end != rest.data() + digits) {
        return std::nullopt;
    }
    return page;
}

// These are the characters stripped from both ends of a normalized quote.
bool isQuoteEdgeCharacter(UChar32 c) {
    switch (c) {
    case u'"':
    case u'\'':
    case u' ':
    case u',':
    case u';':
    case u':':
    case u'-':
    case u'.':
        return true;
    default:
        return false;
    }
}

} // namespace

namespace BMOutputValidator {

std::string normalizeQuote(std::string_view text) {
    // Lowercasing first is the same as last: it leaves the replaced punctuation alone.
    icu::UnicodeString s = TextUnits::toUnicode(TextUnits::lowercased(text));
    // Ellipses are removed before the quote marks are replaced, so "a...b" becomes "ab". Example:
    // "  “Hello,  world…” " becomes "hello, world".
    s.findAndReplace(icu::UnicodeString(u"\u2026"), icu::UnicodeString());
    s.findAndReplace(icu::UnicodeString(u"..."), icu::UnicodeString());
    s.findAndReplace(icu::UnicodeString(u"\u201C"), icu::UnicodeString(u"\""));
    s.findAndReplace(icu::UnicodeString(u"\u201D"), icu::UnicodeString(u"\""));
    s.findAndReplace(icu::UnicodeString(u"\u2019"), icu::UnicodeString(u"'"));

    // Runs of white space and line breaks become one blank; none stays at either end.
    icu::UnicodeString joined;
    bool pendingBlank = false;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        i += U16_LENGTH(c);
        if (TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
            // Whitespace before the first kept character never sets a blank, and a trailing blank
            // is dropped because nothing follows it.
            pendingBlank = !joined.isEmpty();
            continue;
        }
        if (pendingBlank) {
            joined.append(u' ');
            pendingBlank = false;
        }
        joined.append(c);
    }

    int32_t begin = 0;
    int32_t end = joined.length();
    // A quote starting with an apostrophe, such as "'tis", loses it here, as do dashes and periods
    // at either end.
    while (begin < end && isQuoteEdgeCharacter(joined.charAt(begin))) {
        ++begin;
    }
    while (end > begin && isQuoteEdgeCharacter(joined.charAt(end - 1))) {
        --end;
    }
    return TextUnits::toUtf8(joined.tempSubString(begin, end - begin));
}

// Collects the trimmed lines of the requested page, joined by single blanks, starting with any
// text after the colon on its marker line. Lines before the first marker never match. Example:
// "Page 2: Alpha\nBeta\nPage 3: Gamma" for page 2 gives "Alpha Beta".
std::string pageText(std::int64_t pageNumber, std::string_view text) {
    std::optional<std::int64_t> currentPage;
    std::string collected;
    auto collect = [&](std::string_view piece) {
        std::string trimmed = TextUnits::trim(piece);
        if (trimmed.empty()) {
            return;
        }
        if (!collected.empty()) {
            collected += ' ';
        }
        collected += trimmed;
    };
    for (std::string_view raw : lines(text)) {
        std::string line = TextUnits::trim(raw);
        if (std::optional<std::int64_t> marker = pageMarker(line)) {
            currentPage = marker;
            std::size_t colon = line.find(':');
            // A later marker repeating the same page number resumes collection.
            if (*currentPage == pageNumber && colon != std::string::npos) {
                collect(std::string_view(line).substr(colon + 1));
            }
        } else if (currentPage == pageNumber) {
            collect(line);
        }
    }
    return collected;
}

std::optional<std::int64_t> pageOfQuote(std::string_view quote, std::string_view text) {
    std::string needle = normalizeQuote(quote);
    // The needle needs at least eight characters, the same threshold isVerbatimQuote uses.
    if (TextUnits::characterCount(needle) <= 7) {
        return std::nullopt;
    }
    std::optional<std::int64_t> currentPage;
    for (std::string_view raw : lines(text)) {
        std::string line = TextUnits::trim(raw);
        if (std::optional<std::int64_t> marker = pageMarker(line)) {
            currentPage = marker;
        }
        // Matching is per line, so a quote spanning lines is never found. A match before any
        // marker returns nullopt, the same result as no match.
        if (normalizeQuote(line).find(needle) != std::string::npos) {
            return currentPage;
        }
    }
    return std::nullopt;
}

bool isVerbatimQuote(std::string_view quote, std::optional<std::int64_t> pageNumber,
                     std::string_view pageTextSource, std::string_view documentText) {
    std::string q = normalizeQuote(quote);
    if (TextUnits::characterCount(q) < 8) {
        return false;
    }
    bool hasPageText = !TextUnits::trim(pageTextSource).empty();
    // With a page number and page text, the scoped page decides alone whenever the page text has
    // any "page " marker or the page text is non-empty. A quote found only on another page is then
    // rejected without falling back to documentText.
    if (pageNumber && hasPageText) {
        std::string scoped = pageText(*pageNumber, pageTextSource);
        bool hasMarkers = TextUnits::lowercased(pageTextSource).find("page ") != std::string::npos;
        if (hasMarkers || !scoped.empty()) {
            return !scoped.empty() && normalizeQuote(scoped).find(q) != std::string::npos;
        }
    }
    // Without a usable page scope, the whole page text is searched first, then the document text.
    if (hasPageText && normalizeQuote(pageTextSource).find(q) != std::string::npos) {
        return true;
    }
    return normalizeQuote(documentText).find(q) != std::string::npos;
}

std::string tripletsAsJSONLines(const std::vector<BMValidationTriplet>& triplets) {
    std::string out;
    bool first = true;
    for (const BMValidationTriplet& triplet : triplets) {
        std::string line;
        try {
            // nlohmann::json keeps its keys sorted, unlike the field-ordered Json.
            const Json fieldOrdered = triplet;
            nlohmann::json sorted = nlohmann::json(fieldOrdered);
            // The dump is compact, keeps non-ASCII as UTF-8, and replaces invalid UTF-8 instead of
            // throwing.
            line = sorted.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
        } catch (const nlohmann::json::exception&) {
            // A triplet that fails to convert is skipped silently; the lines that remain are
            // joined by '\n' with no trailing newline.
            continue;
        }
        if (!first) {
            out += '\n';
        }
        out += line;
        first = false;
    }
    return out;
}

} // namespace BMOutputValidator
