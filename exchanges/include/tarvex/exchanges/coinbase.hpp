#pragma once
// What code outside exchanges/ may know of the Coinbase Advanced Trade adapter (spot only, every
// request with an ES256 bearer token): the endpoints of its services, with the production values
// by default, the adapter built at them behind the `Exchange` interface, and the readers of the
// venue's texts. The terminal's tests build it at endpoints on 127.0.0.1; the fuzz target drives
// the readers.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::coinbase {

// The REST host (also the host the token's "uri" claim names) and the market stream, which is
// reached at its root. The venue has no test mode.
struct CoinbaseEndpoints {
    Endpoint rest{"https", "api.coinbase.com"};
    Endpoint stream{"wss", "advanced-trade-ws.coinbase.com"};
};

// The adapter for `config`'s market; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_coinbase_adapter(AdapterSetup<CoinbaseEndpoints> setup, const AdapterConfig& config,
                                                std::optional<Credentials> credentials);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// "BTC-USD": base, "-", quote, as the symbol holds them.
std::string coinbase_product_id(const model::Symbol& symbol);

// Every REST reply: the body as a key-ordered document for a 2xx status (holding what `keep`
// names; none: all of it), else the error its status, "error" code and "message" map to.
std::expected<model::BufferedValue, model::ExchangeError> coinbase_error(const net::HttpResponse& reply,
                                                                  const model::KeptValue* keep = nullptr);

// The events of one stream text: none for a channel not decoded and for the venue's error
// answers, or the error that loses the whole text, a text that is no JSON object or has no
// "channel" that reads included.
std::expected<std::vector<model::Event>, model::ExchangeError> coinbase_decode_message(std::string_view text);
// The events of a "market_trades" or "l2_data" message read in one pass, as coinbase_decode_message
// gives them; none for every text outside the venue's usual form of those two, which the general
// reader then takes.
std::optional<std::vector<model::Event>> coinbase_scan_hot_message(std::string_view text);

// What a stream text that coinbase_decode_message refused says of the books: an "l2_data"
// message names one book per product of its events (each once, in order); a message of another
// channel and the venue's error answers name none; a text that is no JSON object, has no channel
// that reads, or is an "l2_data" message without a product that reads in every event leaves
// every book in doubt. Run only for a refused text, off the hot path.
std::vector<RefusedBook> coinbase_refused_book(std::string_view text);

// The levels of a product book's "bids" or "asks" member.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> coinbase_book_levels(const model::BufferedValue* member);
// One element of a candles reply, its start scaled from whole seconds to milliseconds.
std::expected<model::Candle, model::ExchangeError> coinbase_candle_row(const model::BufferedValue& row);
// One order object of a reply, for the market given.
std::expected<model::Order, model::ExchangeError> coinbase_parse_order(model::Symbol symbol, const model::BufferedValue& order);
std::expected<model::OrderStatus, model::ExchangeError> coinbase_order_status(std::string_view status);

}  // namespace tarvex::exchanges::coinbase
