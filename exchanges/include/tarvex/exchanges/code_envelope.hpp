#pragma once
// The reply body that several venues (OKX, KuCoin, Bitget) wrap their data in: a result code and
// a message as texts, and the data as any JSON value, which the venue's readers then take apart.
// Each venue maps the code to its errors itself.
#include <expected>
#include <string>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges {

struct CodeEnvelope {
    std::string code;
    std::string msg;             // empty when absent
    model::BufferedValue data;   // null when absent
};

// The body read whole as {"code","msg","data"} (or the array of the three): other keys are
// skipped, a key given twice, a "code" or "msg" that is no JSON string, a missing "code" or
// anything but white space after the value is `Deserialization` with the reader's text and
// position.
std::expected<CodeEnvelope, model::ExchangeError> read_code_envelope(std::string_view body);

}  // namespace tarvex::exchanges
