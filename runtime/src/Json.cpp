/*
 * Provides millisecond UTC timestamps with an ISO 8601 text form, plus a JSON string-literal
 * encoder. isoString and parseIso round-trip the shared form YYYY-MM-DDTHH:MM:SS.mmmZ, though
 * parseIso also accepts other fraction lengths or none.
 */
#include "runtime/Json.h"

#include <cstdio>
#include <ctime>

namespace JsonDates {

BMTime now() {
    // Truncated to whole milliseconds, so a value survives the round trip through isoString
    // exactly.
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

std::string isoString(BMTime moment) {
    using namespace std::chrono;
    // floor keeps the time of day non-negative for moments before the epoch.
    sys_days day = floor<days>(moment);
    year_month_day date{day};
    hh_mm_ss<milliseconds> time{moment - day};
    char buffer[40];
    // Example: one and a half seconds after the epoch prints 1970-01-01T00:00:01.500Z.
    std::snprintf(
        buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buffer;
}

std::optional<BMTime> parseIso(std::string_view text) {
    using namespace std::chrono;
    int y = 0;
    unsigned mo = 0, d = 0;
    int h = 0, mi = 0, s = 0;
    int consumed = 0;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s,
                    &consumed) != 6 ||
        consumed != 19) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(19);
    int millis = 0;
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        int digits = 0;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            if (digits < 3) {
                millis = millis * 10 + (rest.front() - '0');
            }
            ++digits;
            rest.remove_prefix(1);
        }
        if (digits == 0) {
            return std::nullopt;
        }
        // Fractions are padded or cut to three digits without rounding: .5 gives 500 ms and .12345
        // gives 123 ms.
        for (int i = digits; i < 3; ++i) {
            millis *= 10;
        }
    }
    // Only a trailing Z is accepted; numeric offsets are rejected.
    if (rest != "Z") {
        return std::nullopt;
    }
    year_month_day date{year{y}, month{mo}, day{d}};
    // year_month_day::ok rejects dates such as February 30; a seconds value of 60 is allowed and
    // carries into the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{millis};
}

} // namespace JsonDates

std::string jsonStringLiteral(std::string_view text) {
    // The encoder escapes quotes, backslashes and control characters; invalid UTF-8 is replaced
    // rather than thrown. U+2028 and U+2029 are escaped as well because older script engines
    // end a string literal at them.
    std::string encoded =
        Json(std::string(text)).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // U+2028 and U+2029 are the UTF-8 bytes E2 80 A8 and E2 80 A9; the bound check keeps all
        // three bytes in range.
        if (i + 2 < encoded.size() && static_cast<unsigned char>(encoded[i]) == 0xE2 &&
            static_cast<unsigned char>(encoded[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(encoded[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(encoded[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(encoded[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        out += encoded[i];
    }
    return out;
}
