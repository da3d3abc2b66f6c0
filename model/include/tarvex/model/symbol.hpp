#pragma once
// A market named by its base and quote assets, and the side of a trade or order.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/side.hpp"

namespace tarvex::model {

struct Symbol {
    std::string base;   // the asset bought or sold
    std::string quote;  // the asset the price is given in

    // Object {"base","quote"} or a two-element list; both texts are kept exactly as read.
    static JsonResult<Symbol> from_buffered(BufferedValue&& value);
    friend bool operator==(const Symbol&, const Symbol&) = default;
    friend auto operator<=>(const Symbol&, const Symbol&) = default;
};

// Written form: {"base":...,"quote":...}.
void append_json(std::string& out, const Symbol& symbol);

JsonResult<Side> side_from_buffered(BufferedValue&& value);
// Written form: "Buy" or "Sell".
void append_json(std::string& out, Side side);

}  // namespace tarvex::model
