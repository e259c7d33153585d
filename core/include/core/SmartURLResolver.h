#pragma once

#include "core/SmartBarAction.h"

#include <string_view>

// Turns what the user typed into the address bar into an action: a built-in page, a page to
// load (a search for free text) or a question for the open tabs.
namespace SmartURLResolver {

// Free text is searched here. The service is reached over https and keeps no search history;
// "kp" and "kae" are its own query items for safe search and the dark theme.
inline constexpr std::string_view kSearchBaseAddress = "https://duckduckgo.com/";

// Pure and total: every input maps to an action, and search is the catch-all. Blank input
// opens the welcome page; "?", "ask:" or "@ai " ask the open tabs; "bm://NAME" opens a
// built-in page; an http(s) or file address, a localhost or 127.0.0.1 address, or a dotted
// name whose last label has two or more characters is loaded; anything with a blank inside,
// and everything else, is searched.
SmartBarAction resolve(std::string_view input);

} // namespace SmartURLResolver
