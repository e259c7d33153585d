#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One attribute of a start tag, as written in the source (name not lower-cased, value raw:
// character references are not decoded).
struct HtmlAttribute {
    std::string_view name;
    std::string_view value;
};

struct HtmlToken {
    enum class Kind {
        text,     // character data (raw: references are not decoded)
        startTag, // <name attr=…>
        endTag,   // </name>
        markup,   // comment, doctype, processing instruction or bogus comment
        endOfFile,
    };
    Kind kind = Kind::endOfFile;
    std::size_t begin = 0; // byte range of the token in the source
    std::size_t end = 0;
    std::string name; // tag name, ASCII lower-cased
    bool selfClosing = false;
    std::vector<HtmlAttribute> attributes;
    std::string_view text; // for text tokens
};

// A forward-only HTML tokenizer over UTF-8 text. It follows the tokenizing rules of HTML
// closely enough that markup is never mistaken for text or text for markup: a "<" that
// cannot start a tag is text, quoted attribute values may hold ">", comments end at "-->",
// and the content of raw-text elements (script, style, title, …) runs to the matching end
// tag. Every byte of the input is examined a bounded number of times, so a pass is linear in
// the length of the page whatever the markup looks like.
class HtmlTokenizer {
public:
    explicit HtmlTokenizer(std::string_view html) : m_html(html) {}

    // The next token; a token of kind endOfFile once the input is used up.
    void next(HtmlToken& token);

    // The tree builder calls this after a start tag whose content is raw text (script,
    // style, title, textarea, …): everything up to the matching end tag is one text token.
    void enterRawText(std::string_view elementName) { m_rawTextEnd = elementName; }

    // After <plaintext> the rest of the document is text.
    void enterPlaintext() { m_plaintext = true; }

    // Inside SVG or MathML, <![CDATA[…]]> is text rather than a bogus comment.
    void setForeignContent(bool foreign) { m_foreign = foreign; }

private:
    void readRawText(HtmlToken& token);
    bool readTag(HtmlToken& token, std::size_t at);
    void readAttributes(HtmlToken& token, std::size_t& pos, bool keep);
    void readMarkupDeclaration(HtmlToken& token, std::size_t at);
    void finishAt(HtmlToken& token, HtmlToken::Kind kind, std::size_t begin, std::size_t end);

    std::string_view m_html;
    std::size_t m_pos = 0;
    std::string m_rawTextEnd; // element whose end tag ends the current raw text
    bool m_plaintext = false;
    bool m_foreign = false;
};
