#include "runtime/BMDeterministicCalculators.h"

#include "runtime/TextUnits.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <vector>

namespace BMDeterministicCalculators {

namespace {

// printf's "%.Nf" without its dependence on the process locale (the window toolkit sets
// LC_NUMERIC from the user's environment, which could turn the point into a comma).
std::string fixed(double value, int digits) {
    char buffer[400];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (error != std::errc()) {
        return "0";
    }
    return std::string(buffer, end);
}

constexpr int64_t kMaximumWindowDays = 730;

const icu::Locale& posixLocale() {
    static const icu::Locale locale("en_US_POSIX");
    return locale;
}

// A strict formatter: the whole text must match the pattern and every field must be in range.
std::unique_ptr<icu::SimpleDateFormat> strictFormat(const char* pattern,
                                                    const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto format =
        std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), posixLocale(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    format->setLenient(false);
    format->setTimeZone(zone);
    return format;
}

std::optional<UDate> parseAnchor(const std::string& trimmed, const icu::TimeZone& zone) {
    static constexpr const char* kFormats[] = {"MM/dd/yyyy", "M/d/yyyy", "yyyy-MM-dd",
                                               "MMMM d, yyyy", "MMM d, yyyy"};
    const icu::UnicodeString text = TextUnits::toUnicode(trimmed);
    for (const char* pattern : kFormats) {
        std::unique_ptr<icu::SimpleDateFormat> format = strictFormat(pattern, zone);
        if (!format) {
            continue;
        }
        icu::ParsePosition position(0);
        const UDate date = format->parse(text, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == text.length()) {
            return date;
        }
    }
    return std::nullopt;
}

} // namespace

std::string financialSummary(double baselineUSD, double revisedUSD, double monthlyRateUSD,
                             double leaseMoneyFactor) {
    const double a = baselineUSD, b = revisedUSD, c = monthlyRateUSD, d = leaseMoneyFactor;
    std::vector<std::string> lines;
    if (a > 0 && b > 0) {
        const std::string sign = b - a >= 0 ? "+" : "-";
        lines.push_back("Delta: " + sign + "$" + fixed(std::fabs(b - a), 2) + " (" + sign +
                        fixed(std::fabs((b - a) / a * 100), 1) + "%) from $" + fixed(a, 2) +
                        " to $" + fixed(b, 2));
    } else if (a == 0 && b > 0) {
        lines.push_back("Amount: $" + fixed(b, 2));
    }
    if (c > 0) {
        lines.push_back("Annualized recurring cost: $" + fixed(c * 12, 2) + "/yr ($" + fixed(c, 2) +
                        "/mo x 12)");
    }
    if (d > 0) {
        lines.push_back("Equivalent Lease APR: " + fixed(d * 2400, 2) + "% (Money Factor " +
                        fixed(d, 5) + " x 2400)");
    }
    if (lines.empty()) {
        return "No positive numeric inputs provided.";
    }
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) {
            joined += " | ";
        }
        joined += line;
    }
    return joined;
}

std::string deadlineCutoff(std::string_view startDateString, int64_t daysToAdd) {
    const std::string failure = "Could not compute cutoff from '" + std::string(startDateString) +
                                "' + " + std::to_string(daysToAdd) + " days.";
    if (daysToAdd < 1 || daysToAdd > kMaximumWindowDays) {
        return failure;
    }
    // The cutoff is pure calendar-date arithmetic, so it is done on the UTC calendar, where
    // every day has a midnight. Done in the local zone, an anchor date whose midnight is skipped
    // by a daylight-saving change (e.g. Sep 6, 2026 in Chile) would not parse strictly and the
    // user would get no cutoff; for every other date both give the same day.
    const icu::TimeZone& zone = *icu::TimeZone::getGMT();
    const std::optional<UDate> anchor = parseAnchor(TextUnits::trim(startDateString), zone);
    if (!anchor) {
        return failure;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, posixLocale(), status);
    calendar.setTime(*anchor, status);
    calendar.add(UCAL_DATE, static_cast<int32_t>(daysToAdd), status);
    const UDate cutoff = calendar.getTime(status);
    const std::unique_ptr<icu::SimpleDateFormat> output = strictFormat("MMM d, yyyy", zone);
    if (U_FAILURE(status) || !output) {
        return failure;
    }
    icu::UnicodeString formatted;
    output->format(cutoff, formatted);
    return "Estimated " + std::to_string(daysToAdd) + "-calendar-day cutoff from " +
           std::string(startDateString) + ": " + TextUnits::toUtf8(formatted) +
           " (verify exact business-day/service rules).";
}

} // namespace BMDeterministicCalculators
