/*
 * Turns a page into a PageDistillSnapshot by one of two paths: distillJSON parses what the
 * embedded extraction script reported and runs block text, table strings and the hidden text
 * through the sanitizer, while distill runs HtmlDistillPass over raw HTML. Both paths hand their
 * kept blocks and tables to assemble. assemble joins them into one clean text and derives dollar
 * amounts, deadlines and a word count from that text. The sanitizer's neutralized counts are
 * summed and carried into the snapshot. highlightScript builds a page script that marks the
 * element for a block ID or, failing that, the first element holding a quote.
 */
#include "core/DOMDistiller.h"

#include "HtmlDistillPass.h"
#include "core/EmbeddedScripts.h"
#include "core/TableExport.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/IcuRegex.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <charconv>
#include <unicode/uregex.h>
#include <unicode/utf8.h>
#include <unordered_set>

namespace DOMDistiller {

void from_json(const Json& j, RawJSExtraction::JSBlock& block) {
    j.at("blockID").get_to(block.blockID);
    j.at("tag").get_to(block.tag);
    j.at("text").get_to(block.text);
}

void from_json(const Json& j, RawJSExtraction::JSTable& table) {
    j.at("title").get_to(table.title);
    j.at("headers").get_to(table.headers);
    j.at("rows").get_to(table.rows);
}

// All five keys are required: at() throws for a missing key and get_to throws for a wrong type,
// and distillJSON catches both as Json::exception.
void from_json(const Json& j, RawJSExtraction& extraction) {
    j.at("title").get_to(extraction.title);
    j.at("url").get_to(extraction.url);
    j.at("hiddenSuspiciousText").get_to(extraction.hiddenSuspiciousText);
    j.at("blocks").get_to(extraction.blocks);
    j.at("tables").get_to(extraction.tables);
}

namespace {

// Counts runs of non-space code points, so a word starts at each non-space that follows a space or
// the start of the text; for example "  a bc\nd" gives 3. Ill-formed bytes decode to a negative c
// and count as word characters.
std::int64_t wordCountOf(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        bool space = c >= 0 && TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(c));
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
}

// Distinct dollar amounts in order of first appearance. A scan that hits the pattern's time
// limit yields none, as a pattern that cannot be used does.
std::vector<double> dollarAmountsIn(const icu::UnicodeString& text) {
    std::vector<double> amounts;
    // A long statement or invoice holds thousands of distinct amounts: looking each one up in
    // the list made such a page quadratic, so the values seen are kept in a hash set as well.
    std::unordered_set<double> seen;
    bool finished =
        BMOutputValidator::dollarPattern().forEachMatch(text, [&](const IcuRegex::Match& match) {
            // Every '$' and ',' is stripped from the match, so "$1,250.00" becomes "1250.00" and
            // parses as 1250. A match counts only when the parse consumes the whole trimmed string
            // and the value is not already in seen, so "$5" and "$5.00" give one entry.
            std::string digits;
            for (char c : TextUnits::toUtf8(match.group())) {
                if (c != '$' && c != ',') {
                    digits += c;
                }
            }
            digits = TextUnits::trim(digits);
            double value = 0;
            auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
                seen.insert(value).second) {
                amounts.push_back(value);
            }
            return true;
        });
    return finished ? amounts : std::vector<double>{};
}

// Day counts first, then month-name dates, then ISO dates; distinct; at most six.
std::vector<std::string> deadlinesIn(const icu::UnicodeString& text) {
    // The patterns are compiled once, on first call, and shared afterwards. dayCounts matches
    // forms like "5 days" or "30 calendar days". monthDates needs a month name or its
    // abbreviation, a one- or two-digit day, a comma and a four-digit year. isoDates needs four,
    // two and two digits joined by hyphens.
    static const IcuRegex dayCounts(R"(\b\d{1,3}\s+(?:calendar\s+|business\s+)?days?\b)",
                                    UREGEX_CASE_INSENSITIVE);
    static const IcuRegex monthDates(
        R"(\b(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|Jun(?:e)?|Jul(?:y)?|Aug(?:ust)?|Sep(?:tember)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)\s+\d{1,2},\s+\d{4}\b)",
        UREGEX_CASE_INSENSITIVE);
    static const IcuRegex isoDates(R"(\b\d{4}-\d{2}-\d{2}\b)", UREGEX_CASE_INSENSITIVE);

    std::vector<std::string> deadlines;
    for (const IcuRegex* pattern : {&dayCounts, &monthDates, &isoDates}) {
        std::vector<std::string> found;
        // Each pattern's matches are collected before any is kept, so a pattern whose scan did not
        // finish adds nothing, while the entries of earlier patterns stay.
        bool finished = pattern->forEachMatch(text, [&](const IcuRegex::Match& match) {
            found.push_back(TextUnits::trim(TextUnits::toUtf8(match.group())));
            return true;
        });
        if (!finished) {
            continue;
        }
        for (std::string& item : found) {
            // Only the first six distinct entries are kept, so the list never needs to grow
            // past six; searching an ever longer list made a page of many dates quadratic.
            if (deadlines.size() == 6) {
                break;
            }
            // Duplicates are checked against the whole list, so the same text found by two
            // patterns appears once; each entry is already trimmed.
            if (std::find(deadlines.begin(), deadlines.end(), item) == deadlines.end()) {
                deadlines.push_back(std::move(item));
            }
        }
    }
    if (deadlines.size() > 6) {
        deadlines.resize(6);
    }
    return deadlines;
}

// The fields both paths derive from the kept blocks and tables.
PageDistillSnapshot assemble(std::string urlString, std::string title,
                             std::vector<DistilledDOMBlock> blocks,
                             std::vector<ExtractedWebTable> tables, std::int64_t neutralized) {
    PageDistillSnapshot snapshot;
    // host is read before urlString is moved into the snapshot, because the moved-from string has
    // no usable value.
    snapshot.host = PageDistillSnapshot::hostOf(urlString);
    snapshot.urlString = std::move(urlString);
    snapshot.title = std::move(title);
    snapshot.capturedAt = JsonDates::now();

    // Blocks come first and then each table as markdown, joined by blank lines; two blocks "A" and
    // "B" plus one table give "A\n\nB\n\n" followed by the table's markdown.
    std::string cleanText;
    bool first = true;
    auto append = [&](const std::string& item) {
        if (!first) {
            cleanText += "\n\n";
        }
        cleanText += item;
        first = false;
    };
    for (const DistilledDOMBlock& block : blocks) {
        append(block.text);
    }
    for (const ExtractedWebTable& table : tables) {
        append(TableExport::markdown(table));
    }

    // Detection runs on the joined text, so amounts and dates inside table cells are found too.
    // The word count reads cleanText before it is moved into the snapshot.
    icu::UnicodeString text = TextUnits::toUnicode(cleanText);
    snapshot.detectedDollarAmounts = dollarAmountsIn(text);
    snapshot.detectedDeadlines = deadlinesIn(text);
    snapshot.wordCount = wordCountOf(cleanText);
    snapshot.cleanText = std::move(cleanText);
    snapshot.blocks = std::move(blocks);
    snapshot.tables = std::move(tables);
    snapshot.neutralizedPromptInjections = neutralized;
    return snapshot;
}

} // namespace

std::string extractionScript() {
    return EmbeddedScripts::source("extraction");
}

// Any JSON error, whether in parsing or from a missing or mistyped key in the from_json readers,
// yields an empty snapshot for urlString titled "New Tab".
PageDistillSnapshot distillJSON(std::string_view json, std::string_view urlString) {
    RawJSExtraction raw;
    try {
        raw = Json::parse(json).get<RawJSExtraction>();
    } catch (const Json::exception&) {
        return PageDistillSnapshot::empty(urlString, "New Tab");
    }

    // The hidden text is sanitized only to count the injections it neutralizes; the text itself is
    // not kept.
    std::int64_t neutralized =
        BMOutputValidator::sanitizeSource(raw.hiddenSuspiciousText).neutralizedCount;
    std::vector<DistilledDOMBlock> blocks;
    // Each block is sanitized and then trimmed. A block left empty is dropped, but its neutralized
    // count has already been added.
    for (RawJSExtraction::JSBlock& block : raw.blocks) {
        auto sanitized = BMOutputValidator::sanitizeSource(block.text);
        neutralized += sanitized.neutralizedCount;
        std::string text = TextUnits::trim(sanitized.text);
        if (!text.empty()) {
            blocks.push_back({std::move(block.blockID), std::move(block.tag), std::move(text)});
        }
    }
    auto clean = [](const std::string& text) {
        return BMOutputValidator::sanitizeSource(text).text;
    };
    std::vector<ExtractedWebTable> tables;
    // Tables are numbered by position starting at 1, so the third one becomes "tbl-3". Title,
    // headers and cells pass through the sanitizer without trimming, and a table with no rows is
    // still kept.
    for (std::size_t i = 0; i < raw.tables.size(); ++i) {
        const RawJSExtraction::JSTable& table = raw.tables[i];
        ExtractedWebTable out{"tbl-" + std::to_string(i + 1), clean(table.title), {}, {}};
        for (const std::string& header : table.headers) {
            out.headers.push_back(clean(header));
        }
        for (const auto& row : table.rows) {
            std::vector<std::string> cells;
            for (const std::string& cell : row) {
                cells.push_back(clean(cell));
            }
            out.rows.push_back(std::move(cells));
        }
        tables.push_back(std::move(out));
    }
    // The URL reported by the script wins; the caller's urlString is used only when the script
    // reported none.
    std::string url = raw.url.empty() ? std::string(urlString) : std::move(raw.url);
    return assemble(std::move(url), std::move(raw.title), std::move(blocks), std::move(tables),
                    neutralized);
}

// On the HTML path HtmlDistillPass supplies the title, blocks, tables and its own neutralized
// count, and the caller's urlString is always the URL.
PageDistillSnapshot distill(std::string_view html, std::string_view urlString) {
    SourceDistillation page = HtmlDistillPass::run(html);
    return assemble(std::string(urlString), std::move(page.title), std::move(page.blocks),
                    std::move(page.tables), page.neutralizedPromptInjections);
}

std::string highlightScript(const std::optional<std::string>& blockID, std::string_view quote) {
    // The quote is looked for only when it has at least 8 characters; line feeds would not
    // match the element's text, so they become blanks.
    std::string needle = TextUnits::prefix(quote, 80);
    std::replace(needle.begin(), needle.end(), '\n', ' ');
    if (TextUnits::characterCount(needle) < 8) {
        needle.clear();
    }
    // Fixed pieces; the two values enter only as JSON string literals.
    std::string script = "(function(){var id=";
    // A missing block ID becomes the empty string, which the script treats as no ID, so it skips
    // the data-k0 lookup.
    script += jsonStringLiteral(blockID.value_or(""));
    script += ";var quote=";
    script += jsonStringLiteral(needle);
    // The script first removes the marks of any earlier call (elements with class _bmf). It then
    // takes the element whose data-k0 equals the ID, or else the first tagged element, p, li, td,
    // h2 or h3 whose lower-cased text contains the lower-cased quote. It returns false when
    // nothing matches; otherwise it marks, scrolls to and outlines that element and returns true.
    script += R"JS(;
document.querySelectorAll('._bmf').forEach(function(e){e.style.outline='';e.style.backgroundColor='';e.classList.remove('_bmf');});
var el=null;
if(id!==''){var tagged=document.querySelectorAll('[data-k0]');for(var i=0;i<tagged.length;i++){if(tagged[i].getAttribute('data-k0')===id){el=tagged[i];break;}}}
if(!el&&quote.length>0){var q=quote.toLowerCase();var candidates=document.querySelectorAll('[data-k0],p,li,td,h2,h3');for(var j=0;j<candidates.length;j++){var t=(candidates[j].innerText||candidates[j].textContent||'').toLowerCase();if(t.indexOf(q)!==-1){el=candidates[j];break;}}}
if(!el){return false;}
el.classList.add('_bmf');
el.scrollIntoView({behavior:'smooth',block:'center'});
el.style.transition='background-color 0.25s ease';
el.style.backgroundColor='rgba(16,185,129,0.22)';
el.style.outline='2px solid rgba(16,185,129,0.85)';
el.style.borderRadius='6px';
return true;})())JS";
    return script;
}

} // namespace DOMDistiller
