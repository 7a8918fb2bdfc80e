#pragma once

#include <string>
#include <string_view>

namespace brisolant {

// Whether a libpq connection string ("host=records.depot password=...") or URI
// ("postgresql://user:secret@host/db", "...?password=...") names a password.
bool HoldsPassword(std::string_view connection);

// The connection without its password, the rest as written.
std::string WithoutPassword(std::string_view connection);

}  // namespace brisolant
