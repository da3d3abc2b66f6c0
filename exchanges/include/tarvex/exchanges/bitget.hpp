#pragma once
// What code outside exchanges/ may know of the Bitget adapter (the version 2 interface, spot and
// the USDT-margined "mix" line, and the v3 interface of unified trading accounts): the endpoints
// of its services, with the production values by default, the adapter built at them behind the
// `Exchange` interface, and the readers of the venue's texts. The terminal's tests build it at
// endpoints on 127.0.0.1; the fuzz target drives the readers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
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
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"

namespace tarvex::exchanges::bitget {

// One REST service and one stream host, whose public stream is at "/v2/ws/public" and private
// stream at "/v2/ws/private". The venue has no test network.
struct BitgetEndpoints {
    Endpoint rest{"https", "api.bitget.com"};
    Endpoint stream{"wss", "ws.bitget.com"};
};

// The adapter for `config`'s market and position mode; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_bitget_adapter(AdapterSetup<BitgetEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials);

// ---- the readers of the venue's texts, which hold no state -------------------------------------

// The "data" of a reply envelope whose "code" is "00000" (null when absent), else the error its
// code maps to (a rate limit without its delay). A body that is no envelope is `Deserialization`
// with the reader's text and position.
std::expected<model::BufferedValue, model::ExchangeError> read_envelope(std::string_view body);

// The events of one stream text, none for a text of no channel of interest, or the error that
// loses the whole text. `instruments` maps the instrument ids of the subscribed markets; the
// ticker rows of instrument ids in `watch` also give their funding and mark-and-index events. A
// book event's id is its row's "seq" (its "ts" where the row has no "seq"), its time the "ts".
std::expected<std::vector<model::Event>, model::ExchangeError> bitget_decode_message(std::string_view text,
                                                                              const SymbolMap& instruments,
                                                                              const DerivativesWatch& watch);

// The one-pass reading of the hot messages (trades, book snapshots and updates): the events, or
// none where the general reader must take over (anything unusual, and every failure). Where it
// gives events, they are the general reader's.
std::optional<std::vector<model::Event>> bitget_scan_hot_message(std::string_view text, const SymbolMap& instruments);

// What a book row carries to check the book by, none of each where the row leaves it out: its
// "seq", the venue's number of the book's state after it (the book event's id), and "pseq", the
// seq of the update before it (0 on a snapshot, and on the update after the venue reset its
// numbering), each an unsigned 64-bit integer given as a JSON integer or a text of digits; and
// its "checksum" of the best levels. A number or checksum of any other form fails the message,
// as a "ts" that is no text of an unsigned integer does.
struct BookRowCheck {
    std::optional<uint64_t> seq;
    std::optional<uint64_t> pseq;
    std::optional<int32_t> checksum;
    friend bool operator==(const BookRowCheck&, const BookRowCheck&) = default;
};
// One entry per book event of a message, in order.
using BookRowChecks = std::vector<BookRowCheck>;
// The two readers above, also giving what the book events' rows carry to check the book by into
// `checks` (cleared first; what it holds after a failure means nothing).
std::expected<std::vector<model::Event>, model::ExchangeError> bitget_decode_message(std::string_view text,
                                                                              const SymbolMap& instruments,
                                                                              const DerivativesWatch& watch,
                                                                              BookRowChecks& checks);
std::optional<std::vector<model::Event>> bitget_scan_hot_message(std::string_view text, const SymbolMap& instruments,
                                                                 BookRowChecks& checks);

// What a stream text the general reader refused says of the books (read only then, on the cold
// path): a "books" message names its market by its "arg"'s "instId"; a message of another
// channel, an "event" answer and the plain "pong" concern no book; an "arg" that does not read,
// and a text that is no JSON, may have been any book's.
RefusedBook bitget_refused_book(std::string_view text, const SymbolMap& instruments);

// How many of each side's best levels the venue's book checksum covers.
inline constexpr size_t checksum_depth = 25;
// The CRC32, as the venue sends it (a signed 32-bit integer), of the text its book checksum
// covers: the best levels of the two sides (each given best first) interleaved,
// "bid1price:bid1size:ask1price:ask1size:bid2price:...", every number at the scale it was received
// with; a side with fewer levels gives what it has. The text is written into `text` (replaced),
// which keeps its room from one call to the next.
int32_t bitget_book_checksum(std::span<const model::BookLevel> bids, std::span<const model::BookLevel> asks,
                             std::string& text);

// The venue's order row, as REST replies and the private "orders" channel carry it; every field
// a text, empty where the row leaves it out.
struct RawOrder {
    std::string symbol;  // also read under "instId"
    std::string orderId;
    std::string clientOid;
    std::string side;
    std::string orderType;
    std::string status;  // also read under "state"
    std::string size;
    std::string baseVolume;
    std::string price;
    std::string priceAvg;
    std::string tradeSide;  // futures: "open", "close" (hedge mode) or the one-way texts
};

// The line an order row comes from: a spot market buy's "size" is the quote currency it spends,
// and a hedge close on the futures line names the position's side.
enum class BitgetLine : uint8_t { Spot, Futures };

// One spot asset row, as the REST reply and the private "account" channel carry it.
struct RawAsset {
    std::string coin;
    std::string available;
    std::string frozen;
};

model::JsonResult<RawOrder> read_raw_order(model::BufferedValue&& row);
model::JsonResult<RawAsset> read_raw_asset(model::BufferedValue&& row);

// A JSON array of order rows, every row read before the first failure ends the reading.
std::expected<std::vector<RawOrder>, model::ExchangeError> bitget_order_rows(model::BufferedValue&& data);
// One row of `line` as an order of `symbol`.
std::expected<model::Order, model::ExchangeError> bitget_order_from_row(RawOrder row, model::Symbol symbol, BitgetLine line);
// Every row in order, each of `symbol` when one is given, else of its own "symbol" text split
// at its quote suffix; the first row that does not convert fails the list.
std::expected<std::vector<model::Order>, model::ExchangeError> bitget_orders_from_rows(
    std::vector<RawOrder> rows, const std::optional<model::Symbol>& symbol, BitgetLine line);
// The step the private stream collects one message's orders with: the order of the row at
// `next` (which it moves past), none once `next` reaches `end` or when a row fails, whose error
// is then left in `error`.
std::optional<model::Order> bitget_next_stream_order(model::BufferedList::iterator& next,
                                                     model::BufferedList::iterator end, BitgetLine line,
                                                     std::optional<model::ExchangeError>& error);
// An asset row as a balance; unreadable amounts are zero.
model::Balance bitget_asset_balance(const RawAsset& asset);

// ---- the unified account's replies (the v3 interface) -----------------------------------------

// `read_envelope` with the unified account's codes beside the classic ones: "25004" a rate
// limit, "40006" and "40008" an authentication failure, "25202" and "25203" insufficient
// balance, "25204" an order not found; every other code, "40084" and "40085" included, is
// `Exchange` with the venue's code and message.
std::expected<model::BufferedValue, model::ExchangeError> read_unified_envelope(std::string_view body);

// The "data" of a placement or an ordinary cancellation: the order's ids, either of which the
// venue may give as null (read as empty).
struct UnifiedOrderIds {
    std::string orderId;
    std::string clientOid;
};
std::expected<UnifiedOrderIds, model::ExchangeError> bitget_unified_order_ids(model::BufferedValue&& data);

// An ordinary order row of the unified account (order-info, unfilled-orders); every field a
// text, empty where the row leaves it out ("orderId" and "clientOid" also where null).
struct RawUnifiedOrder {
    std::string orderId;
    std::string clientOid;
    std::string symbol;
    std::string side;
    std::string orderType;
    std::string orderStatus;
    std::string qty;         // base; "0" on a spot market buy, which is sized by its quote amount
    std::string cumExecQty;  // base
    std::string price;
    std::string avgPrice;
};

// One page of the open orders: its rows and the cursor the next page is asked from.
struct UnifiedOrderPage {
    std::vector<RawUnifiedOrder> list;
    std::string cursor;  // empty where absent or null
};

// A trigger strategy order row (unfilled-strategy-orders, history-strategy-orders).
struct RawStrategyOrder {
    std::string orderId;
    std::string clientOid;
    std::string symbol;
    std::string side;
    std::string status;
    std::string qty;  // base
    std::string triggerOrderType;
    std::string triggerOrderPrice;
};

// One order row (the data of order-info).
std::expected<RawUnifiedOrder, model::ExchangeError> bitget_unified_order_row(model::BufferedValue&& data);
// The data of unfilled-orders: {"list":[rows],"cursor":text}.
std::expected<UnifiedOrderPage, model::ExchangeError> bitget_unified_order_page(model::BufferedValue&& data);
// The data of a strategy order list: a JSON array of rows.
std::expected<std::vector<RawStrategyOrder>, model::ExchangeError> bitget_strategy_order_rows(model::BufferedValue&& data);

// A row as an order of `symbol`, its id the row's "orderId" or, where that is empty, its
// "clientOid". Statuses: "live" and "new" are New, "partially_filled", "filled", "cancelled" and
// "canceled" (the stream's spelling) as named; a spot market buy's quantity is the base it bought.
std::expected<model::Order, model::ExchangeError> bitget_unified_order_from_row(RawUnifiedOrder row, model::Symbol symbol,
                                                                         BitgetLine line);
// A strategy row as a stop order of `symbol` ("limit" StopLimit at its "triggerOrderPrice",
// "market" StopMarket). Statuses: "pending" and "submitting" are New, "success" Filled (the
// trigger has placed its order; the row names no fills), "failed" Rejected, "cancelled" Canceled.
std::expected<model::Order, model::ExchangeError> bitget_strategy_order_from_row(RawStrategyOrder row, model::Symbol symbol);

// The data of /api/v3/account/assets: one balance per "assets" row, free "available" and locked
// "locked" (the hold of spot orders; the margin of futures orders is not in it), in the reply's
// order; unreadable amounts are zero.
std::expected<std::vector<model::Balance>, model::ExchangeError> bitget_unified_balances(model::BufferedValue&& data);

}  // namespace tarvex::exchanges::bitget
