#pragma once
// Compact JSON of a buffered value, for the error texts that show a refused value.
#include <string>

#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges::detail {

// Numbers as the JSON writer writes them (integers as digits, floats in the shortest
// round-trip form), texts escaped, no white space.
void append_compact_json(std::string& out, const model::BufferedValue& value);

}  // namespace tarvex::exchanges::detail
