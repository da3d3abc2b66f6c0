#pragma once
// What code outside exchanges/ may know of the KuCoin adapter: the endpoints of its services,
// with the production values by default, the adapter built at them behind the `Exchange`
// interface, and the readers of the venue's texts. The terminal's tests build it at endpoints on
// 127.0.0.1; the fuzz target drives the readers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges::kucoin {

// Spot and futures each have their own REST and stream services; the public streams are reached
// at the path "/" of their endpoint. The venue has no test mode.
struct KucoinEndpoints {
    Endpoint spot_rest{"https", "api.kucoin.com"};
    Endpoint futures_rest{"https", "api-futures.kucoin.com"};
    Endpoint spot_stream{"wss", "ws-api-spot.kucoin.com"};
    Endpoint futures_stream{"wss", "ws-api-futures.kucoin.com"};
};

// The adapter for `config`'s market (its position mode gives the hedge flag); opens nothing and
// sends nothing.
std::unique_ptr<Exchange> make_kucoin_adapter(AdapterSetup<KucoinEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials);

// The readers of the venue's texts, which hold no state.

// The "data" of a reply body in the venue's envelope {"code","msg","data"} (null when absent),
// or the error its code maps to; a body that does not read is `Deserialization` with the
// reader's text, whatever the HTTP status. A rate limit carries no delay here.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_read_envelope(std::string_view body);

// One stream text as at most one event: none for a text that is not a "message" or whose topic
// no row decodes, or the error of its first unreadable field (a "message" without a topic text,
// a level2 sequence, time or futures change that does not read). `symbols` maps the venue texts of
// the subscribed markets, `watch` the markets whose instrument messages yield derivatives.
std::expected<std::optional<model::Event>, model::ExchangeError> kucoin_decode_message(std::string_view text,
                                                                                const SymbolMap& symbols,
                                                                                const DerivativesWatch& watch);

// What a stream text that the general reader refused says of the books, read only then: none for
// a text that is no "message" (a welcome, an ack, a pong, an error) or whose topic is not a
// level2 one; the market after the level2 topic's ':' ("/market/level2:BTC-USDT",
// "/contractMarket/level2:XBTUSDTM"); every book where the topic does not read or the text is no
// JSON.
RefusedBook kucoin_refused_book(std::string_view text, const SymbolMap& symbols);

// The one-pass reading of the hot spot messages (matches, level2 changes): the event, or none
// when the text needs the general reader (anything unusual, and every failure, whose text the
// general reader gives). Where it gives an event, it is the general reader's.
std::optional<model::Event> kucoin_scan_hot_message(std::string_view text, const SymbolMap& symbols);

// A futures contract text as base and quote: XBTUSDTM gives BTC and USDT, ABCM gives ABC and an
// empty quote.
model::Symbol kucoin_contract_symbol(std::string_view contract);

// One futures level2 change "price,side,size": the level and whether it is a bid; none for a
// text of fewer than three parts, an unreadable number, a level no book can hold or a side other
// than "buy" and "sell", which fails its message. A placeholder (price and size zero) is read as
// it stands: the caller passes over its level and keeps the change's sequence.
struct KucoinChange {
    model::BookLevel level;
    bool bid = false;
};
std::optional<KucoinChange> kucoin_parse_change(std::string_view change);

}  // namespace tarvex::exchanges::kucoin
