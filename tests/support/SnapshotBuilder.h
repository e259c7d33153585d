/*
 * The chained setters fill one PageDistillSnapshot in place, and each returns the builder. build()
 * works on a copy and fills in its cleanText, so one builder can produce several snapshots.
 */
#pragma once

// Builds page snapshots for tests of page intelligence without running the distiller: the
// clean text is the block texts joined by line breaks, as the distiller writes it.

#include "core/PageDistillSnapshot.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class SnapshotBuilder {
public:
    explicit SnapshotBuilder(std::string title, std::string host = "example.com") {
        m_snapshot.title = std::move(title);
        m_snapshot.host = host;
        m_snapshot.urlString = "https://" + host + "/page";
    }

    SnapshotBuilder& block(std::string text, std::string tag = "p") {
        // Ids follow insertion order: the first block gets bm-b-0 and the third bm-b-2.
        std::string id = "bm-b-" + std::to_string(m_snapshot.blocks.size());
        m_snapshot.blocks.push_back({std::move(id), std::move(tag), std::move(text)});
        return *this;
    }
    SnapshotBuilder& table(ExtractedWebTable table) {
        m_snapshot.tables.push_back(std::move(table));
        return *this;
    }
    // Replaces any earlier list rather than appending to it; deadlines behaves the same way.
    SnapshotBuilder& amounts(std::vector<double> amounts) {
        m_snapshot.detectedDollarAmounts = std::move(amounts);
        return *this;
    }
    SnapshotBuilder& deadlines(std::vector<std::string> deadlines) {
        m_snapshot.detectedDeadlines = std::move(deadlines);
        return *this;
    }
    SnapshotBuilder& injections(std::int64_t count) {
        m_snapshot.neutralizedPromptInjections = count;
        return *this;
    }
    SnapshotBuilder& words(std::int64_t count) {
        m_snapshot.wordCount = count;
        return *this;
    }
    // Replaces the clean text made from the blocks.
    SnapshotBuilder& cleanText(std::string text) {
        m_cleanText = std::move(text);
        return *this;
    }

    PageDistillSnapshot build() const {
        PageDistillSnapshot snapshot = m_snapshot;
        if (m_cleanText) {
            snapshot.cleanText = *m_cleanText;
        } else {
            // Example: blocks "A" and "B" give "A\nB". A break is added only when text is already
            // there, so an empty first block leaves no leading newline.
            for (const DistilledDOMBlock& block : snapshot.blocks) {
                if (!snapshot.cleanText.empty()) {
                    snapshot.cleanText += '\n';
                }
                snapshot.cleanText += block.text;
            }
        }
        return snapshot;
    }

private:
    PageDistillSnapshot m_snapshot;
    std::optional<std::string> m_cleanText;
};
