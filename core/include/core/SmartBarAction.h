#pragma once

#include "core/Url.h"

#include <string>
#include <variant>

// What an address-bar submission means.
struct SmartBarAction {
    struct BuiltInPage {
        std::string name; // lower-cased, stripped of surrounding "/" and blanks
        bool operator==(const BuiltInPage&) const = default;
    };
    struct Navigate {
        Url url; // searches arrive here too, as the search URL
        bool operator==(const Navigate&) const = default;
    };
    struct AskTabs {
        std::string question; // never empty
        bool operator==(const AskTabs&) const = default;
    };

    std::variant<BuiltInPage, Navigate, AskTabs> value;

    static SmartBarAction builtInPage(std::string name) { return {BuiltInPage{std::move(name)}}; }
    static SmartBarAction navigate(Url url) { return {Navigate{std::move(url)}}; }
    static SmartBarAction askTabs(std::string question) { return {AskTabs{std::move(question)}}; }

    bool operator==(const SmartBarAction&) const = default;
};
