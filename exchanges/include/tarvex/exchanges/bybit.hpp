#pragma once
// What code outside exchanges/ may know of the Bybit adapter (the unified version 5 interface):
// the endpoints of its services, with the production values by default, the adapter built at
// them behind the `Exchange` interface, and the readers of the venue's texts. The terminal's
// tests build it at endpoints on 127.0.0.1; the fuzz target drives the readers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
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
#include "tarvex/model/json_error.hpp"

namespace tarvex::exchanges::bybit {

// One REST service and one stream service per test mode: the public stream of a market is at
// "/v5/public/" and its category, the private stream at "/v5/private".
struct BybitEndpoints {
    Endpoint rest{"https", "api.bybit.com"};
    Endpoint testnet_rest{"https", "api-testnet.bybit.com"};
    Endpoint stream{"wss", "stream.bybit.com"};
    Endpoint testnet_stream{"wss", "stream-testnet.bybit.com"};
};

// The adapter for `config`'s market and test mode; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_bybit_adapter(AdapterSetup<BybitEndpoints> setup, const AdapterConfig& config,
                                             std::optional<Credentials> credentials);

// The venue's "category" of a market: "spot" (also for margin), "linear" or "inverse".
std::string_view bybit_category(model::MarketKind market);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// The "result" of a reply envelope whose "retCode" is 0 (null when absent), else the error its
// code maps to (a rate limit without its delay). A body that is no envelope is `Deserialization`
// with the reader's text and position.
std::expected<model::BufferedValue, model::ExchangeError> bybit_read_envelope(std::string_view body);

// The events of one stream text, or the error that loses every event of it. `symbols` maps the
// venue texts of the subscribed markets. These two readers keep no tickers, so a ticker delta,
// which the adapter lays over the market's kept ticker, gives no event here.
std::expected<std::vector<model::Event>, model::ExchangeError> bybit_decode_message(std::string_view text,
                                                                             const SymbolMap& symbols);
// What a poll takes from one public text, read once: the decoded events (none when the text
// does not decode), then the derivative events of the watched markets. False when the general
// reader refused the text, which may have been a change of a book (bybit_refused_book).
bool bybit_take_public_message(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               std::vector<model::Event>& events);
// What a text the general reader refused says of the books: its topic "orderbook.<depth>.<SYMBOL>"
// names the market whose book missed it; another topic, an answer to a request ("op", "success",
// "ret_msg") or a pong is of no book; a topic that does not read, a text without one that is no
// answer, and a text that is no JSON leave every book in doubt. Read only after a refusal.
RefusedBook bybit_refused_book(std::string_view text, const SymbolMap& symbols);
// The one-pass reading of the hot messages (trades, book snapshots and deltas): the events, or
// none where the general reader must take over (anything unusual, and every failure). Where it
// gives events, they are the general reader's.
std::optional<std::vector<model::Event>> bybit_scan_hot_message(std::string_view text, const SymbolMap& symbols);

// The venue's order row, as replies and the private stream carry it; every field a text.
struct RawOrder {
    std::string symbol;
    std::string orderId;
    std::string orderLinkId;
    std::string side;
    std::string orderType;
    std::string orderStatus;
    std::string qty;
    std::string cumExecQty;
    std::string price;
    std::string avgPrice;
};

// One coin of a wallet account. "walletBalance" is read from the object form only; the array
// form holds the first three.
struct CoinBalance {
    std::string coin;
    std::string availableToWithdraw;
    std::string locked;
    std::string walletBalance;
    // The initial margin the coin's orders and positions hold, and its bonus, which cannot be
    // withdrawn either (object rows only).
    std::string totalOrderIM;
    std::string totalPositionIM;
    std::string bonus;
};

model::JsonResult<RawOrder> read_raw_order(model::BufferedValue&& value);
std::expected<model::Order, model::ExchangeError> bybit_order_from_raw(model::Symbol symbol, const RawOrder& raw);
// The coin rows of one wallet account.
model::JsonResult<std::vector<CoinBalance>> read_wallet_account(model::BufferedValue&& value);
// One balance per coin row, in order; unreadable amounts read as zero. A coin whose
// "availableToWithdraw" is the empty text (unified accounts send it so) has as free what its
// wallet balance holds beyond the locked amount, the initial margin of its orders and positions
// and its bonus, never below zero; its locked amount is the rest of the wallet.
std::vector<model::Balance> account_to_balances(std::span<const CoinBalance> coins);

// The readers of the REST operations' "result" values.
std::expected<std::vector<RawOrder>, model::ExchangeError> bybit_order_list(model::BufferedValue&& result);
std::expected<model::Ticker, model::ExchangeError> bybit_ticker_from_result(model::BufferedValue&& result,
                                                                     const model::Symbol& symbol);
// Oldest candle first: the venue lists the newest first.
std::expected<std::vector<model::Candle>, model::ExchangeError> bybit_candles_from_result(model::BufferedValue&& result);
std::expected<model::OrderBookSnapshot, model::ExchangeError> bybit_book_from_result(model::BufferedValue&& result,
                                                                              const model::Symbol& symbol);
std::expected<std::vector<model::Balance>, model::ExchangeError> bybit_balances_from_result(model::BufferedValue&& result);

}  // namespace tarvex::exchanges::bybit
