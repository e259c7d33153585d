#pragma once

#include <string>

namespace Uuid {

// A random (version 4) UUID in canonical upper-case form.
std::string randomString();

} // namespace Uuid
