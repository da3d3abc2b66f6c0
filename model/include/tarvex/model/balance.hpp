#pragma once
// One asset's free and locked amounts.
#include <string>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"

namespace tarvex::model {

struct Balance {
    std::string asset;
    Decimal free;    // available
    Decimal locked;  // held back

    static JsonResult<Balance> from_buffered(BufferedValue&& value);
    friend bool operator==(const Balance&, const Balance&) = default;
};

// The body of a "balance_update" event: a list only, balances in the order given, an asset
// possibly more than once.
JsonResult<std::vector<Balance>> balances_from_buffered(BufferedValue&& value);

// Written form: {"asset":...,"free":...,"locked":...}.
void append_json(std::string& out, const Balance& balance);

}  // namespace tarvex::model
