#pragma once
// The Bitget adapter: the version 2 interface, spot ("SPOT") and the USDT-margined futures of
// the "mix" line ("USDT-FUTURES"), and for unified trading accounts the v3 interface of the same
// two categories. REST requests go through `bitget_public_request` and `bitget_signed_request`,
// which read the venue's reply envelope; streams through one public connection (and a private
// connection once one was started).
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/bitget.hpp"
#include "tarvex/exchanges/client_ids.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/recent_ids.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::bitget {

// The refusal of every signed request and private-stream start without a passphrase.
inline constexpr std::string_view passphrase_required = "Bitget requires a passphrase";

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& bitget_venue();

// The subscribe or unsubscribe request of `channels`, each an arg.
std::string bitget_stream_request(StreamOp op, std::span<const StreamChannel> channels);

// What a public text that carries no market data says of the client's own texts: the venue's
// "pong" to its "ping", its answer to one channel of a subscription or unsubscription, or its
// refusal of a whole request.
StreamAnswer bitget_stream_answer(std::string_view text);

struct BitgetAdapterAccess;  // the tests' way to the parts no operation fills

// A "books" row as both readers take it.
struct BitgetBookRow {
    std::vector<model::BookLevel> bids;
    std::vector<model::BookLevel> asks;
    uint64_t ts = 0;
    BookRowCheck check;
};
// The row's event, a snapshot or a delta: its id the row's "seq" (its "ts" where it has none), its
// time the "ts" where that fits a signed time (0 otherwise).
model::Event bitget_book_event(const model::Symbol& symbol, bool snapshot, BitgetBookRow&& row);

// The interface an account's signed calls take: a classic account's the version 2 paths, a
// unified trading account's the v3 paths. Each refuses the other kind's key with its own code.
enum class BitgetApi : uint8_t { Classic, Unified };

// The API the venue's refusal of a call on `api` says the account takes: the other one, where a
// classic call is refused with "40085" or a v3 call with "40084"; none for every other outcome.
std::optional<BitgetApi> bitget_refused_for_api(const model::ExchangeError& error, BitgetApi api);

// A subscribed book market as the adapter follows the venue's messages of it: where the venue's
// numbering of the book stands, and, once the venue has sent a checksum of it, its levels as the
// messages build them (a snapshot replaces them, an update sets each level, a zero size removes
// it), each with the digits it was received with: what the checksum covers. Each side is held
// worst first, so that the changes near the top of the book, most of them, move few levels. A
// venue that sends no checksum costs no copy of the book.
struct BitgetKeptBook {
    // Room for the levels of a side of a deep book at once, instead of growing to it.
    static constexpr size_t kept_side_room = 256;

    explicit BitgetKeptBook(model::Symbol market) : symbol(std::move(market)) {}

    // A snapshot of the venue's starts the book's numbering (and its levels, where they are kept)
    // afresh.
    void replace(const model::OrderBookSnapshot& snapshot, const BookRowCheck& row);
    // Whether an update that `row` numbers follows the book's last event, which it then becomes:
    // its "pseq" is the last "seq" (for the first update after a snapshot, the snapshot's seq lies
    // within its "pseq" and "seq"); without a "pseq", its "seq" is above the last. An update before
    // any snapshot, or with the "pseq" 0 of a numbering the venue reset, does not follow.
    bool follows(const BookRowCheck& row);
    void apply(const model::BookDelta& delta);
    // Whether the levels held match the venue's `checksum`; `text` is the buffer it is computed
    // in. A book whose levels are not kept cannot be checked: it keeps them from its next
    // snapshot on.
    bool matches(int32_t checksum, std::string& text);
    // The venue's checksum of the levels held.
    int32_t checksum(std::string& text) const;
    // From now on the levels are kept.
    void keep_levels();

    model::Symbol symbol;
    bool snapshot_taken = false;     // a snapshot came since the book was subscribed
    bool after_snapshot = false;     // no update has followed the last snapshot yet
    std::optional<uint64_t> last_seq;  // of the last event taken; none where it had none
    bool levels_kept = false;        // the venue has sent a checksum of the book
    std::vector<model::BookLevel> bids;  // lowest first
    std::vector<model::BookLevel> asks;  // highest first
};

class BitgetAdapter final : public Exchange {
public:
    using Endpoints = BitgetEndpoints;

    BitgetAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    BitgetAdapter(BitgetAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    BitgetAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) override;
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                  std::string_view interval, uint32_t limit) override;
    std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol& symbol,
                                                                     uint32_t depth) override;
    std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    std::vector<model::Event> poll_events() override;

    std::expected<model::Order, model::ExchangeError> place_order(const OrderRequest& request) override;
    std::expected<void, model::ExchangeError> cancel_order(const model::Symbol& symbol, std::string_view order_id) override;
    std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol& symbol,
                                                           std::string_view order_id) override;
    std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(
        const std::optional<model::Symbol>& symbol) override;
    std::expected<std::vector<model::Balance>, model::ExchangeError> balances() override;

    std::string_view name() const override { return "bitget"; }

private:
    friend struct BitgetAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> bitget_public_request(const BitgetAdapter& adapter,
                                                                                    std::string_view path,
                                                                                    std::string_view query);
    friend std::expected<model::BufferedValue, model::ExchangeError> bitget_signed_request(const BitgetAdapter& adapter,
                                                                                    net::HttpMethod method,
                                                                                    std::string_view path,
                                                                                    std::string_view query,
                                                                                    std::string_view body);

    std::expected<void, model::ExchangeError> route_check() const;
    // `call` on the API the account is known to take (the classic one until the venue has said
    // otherwise) and, where the venue refuses it for the account's kind, once more on the other.
    // What the venue says is remembered for the adapter's life. A refused call did nothing, so a
    // placement goes out again only after such a refusal, and at most once.
    template <class Call>
    auto on_account_api(Call&& call) -> decltype(call(BitgetApi::Classic));

    // The classic account's operations (the version 2 paths).
    std::expected<model::Order, model::ExchangeError> classic_place_order(const OrderRequest& request);
    std::expected<void, model::ExchangeError> classic_cancel_order(const model::Symbol& symbol, std::string_view order_id);
    std::expected<model::Order, model::ExchangeError> classic_query_order(const model::Symbol& symbol,
                                                                   std::string_view order_id);
    std::expected<std::vector<model::Order>, model::ExchangeError> classic_open_orders(
        const std::optional<model::Symbol>& symbol);
    std::expected<std::vector<model::Balance>, model::ExchangeError> classic_balances();

    // The unified account's operations (the v3 paths). The venue keeps ordinary and strategy
    // orders apart, and may know an order by its client id alone: an id is asked of each in turn
    // (where the adapter met it first) until one knows it.
    std::expected<model::Order, model::ExchangeError> unified_place_order(const OrderRequest& request);
    std::expected<void, model::ExchangeError> unified_cancel_order(std::string_view order_id);
    std::expected<model::Order, model::ExchangeError> unified_query_order(const model::Symbol& symbol,
                                                                   std::string_view order_id);
    std::expected<std::vector<model::Order>, model::ExchangeError> unified_open_orders(
        const std::optional<model::Symbol>& symbol);
    std::expected<std::vector<model::Balance>, model::ExchangeError> unified_balances();
    // The body of a v3 placement, without its client id: an ordinary order's, or a trigger
    // strategy order's.
    std::expected<JsonBody, model::ExchangeError> unified_order_body(const OrderRequest& request) const;
    std::expected<JsonBody, model::ExchangeError> unified_strategy_body(const OrderRequest& request) const;
    // The "posSide" and "reduceOnly" members of a v3 futures order.
    void add_position_members(const OrderRequest& request, JsonBody& body) const;
    // The order of a v3 row as the adapter names it: by its client id where the venue placed it
    // without an order id.
    model::Order named_by_placement(model::Order order) const;
    // The futures ("mix") form of orders, queries and balances.
    bool futures_form() const;
    // Subscribes the market's `channel` ("trade", "books", "ticker") on the public stream.
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view channel);
    // The events of one stream text into `events`, each book event of a subscribed book only once
    // its kept book has taken it in the venue's numbering and matched its checksum, and while that
    // book is in step. A public text the readers refuse puts the books it may have been of out of
    // step.
    void take(std::string_view text, const SymbolMap& instruments, bool public_text, std::vector<model::Event>& events);
    // Whether a book event may pass: its market's kept book takes it, an update only where it
    // follows the venue's numbering, and is checked against its row's checksum (when it has one);
    // a break in the numbering or a mismatch puts the market out of step.
    bool book_checks(const model::Event& event, const BookRowCheck& row);
    // Asks the venue for the market's book afresh on the same connection (its unsubscribe, then
    // its subscribe); whether both went out.
    bool resend_book(const model::Symbol& symbol);
    // The market's channel `name` ("books") as a request's arg.
    StreamChannel channel(const model::Symbol& symbol, std::string_view name) const;
    // Opens the private stream, logs in and subscribes its orders and account channels.
    std::expected<void, model::ExchangeError> start_private();
    // Replaces a private stream that has ended with a fresh start; a failure is final.
    void restart_private(std::vector<model::Event>& events);
    // The checks of an order on either API, before anything is built: a reduce-only spot order's
    // refusal, then the shared ones.
    std::expected<void, model::ExchangeError> check_placement(const OrderRequest& request) const;
    // The quote amount a spot market buy spends, which goes out as its size; none for every other
    // order.
    std::expected<std::optional<model::Decimal>, model::ExchangeError> spot_spend(const OrderRequest& request) const;
    // `spend`: the quote amount of a spot market buy, which goes out as its size.
    std::expected<model::Order, model::ExchangeError> place_plain(const OrderRequest& request, std::string_view force,
                                                           const std::optional<model::Decimal>& spend);
    std::expected<model::Order, model::ExchangeError> place_plan(const OrderRequest& request);
    // The "side" an order goes out with: the request's, except on a hedge close, which names the
    // position's side rather than the direction of the trade.
    model::Side sent_side(const OrderRequest& request) const;
    // The members of the futures form of an order body (none on the spot form).
    void add_futures_members(const OrderRequest& request, JsonBody& body, bool plan) const;

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    std::string private_url_;
    PublicStream public_stream_;   // the public connection and the channels subscribed on it
    VenueSymbols venue_symbols_;   // instrument id, market
    DerivativesWatch derivatives_watch_;
    std::optional<Credentials> credentials_;
    std::unique_ptr<net::WsConnection> private_ws_;
    std::string_view inst_type_;  // "SPOT" or "USDT-FUTURES"
    bool isolated_margin_;
    bool hedge_mode_;
    bool private_stream_active_ = false;
    model::MarketKind market_;
    std::optional<BitgetApi> account_api_;  // none until the venue has answered a signed call
    ClientIdCounter client_ids_;            // of v3 orders placed without a client id
    RecentIds strategy_ids_;                // of v3 trigger strategy orders met
    RecentIds client_named_ids_;            // v3 orders the venue placed without an order id
    StreamBookResync books_;                  // which books are in step, and their repairs
    std::vector<BitgetKeptBook> kept_books_;  // one per subscribed book market
    BookRowChecks book_rows_;                 // of the message being taken, reused
    std::string checksum_text_;               // the text a checksum covers, reused
};

// One unsigned GET of `path` with `query` (encoded, without "?"; the "?" is always sent); the
// envelope's "data".
std::expected<model::BufferedValue, model::ExchangeError> bitget_public_request(const BitgetAdapter& adapter,
                                                                         std::string_view path, std::string_view query);
// One signed request: GET with a query (empty for none) or POST with a JSON body; the
// envelope's "data".
std::expected<model::BufferedValue, model::ExchangeError> bitget_signed_request(const BitgetAdapter& adapter,
                                                                         net::HttpMethod method, std::string_view path,
                                                                         std::string_view query, std::string_view body);

// The instrument id of a market: its base followed directly by its quote ("BTCUSDT").
std::string bitget_inst_id(const model::Symbol& symbol);

// "buy" or "sell", else `Deserialization` "unknown side {}" with the text in quoted form.
std::expected<model::Side, model::ExchangeError> bitget_side(std::string_view text);
// "market" or "limit", else `Deserialization` "unknown order type {}".
std::expected<model::OrderType, model::ExchangeError> bitget_order_type(std::string_view text);
// `Deserialization` "{what} {text}", the text in quoted form.
model::ExchangeError bitget_unknown_text(std::string_view what, std::string_view text);

// The value of an ordinary order's time in force ("force" on the classic paths, "timeInForce" on
// v3, which take the same texts), or the refusal of post-only with another time in force; `field`
// names the venue's field in it.
std::expected<std::string_view, model::ExchangeError> bitget_time_in_force(const OrderRequest& request,
                                                                    std::string_view field);
// "buy" or "sell".
std::string_view bitget_side_text(model::Side side);
// The query value of a caller's text: an id or market holding "&" or "#" stays one value.
std::string bitget_query_value(std::string_view text);
// A reply whose code said done but whose data does not read as the venue's confirmation of the
// operation: `what` is missing, and the data is shown.
model::ExchangeError bitget_unconfirmed(std::string_view what, const model::BufferedValue& data);

// The login message of the private stream, signed over "{seconds}GET/user/verify".
SecretString bitget_login_message(const Credentials& credentials, const SecretString& passphrase, uint64_t clock_ms);

template <class Call>
auto BitgetAdapter::on_account_api(Call&& call) -> decltype(call(BitgetApi::Classic)) {
    const BitgetApi first = account_api_.value_or(BitgetApi::Classic);
    auto answer = call(first);
    if (answer) {
        account_api_ = first;
        return answer;
    }
    const std::optional<BitgetApi> serving = bitget_refused_for_api(answer.error(), first);
    if (!serving) return answer;
    account_api_ = *serving;
    auto again = call(*serving);
    // An account between the two (being upgraded or switched) may refuse both: the latest
    // refusal is what is remembered, and the call ends here.
    if (!again) {
        if (const std::optional<BitgetApi> back = bitget_refused_for_api(again.error(), *serving)) account_api_ = *back;
    }
    return again;
}

}  // namespace tarvex::exchanges::bitget
