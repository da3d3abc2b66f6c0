#pragma once
// What code outside exchanges/ may know of the Binance adapter: the endpoints of its services,
// with the production values by default, the adapter built at them behind the `Exchange`
// interface, and the readers of the venue's texts. The terminal's tests build it at endpoints on
// 127.0.0.1; the fuzz target drives the readers.
#include <memory>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/exchanges/symbols.hpp"

namespace tarvex::exchanges::binance {

// Streams are reached at the path "/ws" of their endpoint; the USD-M stream serves its public,
// market and user-data streams each on a path of its own ("/public/ws", "/market/ws",
// "/private/ws"). The spot testnet serves REST and its stream from one host.
struct BinanceEndpoints {
    Endpoint spot_rest{"https", "api.binance.com"};
    Endpoint spot_testnet_rest{"https", "testnet.binance.vision"};
    Endpoint futures_rest{"https", "fapi.binance.com"};
    Endpoint futures_testnet_rest{"https", "testnet.binancefuture.com"};
    Endpoint spot_stream{"wss", "stream.binance.com", 9443};
    Endpoint spot_testnet_stream{"wss", "testnet.binance.vision"};
    Endpoint futures_stream{"wss", "fstream.binance.com"};
    Endpoint futures_testnet_stream{"wss", "stream.binancefuture.com"};
};

// The adapter for `config`'s market and test mode; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_binance_adapter(AdapterSetup<BinanceEndpoints> setup, const AdapterConfig& config,
                                               std::optional<Credentials> credentials);

// The readers of the venue's texts, which hold no state.

// The two halves of a USD-M ticker, which the venue sends apart: its ticker event ("24hrTicker")
// carries the last price and the volume but no best bid and ask, its book ticker event
// ("bookTicker") the best bid and ask.
struct BinanceDayTicker {
    model::Symbol symbol;
    model::Decimal last;
    model::Decimal volume;
    int64_t timestamp = 0;  // the event time "E"
    friend bool operator==(const BinanceDayTicker&, const BinanceDayTicker&) = default;
};
struct BinanceBookTicker {
    model::Symbol symbol;
    model::Decimal bid;
    model::Decimal ask;
    friend bool operator==(const BinanceBookTicker&, const BinanceBookTicker&) = default;
};
using BinanceTickerHalf = std::variant<BinanceDayTicker, BinanceBookTicker>;

// One stream text as an event, none for a text that carries no event of interest, or the error
// that loses the text (an event type "e" that is no text loses it too; so does a depth update's
// id or time that is no integer). `symbols` maps the pair texts of the subscribed markets. `previous`, when
// given, receives the "pu" of a futures depth update (the final id of the update before it).
std::expected<std::optional<model::Event>, model::ExchangeError> binance_decode_message(
    std::string_view text, const SymbolMap& symbols, std::optional<uint64_t>* previous = nullptr);
// The one-pass reading of the hot stream messages (trades, depth updates): the event, or none
// when the text needs the general reader (anything unusual, and every failure, whose text the
// general reader gives). Where it gives an event, it is the general reader's, and so is `previous`.
// `ticker`, when given, takes a USD-M book ticker, which gives no event, as binance_read_message
// reads it.
std::optional<model::Event> binance_scan_hot_message(std::string_view text, const SymbolMap& symbols,
                                                     std::optional<uint64_t>* previous = nullptr,
                                                     std::optional<BinanceTickerHalf>* ticker = nullptr);
// The derivative events of one stream text for the watched markets; failures give none.
void binance_derivative_events(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               std::vector<model::Event>& events);
// Both readings above from one parse of the text: what binance_decode_message gives, with what
// binance_derivative_events gives for `watch` appended to `derivatives`. `ticker`, when given,
// reads the text as USD-M's: a ticker event or a book ticker event gives its half there instead
// of an event (or the error that loses it).
std::expected<std::optional<model::Event>, model::ExchangeError> binance_read_message(
    std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
    std::vector<model::Event>& derivatives, std::optional<uint64_t>* previous = nullptr,
    std::optional<BinanceTickerHalf>* ticker = nullptr);
// What a stream text that the general reader refused says of the books, read only then: none for
// a text of another event or stream (a trade, a ticker, a reply to a request); the market of a
// depth update whose pair reads ("s", else the combined stream's name, "btcusdt@depth"); every
// book where neither reads or the text is no JSON.
RefusedBook binance_refused_book(std::string_view text, const SymbolMap& symbols);
// One order object of a REST reply, for `symbol`.
std::expected<model::Order, model::ExchangeError> binance_order_from_body(const model::Symbol& symbol, std::string_view body);
// One USD-M algo order object (a conditional order's placement or query reply), for `symbol`, as
// it stands before it triggers: one that has triggered fails, since its state is that of the
// ordinary order it became.
std::expected<model::Order, model::ExchangeError> binance_algo_order_from_body(const model::Symbol& symbol,
                                                                        std::string_view body);

}  // namespace tarvex::exchanges::binance
