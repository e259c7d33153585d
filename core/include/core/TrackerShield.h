#pragma once

#include "core/Url.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

// Keeps trackers out of every browsing space: the content-blocking rule list that the web
// engine compiles, the load check of the navigation policy (with the Air-Gap Lock), and the
// removal of tracking parameters from addresses. Compiling the list needs the engine and lives
// with the engine code; everything here is pure.
namespace TrackerShield {

// The compiled list is stored by the engine under this name and survives restarts. The engine
// is asked for a stored list before compiling, so a changed rule set needs a new trailing
// version number here.
inline constexpr std::string_view ruleListIdentifier =
    "com.brindlemar.securebrowser.trackershield.v1";

// Hosts of ad networks and exchanges, analytics and tag services, visitor replay and heat maps,
// social tracking pixels, fingerprinting services and error or performance beacons. Each entry
// covers itself and every subdomain, for first- and third-party loads alike, so only hosts
// whose whole purpose is tracking are listed (the pixel host of a social network, never the
// network's own site).
inline constexpr std::array<std::string_view, 40> trackerHosts{
    // Advertising networks and ad exchanges.
    "doubleclick.net",
    "googlesyndication.com",
    "googleadservices.com",
    "adnxs.com",
    "criteo.com",
    "taboola.com",
    "outbrain.com",
    "rubiconproject.com",
    "pubmatic.com",
    "openx.net",
    "amazon-adsystem.com",
    "adsrvr.org",
    "moatads.com",
    "casalemedia.com",
    // Web analytics and tag services.
    "google-analytics.com",
    "googletagmanager.com",
    "googletagservices.com",
    "scorecardresearch.com",
    "quantserve.com",
    "chartbeat.com",
    "segment.io",
    "mixpanel.com",
    "amplitude.com",
    // Visitor replay and heat maps.
    "hotjar.com",
    "fullstory.com",
    "mouseflow.com",
    "crazyegg.com",
    "clarity.ms",
    "luckyorange.com",
    // Social-network tracking pixels.
    "connect.facebook.net",
    "analytics.twitter.com",
    "px.ads.linkedin.com",
    "ct.pinterest.com",
    "analytics.tiktok.com",
    "bat.bing.com",
    // Browser fingerprinting.
    "fpjs.io",
    "online-metrix.net",
    // Error and performance monitoring beacons.
    "nr-data.net",
    "browser-intake-datadoghq.com",
    "ingest.sentry.io",
};

// The ad-serving network whose iframes the element-hiding rule hides.
inline constexpr std::string_view adServingIframeDomain = "doubleclick.net";

// The 19 lower-case query parameter names removed before a navigation. Built once, on first
// use; safe to call from any thread.
const std::unordered_set<std::string>& trackingParameters();

// The content-blocking rule list as compact JSON in the engine's rule format: one block rule
// per tracker host, in table order, then one rule hiding common ad elements. "[]" if it cannot
// be serialised.
std::string ruleListJSON();

// The url-filter of the block rule for `host`: http or https, the host or any subdomain,
// followed by a slash or a colon (the engine always gives a web address a path).
std::string urlFilterForHost(std::string_view host);

// True when the URL's host, lower-cased, is a tracker host or a subdomain of one. A host
// written with the trailing dot of a fully qualified name is the same host. False without a
// host.
bool isTrackerHost(const Url& url);

// Whether the navigation policy lets `url` load. With the Air-Gap Lock on only local, in-memory
// and built-in content ("about", "data", "bm", "blob") loads; with it off everything but
// trackers does.
bool allowsLoad(const Url& url, bool airGapLocked);

// The URL without its tracking query items, and how many were removed. Names are compared
// lower-cased after percent-decoding; the remaining items keep their order and their exact
// text, and the fragment is kept. With nothing removed the URL comes back unchanged with 0;
// when no item remains the question mark goes too.
std::pair<Url, std::int64_t> stripTrackingParameters(const Url& url);

} // namespace TrackerShield
