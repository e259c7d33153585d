#include "core/SensitiveDataDetectors.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unicode/regex.h>
#include <vector>

// The detectors are hand-written scanners that must find exactly what their regular expressions
// find. These tests hold them to the ICU regex engine itself, run over the whole text as the
// patterns are defined: same matches, same order, same ranges.

namespace {

using SensitiveDataDetectors::Match;

const icu::RegexPattern& compiled(SensitiveDataKind kind) {
    static const std::map<SensitiveDataKind, std::unique_ptr<icu::RegexPattern>> patterns = [] {
        std::map<SensitiveDataKind, std::unique_ptr<icu::RegexPattern>> made;
        for (SensitiveDataKind kind : SensitiveDataKinds::all) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError{};
            made[kind].reset(icu::RegexPattern::compile(
                TextUnits::toUnicode(SensitiveDataDetectors::pattern(kind)), 0, parseError,
                status));
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        }
        return made;
    }();
    return *patterns.at(kind);
}

// Every match of `kind`'s pattern found by the ICU engine (group 1 for the EIN pattern), as
// UTF-8 byte ranges.
std::vector<Match> engineMatches(SensitiveDataKind kind, const std::string& utf8) {
    icu::UnicodeString text = TextUnits::toUnicode(utf8);
    // UTF-16 index -> UTF-8 offset.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(text.length()) + 1, 0);
    std::size_t byte = 0;
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        int32_t units = U16_LENGTH(c);
        for (int32_t k = 0; k < units; ++k) {
            offsets[static_cast<std::size_t>(i + k)] = byte;
        }
        byte += static_cast<std::size_t>(U8_LENGTH(c));
        i += units;
    }
    offsets[static_cast<std::size_t>(text.length())] = byte;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled(kind).matcher(text, status));
    int32_t group = kind == SensitiveDataKind::taxEIN ? 1 : 0;
    std::vector<Match> found;
    while (matcher->find(status) && U_SUCCESS(status)) {
        int32_t start = matcher->start(group, status);
        int32_t end = matcher->end(group, status);
        found.push_back(
            {offsets[static_cast<std::size_t>(start)], offsets[static_cast<std::size_t>(end)]});
    }
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return found;
}

std::string describe(const std::vector<Match>& matches) {
    std::string text;
    for (const Match& m : matches) {
        text += "[" + std::to_string(m.start) + "," + std::to_string(m.end) + ") ";
    }
    return text.empty() ? "none" : text;
}

void expectSameAsEngine(const std::string& text) {
    for (SensitiveDataKind kind : SensitiveDataKinds::all) {
        std::vector<Match> expected = engineMatches(kind, text);
        std::vector<Match> actual = SensitiveDataDetectors::matches(kind, text);
        EXPECT_EQ(describe(actual), describe(expected))
            << SensitiveDataKinds::rawValue(kind) << " in \"" << text << "\"";
    }
}

// Pieces that make the detectors' decisions interesting next to each other: key prefixes,
// labels, separators, digits of other scripts, and characters that \b looks through (combining
// marks, format characters) or that are word characters outside ASCII.
const std::vector<std::string> kPieces = {
    "0",
    "1",
    "4",
    "9",
    "5",
    "7",
    "00",
    "000",
    "666",
    "9",
    "12",
    "345",
    "6789",
    "4111",
    " ",
    " ",
    " ",
    "-",
    "-",
    "--",
    "_",
    ".",
    ":",
    "#",
    "\n",
    "\t",
    "a",
    "Z",
    "x",
    "k",
    "EIN",
    "ein",
    "FEIN",
    "Tax",
    "tax ",
    "ID",
    "id",
    "Fein",
    "sk_live_",
    "sk_test_",
    "rk_live_",
    "sk-",
    "proj-",
    "AKIA",
    "ghp_",
    "github_pat_",
    "xoxb-",
    "xoxz-",
    "sk",
    "AAAAAAAA",
    "abcdEFGH",
    "0123456789",
    "-----BEGIN ",
    "-----END ",
    "PRIVATE KEY",
    "-----",
    "RSA ",
    "BEGIN",
    "\xC3\xA9",         // é, a word character outside ASCII
    "\xCC\x81",         // combining acute accent: \b looks through it
    "\xC2\xAD",         // soft hyphen, a format character
    "\xE2\x80\x8D",     // zero-width joiner, a word character for \b
    "\xC2\xA0",         // no-break space: \s but not a separator
    "\xD9\xA3",         // Arabic-Indic digit three: \d
    "\xEF\xBC\x95",     // fullwidth digit five: \d
    "\xE3\x80\x80",     // ideographic space
    "\xF0\x9F\x98\x80", // an emoji outside the BMP
};

std::string randomText(std::mt19937& random, std::size_t maxPieces) {
    std::uniform_int_distribution<std::size_t> count(1, maxPieces);
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    std::string text;
    for (std::size_t n = count(random); n > 0; --n) {
        text += kPieces[piece(random)];
    }
    return text;
}

// Runs of digits with blanks and dashes, the card pattern's own ground.
std::string randomDigitRun(std::mt19937& random) {
    static const std::vector<std::string> ends = {"",         " ",        "a",        "_", ".",
                                                  "\xCC\x81", "\xC3\xA9", "\xC2\xAD", "-", "x "};
    std::uniform_int_distribution<int> length(1, 45);
    std::uniform_int_distribution<int> kind(0, 9);
    std::string text = ends[static_cast<std::size_t>(kind(random))];
    for (int n = length(random); n > 0; --n) {
        int k = kind(random);
        text += k < 7 ? std::string(1, static_cast<char>('0' + kind(random)))
                      : (k == 7 ? " " : (k == 8 ? "-" : "\xD9\xA3"));
    }
    return text + ends[static_cast<std::size_t>(kind(random))];
}

} // namespace

TEST(SensitiveDataDetectors, AgreeWithTheEngineOnChosenTexts) {
    const std::vector<std::string> texts = {
        "",
        "SSN 123-45-6789 and 123 45 6789, not 000-12-3456, 666-12-3456, 912-34-5678",
        "123-00-4567 123-45-0000 1234-56-7890 x123-45-6789 123-45-6789x 123-45-6789_",
        "\xD9\xA1\xD9\xA2\xD9\xA3-45-6789 and 123-45-6789\xCC\x81 and \xC2\xAD"
        "123-45-6789",
        "4111 1111 1111 1111 4111-1111-1111-1111 4111111111111111",
        "4111 1111 1111 1 111 and 1234 5678 9012 3456 7890",
        "12345678901234567890123 and 1234567890123456789 and 123456789012",
        "4111111111111111a 4111111111111111_ 4111111111111111\xCC\x81 4111111111111111.",
        "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4",
        "1-2-3-4-5-6-7-8-9-0-1-2-3--- -4",
        "EIN 12-3456789, FEIN: 98-7654321, Tax ID #11-2233445, tax\n\tid12-3456789",
        "TAXID: 12-3456789 ein12-3456789 protein 12-3456789 EIN 12-34567890 EIN 1-23456789",
        "EIN\xC2\xA0:\xE3\x80\x80 12-3456789 EIN : : 12-3456789 EIN # 12-3456789x",
        "sk_live_abcdefghij sk_live_abcdefghi sk_test_0123456789_ rk_live_ABCDEFGHIJKL",
        "xsk_live_abcdefghij \xC3\xA9sk_live_abcdefghij \xCC\x81sk_live_abcdefghij",
        "sk-proj-abcdefghijklmnopqrstuvwxyz sk-abcdefghij-klmnopqrst sk--------------------",
        "sk-aaaaaaaaaaaaaaaaaaaa- sk-aaaaaaaaaaaaaaaaaaa-b- sk-sk-sk-sk-sk-sk-sk-sk-sk-",
        "AKIAABCDEFGHIJKLMNOP AKIAABCDEFGHIJKLMNOPQ AKIAabcdefghijklmnop AKIAABCDEFGHIJKLMNO",
        "ghp_abcdefghijklmnopqrstuvwx ghp_abcdefghijklmnopqrstuvwx_ "
        "github_pat_abcdefghijklmnopqrstuvwx_",
        "xoxb-1234567890abcdef xoxp-1234-5678-9012-3456- xoxz-1234567890abcdef "
        "xoxs-123456789012345",
        "-----BEGIN PRIVATE KEY-----\nMIIabc123\n-----END PRIVATE KEY-----",
        "-----BEGIN RSA PRIVATE KEY----------END RSA PRIVATE KEY-----",
        "------BEGIN EC PRIVATE KEY-----x-----END PRIVATE KEY------",
        "-----BEGIN PRIVATE KEY----- no end -----BEGIN PRIVATE KEY----- -----END KEY-----",
        "-----BEGIN PUBLIC KEY-----x-----END PUBLIC KEY----- -----BEGIN  PRIVATE KEY-----a"
        "-----END PRIVATE KEYS----- -----END  PRIVATE KEY-----",
        "-----BEGIN PRIVATE KEY-----",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        expectSameAsEngine(text);
    }
}

TEST(SensitiveDataDetectors, AgreeWithTheEngineOnGeneratedTexts) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomText(random, 24);
        SCOPED_TRACE(text);
        expectSameAsEngine(text);
        if (HasFailure()) {
            return; // one counterexample is enough to read
        }
    }
}

TEST(SensitiveDataDetectors, AgreeWithTheEngineOnGeneratedDigitRuns) {
    std::mt19937 random(77);
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomDigitRun(random) + randomDigitRun(random);
        SCOPED_TRACE(text);
        std::vector<Match> expected = engineMatches(SensitiveDataKind::paymentCard, text);
        EXPECT_EQ(describe(SensitiveDataDetectors::matches(SensitiveDataKind::paymentCard, text)),
                  describe(expected));
        expected = engineMatches(SensitiveDataKind::ssn, text);
        EXPECT_EQ(describe(SensitiveDataDetectors::matches(SensitiveDataKind::ssn, text)),
                  describe(expected));
        if (HasFailure()) {
            return;
        }
    }
}

// The character classes behind \b, \d and \s, compared with the engine over every code point.
TEST(SensitiveDataDetectors, ReadCharactersAsTheEngineDoes) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> boundaryAfterA(
        icu::RegexPattern::compile(UNICODE_STRING_SIMPLE("a\\b"), 0, parseError, status));
    std::unique_ptr<icu::RegexPattern> digit(
        icu::RegexPattern::compile(UNICODE_STRING_SIMPLE("\\d"), 0, parseError, status));
    std::unique_ptr<icu::RegexPattern> space(
        icu::RegexPattern::compile(UNICODE_STRING_SIMPLE("\\s"), 0, parseError, status));
    ASSERT_TRUE(U_SUCCESS(status));
    int mismatches = 0;
    for (UChar32 c = 0; c < 0x110000 && mismatches < 5; c += (c < 0x10000 ? 1 : 0x3F)) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        std::string utf8 = "a";
        icu::UnicodeString(c).toUTF8String(utf8);
        icu::UnicodeString alone(c);
        icu::UnicodeString afterA = TextUnits::toUnicode(utf8);
        std::unique_ptr<icu::RegexMatcher> m(boundaryAfterA->matcher(afterA, status));
        bool engineBoundary = m->lookingAt(status);
        m.reset(digit->matcher(alone, status));
        bool engineDigit = m->matches(status);
        m.reset(space->matcher(alone, status));
        bool engineSpace = m->matches(status);

        std::string afterDigits = "123-45-6789";
        icu::UnicodeString(c).toUTF8String(afterDigits);
        // An SSN followed by c is found exactly when there is a word boundary before c; a
        // digit is a word character, like "a".
        bool ssnFound =
            !SensitiveDataDetectors::matches(SensitiveDataKind::ssn, afterDigits).empty();
        if (ssnFound != engineBoundary) {
            ADD_FAILURE() << "word boundary before U+" << std::hex << c;
            ++mismatches;
        }
        std::string ssnWithDigit = "12";
        icu::UnicodeString(c).toUTF8String(ssnWithDigit);
        ssnWithDigit += "-45-6789";
        bool digitFound =
            !SensitiveDataDetectors::matches(SensitiveDataKind::ssn, ssnWithDigit).empty();
        if (digitFound != engineDigit) {
            ADD_FAILURE() << "digit U+" << std::hex << c;
            ++mismatches;
        }
        std::string einWithSpace = "EIN";
        icu::UnicodeString(c).toUTF8String(einWithSpace);
        einWithSpace += "12-3456789";
        bool spaceFound =
            !SensitiveDataDetectors::matches(SensitiveDataKind::taxEIN, einWithSpace).empty();
        // Besides white space, a colon or a number sign may stand between label and number.
        bool spaceExpected = engineSpace || c == ':' || c == '#';
        if (spaceFound != spaceExpected) {
            ADD_FAILURE() << "white space U+" << std::hex << c;
            ++mismatches;
        }
    }
}
