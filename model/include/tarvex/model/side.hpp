#pragma once
// The side of a trade or order, apart from its JSON reader so that computing code can name it
// without the readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvex::model {

// Variants in declaration order; the value is the variant number.
enum class Side : uint8_t { Buy, Sell };

inline constexpr std::string_view side_names[] = {"Buy", "Sell"};
inline std::string_view side_name(Side side) { return side_names[static_cast<size_t>(side)]; }

}  // namespace tarvex::model
