#pragma once

#include <string>
#include <string_view>

// US-dollar amounts as the user reads money: currency style, symbol "$", grouping and decimal
// separators of the user's locale, no fraction digits for a whole amount and exactly two
// otherwise ("$1,200", "$1,200.50"; in German "1.200,50 $"). The one dollar formatter of the
// product: diff reports, widget cards and briefs all show amounts through it.
//
// Thread-safe; the user's locale is read once per process.
namespace BMCurrencyFormat {

// The locale that money is shown in: the first of LC_ALL, LC_MONETARY and LANG that is set,
// without its encoding ("de_DE.UTF-8" gives "de_DE"); "en_US" when none is set or the value
// is "C" or "POSIX", which name no language.
std::string userLocaleName();

// `amount` in the user's locale.
std::string formatDollars(double amount);

// `amount` in the locale named `localeName` (ICU locale syntax, "de_DE"). When the formatter
// yields nothing (a malformed locale name, an ICU failure), fallbackDollars(amount).
std::string formatDollars(double amount, std::string_view localeName);

// "$" followed by the amount rounded to a whole number ("$1201"); "$0" for a value that is not
// a finite number.
std::string fallbackDollars(double amount);

} // namespace BMCurrencyFormat
