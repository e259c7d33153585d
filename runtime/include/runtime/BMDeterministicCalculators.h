#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Arithmetic and date arithmetic the language model is never trusted with. Each returns one
// ready-to-quote sentence; bad input gives a fixed explanatory text, never an error. Pure and
// safe to call from any thread.
namespace BMDeterministicCalculators {

// Lines in this order, joined with " | ":
//   "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00" when baseline and revised are > 0,
//   else "Amount: $80.00" when baseline is exactly 0 and revised > 0;
//   "Annualized recurring cost: $599.88/yr ($49.99/mo x 12)" when the monthly rate is > 0;
//   "Equivalent Lease APR: 3.00% (Money Factor 0.00125 x 2400)" when the money factor is > 0.
// "No positive numeric inputs provided." when no line applies. Numbers use a point and no
// grouping, whatever the process locale.
std::string financialSummary(double baselineUSD, double revisedUSD, double monthlyRateUSD,
                             double leaseMoneyFactor);

// "Estimated 30-calendar-day cutoff from 09/18/2026: Oct 18, 2026 (verify exact
// business-day/service rules)." The anchor (trimmed for parsing, quoted as given) may be
// "MM/dd/yyyy", "M/d/yyyy", "yyyy-MM-dd", "MMMM d, yyyy" or "MMM d, yyyy" in English; the window
// must be 1...730 days. Otherwise "Could not compute cutoff from '<anchor>' + <days> days."
// Weekends and holidays are not skipped. The result is the same in every time zone, including
// dates whose local midnight a daylight-saving change skips.
std::string deadlineCutoff(std::string_view startDateString, int64_t daysToAdd);

} // namespace BMDeterministicCalculators
