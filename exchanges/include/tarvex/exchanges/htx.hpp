#pragma once
// What code outside exchanges/ may know of the HTX adapter (spot and linear swaps, signature
// version 2): the endpoints of its services, with the production values by default, the adapter
// built at them behind the `Exchange` interface, and the readers of the venue's texts. The
// terminal's tests build it at endpoints on 127.0.0.1; the fuzz target drives the readers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges::htx {

// The spot and the linear-swap interface each have one host for REST and streams; a market's
// host name is also the second line of every text its requests and logins sign. The public
// streams are at "/ws" and "/linear-swap-ws", the private ones at "/ws/v2" and
// "/linear-swap-notification". HTX has no test environment.
struct HtxEndpoints {
    Endpoint spot_rest{"https", "api.huobi.pro"};
    Endpoint linear_rest{"https", "api.hbdm.com"};
    Endpoint spot_stream{"wss", "api.huobi.pro"};
    Endpoint linear_stream{"wss", "api.hbdm.com"};
};

// The adapter for `config`'s market; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_htx_adapter(AdapterSetup<HtxEndpoints> setup, const AdapterConfig& config,
                                           std::optional<Credentials> credentials);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// The whole reply document when its "status" is "ok" or its "code" is 200, else the error its
// code maps to (a rate limit without its delay). A body that is not JSON is `Deserialization`
// with the reader's text and position. The document holds what `keep` names beside the
// envelope's own members (none: all of it).
std::expected<model::BufferedValue, model::ExchangeError> htx_read_envelope(std::string_view body,
                                                                     const model::KeptValue* keep = nullptr);
// The error of a venue code ("err-code", or "code" as decimal text) and its message.
model::ExchangeError htx_error_from_code(std::string_view code, std::string message);
// A reply of the V5 interfaces: the whole document when its "code" is 200; any other "code" the
// venue's refusal with its "message" kept, 1061 as `NotFound` (no such order). A reply without a
// numeric "code" (the "err_code" of a path the venue no longer serves) is read for its error as
// htx_read_envelope reads it, and is never a success.
std::expected<model::BufferedValue, model::ExchangeError> htx_read_v5_envelope(std::string_view body,
                                                                        const model::KeptValue* keep = nullptr);

// The answer to a ping of any of the venue's three forms, or none for a text that is no ping.
std::optional<std::string> htx_pong_for(std::string_view text);

// The events of one text of the public stream or the spot private stream, or the error that loses
// the whole text. `symbols` maps the venue texts of the subscribed markets. A depth push holds the
// whole book, so any row or member of it that does not read (a level, its time, its version)
// loses it whole: the book it would give is not the venue's.
std::expected<std::vector<model::Event>, model::ExchangeError> htx_decode_message(std::string_view text,
                                                                           const SymbolMap& symbols);
// The events of a trade or depth message read in one pass, as htx_decode_message gives them; none
// for every text outside the venue's usual form of those two, which the general reader then takes.
std::optional<std::vector<model::Event>> htx_scan_hot_message(std::string_view text, const SymbolMap& symbols);
// The order or balance update of one linear-swap private notification; nothing for anything else.
std::vector<model::Event> htx_decode_swap_notification(const model::BufferedValue& message);
// The liquidations and funding rates of one linear-swap derivatives notification, for the
// contracts `watch` lists with that kind.
std::vector<model::Event> htx_decode_derivatives_notification(const model::BufferedValue& message,
                                                              const SymbolMap& symbols, const DerivativesWatch& watch);

// One kline row of a REST reply, its start scaled from whole seconds to milliseconds.
std::expected<model::Candle, model::ExchangeError> htx_kline_row(const model::BufferedValue& row);
// One order row of the spot REST interface.
std::expected<model::Order, model::ExchangeError> htx_spot_order_from_row(model::Symbol symbol, const model::BufferedValue& row);
// One order of the V5 linear-swap interface, in the market `symbol` names or, without one, the
// market of its "contract_code". Its id is "order_id" (the "id" of a done order is null), its
// state one of the venue's six texts, filled "trade_volume" and average "trade_avg_price".
std::expected<model::Order, model::ExchangeError> htx_swap_order_from_row(const std::optional<model::Symbol>& symbol,
                                                                   const model::BufferedValue& row);

}  // namespace tarvex::exchanges::htx
