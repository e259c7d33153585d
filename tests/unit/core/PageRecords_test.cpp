#include "core/PageDistillSnapshot.h"
#include "core/SecureSpaceKind.h"

#include <gtest/gtest.h>

TEST(SecureSpaceKind, ListsThreeSpacesWithTheirRawValues) {
    ASSERT_EQ(SecureSpaceKinds::all.size(), 3u);
    EXPECT_EQ(SecureSpaceKinds::rawValue(SecureSpaceKinds::all[0]), "Personal");
    EXPECT_EQ(SecureSpaceKinds::rawValue(SecureSpaceKinds::all[1]), "Client Vault");
    EXPECT_EQ(SecureSpaceKinds::rawValue(SecureSpaceKinds::all[2]), "Burner");
    for (SecureSpaceKind kind : SecureSpaceKinds::all) {
        EXPECT_EQ(SecureSpaceKinds::fromRawValue(SecureSpaceKinds::rawValue(kind)), kind);
        EXPECT_EQ(Json(kind).get<SecureSpaceKind>(), kind);
    }
    EXPECT_EQ(SecureSpaceKinds::fromRawValue("personal"), std::nullopt);
    EXPECT_EQ(SecureSpaceKinds::fromRawValue("ClientVault"), std::nullopt);
    EXPECT_THROW(Json("burner").get<SecureSpaceKind>(), std::exception);
}

TEST(SecureSpaceKind, OnlyTheBurnerStoreIdentifierChangesOnEveryRead) {
    EXPECT_EQ(SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::personal),
              "A1000000-1111-4444-8888-000000000001");
    EXPECT_EQ(SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::clientVault),
              "B2000000-2222-4444-8888-000000000002");
    EXPECT_EQ(SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::personal),
              SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::personal));

    std::string first = SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::burner);
    std::string second = SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::burner);
    EXPECT_NE(first, second);
    for (const std::string& id : {first, second}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos); // canonical upper case
        EXPECT_NE(id, SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::personal));
        EXPECT_NE(id, SecureSpaceKinds::dataStoreIdentifier(SecureSpaceKind::clientVault));
    }
}

TEST(PageDistillSnapshot, EmptySnapshotTakesItsHostFromTheAddressOrFallsBackToLocal) {
    struct Case {
        const char* name;
        std::string urlString;
        std::string host;
    };
    const Case cases[] = {
        {"web address", "https://portal.example.com:8443/invoices?id=1", "portal.example.com"},
        {"not a url", "New Tab", "local"},
        {"empty", "", "local"},
        {"no host", "about:blank", "local"},
        {"built-in page", "bm://welcome", "welcome"},
        {"file without host", "file:///tmp/contract.html", "local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMTime before = JsonDates::now();
        PageDistillSnapshot snapshot = PageDistillSnapshot::empty(c.urlString, "Title");
        EXPECT_EQ(snapshot.urlString, c.urlString);
        EXPECT_EQ(snapshot.title, "Title");
        EXPECT_EQ(snapshot.host, c.host);
        EXPECT_GE(snapshot.capturedAt, before);
        EXPECT_LE(snapshot.capturedAt, JsonDates::now());
        EXPECT_TRUE(snapshot.blocks.empty());
        EXPECT_TRUE(snapshot.cleanText.empty());
        EXPECT_TRUE(snapshot.tables.empty());
        EXPECT_TRUE(snapshot.detectedDollarAmounts.empty());
        EXPECT_TRUE(snapshot.detectedDeadlines.empty());
        EXPECT_EQ(snapshot.neutralizedPromptInjections, 0);
        EXPECT_EQ(snapshot.wordCount, 0);
    }
}

TEST(PageDistillSnapshot, EncodesAllElevenKeysInOrderAndDecodesToAnEqualValue) {
    PageDistillSnapshot snapshot{
        "https://example.com/quote",
        "Quote \"Q-7\"",
        "example.com",
        *JsonDates::parseIso("2026-03-01T09:30:15.250Z"),
        {{"k0-1", "h1", "Quote"}, {"k0-2", "p", "Total due: $1,250.50 within 30 days."}},
        "Quote\n\nTotal due: $1,250.50 within 30 days.",
        {{"tbl-1", "Fees", {"Item", "Amount"}, {{"Setup", "$250"}, {"Monthly"}}}},
        {1250.5, 250.0},
        {"30 days"},
        2,
        9};

    Json encoded = snapshot;
    std::vector<std::string> keys;
    for (auto it = encoded.begin(); it != encoded.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"urlString", "title", "host", "capturedAt", "blocks",
                                              "cleanText", "tables", "detectedDollarAmounts",
                                              "detectedDeadlines", "neutralizedPromptInjections",
                                              "wordCount"}));
    EXPECT_EQ(encoded["capturedAt"], "2026-03-01T09:30:15.250Z");
    EXPECT_EQ(encoded["tables"][0]["rows"][1], Json::array({"Monthly"}));

    PageDistillSnapshot decoded = Json::parse(encoded.dump()).get<PageDistillSnapshot>();
    EXPECT_EQ(decoded, snapshot);
}

TEST(PageDistillSnapshot, DecodingFailsOnAMissingKeyOrAWrongType) {
    Json encoded = PageDistillSnapshot::empty("https://example.com", "Example");
    Json missing = encoded;
    missing.erase("wordCount");
    EXPECT_THROW(missing.get<PageDistillSnapshot>(), Json::exception);
    Json wrongType = encoded;
    wrongType["blocks"] = "none";
    EXPECT_THROW(wrongType.get<PageDistillSnapshot>(), Json::exception);
}
