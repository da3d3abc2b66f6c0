#pragma once
// The OKX adapter: the version 5 interface, spot ("SPOT") and USD-margined perpetual swaps
// ("SWAP"), live or on demo trading. REST requests go through `okx_public_request` and
// `okx_signed_request`, which read the venue's reply envelope; streams through one public
// connection (and a private connection once one exists).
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
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/okx.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::okx {

// The refusal of every signed request and private-stream opening without a passphrase.
inline constexpr std::string_view passphrase_required = "OKX requires a passphrase";

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& okx_venue();

// One order row, as REST replies and the private "orders" channel hold it.
struct RawOrder {
    std::string instId;
    std::string ordId;
    std::string clOrdId;
    std::string side;
    std::string ordType;
    std::string state;
    std::string sz;
    std::string accFillSz;
    std::string px;
    std::string avgPx;
};

// One currency of an account row.
struct CoinDetail {
    std::string ccy;
    std::string availBal;
    std::string frozenBal;
};

// One account row.
struct RawBalance {
    std::vector<CoinDetail> details;
};

// One row of a plain order placement's reply.
struct PlaceResult {
    std::string ordId;
    std::string clOrdId;
    std::string sCode;
    std::string sMsg;
};

// Where a book row stands in the venue's chain of updates: its "seqId" and "prevSeqId" (-1 on a
// snapshot). Each update names the one before it, so a missing update shows as a broken link.
struct BookLink {
    int64_t seq = 0;
    int64_t prev = 0;
};
// One entry per book event of a message, in order: the row's link, none where it carries none.
using BookLinks = std::vector<std::optional<BookLink>>;

// The readers of okx.hpp that also give the book events' links, into `links` (cleared first).
std::expected<std::vector<model::Event>, model::ExchangeError> okx_decode_message(std::string_view text,
                                                                           const SymbolMap& symbols,
                                                                           const DerivativesWatch& watch,
                                                                           BookLinks& links);
std::optional<std::vector<model::Event>> okx_scan_hot_message(std::string_view text, const SymbolMap& symbols,
                                                              BookLinks& links);

// What a public text that carries no market data says of the client's own texts: the venue's
// "pong" to its "ping", its answer to one channel of a subscription or unsubscription, its refusal
// of a whole request, or its refusal of one for the connection's rate (code 60014).
StreamAnswer okx_stream_answer(std::string_view text);

struct OkxAdapterAccess;  // the tests' way to the parts no operation fills

class OkxAdapter final : public Exchange {
public:
    using Endpoints = OkxEndpoints;

    OkxAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    OkxAdapter(OkxAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    OkxAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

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

    std::string_view name() const override { return "okx"; }

private:
    friend struct OkxAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> okx_public_request(const OkxAdapter& adapter,
                                                                                 std::string_view path,
                                                                                 std::string_view query);
    friend std::expected<model::BufferedValue, model::ExchangeError> okx_signed_request(const OkxAdapter& adapter,
                                                                                 net::HttpMethod method,
                                                                                 std::string_view path,
                                                                                 std::string_view query,
                                                                                 std::string_view body);

    std::expected<void, model::ExchangeError> route_check() const;
    std::string inst_id(const model::Symbol& symbol) const;
    // The market's channel `name` ("books") as a request's arg.
    StreamChannel channel(const model::Symbol& symbol, std::string_view name) const;
    // Subscribes the market's `channel` ("trades", "books", "tickers") on the public stream.
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view channel);
    // Replaces a private connection that has ended with a fresh login; a failure is final.
    void reopen_private(std::vector<model::Event>& events);
    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> open_private() const;
    // Whether a book event keeps its market's chain of updates: a snapshot starts the chain; an
    // update whose link does not follow the last one taken is a gap, which puts the market's book
    // out of step until its next snapshot. An update that repeats the last one taken (its id
    // again) is dropped and breaks nothing; a row without a link is not checked.
    bool follows_book_chain(const model::Event& event, const std::optional<BookLink>& link);
    // Asks the venue for a fresh snapshot of the market's book on the open connection: its
    // "books" unsubscription, then its subscription again. Whether both went out.
    bool resubscribe_book(const model::Symbol& symbol);
    std::expected<model::Order, model::ExchangeError> place_plain(const OrderRequest& request, std::string_view ord_type);
    std::expected<model::Order, model::ExchangeError> place_trigger(const OrderRequest& request);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    std::string private_url_;
    VenueSymbols symbols_;  // by instrument id
    DerivativesWatch derivatives_watch_;
    std::optional<Credentials> credentials_;
    std::string_view inst_type_;  // "SPOT" or "SWAP"
    std::string_view td_mode_;    // "cash", "cross" or "isolated"
    int64_t time_offset_ms_ = 0;  // added to the clock for REST signatures; nothing changes it
    PublicStream public_stream_;  // the public connection and the channels subscribed on it
    // Each book market's place in the venue's chain of updates.
    struct BookChain {
        model::Symbol symbol;
        std::optional<int64_t> last_seq;  // none until a row with a link came, and after a gap
    };
    std::vector<BookChain> book_chains_;
    StreamBookResync book_resync_;  // which books are out of step, and the requests for fresh ones
    BookLinks book_links_;  // the links of the message being taken, reused
    std::unique_ptr<net::WsConnection> private_conn_;
    PositionMode position_mode_;
    bool demo_;
    bool private_active_ = false;
    model::MarketKind market_;
};

// One unsigned GET of `path` with `query` (encoded, without "?"; the "?" is always sent); the
// envelope's "data".
std::expected<model::BufferedValue, model::ExchangeError> okx_public_request(const OkxAdapter& adapter, std::string_view path,
                                                                      std::string_view query);
// One signed request: GET with a query (empty for none) or POST with a JSON body; the
// envelope's "data".
std::expected<model::BufferedValue, model::ExchangeError> okx_signed_request(const OkxAdapter& adapter,
                                                                      net::HttpMethod method, std::string_view path,
                                                                      std::string_view query, std::string_view body);
// The text the REST signature covers and carries in "OK-ACCESS-TIMESTAMP".
std::string okx_signing_timestamp(uint64_t clock_ms, int64_t offset_ms);

// "BTC-USDT" on spot, "BTC-USDT-SWAP" on swaps.
std::string okx_inst_id(std::string_view inst_type, const model::Symbol& symbol);
// The subscribe or unsubscribe request of `channels`, each an arg.
std::string okx_stream_request(StreamOp op, std::span<const StreamChannel> channels);
// The market of an instrument id: its first two pieces, else the whole id with an empty quote.
model::Symbol okx_symbol_from_inst_id(std::string_view inst_id);
// The market of a stream's instrument id: the subscribed market, else okx_symbol_from_inst_id.
model::Symbol okx_resolve_inst_id(const SymbolMap& symbols, std::string_view inst_id);

// The login message of the private stream and its signature over "{}GET/users/self/verify".
SecretString okx_login_message(const Credentials& credentials, const SecretString& passphrase, uint64_t clock_ms);

// The REST row readers; `data` is taken over.
std::expected<std::vector<RawOrder>, model::ExchangeError> okx_parse_orders(model::BufferedValue data);
std::expected<std::vector<PlaceResult>, model::ExchangeError> okx_parse_place_results(model::BufferedValue data);
std::expected<std::vector<RawBalance>, model::ExchangeError> okx_parse_balances(model::BufferedValue data);
model::JsonResult<RawOrder> okx_read_order(model::BufferedValue&& row);
model::JsonResult<RawBalance> okx_read_balance(model::BufferedValue&& row);

// Book levels of texts (price, size, then texts that are ignored), in their order; a placeholder
// (price and size zero) is passed over, and a level no book can hold (a price not above zero, a
// size below zero) fails the reading.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> okx_parse_levels(std::span<const TextRow> levels);

std::expected<model::Order, model::ExchangeError> okx_order_from_raw(model::Symbol symbol, const RawOrder& raw);
// One balance per currency of the account, in its order; unreadable amounts are zero.
std::vector<model::Balance> okx_account_balances(const RawBalance& account);

}  // namespace tarvex::exchanges::okx
