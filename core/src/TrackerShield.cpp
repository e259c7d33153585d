#include "core/TrackerShield.h"

#include "runtime/Json.h"
#include "runtime/TextUnits.h"

#include <vector>

namespace {

constexpr std::array<std::string_view, 4> kAirGapSchemes{"about", "data", "bm", "blob"};

// The query of `url` as typed, split at every "&". The parser's own copy of the query has some
// escapes undone ("%7E" becomes "~"), so the pieces are cut from the URL's text. Url::queryItems
// splits at the same places, so piece i is item i.
std::vector<std::string_view> rawQueryPieces(const Url& url) {
    std::string_view text = url.string();
    text = text.substr(0, text.find('#'));
    std::size_t question = text.find('?');
    std::string_view query =
        question == std::string_view::npos ? std::string_view() : text.substr(question + 1);
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t amp = query.find('&');
        pieces.push_back(query.substr(0, amp));
        if (amp == std::string_view::npos) {
            return pieces;
        }
        query.remove_prefix(amp + 1);
    }
}

// `url` with its query replaced by `query` (none when empty), everything else as written.
std::optional<Url> withRawQuery(const Url& url, const std::string& query) {
    std::string_view text = url.string();
    std::size_t hash = text.find('#');
    std::string_view fragmentPart =
        hash == std::string_view::npos ? std::string_view() : text.substr(hash);
    std::string_view beforeFragment = text.substr(0, hash);
    std::string rebuilt(beforeFragment.substr(0, beforeFragment.find('?')));
    if (!query.empty()) {
        rebuilt += '?';
        rebuilt += query;
    }
    rebuilt += fragmentPart;
    return Url::parse(rebuilt);
}

} // namespace

namespace TrackerShield {

const std::unordered_set<std::string>& trackingParameters() {
    static const std::unordered_set<std::string> names{
        "utm_source", "utm_medium", "utm_campaign", "utm_term", "utm_content", "utm_id", "fbclid",
        "gclid",      "dclid",      "msclkid",      "twclid",   "ttclid",      "mc_cid", "mc_eid",
        "_hsenc",     "_hsmi",      "mkt_tok",      "igshid",   "si"};
    return names;
}

std::string urlFilterForHost(std::string_view host) {
    std::string filter = "^https?://([a-z0-9-]+\\.)*";
    for (char c : host) {
        if (c == '.') {
            filter += "\\.";
        } else {
            filter += c;
        }
    }
    // The engine's url-filter accepts no alternation, and one rule it rejects fails the whole
    // list. A character class says the same as "slash, colon or end" because the engine always
    // gives an http(s) address a path after its host.
    filter += "[/:]";
    return filter;
}

std::string ruleListJSON() {
    try {
        Json rules = Json::array();
        for (std::string_view host : trackerHosts) {
            rules.push_back(Json{{"trigger",
                                  {{"url-filter", urlFilterForHost(host)},
                                   {"load-type", Json::array({"third-party", "first-party"})}}},
                                 {"action", {{"type", "block"}}}});
        }
        std::string selector = ".ad-banner, .adsbox, [id^='google_ads_'], iframe[src*='" +
                               std::string(adServingIframeDomain) + "']";
        rules.push_back(Json{{"trigger", {{"url-filter", ".*"}}},
                             {"action", {{"type", "css-display-none"}, {"selector", selector}}}});
        return rules.dump();
    } catch (const Json::exception&) {
        return "[]";
    }
}

bool isTrackerHost(const Url& url) {
    std::string host = TextUnits::lowercased(url.host());
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    if (host.empty()) {
        return false;
    }
    std::string_view candidate = host;
    for (std::string_view entry : trackerHosts) {
        if (candidate == entry) {
            return true;
        }
        if (candidate.size() > entry.size() &&
            candidate.substr(candidate.size() - entry.size()) == entry &&
            candidate[candidate.size() - entry.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

bool allowsLoad(const Url& url, bool airGapLocked) {
    if (!airGapLocked) {
        return !isTrackerHost(url);
    }
    // Under the lock the tracker test does not matter: nothing leaves the machine at all.
    std::string scheme = TextUnits::lowercased(url.scheme());
    for (std::string_view allowed : kAirGapSchemes) {
        if (scheme == allowed) {
            return true;
        }
    }
    return false;
}

std::pair<Url, std::int64_t> stripTrackingParameters(const Url& url) {
    if (!url.query()) {
        return {url, 0};
    }
    const auto items = url.queryItems();
    const std::vector<std::string_view> pieces = rawQueryPieces(url);
    if (items.size() != pieces.size()) {
        return {url, 0};
    }
    const auto& tracking = trackingParameters();
    std::string kept;
    std::int64_t removed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (tracking.count(TextUnits::lowercased(items[i].first))) {
            ++removed;
            continue;
        }
        if (i - static_cast<std::size_t>(removed) > 0) {
            kept += '&';
        }
        // The kept items stay byte for byte as written: decoding and re-encoding them would
        // change what the site receives (a "+" meant literally, an escaped "/").
        kept += pieces[i];
    }
    if (removed == 0) {
        return {url, 0};
    }
    std::optional<Url> stripped = withRawQuery(url, kept);
    if (!stripped) {
        // Reporting a count would make the caller navigate to the same address again.
        return {url, 0};
    }
    return {std::move(*stripped), removed};
}

} // namespace TrackerShield
