#pragma once
// What code outside exchanges/ may know of the Upbit adapter (spot only, HS512 bearer tokens):
// the endpoints of its services, with the production values by default, the adapter built at
// them behind the `Exchange` interface, and the readers of the venue's texts. The terminal's
// tests build it at endpoints on 127.0.0.1; the fuzz target drives the readers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::upbit {

// REST under "/v1/", the stream at "/websocket/v1", both on one host. Upbit has no test
// environment.
struct UpbitEndpoints {
    Endpoint rest{"https", "api.upbit.com"};
    Endpoint stream{"wss", "api.upbit.com"};
};

// The adapter for `config`'s market; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_upbit_adapter(AdapterSetup<UpbitEndpoints> setup, const AdapterConfig& config,
                                             std::optional<Credentials> credentials);

// ---- the readers and writers of the venue's texts, which hold no state -------------------------

// "KRW-BTC": the quote, "-" and the base, both as the symbol holds them.
std::string upbit_market_code(const model::Symbol& symbol);
// The reverse: split at the first "-" when both sides are non-empty (KRW-BTC-X gives BTC-X and
// KRW), else the whole code as base with an empty quote; both upper-cased.
model::Symbol upbit_market_symbol(std::string_view code);

// A reply of status 2xx as its document, whatever it holds (holding what `keep` names; none: all
// of it); any other status as the error its "error" object's name and message (and the status)
// map to.
std::expected<model::BufferedValue, model::ExchangeError> upbit_error(const net::HttpResponse& reply,
                                                               const model::KeptValue* keep = nullptr);
// json_decimal of the member under `key` ("missing field {}" without one).
std::expected<model::Decimal, model::ExchangeError> upbit_decimal_field(const model::BufferedValue& value, std::string_view key);
// A float member: a JSON number, or a text holding one.
std::expected<double, model::ExchangeError> upbit_float_field(const model::BufferedValue& value, std::string_view key);

// The (name, value) pairs of a signed request, in the order they are sent: the URL query of a GET
// or a DELETE, the members of a POST's JSON body.
using QueryParams = std::vector<std::pair<std::string_view, std::string_view>>;

// What the token's hash covers: each pair as name=value, joined by "&" in their order, nothing
// encoded, as the venue rebuilds it from the query it decodes or the body it reads.
std::string upbit_hashed_text(const QueryParams& params);
// The URL query of a GET or a DELETE: names and values percent-encoded, but for the brackets of
// an array key ("states[]"); the pairs joined by "&" in their order.
std::string upbit_wire_query(const QueryParams& params);
// The body of a POST: a compact JSON object whose members are the pairs in their order, every
// value a JSON text, so a quote or a backslash in a value stays inside its string.
std::string upbit_json_body(const QueryParams& params);

// "tvex-" and the nonce number in lower-case hexadecimal.
std::string upbit_nonce_text(uint64_t nonce);
// The HS512 token of one request: claims of the access key, the nonce and, for a non-empty
// `hashed` (the parameters as name=value pairs before any encoding), its SHA-512 hash; signed
// with the secret's bytes as they are.
SecretString upbit_token(const Credentials& credentials, std::string_view nonce, std::string_view hashed);

// The candle path of an interval, or none for an interval the venue has no candles of.
std::optional<std::string_view> upbit_candle_path(std::string_view interval);
// One candle row of a REST reply; its start is read from "candle_date_time_utc" (UTC, no zone
// suffix), not from "timestamp", which is the time of the candle's last trade.
std::expected<model::Candle, model::ExchangeError> upbit_candle_row(const model::BufferedValue& row);

// The one event of a stream text, or none for a text the stream skips (not JSON, no "type", an
// unknown type, a required field that does not read). An orderbook message holds the whole book,
// so anything of it that does not read (its market, its time, its units, a unit's field) skips
// it whole: the book it would give is not the venue's.
std::optional<model::Event> upbit_decode_message(std::string_view text);
// The same for a text of the venue's usual trade or orderbook form, read in one pass; none for
// every other text, which the general reader then takes.
std::optional<model::Event> upbit_scan_hot_message(std::string_view text);

// An order reply given `symbol`; fails on an unknown side (checked first) or state.
std::expected<model::Order, model::ExchangeError> upbit_parse_order(const model::BufferedValue& value, model::Symbol symbol);
// One open order: the requested symbol when there is one, else the element's "market" read back.
std::expected<model::Order, model::ExchangeError> upbit_open_order_row(const model::BufferedValue& value,
                                                                const std::optional<model::Symbol>& symbol);
// One account row; what does not read counts as empty or zero.
model::Balance upbit_balance_row(const model::BufferedValue& value);

}  // namespace tarvex::exchanges::upbit
