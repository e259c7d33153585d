#pragma once

#include <string>
#include <string_view>

// Page scripts compiled into the program from core/scripts/*.js. They are stored scrambled
// and restored afresh on every call.
namespace EmbeddedScripts {

// The script whose file stem is `name` ("extraction" for core/scripts/extraction.js), as UTF-8
// text; empty when there is no such script.
std::string source(std::string_view name);

} // namespace EmbeddedScripts
