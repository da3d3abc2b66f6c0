#pragma once
// What code outside exchanges/ may know of the Gate adapter (spot and USDT-settled futures, API
// version 4 signed with HMAC-SHA512): the endpoints of its services, with the production values
// by default, the adapter built at them behind the `Exchange` interface, and the readers of the
// venue's texts. The terminal's tests build it at endpoints on 127.0.0.1; the fuzz target drives
// the readers.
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
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::gate {

// One REST host serves spot and futures (paths under "/api/v4"); the spot stream is at
// "/ws/v4/" of its host, the USDT-settled futures stream at "/v4/ws/usdt" of its own. The
// adapter has no test mode.
struct GateEndpoints {
    Endpoint rest{"https", "api.gateio.ws"};
    Endpoint spot_stream{"wss", "api.gateio.ws"};
    Endpoint futures_stream{"wss", "fx-ws.gateio.ws"};
};

// The adapter for `config`'s market (its position mode gives the hedge flag); opens nothing and
// sends nothing.
std::unique_ptr<Exchange> make_gate_adapter(AdapterSetup<GateEndpoints> setup, const AdapterConfig& config,
                                            std::optional<Credentials> credentials);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// A reply: the body of a 2xx status as one JSON value, else the error its label maps to (the
// status code standing in for the label of a body that is no Gate error). The status itself
// selects nothing. The value holds what `keep` names (none: all of it).
std::expected<model::BufferedValue, model::ExchangeError> gate_error(const net::HttpResponse& response,
                                                              const model::KeptValue* keep = nullptr);

// The events of one stream text, or the error that loses the whole text. `symbols` maps the venue
// texts of the subscribed markets, `watch` the contracts whose tickers yield derivatives. A spot
// book update marked "full" is the venue's whole book: a snapshot of its levels, whose id is its
// "u"; any other book update is a delta.
std::expected<std::vector<model::Event>, model::ExchangeError> gate_decode_message(std::string_view text,
                                                                            const SymbolMap& symbols,
                                                                            const DerivativesWatch& watch);

// The one-pass reading of the hot messages (spot trades, futures book updates): the event, or
// none when the text needs the general reader (anything unusual, and every failure, whose text
// the general reader gives). Where it gives an event, it is the general reader's.
std::optional<model::Event> gate_scan_hot_message(std::string_view text, const SymbolMap& symbols);

// What a text that gate_decode_message refused says of the books, read only then. An update (or
// a text whose event does not read) of "spot.order_book_update" or "futures.order_book_update":
// the book of the market its result's "s" names, every book where that does not read. Every
// book too for such a text whose channel does not read, and for a text that is no JSON. None
// for any other channel, and for a text without an event or with another one (an answer, a
// pong, an error of the venue).
RefusedBook gate_refused_book(std::string_view text, const SymbolMap& symbols);

// The order book levels of a futures book update, each quantity a size in contracts; none for
// an absent side. A row that does not read (no object, no price text, a size that is no number)
// or holds a level no book can hold refuses the side, and so its update; a placeholder row
// (price and size zero) is passed over.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> gate_futures_levels(const model::BufferedValue* levels);

// A spot order row of a REST reply or the order stream, and a futures order reply, as orders of
// `symbol`.
std::expected<model::Order, model::ExchangeError> gate_spot_order_from_value(model::Symbol symbol, model::BufferedValue&& row);
std::expected<model::Order, model::ExchangeError> gate_futures_order_from_value(model::Symbol symbol,
                                                                         model::BufferedValue&& row);

}  // namespace tarvex::exchanges::gate
