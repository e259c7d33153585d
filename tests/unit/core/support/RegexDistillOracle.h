/*
 * Reference distiller for tests: distill turns an HTML string into a title, content blocks and
 * tables by running fixed, case-insensitive regular expressions over the whole text in steps.
 * Hidden elements are cut out and counted first. Then the title is read, scripts, styles, noscript
 * and SVG are blanked, tables are read, and headings, paragraphs, list items and quotes become
 * blocks. cleanFragment turns each captured fragment into plain text. Every pattern's time-out is
 * folded into Result::timedOut.
 */
#pragma once

// The documented source-path algorithm of the distiller, written out literally with its
// regular expressions, for tests only. The product reads pages in one linear pass; on
// well-formed markup both must agree, which the distiller tests check against this oracle.
// It is quadratic on unclosed tags and misreads some markup, so it only ever sees small,
// well-formed fixtures.

#include "core/PageDistillSnapshot.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unicode/uregex.h>
#include <vector>

namespace RegexDistillOracle {

// Everything distill reads from one page; tables and blocks keep document order, and the injection
// count sums what the hidden-element step and the block step find.
struct Result {
    std::string title;
    std::vector<DistilledDOMBlock> blocks;
    std::vector<ExtractedWebTable> tables;
    std::int64_t neutralizedPromptInjections = 0;
    bool timedOut = false; // a pattern hit its time limit: the result is not usable
};

// Case-insensitive so <P> and <p> both match, and dot-all so a captured body may span several
// lines.
inline constexpr uint32_t kFlags = UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL;

// Takes the text by value and returns the edited copy with every occurrence of from replaced, so
// callers chain calls by reassigning the result.
inline icu::UnicodeString replaceLiteral(icu::UnicodeString text, const char* from,
                                         const char* to) {
    return text.findAndReplace(icu::UnicodeString::fromUTF8(from),
                               icu::UnicodeString::fromUTF8(to));
}

// Makes plain text of a captured fragment: tags become spaces, six entities are decoded in the
// order below, whitespace runs collapse and the ends are trimmed. Example: "<b>Fish&nbsp;&amp;</b>
// chips" becomes " Fish&nbsp;&amp;   chips", then " Fish &   chips", then "Fish & chips". On a
// time-out it sets the caller's flag and returns an empty string.
inline std::string cleanFragment(const icu::UnicodeString& fragment, bool& timedOut) {
    // Compiled once and shared by every later call, like the patterns in distill.
    static const IcuRegex tags("<[^>]+>", kFlags);
    static const IcuRegex spaces("\\s+", kFlags);
    auto stripped = tags.replaceAll(fragment, " ");
    if (!stripped) {
        timedOut = true;
        return "";
    }
    icu::UnicodeString text = *stripped;
    // Order matters: "&amp;lt;" becomes "&lt;" at the &amp; step and then "<" two lines on.
    text = replaceLiteral(text, "&nbsp;", " ");
    text = replaceLiteral(text, "&amp;", "&");
    text = replaceLiteral(text, "&lt;", "<");
    text = replaceLiteral(text, "&gt;", ">");
    text = replaceLiteral(text, "&quot;", "\"");
    text = replaceLiteral(text, "&#39;", "'");
    auto collapsed = spaces.replaceAll(text, " ");
    if (!collapsed) {
        timedOut = true;
        return "";
    }
    return TextUnits::trim(TextUnits::toUtf8(*collapsed));
}

// Runs the numbered steps in order over one UTF-16 copy of the page; each step sees the text the
// earlier ones left, so hidden content never reaches the title, tables or blocks.
inline Result distill(std::string_view htmlText) {
    // An opening tag whose attributes mention display:none, visibility:hidden or the word hidden,
    // through the first closing tag of the same name; group 2 is the body.
    static const IcuRegex hidden("<([a-zA-Z0-9]+)[^>]*(?:display\\s*:\\s*none|visibility\\s*:\\s*"
                                 "hidden|\\bhidden\\b)[^>]*>(.*?)</\\1>",
                                 kFlags);
    static const IcuRegex title("<title[^>]*>(.*?)</title>", kFlags);
    static const IcuRegex removed("<(script|style|noscript|svg)[^>]*>.*?</\\1>", kFlags);
    static const IcuRegex table("<table[^>]*>(.*?)</table>", kFlags);
    static const IcuRegex caption("<caption[^>]*>(.*?)</caption>", kFlags);
    static const IcuRegex row("<tr[^>]*>(.*?)</tr>", kFlags);
    static const IcuRegex headerCell("<th[^>]*>(.*?)</th>", kFlags);
    static const IcuRegex dataCell("<td[^>]*>(.*?)</td>", kFlags);
    static const IcuRegex block("<(h1|h2|h3|p|li|blockquote)[^>]*>(.*?)</\\1>", kFlags);

    Result result;
    icu::UnicodeString html = TextUnits::toUnicode(htmlText);

    // 1. Hidden elements, each counted at least once, replaced by a blank from the last on.
    struct Hit {
        int32_t start, end;
        icu::UnicodeString inner;
    };
    // All matches are collected before any edit, because replacing text while matching would shift
    // the offsets the matches report.
    std::vector<Hit> hits;
    // A false return from forEachMatch is taken as a time-out; the callback returns true to keep
    // matching.
    result.timedOut |= !hidden.forEachMatch(html, [&](const IcuRegex::Match& m) {
        hits.push_back({m.start(), m.end(), m.group(2)});
        return true;
    });
    // Walking from the last hit keeps every earlier start and end valid after each replacement
    // changes the length of the text.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        std::int64_t n =
            BMOutputValidator::sanitizeSource(TextUnits::toUtf8(it->inner)).neutralizedCount;
        // An element in which the sanitizer neutralizes nothing still counts 1; one with three
        // neutralized injections counts 3.
        result.neutralizedPromptInjections += std::max<std::int64_t>(1, n);
        html.replace(it->start, it->end - it->start, icu::UnicodeString(u" "));
    }

    // 2. Title.
    result.title = "Document";
    result.timedOut |= !title.forEachMatch(html, [&](const IcuRegex::Match& m) {
        // The captured text is trimmed before cleaning, and cleanFragment trims again once tags
        // are gone.
        icu::UnicodeString group =
            TextUnits::toUnicode(TextUnits::trim(TextUnits::toUtf8(m.group(1))));
        result.title = cleanFragment(group, result.timedOut);
        // Returning false stops after the first title element.
        return false;
    });

    // 3. Scripts, styles, noscript and SVG.
    auto withoutRemoved = removed.replaceAll(html, " ");
    // A time-out here ends the run early, returning the title and hidden-element count already
    // gathered with timedOut set.
    if (!withoutRemoved) {
        result.timedOut = true;
        return result;
    }
    html = *withoutRemoved;

    // 5. Tables.
    int number = 0;
    // Tables are read but not cut from the page, so paragraphs or list items inside cells also
    // become blocks in the last step.
    result.timedOut |= !table.forEachMatch(html, [&](const IcuRegex::Match& t) {
        ++number;
        icu::UnicodeString inner = t.group(1);
        ExtractedWebTable out;
        bool hasCaption = false;
        // Only the first caption is used; a caption that cleans to nothing still counts as one and
        // gives an empty title.
        result.timedOut |= !caption.forEachMatch(inner, [&](const IcuRegex::Match& c) {
            out.title = cleanFragment(c.group(1), result.timedOut);
            hasCaption = true;
            return false;
        });
        result.timedOut |= !row.forEachMatch(inner, [&](const IcuRegex::Match& r) {
            icu::UnicodeString rowInner = r.group(1);
            std::vector<std::string> headers, data;
            result.timedOut |= !headerCell.forEachMatch(rowInner, [&](const IcuRegex::Match& c) {
                headers.push_back(cleanFragment(c.group(1), result.timedOut));
                return true;
            });
            result.timedOut |= !dataCell.forEachMatch(rowInner, [&](const IcuRegex::Match& c) {
                data.push_back(cleanFragment(c.group(1), result.timedOut));
                return true;
            });
            // Only the first all-header row becomes the header list; later all-header rows fall
            // through and are kept as ordinary rows.
            if (!headers.empty() && data.empty() && out.headers.empty()) {
                out.headers = headers;
                return true;
            }
            // Header cells come before data cells in a row, whatever their order in the markup.
            std::vector<std::string> cells = headers;
            cells.insert(cells.end(), data.begin(), data.end());
            // Rows with no cells, or whose cells all clean to empty strings, are dropped.
            if (std::any_of(cells.begin(), cells.end(), [](const auto& c) { return !c.empty(); })) {
                out.rows.push_back(cells);
            }
            return true;
        });
        // A table with neither headers nor rows is left out but has still used up its number.
        if (out.headers.empty() && out.rows.empty()) {
            return true;
        }
        out.id = "tbl-" + std::to_string(number);
        if (!hasCaption) {
            out.title = "Table " + std::to_string(number);
        }
        result.tables.push_back(out);
        return true;
    });

    // 6. Blocks.
    result.timedOut |= !block.forEachMatch(html, [&](const IcuRegex::Match& b) {
        std::string cleaned = cleanFragment(b.group(2), result.timedOut);
        auto sanitized = BMOutputValidator::sanitizeSource(cleaned);
        // Injections are counted before the length check, so a short block that is dropped still
        // adds to the count.
        result.neutralizedPromptInjections += sanitized.neutralizedCount;
        std::string text = TextUnits::trim(sanitized.text);
        // Blocks under 12 characters are skipped; "Read more", with 9, would be.
        if (TextUnits::characterCount(text) < 12) {
            return true;
        }
        // Ids number only kept blocks, so they run bm-b-0, bm-b-1 without gaps; the tag name is
        // lowercased because matching ignores case, so <H2> gives "h2".
        result.blocks.push_back({"bm-b-" + std::to_string(result.blocks.size()),
                                 TextUnits::lowercased(TextUnits::toUtf8(b.group(1))), text});
        return true;
    });
    return result;
}

} // namespace RegexDistillOracle
