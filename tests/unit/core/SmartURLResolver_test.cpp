#include "core/SmartURLResolver.h"

#include <gtest/gtest.h>

namespace {

std::string searchFor(std::string_view encodedQuery) {
    return std::string(SmartURLResolver::kSearchBaseAddress) + "?q=" + std::string(encodedQuery) +
           "&kp=-1&kae=d";
}

SmartBarAction navigateTo(std::string_view address) {
    std::optional<Url> url = Url::parse(address);
    EXPECT_TRUE(url.has_value()) << address;
    return SmartBarAction::navigate(url.value_or(*Url::parse("about:blank")));
}

std::string describe(const SmartBarAction& action);

} // namespace

// Shows a failing case as its action rather than as bytes.
void PrintTo(const SmartBarAction& action, std::ostream* out) {
    *out << describe(action);
}

namespace {

std::string describe(const SmartBarAction& action) {
    if (auto* page = std::get_if<SmartBarAction::BuiltInPage>(&action.value)) {
        return "builtInPage(" + page->name + ")";
    }
    if (auto* go = std::get_if<SmartBarAction::Navigate>(&action.value)) {
        return "navigate(" + go->url.string() + ")";
    }
    return "askTabs(" + std::get<SmartBarAction::AskTabs>(action.value).question + ")";
}

} // namespace

TEST(SmartURLResolver, ResolvesEachKindOfInputByTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::string input;
        SmartBarAction expected;
    };
    const Case cases[] = {
        // Blank input.
        {"empty", "", SmartBarAction::builtInPage("welcome")},
        {"only blanks and line breaks", "  \n\t \r\n ", SmartBarAction::builtInPage("welcome")},
        {"unicode white space only", "\xE3\x80\x80\xC2\xA0",
         SmartBarAction::builtInPage("welcome")},

        // Questions for the open tabs.
        {"question mark", "?  what is due  ", SmartBarAction::askTabs("what is due")},
        {"question mark alone after trimming", "?   ", navigateTo(searchFor("?"))},
        {"question mark with blank inside", "? ", navigateTo(searchFor("?"))},
        {"ask prefix", "ask:Total FEES?", SmartBarAction::askTabs("Total FEES?")},
        {"ask prefix in capitals keeps the question's case", "ASK: Which Tab?",
         SmartBarAction::askTabs("Which Tab?")},
        {"ask with nothing after it", "ask:", navigateTo(searchFor("ask:"))},
        {"ask with only blanks after it", "ask:   ", navigateTo(searchFor("ask:"))},
        {"at-ai prefix", "@AI compare the fees", SmartBarAction::askTabs("compare the fees")},
        {"at-ai without its blank is searched", "@aicompare", navigateTo(searchFor("@aicompare"))},
        {"ask prefix typed with the Kelvin sign", "AS\xE2\x84\xAA: fees",
         SmartBarAction::askTabs("fees")},

        // Built-in pages.
        {"built-in page", "bm://demo-contract", SmartBarAction::builtInPage("demo-contract")},
        {"built-in page in capitals with trailing slash", "BM://Demo-Portal/",
         SmartBarAction::builtInPage("demo-portal")},
        {"built-in scheme alone", "bm://", SmartBarAction::builtInPage("welcome")},
        {"built-in scheme with only slashes", "bm:////", SmartBarAction::builtInPage("welcome")},
        {"blank before the page name", "bm:// Demo-Revised//",
         SmartBarAction::builtInPage("demo-revised")},

        // Typed addresses.
        {"https address", "https://example.com/a?b=1", navigateTo("https://example.com/a?b=1")},
        {"upper-case scheme kept as typed", "HTTPS://Example.com/Path",
         navigateTo("HTTPS://Example.com/Path")},
        {"file address", "file:///home/user/contract.html",
         navigateTo("file:///home/user/contract.html")},
        {"http address that does not parse, with a blank, is searched", "http://exa mple.com",
         navigateTo(searchFor("http://exa%20mple.com"))},
        {"http address that does not parse goes on to the dot test", "http://a.com:99999",
         navigateTo("https://http://a.com:99999")},

        // Free text with a blank inside.
        {"blank wins over a dot", "example.com pricing",
         navigateTo(searchFor("example.com%20pricing"))},
        {"domain with a path that contains a blank", "example.com/a b",
         navigateTo(searchFor("example.com/a%20b"))},
        {"tab inside is not a blank", "a.b\tcd", navigateTo(searchFor("a.b%09cd"))},

        // Local addresses.
        {"localhost with port", "localhost:8080", navigateTo("http://localhost:8080")},
        {"loopback with port and path", "127.0.0.1:3000/portal",
         navigateTo("http://127.0.0.1:3000/portal")},
        {"localhost alone", "LOCALHOST", navigateTo("http://LOCALHOST")},

        // Bare domain names.
        {"bare domain", "example.com", navigateTo("https://example.com")},
        {"domain with path and query", "docs.example.org/guide?x=1#top",
         navigateTo("https://docs.example.org/guide?x=1#top")},
        {"leading and trailing dots are dropped pieces", ".example.com.",
         navigateTo("https://.example.com.")},
        {"last piece of one character is searched", "a.b", navigateTo(searchFor("a.b"))},
        {"a number is searched", "1.5", navigateTo(searchFor("1.5"))},
        {"one piece between dots is searched", "..com", navigateTo(searchFor("..com"))},
        {"dotted text that is not an address is searched", "a.bc\\d",
         navigateTo(searchFor("a.bc%5Cd"))},

        // Everything else.
        {"single word", "contracts", navigateTo(searchFor("contracts"))},
        {"query keeps the typed case and escapes query syntax", "Fees & Terms=#1+2",
         navigateTo(searchFor("Fees%20%26%20Terms%3D%231%2B2"))},
        {"non-ascii text is percent-encoded",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         navigateTo(searchFor("Gr%C3%BC%C3%9Fe"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartBarAction actual = SmartURLResolver::resolve(c.input);
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(SmartURLResolver, SearchUrlCarriesThreeItemsInOrderWithTheTypedText) {
    SmartBarAction action = SmartURLResolver::resolve("  Late Fee Clause?  ");
    auto* go = std::get_if<SmartBarAction::Navigate>(&action.value);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->url.scheme(), "https");
    EXPECT_EQ(go->url.path(), "/");
    auto items = go->url.queryItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, "q");
    EXPECT_EQ(items[0].second, "Late Fee Clause?");
    EXPECT_EQ(items[1].first, "kp");
    EXPECT_EQ(items[1].second, "-1");
    EXPECT_EQ(items[2].first, "kae");
    EXPECT_EQ(items[2].second, "d");
}

TEST(SmartURLResolver, SearchBaseIsAnHttpsOriginWithRootPath) {
    std::optional<Url> base = Url::parse(SmartURLResolver::kSearchBaseAddress);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->scheme(), "https");
    EXPECT_FALSE(base->host().empty());
    EXPECT_EQ(base->path(), "/");
    EXPECT_FALSE(base->query().has_value());
}
