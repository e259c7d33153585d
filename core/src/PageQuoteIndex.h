#pragma once

// The verbatim check of quotes against one page (or the joined text of the open tabs), made
// affordable for long pages: normalising a megabyte of page text costs tens of milliseconds, and
// a brief checks up to three quotes. A quote that occurs in the page exactly as written is found
// with a plain substring search and then only checked for its own length; the page is
// normalised (once) only for quotes that differ from it in case, quotation marks, ellipses or
// white space.

#include "runtime/BMOutputValidator.h"

#include <optional>
#include <string>
#include <string_view>

class PageQuoteIndex {
public:
    explicit PageQuoteIndex(std::string_view pageText) : m_page(pageText) {}

    // What BMOutputValidator::isVerbatimQuote(quote, no page, page, page) says, except that a
    // quote found in the page exactly as written always counts (normalising the page alone can
    // differ at the quote's edges, e.g. where a quote ends in ".." before a third ".").
    bool isVerbatim(std::string_view quote) {
        // A quote that normalises to fewer than 8 characters is never verbatim; checked against
        // the quote's own text, where any longer quote trivially occurs.
        if (!BMOutputValidator::isVerbatimQuote(quote, std::nullopt, quote, "")) {
            return false;
        }
        if (m_page.find(quote) != std::string_view::npos) {
            return true;
        }
        if (!m_normalizedPage) {
            m_normalizedPage = BMOutputValidator::normalizeQuote(m_page);
        }
        return m_normalizedPage->find(BMOutputValidator::normalizeQuote(quote)) !=
               std::string::npos;
    }

private:
    std::string_view m_page; // not owned; outlives the index
    std::optional<std::string> m_normalizedPage;
};
