#pragma once
// What code outside exchanges/ may know of the OKX adapter: the endpoints of its services, with
// the production values by default, the adapter built at them behind the `Exchange` interface,
// and the readers of the venue's texts. The terminal's tests build it at endpoints on 127.0.0.1;
// the fuzz target drives the readers.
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
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/buffered_value.hpp"

namespace tarvex::exchanges::okx {

// One REST host serves live and demo trading; the streams are reached at "/ws/v5/public" and
// "/ws/v5/private" of the live or the demo-trading host, on port 443: the venue retired 8443.
struct OkxEndpoints {
    Endpoint rest{"https", "www.okx.com"};
    Endpoint stream{"wss", "ws.okx.com", 443};
    Endpoint demo_stream{"wss", "wspap.okx.com", 443};
};

// The adapter for `config`'s market and demo flag; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_okx_adapter(AdapterSetup<OkxEndpoints> setup, const AdapterConfig& config,
                                           std::optional<Credentials> credentials);

// The readers of the venue's texts, which hold no state.

// The events of one stream text, none for a text of no channel of interest, or the error that
// loses the whole text. `symbols` maps the instrument ids of the subscribed markets; of the
// derivatives `watch`, only liquidations are read. A "books" message is taken whole or refused
// whole: a level, a time ("ts"), an id, its action, its rows or its instrument that does not read
// refuses it, a placeholder level (price and size zero) is passed over.
std::expected<std::vector<model::Event>, model::ExchangeError> okx_decode_message(std::string_view text,
                                                                           const SymbolMap& symbols,
                                                                           const DerivativesWatch& watch);

// The one-pass reading of the hot stream messages (trades, books): their events, or none when
// the text needs the general reader (anything unusual, and every failure, whose text the general
// reader gives). Where it gives events, they are the general reader's.
std::optional<std::vector<model::Event>> okx_scan_hot_message(std::string_view text, const SymbolMap& symbols);

// What a stream text that the readers refused says of the books, read only once they have
// refused it: a "books" message names its market in "arg"."instId"; a text of another channel, an
// answer ("event": a subscription's, an unsubscription's, an error) and the plain "pong" are of no
// book; a text that is no JSON, or whose "arg", channel or instrument does not read, may have been
// any market's book message.
RefusedBook okx_refused_book(std::string_view text, const SymbolMap& symbols);

// The "data" of a REST reply whose envelope code is "0", or the error its code maps to.
std::expected<model::BufferedValue, model::ExchangeError> okx_read_envelope(std::string_view body);

}  // namespace tarvex::exchanges::okx
