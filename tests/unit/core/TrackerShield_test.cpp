#include "core/TrackerShield.h"
#include "runtime/IcuRegex.h"
#include "runtime/Json.h"

#include <gtest/gtest.h>
#include <set>

namespace {

Url url(std::string_view text) {
    std::optional<Url> parsed = Url::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*Url::parse("about:blank"));
}

} // namespace

TEST(TrackerShield, TrackerHostsAreFortyDistinctLowerCaseHostNames) {
    std::set<std::string_view> distinct(TrackerShield::trackerHosts.begin(),
                                        TrackerShield::trackerHosts.end());
    EXPECT_EQ(distinct.size(), 40u);
    for (std::string_view host : TrackerShield::trackerHosts) {
        SCOPED_TRACE(host);
        EXPECT_NE(host.find('.'), std::string_view::npos);
        EXPECT_EQ(host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."),
                  std::string_view::npos);
    }
}

TEST(TrackerShield, RecognisesTrackerHostsAndTheirSubdomainsOnly) {
    struct Case {
        const char* name;
        const char* address;
        bool tracker;
    };
    const Case cases[] = {
        {"listed host", "https://doubleclick.net/ad", true},
        {"one subdomain", "https://stats.doubleclick.net/", true},
        {"several subdomains", "http://a.b.c.google-analytics.com:8080/collect", true},
        {"upper-case host", "https://WWW.Google-Analytics.COM/", true},
        {"listed subdomain", "https://connect.facebook.net/en_US/fbevents.js", true},
        {"trailing dot of a fully qualified name", "https://www.google-analytics.com./g/collect",
         true},
        {"look-alike without a dot boundary", "https://notgoogle-analytics.com/", false},
        {"listed host as a label of another domain", "https://notgoogle-analytics.com.evil/",
         false},
        {"listed host followed by more labels", "https://doubleclick.net.example.org/", false},
        {"parent of a listed subdomain", "https://facebook.net/", false},
        {"sibling of a listed subdomain", "https://www.facebook.net/", false},
        {"ordinary site", "https://example.com/", false},
        {"tracker name in the path only", "https://example.com/doubleclick.net", false},
        {"no host", "about:blank", false},
        {"built-in page", "bm://welcome", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackerShield::isTrackerHost(url(c.address)), c.tracker);
    }
}

TEST(TrackerShield, AirGapLockLetsOnlyLocalContentLoad) {
    struct Case {
        const char* name;
        const char* address;
        bool allowedUnlocked;
        bool allowedLocked;
    };
    const Case cases[] = {
        {"web page", "https://example.com/", true, false},
        {"plain http", "http://127.0.0.1:8080/", true, false},
        {"file", "file:///tmp/a.html", true, false},
        {"tracker", "https://www.googletagmanager.com/gtm.js", false, false},
        {"built-in page", "bm://demo-contract", true, true},
        {"data", "data:text/plain,hello", true, true},
        {"about", "about:blank", true, true},
        {"blob", "blob:https://example.com/5f1c", true, true},
        {"upper-case scheme", "DATA:text/plain,x", true, true},
        {"web socket", "wss://example.com/feed", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackerShield::allowsLoad(url(c.address), false), c.allowedUnlocked);
        EXPECT_EQ(TrackerShield::allowsLoad(url(c.address), true), c.allowedLocked);
    }
}

TEST(TrackerShield, StripsTrackingParametersAndKeepsEverythingElse) {
    struct Case {
        const char* name;
        const char* address;
        const char* expected;
        std::int64_t removed;
    };
    const Case cases[] = {
        {"only tracking parameters", "https://example.com/p?utm_source=news&fbclid=abc",
         "https://example.com/p", 2},
        {"mixed, order of the rest kept",
         "https://example.com/p?b=2&utm_medium=email&a=1&gclid=x&c",
         "https://example.com/p?b=2&a=1&c", 2},
        {"upper-case names", "https://example.com/?UTM_Source=x&Si=y&keep=1",
         "https://example.com/?keep=1", 2},
        {"percent-encoded name", "https://example.com/?utm%5Fcampaign=x&id=7",
         "https://example.com/?id=7", 1},
        {"item without a value", "https://example.com/?si&q=1", "https://example.com/?q=1", 1},
        {"fragment kept", "https://example.com/doc?mc_cid=1&mc_eid=2#section-3",
         "https://example.com/doc#section-3", 2},
        {"kept items stay as written", "https://example.com/?q=a+b%2Fc&_hsenc=z&r=%7E",
         "https://example.com/?q=a+b%2Fc&r=%7E", 1},
        {"all nineteen names",
         "https://example.com/?utm_source=1&utm_medium=1&utm_campaign=1&utm_term=1&utm_content=1&"
         "utm_id=1&fbclid=1&gclid=1&dclid=1&msclkid=1&twclid=1&ttclid=1&mc_cid=1&mc_eid=1&"
         "_hsenc=1&_hsmi=1&mkt_tok=1&igshid=1&si=1",
         "https://example.com/", 19},
        {"nothing to strip", "https://example.com/?utm=1&source=2&sid=3#utm_source=4",
         "https://example.com/?utm=1&source=2&sid=3#utm_source=4", 0},
        {"no query", "https://example.com/path#frag", "https://example.com/path#frag", 0},
        {"empty query", "https://example.com/?", "https://example.com/?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [stripped, removed] = TrackerShield::stripTrackingParameters(url(c.address));
        EXPECT_EQ(stripped.string(), c.expected);
        EXPECT_EQ(removed, c.removed);
        // The caller navigates again whenever something was removed; the result must be final.
        EXPECT_EQ(TrackerShield::stripTrackingParameters(stripped).second, 0);
    }
}

TEST(TrackerShield, RuleListHasOneBlockRulePerHostThenTheElementHidingRule) {
    Json rules = Json::parse(TrackerShield::ruleListJSON());
    ASSERT_TRUE(rules.is_array());
    ASSERT_EQ(rules.size(), 41u);
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(TrackerShield::trackerHosts[i]);
        const Json& rule = rules[i];
        EXPECT_EQ(rule.size(), 2u);
        EXPECT_EQ(rule.at("trigger").at("url-filter"),
                  TrackerShield::urlFilterForHost(TrackerShield::trackerHosts[i]));
        EXPECT_EQ(rule.at("trigger").at("load-type"), Json::array({"third-party", "first-party"}));
        EXPECT_EQ(rule.at("action"), Json({{"type", "block"}}));
    }
    for (const Json& rule : rules) {
        // The engine rejects a url-filter with an alternation, and with it the whole list.
        EXPECT_EQ(rule.at("trigger").at("url-filter").get<std::string>().find('|'),
                  std::string::npos);
    }
    const Json& hiding = rules[40];
    EXPECT_EQ(hiding.at("trigger"), Json({{"url-filter", ".*"}}));
    EXPECT_EQ(hiding.at("action").at("type"), "css-display-none");
    EXPECT_EQ(hiding.at("action").at("selector"),
              ".ad-banner, .adsbox, [id^='google_ads_'], iframe[src*='doubleclick.net']");
}

TEST(TrackerShield, HostRuleMatchesTheHostAndItsSubdomainsOverHttpAndHttpsOnly) {
    EXPECT_EQ(TrackerShield::urlFilterForHost("px.ads.linkedin.com"),
              "^https?://([a-z0-9-]+\\.)*px\\.ads\\.linkedin\\.com[/:]");

    // The engine matches url-filters case-insensitively against the address it is loading,
    // which always has a path after the host.
    const IcuRegex filter(TrackerShield::urlFilterForHost("doubleclick.net"),
                          UREGEX_CASE_INSENSITIVE);
    struct Case {
        const char* address;
        bool blocked;
    };
    const Case cases[] = {
        {"https://doubleclick.net/", true},
        {"http://doubleclick.net/pixel?x=1", true},
        {"https://ad.g.doubleclick.net/", true},
        {"https://stats.DoubleClick.net:443/", true},
        {"https://notdoubleclick.net/", false},
        {"https://doubleclickxnet/", false},
        {"https://doubleclick.net.evil.com/", false},
        {"https://example.com/?ref=https://doubleclick.net/", false},
        {"wss://doubleclick.net/", false},
        {"ftp://doubleclick.net/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(filter.find(std::string_view(c.address)), c.blocked);
    }
}

TEST(TrackerShield, TrackingParameterNamesAreTheNineteenKnownOnes) {
    const auto& names = TrackerShield::trackingParameters();
    EXPECT_EQ(names.size(), 19u);
    EXPECT_EQ(&names, &TrackerShield::trackingParameters());
    for (const char* name : {"utm_source", "fbclid", "gclid", "_hsmi", "mkt_tok", "si"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}
