#pragma once
// The Coinbase Advanced Trade adapter: spot only. Every REST request, market data included, goes
// through `coinbase_get` or `coinbase_post` with a fresh ES256 token (`coinbase_jwt`), and every
// reply through `coinbase_error`. The market channels need no key: without one the stream's texts
// carry no token; with one each text carries a token made as it leaves, so that a repaired
// connection is never sent tokens that have expired. Without a key every text counts in the
// venue's budget of unauthenticated texts per address, shared by every keyless adapter, and
// waiting requests of one channel are joined in one text. The first connection carries every
// market's trades and ticker and the first books; the venue takes a limited number of level2
// products on one connection, so the books beyond go on further connections. Each connection
// subscribes "heartbeats", which keeps its quiet channels open, and counts its own messages. A
// book that missed a change (a message refused, a number skipped) is asked of the venue again on
// its connection. The venue serves most -USDC markets as their -USD twins, under the twin's
// product id: such a market is subscribed as its twin, and its events named after it.
#include <algorithm>
#include <array>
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
#include "tarvex/exchanges/client_ids.hpp"
#include "tarvex/exchanges/coinbase.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/stream_answer.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::coinbase {

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& coinbase_venue();

// The head of the client order ids the adapter makes up.
inline constexpr std::string_view client_id_prefix = "tvex";

// The readers of coinbase.hpp that also give the message's "sequence_num", which counts every
// message of a connection from 0: none for a text that carries no such integer.
std::expected<std::vector<model::Event>, model::ExchangeError> coinbase_decode_message(std::string_view text,
                                                                                std::optional<uint64_t>& sequence);
std::optional<std::vector<model::Event>> coinbase_scan_hot_message(std::string_view text,
                                                                   std::optional<uint64_t>& sequence);

// What a stream text that the market-data readers declined says of the stream's requests: the
// venue answers each subscribe and unsubscribe with a "subscriptions" message (what the
// connection holds), and refuses one with an "error" without a channel, whose "message" speaks of
// its rate when that was the reason.
StreamAnswer coinbase_stream_answer(std::string_view text);

// Whether a text that gave no event is the venue's refusal of a request for more level2 products
// than one connection holds ("too many L2 streams requested in a single session"). The venue adds
// none of that request's products, and it is no refusal for the rate.
bool coinbase_refuses_books(std::string_view text);

// Whether the credentials hold the EC key that signs the stream's texts; without one the market
// channels are subscribed unauthenticated.
bool coinbase_holds_key(const std::optional<Credentials>& held);

// The most level2 products the adapter puts on one stream connection: the venue documents no
// figure, and clients have seen 16 and 30 taken and 31 refused.
inline constexpr size_t coinbase_books_per_connection = 20;

// The product the stream subscribes for a market: its own product id, but for a -USDC market the
// matching -USD product, which the venue serves under that id instead ("BTC-USDC" -> "BTC-USD"),
// except the stable coins it keeps apart (USDT, EURC, XSGD, AUDD and TGBP against USDC). REST
// requests name the market's own product.
std::string coinbase_stream_product(const model::Symbol& symbol);

// The market channels, as a product's names hold them.
enum class CoinbaseChannel : uint8_t { Trades, Book, Ticker };
inline constexpr std::string_view coinbase_channel_names[] = {"market_trades", "level2", "ticker"};

// One stream connection and what goes with it: its heartbeats and channels (restored by each of
// its new connections), the count of its messages, its books' repairs, and the level2 products
// it may hold at once.
struct CoinbaseLink {
    PublicStream stream;
    StreamBookResync books;
    std::optional<uint64_t> last_sequence;  // of the open connection; none before its first message
    uint64_t counted_generation = 0;        // the connection `last_sequence` counts on
    // The level2 products it may hold: after the venue refused it a request, what the venue held
    // of it then; an unsubscription frees room below it. A further connection that ends with
    // nothing left starts afresh.
    size_t book_room = coinbase_books_per_connection;

    size_t books_held() const;
    // The level2 products the venue holds on the open connection, as far as it has answered.
    size_t books_taken() const;
    bool has_book_room(size_t most) const { return books_held() < std::min(book_room, most); }
};

// A book the venue refused for what its connection held. It waits for a connection with room and
// goes out again as its pacing allows, once at once and then less and less often while the venue
// goes on refusing it; the pacing is kept once the book is placed, for the venue's next refusal.
struct CoinbaseRefusedBook {
    StreamChannel pair;
    ResyncPacing pacing;
    bool waiting = true;
};

// A product the host holds under its -USDC name, perhaps beside its own: which of the channels
// each name holds, and whether each name's book has had its snapshot since it was subscribed,
// since a name's book starts with one.
struct CoinbaseTwin {
    enum Name : uint8_t { Own, Usdc };
    model::Symbol product;  // as the venue's messages name it: BTC/USD
    model::Symbol usdc;     // the -USDC market the host subscribed: BTC/USDC
    std::array<std::array<bool, 3>, 2> held{};  // by name, then by CoinbaseChannel
    std::array<bool, 2> whole{};
};

struct CoinbaseAdapterAccess;  // the tests' way to the parts no operation fills

class CoinbaseAdapter final : public Exchange {
public:
    using Endpoints = CoinbaseEndpoints;

    CoinbaseAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    CoinbaseAdapter(CoinbaseAdapter&&) = default;

    // Replaces the connector the stream connection is opened with.
    CoinbaseAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) override;
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                     std::string_view interval,
                                                                     uint32_t limit) override;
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

    std::string_view name() const override { return "coinbase"; }

private:
    friend struct CoinbaseAdapterAccess;
    friend std::expected<SecretString, model::ExchangeError> coinbase_jwt(const CoinbaseAdapter& adapter,
                                                                   std::optional<std::string> uri);
    friend std::expected<model::BufferedValue, model::ExchangeError> coinbase_get(const CoinbaseAdapter& adapter,
                                                                           std::string_view path,
                                                                           std::string_view query,
                                                                           const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> coinbase_post(const CoinbaseAdapter& adapter,
                                                                            std::string_view path,
                                                                            std::string_view body,
                                                                            const model::KeptValue* keep);

    std::expected<void, model::ExchangeError> route_check() const;
    // A new connection of the stream, opened by its first subscription.
    CoinbaseLink new_link() const;
    // Subscribes the market's channel: its product's (channel, product) pair on the connection
    // that holds it, or that it goes to, which remembers it once.
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, CoinbaseChannel channel);
    // The connection that holds the pair, if one does.
    CoinbaseLink* link_holding(const StreamChannel& channel);
    // The connection a new pair goes to: the first for trades and tickers; for a book, the first
    // with room, a new one when none has.
    CoinbaseLink& link_for(CoinbaseChannel channel);
    // The venue refused `link` a request for what it held: its books wait for other connections
    // with room, and the room of every connection is learnt from what the venue held.
    void refused_books(CoinbaseLink& link);
    // The room of the connections to come after the venue refused `asked` books to a connection
    // that held `held`.
    void learn_book_room(size_t held, size_t asked);
    // Whether the product's channel waits for a connection with room.
    bool waits_for_room(const model::Symbol& product, CoinbaseChannel channel) const;
    // Subscribes what waits for a connection with room, each as its pacing allows; what cannot be
    // subscribed now waits for a later poll, never dropped.
    void place_refused_books();
    // Every further connection left with nothing ends; the next book that needs one opens it
    // anew, with the room of a new connection.
    void end_idle_links();
    // One text of `link`'s connection, its events appended to `events`.
    void take_text(CoinbaseLink& link, const std::string& text, std::vector<model::Event>& events);
    // Takes a message's place in its connection's count: a number skipped means messages were
    // lost, maybe of any of its books, so each is out of step until the venue sends it afresh.
    // False for a message that repeats the last number, which is dropped.
    static bool count_message(CoinbaseLink& link, std::optional<uint64_t> sequence);
    // Asks the venue for the product's book again on `link`'s open connection: its level2 pair
    // unsubscribed, then subscribed, which the venue answers with a snapshot. False when there is
    // no open connection or the book is not subscribed there.
    static bool resubscribe_book(CoinbaseLink& link, const model::Symbol& product);

    // ---- the -USDC names (stream_twins.cpp) ----
    // The entry of the product, if the host holds it under its -USDC name.
    CoinbaseTwin* twin_of(const model::Symbol& product);
    // Whether the other name of `product` than `symbol` holds `channel`, whose messages then
    // serve `symbol` too. A -USDC name's first channel makes the product's entry, with what its
    // own name holds so far.
    bool twin_holds(const model::Symbol& symbol, const model::Symbol& product, CoinbaseChannel channel);
    // Records that `symbol` (the product's own name or its -USDC one) holds `channel`, `shared`
    // with the other name. A name that joins a book already whole under the other has it asked
    // of the venue again, whose snapshot starts it.
    void name_channel(const model::Symbol& symbol, const model::Symbol& product, CoinbaseChannel channel, bool shared);
    // Drops the product's entry when its -USDC name holds nothing.
    void forget_idle_twin(const model::Symbol& product);
    // Forgets what `symbol` held of its product; returns, by CoinbaseChannel, the channels that
    // no name holds any more.
    std::array<bool, 3> unname(const model::Symbol& symbol, const model::Symbol& product);
    // Appends `event` once under each name that holds its channel (a book only once that name
    // has had its snapshot), or as it came when the host holds no -USDC name of its product.
    void deliver(model::Event&& event, std::vector<model::Event>& events);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;          // "https://api.coinbase.com"
    std::string uri_host_;           // the REST host alone, as the token's "uri" claim names it
    model::MarketKind market_;
    // `extra` holds the EC private key's PEM text. Shared with the stream's request writer, which
    // makes the token of each text as it leaves.
    std::shared_ptr<std::optional<Credentials>> credentials_;
    ClientIdCounter client_ids_;

    // What each new connection is built with: the venue's conduct, the writer of its requests,
    // its heartbeats and the address's budgets.
    std::string stream_url_;
    PublicStreamOptions stream_options_;
    // The market channels as (channel, product id) pairs, each once, in the order first
    // subscribed: every trade and ticker and the first books on the first connection, the books
    // beyond on the others. Never empty.
    std::vector<CoinbaseLink> links_;
    // The most level2 products a connection is given: lowered when the venue refuses a request
    // that this many would have held, never below what it has been seen to hold on one.
    size_t book_room_ = coinbase_books_per_connection;
    size_t books_seen_ = 0;  // the most the venue has been seen to hold on one connection
    // What the venue refused for what a connection held (books), waiting for room or placed.
    std::vector<CoinbaseRefusedBook> refused_books_;
    std::vector<CoinbaseTwin> twins_;           // products held under a -USDC name
};

// The stream text of `op` for `channels`, all of one channel (their group) and joined in one
// "product_ids", or for the connection's "heartbeats" (no market, no products); the token
// appended as its "jwt" when there is one, else no "jwt" at all.
std::string coinbase_stream_request(StreamOp op, std::span<const StreamChannel> channels, std::string_view token);

// The token of `held` at `clock`'s readings, as coinbase_jwt makes it.
std::expected<SecretString, model::ExchangeError> coinbase_token(const std::optional<Credentials>& held,
                                                          const WallClock& clock, std::optional<std::string> uri);

// The bearer token of one request (with `uri`, "GET api.coinbase.com/api/v3/...") or one
// subscription (without): ES256 over the header and claims, exp = nbf + 120.
std::expected<SecretString, model::ExchangeError> coinbase_jwt(const CoinbaseAdapter& adapter, std::optional<std::string> uri);
// One GET of `path` with `query` (encoded, without "?", possibly empty: then no "?"); the reply
// document, holding what `keep` names (none: all of it).
std::expected<model::BufferedValue, model::ExchangeError> coinbase_get(const CoinbaseAdapter& adapter, std::string_view path,
                                                                std::string_view query,
                                                                const model::KeptValue* keep = nullptr);
// One POST of the JSON `body` (sent as it is, an empty one included) to `path`; the reply
// document, as coinbase_get holds it.
std::expected<model::BufferedValue, model::ExchangeError> coinbase_post(const CoinbaseAdapter& adapter,
                                                                 std::string_view path, std::string_view body,
                                                                 const model::KeptValue* keep = nullptr);

// Milliseconds since the Unix epoch, the clock tokens and candle windows read.
uint64_t coinbase_clock();

// A product id read back into a market: split at its first "-" or "/", else the whole text
// upper-cased as base with an empty quote.
model::Symbol coinbase_symbol_from_product(std::string_view product_id);

// "missing string field {}" with the key quoted.
model::ExchangeError coinbase_missing_field(std::string_view key);
// The text of `key` when `value` is an object holding it as a string; "missing string field {}"
// otherwise.
std::expected<const std::string*, model::ExchangeError> coinbase_string_field(const model::BufferedValue& value,
                                                                       std::string_view key);

}  // namespace tarvex::exchanges::coinbase
