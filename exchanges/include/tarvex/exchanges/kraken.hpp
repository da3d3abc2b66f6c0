#pragma once
// What code outside exchanges/ may know of the Kraken adapter (the spot interface and Kraken
// Futures, one of them per adapter): the endpoints of its services, with the production values by
// default, the adapter built at them behind the `Exchange` interface, and the readers of the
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
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/kept_value.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/model/order.hpp"

namespace tarvex::exchanges::kraken {

// Spot REST and its public stream ("/v2") and authenticated stream ("/v2") are three hosts;
// Kraken Futures has one host for REST and its stream ("/ws/v1"), public and private alike.
struct KrakenEndpoints {
    Endpoint spot_rest{"https", "api.kraken.com"};
    Endpoint spot_stream{"wss", "ws.kraken.com"};
    Endpoint spot_private_stream{"wss", "ws-auth.kraken.com"};
    Endpoint futures_rest{"https", "futures.kraken.com"};
    Endpoint futures_stream{"wss", "futures.kraken.com"};
};

// The adapter for `config`'s market; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_kraken_adapter(AdapterSetup<KrakenEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials);

// ---- the venue's names of assets and markets ----------------------------------------------------

// "BTC" is "XBT"; every other asset as it is.
std::string kraken_asset_code(std::string_view asset);
// The spot pair: the base's asset code, then the quote (BTC/USD gives "XBTUSD").
std::string kraken_spot_pair(const model::Symbol& symbol);
// The Futures product id: "PF_", the base's asset code, the quote with "USDT" written "USD".
std::string kraken_futures_symbol(const model::Symbol& symbol);
// A pair text the venue returns, split at its quote suffix ("XBTUSDT" gives BTC/USDT).
model::Symbol kraken_pair_symbol(std::string_view pair);
// A Futures product id of a reply ("PF_XBTUSD" or "pf_xbtusd" gives BTC/USD).
model::Symbol kraken_product_symbol(std::string_view product_id);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// Which interface's reply envelope a body is read by.
enum class KrakenInterface : uint8_t { Spot, Futures };

// A spot reply's "result", or the error its first "error" text maps to; a Futures reply whole,
// or the error its "error" code maps to. A rate limit carries no delay here.
// `keep` names what the caller reads of the spot "result", or of the whole Futures reply (the
// envelope's own members are read beside it); none reads everything.
std::expected<model::BufferedValue, model::ExchangeError> kraken_error(std::string_view body, KrakenInterface form,
                                                                const model::KeptValue* keep = nullptr);

// The decimal under `key` of an object; "missing field {}" when the value has none.
std::expected<model::Decimal, model::ExchangeError> kraken_decimal_field(const model::BufferedValue& value,
                                                                  std::string_view key);

// Standard Base64 of HMAC-SHA512 of `message` under the Base64-decoded secret (trimmed first);
// `InvalidCredentials` "api secret must be valid base64" for a secret that does not decode.
std::expected<SecretString, model::ExchangeError> kraken_sign(std::string_view secret, std::string_view message);

// One spot OHLC row, its start scaled from whole seconds to milliseconds; one Futures chart
// candle, its start in milliseconds as sent.
std::expected<model::Candle, model::ExchangeError> kraken_ohlc_row(const model::BufferedValue& row);
std::expected<model::Candle, model::ExchangeError> kraken_futures_candle(const model::BufferedValue& candle);

// The order readers of the spot and the Futures replies.
std::expected<model::Order, model::ExchangeError> kraken_read_spot_order(const model::Symbol& symbol, std::string_view id,
                                                                  const model::BufferedValue& order);
std::expected<model::Order, model::ExchangeError> kraken_read_futures_order(const model::Symbol& symbol, std::string_view id,
                                                                     const model::BufferedValue& element);
// Whether a Futures order type text names a limit order: "lmt", "limit" or "post" in any case.
bool kraken_futures_is_limit(std::string_view order_type);

// The events of one text of the public streams or of the spot private stream, or the error that
// loses the whole text. `products` maps the subscribed Futures product ids; `feeds` lists the
// products whose tickers also give derivatives events.
std::expected<std::vector<model::Event>, model::ExchangeError> kraken_decode_message(std::string_view text,
                                                                              const SymbolMap& products,
                                                                              const DerivativesWatch& feeds);
// The same for one text of the Futures account stream (orders and balances).
std::expected<std::vector<model::Event>, model::ExchangeError> kraken_decode_futures_private(std::string_view text);
// The events of a spot trade or book message read in one pass, as kraken_decode_message gives
// them; none for every text outside the venue's usual form of those two, which the general
// reader then takes.
std::optional<std::vector<model::Event>> kraken_scan_hot_message(std::string_view text);
// What a public stream text that kraken_decode_message refused says of the books: a spot "book"
// message is of the market its elements' "symbol" names, a Futures "book" or "book_snapshot"
// message of its "product_id" among `products` (of none for a product not among them); any other
// channel or feed, and the protocol's answers, of none. A book message whose market does not read,
// or a text that is no JSON, is of every book. Read only after a refusal.
RefusedBook kraken_refused_book(std::string_view text, const SymbolMap& products);

}  // namespace tarvex::exchanges::kraken
