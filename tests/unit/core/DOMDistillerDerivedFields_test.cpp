#include "core/DOMDistiller.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A long statement: every amount appears twice (with and without its thousands separator), and
// every paragraph carries a distinct date, as on a year of invoice lines.
std::string statementPage(int lines) {
    std::string html = "<html><head><title>Statement</title></head><body>";
    for (int i = 0; i < lines; ++i) {
        const int dollars = 1000 + i * 7;
        const std::string plain = std::to_string(dollars);
        const std::string grouped =
            plain.substr(0, plain.size() - 3) + "," + plain.substr(plain.size() - 3);
        html += "<p>Line " + std::to_string(i) + " bills $" + grouped + ".00, due Mar " +
                std::to_string(1 + i % 28) + ", " + std::to_string(2027 + i / 28) +
                "; restated as $ " + plain + " within " + std::to_string(10 + i % 90) +
                " days.</p>";
    }
    return html + "</body></html>";
}

// Thousands of distinct amounts keep the order of their first appearance with no repeats, and
// the deadline list is still the first six distinct entries, day counts first.
TEST(DOMDistillerDerivedFields, LongStatementKeepsFirstAppearanceOrderWithoutRepeats) {
    const int lines = 3000;
    PageDistillSnapshot snapshot =
        DOMDistiller::distill(statementPage(lines), "https://b.example/");
    ASSERT_EQ(snapshot.detectedDollarAmounts.size(), static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        ASSERT_EQ(snapshot.detectedDollarAmounts[i], 1000.0 + i * 7) << i;
    }
    EXPECT_EQ(snapshot.detectedDeadlines,
              (std::vector<std::string>{"10 days", "11 days", "12 days", "13 days", "14 days",
                                        "15 days"}));
}

// Fewer than six day counts: the month-name dates fill the list after them, in text order.
TEST(DOMDistillerDerivedFields, DeadlinesFillUpWithDatesAfterTheDayCounts) {
    std::string html = "<html><body>";
    for (int i = 0; i < 400; ++i) {
        html += "<p>Instalment " + std::to_string(i) + " is due Mar " + std::to_string(1 + i % 28) +
                ", " + std::to_string(2027 + i / 28) + (i < 2 ? " within 30 days" : "") +
                (i == 1 ? " or 5 business days" : "") + ".</p>";
    }
    html += "</body></html>";
    PageDistillSnapshot snapshot = DOMDistiller::distill(html, "https://b.example/");
    EXPECT_EQ(snapshot.detectedDeadlines,
              (std::vector<std::string>{"30 days", "5 business days", "Mar 1, 2027", "Mar 2, 2027",
                                        "Mar 3, 2027", "Mar 4, 2027"}));
}

} // namespace
