/*
 * Turns UTF-8 HTML into tokens, one per call to next, and keeps only the read position and three
 * mode flags between calls. next picks a reader by mode: after plaintext the rest is one text
 * token; a pending raw-text name makes readRawText read up to that end tag; otherwise character
 * data runs to a "<" that opens markup, which goes to the declaration reader, the
 * processing-instruction skip or readTag with readAttributes. Each reader ends with finishAt,
 * which records the byte range and moves the position to its end. Text, attribute names and
 * attribute values are views into the input, so the input must outlive the tokens.
 */
#include "HtmlTokenizer.h"

namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// White space as HTML's tokenizer knows it.
bool isTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Callers pass `at` no greater than the text size, so the subtraction cannot wrap; `prefix` must
// already be lower case.
bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

void HtmlTokenizer::finishAt(HtmlToken& token, HtmlToken::Kind kind, std::size_t begin,
                             std::size_t end) {
    token.kind = kind;
    token.begin = begin;
    token.end = end;
    // The next call resumes exactly at the end of this token.
    m_pos = end;
}

void HtmlTokenizer::next(HtmlToken& token) {
    // The caller reuses one token object, so fields left from the previous token are cleared
    // first.
    token.name.clear();
    token.attributes.clear();
    token.selfClosing = false;
    token.text = {};

    if (m_pos >= m_html.size()) {
        finishAt(token, HtmlToken::Kind::endOfFile, m_html.size(), m_html.size());
        return;
    }
    if (m_plaintext) {
        token.text = m_html.substr(m_pos);
        finishAt(token, HtmlToken::Kind::text, m_pos, m_html.size());
        return;
    }
    // Raw-text mode lasts for one read only, because readRawText clears the pending name in every
    // case.
    if (!m_rawTextEnd.empty()) {
        readRawText(token);
        if (token.kind == HtmlToken::Kind::text) {
            return;
        }
        // Empty raw text: go straight on to the end tag.
    }

    // Character data runs to the next "<" that really opens markup; any other "<" is text.
    const std::size_t start = m_pos;
    std::size_t scan = m_pos;
    while (true) {
        std::size_t lt = m_html.find('<', scan);
        // A "<" that is the last byte cannot open markup, so everything from `start` on becomes
        // one text token.
        if (lt == std::string_view::npos || lt + 1 >= m_html.size()) {
            token.text = m_html.substr(start);
            finishAt(token, HtmlToken::Kind::text, start, m_html.size());
            return;
        }
        char c = m_html[lt + 1];
        // "a < b" or "<3" stays text and the scan goes on past that "<"; only a letter, "/", "!"
        // or "?" after it opens markup.
        bool opensMarkup = isAsciiAlpha(c) || c == '/' || c == '!' || c == '?';
        if (!opensMarkup) {
            scan = lt + 1;
            continue;
        }
        // Text before the markup is returned on its own; the markup is read on the next call,
        // which starts at lt.
        if (lt > start) {
            token.text = m_html.substr(start, lt - start);
            finishAt(token, HtmlToken::Kind::text, start, lt);
            return;
        }
        if (c == '!') {
            readMarkupDeclaration(token, lt);
            return;
        }
        if (c == '?') {
            // A processing instruction ends at the first ">" and is returned as markup, not as a
            // tag.
            std::size_t close = m_html.find('>', lt);
            finishAt(token, HtmlToken::Kind::markup, lt,
                     close == std::string_view::npos ? m_html.size() : close + 1);
            return;
        }
        if (readTag(token, lt)) {
            return;
        }
        // A tag cut off by the end of the input is dropped, as HTML's tokenizer does.
        finishAt(token, HtmlToken::Kind::endOfFile, m_html.size(), m_html.size());
        return;
    }
}

// The end tag must match the name regardless of case and be followed by white space, "/", ">" or
// the end of the input. In a script, "</scripts>" does not end it but "</SCRIPT >" does. Without a
// match the rest of the input is text.
void HtmlTokenizer::readRawText(HtmlToken& token) {
    const std::size_t start = m_pos;
    std::size_t scan = m_pos;
    std::size_t stop = m_html.size();
    while (true) {
        std::size_t lt = m_html.find("</", scan);
        if (lt == std::string_view::npos) {
            break;
        }
        std::size_t after = lt + 2 + m_rawTextEnd.size();
        if (startsWithIgnoringCase(m_html, lt + 2, m_rawTextEnd) &&
            (after >= m_html.size() || isTagSpace(m_html[after]) || m_html[after] == '/' ||
             m_html[after] == '>')) {
            stop = lt;
            break;
        }
        scan = lt + 2;
    }
    m_rawTextEnd.clear();
    if (stop > start) {
        token.text = m_html.substr(start, stop - start);
        finishAt(token, HtmlToken::Kind::text, start, stop);
    } else {
        // The token keeps its old range and m_pos does not move, so next tokenizes the end tag at
        // the same place.
        token.kind = HtmlToken::Kind::markup; // nothing read; the caller goes on
    }
}

bool HtmlTokenizer::readTag(HtmlToken& token, std::size_t at) {
    std::size_t pos = at + 1;
    bool isEnd = m_html[pos] == '/';
    if (isEnd) {
        ++pos;
        if (pos >= m_html.size()) {
            return false;
        }
        if (m_html[pos] == '>') { // "</>" is dropped
            finishAt(token, HtmlToken::Kind::markup, at, pos + 1);
            return true;
        }
        if (!isAsciiAlpha(m_html[pos])) { // "</3…>" is a bogus comment
            std::size_t close = m_html.find('>', pos);
            finishAt(token, HtmlToken::Kind::markup, at,
                     close == std::string_view::npos ? m_html.size() : close + 1);
            return true;
        }
    }
    // The name runs to white space, "/" or ">", so "h1" or "my-el" are read whole, lower-cased.
    while (pos < m_html.size() && !isTagSpace(m_html[pos]) && m_html[pos] != '/' &&
           m_html[pos] != '>') {
        token.name += asciiLower(m_html[pos]);
        ++pos;
    }
    readAttributes(token, pos, !isEnd);
    // readAttributes reports a tag that is never closed by setting pos one past the end of the
    // input.
    if (pos > m_html.size()) {
        return false;
    }
    // End tags still pass through readAttributes so that quoted ">" characters are skipped, but
    // what it read is thrown away.
    if (isEnd) {
        token.attributes.clear();
        token.selfClosing = false;
    }
    finishAt(token, isEnd ? HtmlToken::Kind::endTag : HtmlToken::Kind::startTag, at, pos);
    return true;
}

// Reads attributes up to and including the closing ">"; leaves `pos` one past it, or past the
// end of the input when the tag is never closed.
void HtmlTokenizer::readAttributes(HtmlToken& token, std::size_t& pos, bool keep) {
    const std::size_t size = m_html.size();
    while (true) {
        // A "/" that is not followed by ">" is skipped like a space; "/>" ends the tag at once and
        // marks it self-closing.
        while (pos < size && (isTagSpace(m_html[pos]) || m_html[pos] == '/')) {
            if (m_html[pos] == '/' && pos + 1 < size && m_html[pos + 1] == '>') {
                token.selfClosing = true;
                pos += 2;
                return;
            }
            ++pos;
        }
        if (pos >= size) {
            pos = size + 1;
            return;
        }
        if (m_html[pos] == '>') {
            ++pos;
            return;
        }
        // Attribute name: the first character may be anything (even "="), later ones stop at
        // white space, "/", ">" and "=".
        std::size_t nameStart = pos++;
        while (pos < size && !isTagSpace(m_html[pos]) && m_html[pos] != '/' && m_html[pos] != '>' &&
               m_html[pos] != '=') {
            ++pos;
        }
        std::string_view name = m_html.substr(nameStart, pos - nameStart);
        std::string_view value;
        std::size_t look = pos;
        while (look < size && isTagSpace(m_html[look])) {
            ++look;
        }
        // White space may surround "=", so in `a = "x"` the value of a is x.
        if (look < size && m_html[look] == '=') {
            pos = look + 1;
            while (pos < size && isTagSpace(m_html[pos])) {
                ++pos;
            }
            if (pos < size && (m_html[pos] == '"' || m_html[pos] == '\'')) {
                char quote = m_html[pos];
                std::size_t close = m_html.find(quote, pos + 1);
                // An unclosed quote leaves the tag unterminated, and the tag is dropped.
                if (close == std::string_view::npos) {
                    pos = size + 1;
                    return;
                }
                value = m_html.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                std::size_t valueStart = pos;
                // An unquoted value stops only at white space or ">": in `<a href=x/>` the value
                // is "x/" and the tag is not self-closing.
                while (pos < size && !isTagSpace(m_html[pos]) && m_html[pos] != '>') {
                    ++pos;
                }
                value = m_html.substr(valueStart, pos - valueStart);
            }
        }
        if (keep) {
            token.attributes.push_back({name, value});
        }
    }
}

void HtmlTokenizer::readMarkupDeclaration(HtmlToken& token, std::size_t at) {
    if (m_html.compare(at, 4, "<!--") == 0) {
        std::size_t body = at + 4;
        // "<!-->" and "<!--->" close at once.
        if (m_html.compare(body, 1, ">") == 0) {
            finishAt(token, HtmlToken::Kind::markup, at, body + 1);
            return;
        }
        if (m_html.compare(body, 2, "->") == 0) {
            finishAt(token, HtmlToken::Kind::markup, at, body + 2);
            return;
        }
        // A comment with no "-->" runs to the end of the input.
        std::size_t close = m_html.find("-->", body);
        finishAt(token, HtmlToken::Kind::markup, at,
                 close == std::string_view::npos ? m_html.size() : close + 3);
        return;
    }
    // Only in foreign content: the text excludes the brackets, while the token's range covers
    // them, so the next read starts after "]]>".
    if (m_foreign && m_html.compare(at, 9, "<![CDATA[") == 0) {
        std::size_t close = m_html.find("]]>", at + 9);
        std::size_t textEnd = close == std::string_view::npos ? m_html.size() : close;
        token.text = m_html.substr(at + 9, textEnd - at - 9);
        finishAt(token, HtmlToken::Kind::text, at,
                 close == std::string_view::npos ? m_html.size() : close + 3);
        return;
    }
    // A doctype, a CDATA section outside foreign content and any other declaration end at the
    // first ">".
    std::size_t close = m_html.find('>', at);
    finishAt(token, HtmlToken::Kind::markup, at,
             close == std::string_view::npos ? m_html.size() : close + 1);
}
