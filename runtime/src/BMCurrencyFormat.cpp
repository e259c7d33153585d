#include "runtime/BMCurrencyFormat.h"

#include "runtime/TextUnits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace {

// A pair of formatters for one locale. LocalizedNumberFormatter is immutable and safe to use
// from several threads at once.
struct DollarFormatters {
    icu::number::LocalizedNumberFormatter whole;
    icu::number::LocalizedNumberFormatter cents;
};

std::optional<DollarFormatters> makeFormatters(const icu::Locale& locale) {
    if (locale.isBogus()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The symbol is always "$", also where the locale would write "US$" for dollars.
    icu::DecimalFormatSymbols symbols(locale, status);
    symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, u"$");
    icu::CurrencyUnit dollars(u"USD", status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    icu::number::LocalizedNumberFormatter base =
        icu::number::NumberFormatter::withLocale(locale).symbols(symbols).unit(dollars);
    return DollarFormatters{base.precision(icu::number::Precision::integer()),
                            base.precision(icu::number::Precision::fixedFraction(2))};
}

std::string format(const std::optional<DollarFormatters>& formatters, double amount) {
    if (!formatters) {
        return BMCurrencyFormat::fallbackDollars(amount);
    }
    // Whole to the cent counts as whole: a difference such as 1000.3 - 850.3 carries a
    // binary remainder that would otherwise be shown as "$150.00".
    bool whole = std::isfinite(amount) && std::round(amount * 100) == std::round(amount) * 100;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = (whole ? formatters->whole : formatters->cents)
                                  .formatDouble(amount, status)
                                  .toString(status);
    if (U_FAILURE(status) || text.isEmpty()) {
        return BMCurrencyFormat::fallbackDollars(amount);
    }
    return TextUnits::toUtf8(text);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

namespace BMCurrencyFormat {

std::string userLocaleName() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        name = environment(variable);
        if (!name.empty()) {
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US";
    }
    return name;
}

std::string formatDollars(double amount) {
    static const std::optional<DollarFormatters> formatters =
        makeFormatters(icu::Locale::createFromName(userLocaleName().c_str()));
    return format(formatters, amount);
}

std::string formatDollars(double amount, std::string_view localeName) {
    std::string name(localeName);
    return format(makeFormatters(icu::Locale::createFromName(name.c_str())), amount);
}

std::string fallbackDollars(double amount) {
    if (!std::isfinite(amount)) {
        return "$0";
    }
    // Printed rather than converted to an integer type, so that no amount can overflow it.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::round(amount));
    return std::string("$") + (std::string(digits) == "-0" ? "0" : digits);
}

} // namespace BMCurrencyFormat
