#include "core/OutboundPrivacyShield.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Made-up values, built at run time so that no secret-shaped literal sits in the sources.
const std::string kLiveKey = std::string("sk_") + "live_" + "4eC39HqLyjWDarjtT1zdp7dc";
const std::string kCard = "4111 1111 1111 1111"; // Luhn-valid test number
const std::string kPem = "-----BEGIN RSA PRIVATE KEY-----\nMIIEow 123-45-6789\n"
                         "4111111111111111\n-----END RSA PRIVATE KEY-----";

std::vector<SensitiveDataKind> kinds(const OutboundScanReport& report) {
    std::vector<SensitiveDataKind> result;
    for (const SensitiveFinding& finding : report.findings) {
        result.push_back(finding.kind);
    }
    return result;
}

std::vector<std::string> tokens(const OutboundScanReport& report) {
    std::vector<std::string> result;
    for (const SensitiveFinding& finding : report.findings) {
        result.push_back(finding.placeholderToken);
    }
    return result;
}

// Puts every original back in place of its token, walking the findings in text order so that
// each token is looked for after the previous one.
std::string restored(const OutboundScanReport& report) {
    std::string text = report.redactedText;
    std::size_t from = 0;
    for (const SensitiveFinding& finding : report.findings) {
        std::size_t at = text.find(finding.placeholderToken, from);
        if (at == std::string::npos) {
            return "<token missing: " + finding.placeholderToken + ">";
        }
        const std::string& original = report.localTokenMap.at(finding.placeholderToken);
        text.replace(at, finding.placeholderToken.size(), original);
        from = at + original.size();
    }
    return text;
}

} // namespace

TEST(SensitiveDataKind, RawValuesLabelsAndCoding) {
    EXPECT_EQ(SensitiveDataKinds::rawValue(SensitiveDataKind::taxEIN), "Tax EIN");
    EXPECT_EQ(SensitiveDataKinds::rawValue(SensitiveDataKind::apiSecretKey), "API / Secret Key");
    EXPECT_EQ(SensitiveDataKinds::tokenLabel(SensitiveDataKind::cryptographicKey), "PRIVATE-KEY");
    EXPECT_EQ(SensitiveDataKinds::all.front(), SensitiveDataKind::ssn);
    EXPECT_EQ(SensitiveDataKinds::all.back(), SensitiveDataKind::cryptographicKey);
    for (SensitiveDataKind kind : SensitiveDataKinds::all) {
        EXPECT_EQ(SensitiveDataKinds::fromRawValue(SensitiveDataKinds::rawValue(kind)), kind);
        EXPECT_EQ(Json(kind).get<SensitiveDataKind>(), kind);
    }
    EXPECT_FALSE(SensitiveDataKinds::fromRawValue("ssn").has_value());
    EXPECT_THROW(Json("Passport").get<SensitiveDataKind>(), std::invalid_argument);
}

TEST(OutboundPrivacyShield, TextsWithoutFindingsComeBackUnchanged) {
    for (std::string text : {"", "Invoice 2024-0117 is due on 03/15/2025 for $1,250.00.",
                             "Call (555) 123-4567 or use code 12-3456789."}) {
        SCOPED_TRACE(text);
        OutboundScanReport report = OutboundPrivacyShield::scan(text);
        EXPECT_EQ(report.originalText, text);
        EXPECT_EQ(report.redactedText, text);
        EXPECT_FALSE(report.hasFindings());
        EXPECT_TRUE(report.localTokenMap.empty());
    }
}

TEST(OutboundPrivacyShield, FindsEachKindWithItsTokenPreviewAndRange) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<SensitiveDataKind> kinds;
        std::string redacted;
        std::vector<std::string> previews;
    };
    const std::vector<Case> cases = {
        {"ssn with dashes",
         "My SSN is 123-45-6789.",
         {SensitiveDataKind::ssn},
         "My SSN is [REDACTED-SSN].",
         {"***-**-6789"}},
        {"ssn with blanks",
         "ssn 123 45 6789",
         {SensitiveDataKind::ssn},
         "ssn [REDACTED-SSN]",
         {"***-**-6789"}},
        {"ssn mixed separators",
         "123-45 6789",
         {SensitiveDataKind::ssn},
         "[REDACTED-SSN]",
         {"***-**-6789"}},
        {"ssn forbidden areas, groups, serials",
         "000-12-3456 666-12-3456 900-12-3456 999-12-3456 123-00-4567 123-45-0000",
         {},
         "000-12-3456 666-12-3456 900-12-3456 999-12-3456 123-00-4567 123-45-0000",
         {}},
        {"two ssns numbered",
         "123-45-6789 and 234-56-7890",
         {SensitiveDataKind::ssn, SensitiveDataKind::ssn},
         "[REDACTED-SSN-1] and [REDACTED-SSN-2]",
         {"***-**-6789", "***-**-7890"}},
        {"ein label stays",
         "EIN: 12-3456789",
         {SensitiveDataKind::taxEIN},
         "EIN: [REDACTED-EIN]",
         {"**-***6789"}},
        {"fein with number sign",
         "fein #98-7654321",
         {SensitiveDataKind::taxEIN},
         "fein #[REDACTED-EIN]",
         {"**-***4321"}},
        {"tax id any case and blanks",
         "TAX  Id 12-3456789",
         {SensitiveDataKind::taxEIN},
         "TAX  Id [REDACTED-EIN]",
         {"**-***6789"}},
        {"card with blanks",
         "card " + kCard + " exp",
         {SensitiveDataKind::paymentCard},
         "card [REDACTED-CARD] exp",
         {"\u2022\u2022\u2022\u2022 1111"}},
        {"card with dashes",
         "5500-0000-0000-0004",
         {SensitiveDataKind::paymentCard},
         "[REDACTED-CARD]",
         {"\u2022\u2022\u2022\u2022 0004"}},
        {"card failing luhn", "4111 1111 1111 1112", {}, "4111 1111 1111 1112", {}},
        {"nineteen zeros", "0000000000000000000", {}, "0000000000000000000", {}},
        {"three cards",
         kCard + ", 5500-0000-0000-0004 and 378282246310005",
         {SensitiveDataKind::paymentCard, SensitiveDataKind::paymentCard,
          SensitiveDataKind::paymentCard},
         "[REDACTED-CARD-1], [REDACTED-CARD-2] and [REDACTED-CARD-3]",
         {"\u2022\u2022\u2022\u2022 1111", "\u2022\u2022\u2022\u2022 0004",
          "\u2022\u2022\u2022\u2022 0005"}},
        {"ssn and live key",
         "SSN 123-45-6789 key " + kLiveKey,
         {SensitiveDataKind::ssn, SensitiveDataKind::apiSecretKey},
         "SSN [REDACTED-SSN] key [REDACTED-API-KEY]",
         {"***-**-6789", "sk_live_\u2026p7dc"}},
        {"pem block covers its digits",
         "before\n" + kPem + "\nafter",
         {SensitiveDataKind::cryptographicKey},
         "before\n[REDACTED-PRIVATE-KEY]\nafter",
         {"PEM Private Key Block"}},
        // "123-45-6789 0003" is also a Luhn-valid 13-digit card match; the SSN, found first,
        // wins and the overlapping card is dropped.
        {"ssn inside a card candidate",
         "123-45-6789 0003",
         {SensitiveDataKind::ssn},
         "[REDACTED-SSN] 0003",
         {"***-**-6789"}},
        {"numbering is per kind",
         "123-45-6789 card " + kCard + " and 234-56-7890",
         {SensitiveDataKind::ssn, SensitiveDataKind::paymentCard, SensitiveDataKind::ssn},
         "[REDACTED-SSN-1] card [REDACTED-CARD] and [REDACTED-SSN-2]",
         {"***-**-6789", "\u2022\u2022\u2022\u2022 1111", "***-**-7890"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutboundScanReport report = OutboundPrivacyShield::scan(c.text);
        EXPECT_EQ(kinds(report), c.kinds);
        EXPECT_EQ(report.redactedText, c.redacted);
        std::vector<std::string> previews;
        for (const SensitiveFinding& finding : report.findings) {
            previews.push_back(finding.maskedPreview);
        }
        EXPECT_EQ(previews, c.previews);
        EXPECT_EQ(report.hasFindings(), !c.kinds.empty());
        EXPECT_EQ(report.localTokenMap.size(), report.findings.size());
    }
}

TEST(OutboundPrivacyShield, EinMapValueIsTheNumberOnly) {
    OutboundScanReport report = OutboundPrivacyShield::scan("Tax ID: 12-3456789");
    ASSERT_EQ(tokens(report), std::vector<std::string>{"[REDACTED-EIN]"});
    EXPECT_EQ(report.localTokenMap.at("[REDACTED-EIN]"), "12-3456789");
}

TEST(OutboundPrivacyShield, MapKeepsSeparatorsAndLineBreaks) {
    OutboundScanReport report = OutboundPrivacyShield::scan("x " + kCard + " y\n" + kPem);
    EXPECT_EQ(report.localTokenMap.at("[REDACTED-CARD]"), kCard);
    EXPECT_EQ(report.localTokenMap.at("[REDACTED-PRIVATE-KEY]"), kPem);
}

TEST(OutboundPrivacyShield, FindingIdsAreFreshCanonicalUuids) {
    std::string text = "123-45-6789 and 234-56-7890";
    OutboundScanReport first = OutboundPrivacyShield::scan(text);
    OutboundScanReport second = OutboundPrivacyShield::scan(text);
    const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    std::set<std::string> ids;
    for (const OutboundScanReport* report : {&first, &second}) {
        for (const SensitiveFinding& finding : report->findings) {
            EXPECT_TRUE(std::regex_match(finding.id, uuid)) << finding.id;
            ids.insert(finding.id);
        }
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_NE(first, second);
}

TEST(OutboundPrivacyShield, ReportCodesWithFieldNamesInOrder) {
    OutboundScanReport report = OutboundPrivacyShield::scan("SSN 123-45-6789, " + kCard);
    Json json = report;
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"originalText", "redactedText", "findings",
                                              "localTokenMap"}));
    EXPECT_EQ(json["findings"][0]["kind"], "SSN");
    EXPECT_EQ(json["findings"][1]["placeholderToken"], "[REDACTED-CARD]");
    EXPECT_EQ(json.get<OutboundScanReport>(), report);
}

TEST(OutboundPrivacyShield, CardNumberCheck) {
    struct Case {
        std::string candidate;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"4111111111111111", true},
        {"4111-1111 1111-1111", true},
        {"4111111111111112", false},
        {"4222222222222", true},    // 13 digits
        {"411111111111111", false}, // 15 digits, checksum off
        {"6011000990139424", true},
        {"1234567890128", true},         // 13 digits passing
        {"123456789012", false},         // 12 digits
        {"00000000000000000000", false}, // 20 digits
        {"0000000000000000000", false},  // all zero
        {"\xEF\xBC\x94"
         "111111111111111",
         true},                              // a fullwidth four still counts as 4
        {"4111111111111111\xC2\xBD", false}, // a fraction has no digit value
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(OutboundPrivacyShield::isValidCardNumber(c.candidate), c.valid);
    }
}

// Properties that must hold for every text: the map restores the original exactly, no
// original survives in the redacted text, and previews show no more than their kind allows.
TEST(OutboundPrivacyShield, RedactionPropertiesHold) {
    const std::vector<std::string> texts = {
        "SSN 123-45-6789, card " + kCard + ", key " + kLiveKey + ".",
        "EIN 12-3456789\nEIN 98-7654321\n" + kPem + "\n" + kPem,
        "caf\xC3\xA9 123 45 6789 \xF0\x9F\x98\x80 5500 0000 0000 0004 na\xC3\xAFve",
        "ghp_" + std::string(30, 'Q') + " AKIA" + std::string(16, '7') + " sk-proj-" +
            std::string(24, 'z') + " xoxb-" + std::string(20, '1'),
        "\xD9\xA1\xD9\xA2\xD9\xA3-45-6789 and 4111\xE2\x80\x91"
        "1111", // other scripts
        "12-3456789 " + kCard + "; 378282246310005 and 378282246310005 again",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        OutboundScanReport report = OutboundPrivacyShield::scan(text);
        EXPECT_EQ(restored(report), text);
        EXPECT_EQ(report.localTokenMap.size(), report.findings.size());
        for (const SensitiveFinding& finding : report.findings) {
            const std::string& original = report.localTokenMap.at(finding.placeholderToken);
            EXPECT_EQ(report.redactedText.find(original), std::string::npos) << original;
            EXPECT_EQ(finding.maskedPreview.find(original), std::string::npos);
            std::string preview = finding.maskedPreview;
            switch (finding.kind) {
            case SensitiveDataKind::ssn:
                EXPECT_EQ(preview, "***-**-" + TextUnits::suffix(original, 4));
                break;
            case SensitiveDataKind::taxEIN:
                EXPECT_EQ(preview, "**-***" + TextUnits::suffix(original, 4));
                break;
            case SensitiveDataKind::apiSecretKey:
                EXPECT_EQ(preview, TextUnits::prefix(original, 8) + "\u2026" +
                                       TextUnits::suffix(original, 4));
                EXPECT_LT(TextUnits::characterCount(preview) - 1,
                          TextUnits::characterCount(original));
                break;
            case SensitiveDataKind::paymentCard:
                EXPECT_EQ(TextUnits::characterCount(preview), 9u);
                EXPECT_EQ(preview.rfind("\u2022\u2022\u2022\u2022 ", 0), 0u);
                break;
            case SensitiveDataKind::cryptographicKey:
                EXPECT_EQ(preview, "PEM Private Key Block");
                break;
            }
        }
    }
}
