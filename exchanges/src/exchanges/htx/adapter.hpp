#pragma once
// The HTX adapter: the spot interface or the linear-swap (USD-margined) interface, chosen by
// market, each on its own host. REST requests go through `htx_public_request` and
// `htx_signed_request` (signature version 2), which read the venue's reply envelope; the
// linear-swap trading and balances go to the venue's V5 interfaces through `htx_v5_request`,
// signed the same way. Streams go through one public connection, and a private and a
// derivatives connection once they exist.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/client_ids.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/envelope_reply.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/htx.hpp"
#include "tarvex/exchanges/member_numbers.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::htx {

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& htx_venue();

// The sub or unsub request of one channel: its part the topic, its group the market's text (the
// request's id).
std::string htx_stream_request(StreamOp op, const StreamChannel& channel);

// The prefix of the client ids made up for spot trigger orders.
inline constexpr std::string_view trigger_id_prefix = "tvalgo";

struct HtxAdapterAccess;  // the tests' way to the parts no operation fills

class HtxAdapter final : public Exchange {
public:
    using Endpoints = HtxEndpoints;

    HtxAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    HtxAdapter(HtxAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    HtxAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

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

    std::string_view name() const override { return "htx"; }

private:
    friend struct HtxAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> htx_public_request(const HtxAdapter& adapter,
                                                                                 std::string_view path,
                                                                                 std::string_view query,
                                                                                 const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> htx_signed_request(
        const HtxAdapter& adapter, net::HttpMethod method, std::string_view path,
        const std::vector<std::pair<std::string, std::string>>& params, std::string_view body,
        const model::KeptValue* keep, KeptEnvelopeReader read);
    friend std::expected<std::string, model::ExchangeError> htx_spot_account_id(HtxAdapter& adapter);

    // UsdMFutures and CoinMFutures take the linear-swap paths, Spot and Margin the spot paths.
    bool linear() const;
    std::expected<void, model::ExchangeError> route_check() const;
    // The clock reading every signature timestamp is taken from.
    int64_t now_ms() const { return static_cast<int64_t>(setup_.clock()) + clock_offset_ms_; }
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view kind);
    // Drains one of the further connections: pings answered on it through its queue, every other
    // text handed on.
    template <class Take>
    void drain_other(std::unique_ptr<net::WsConnection>& connection, OutboundQueue& queue, Take&& take);
    // Sends what `queue` holds on `connection` as the venue's budget allows; a failed send ends the
    // connection, which its owner then sees closed.
    void flush_other(std::unique_ptr<net::WsConnection>& connection, OutboundQueue& queue);
    // Opens the private stream: connect, log in, subscribe to orders and balances (Private start).
    std::expected<void, model::ExchangeError> start_private();
    // Replaces a private connection that has ended; a failure is final.
    void restart_private(std::vector<model::Event>& events);

    std::expected<model::Order, model::ExchangeError> place_spot(const OrderRequest& request);
    std::expected<model::Order, model::ExchangeError> place_spot_trigger(const OrderRequest& request);
    // The linear-swap operations, on the venue's V5 interfaces.
    std::expected<model::Order, model::ExchangeError> place_swap(const OrderRequest& request);
    std::expected<void, model::ExchangeError> cancel_swap(const model::Symbol& symbol, std::string_view order_id);
    std::expected<model::Order, model::ExchangeError> query_swap(const model::Symbol& symbol, std::string_view order_id);
    std::expected<std::vector<model::Order>, model::ExchangeError> open_swap_orders(const std::optional<model::Symbol>& symbol);
    std::expected<std::vector<model::Balance>, model::ExchangeError> swap_balances();

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    std::string sign_host_;  // the market's host name, second line of every signing text
    std::string private_url_;
    model::MarketKind market_;
    std::optional<Credentials> credentials_;
    int64_t clock_offset_ms_ = 0;  // added to the clock for signatures; nothing changes it
    ClientIdCounter client_ids_;
    // One-way: a linear-swap order closes by "reduce_only"; hedge: its "position_side" names the
    // position it opens or closes. The account's own setting at the venue must match it.
    PositionMode position_mode_;
    std::optional<std::string> spot_account_id_;  // cached after the first successful lookup

    PublicStream public_stream_;  // the public connection and the topics subscribed on it
    VenueSymbols venue_symbols_;  // the subscribed markets under their venue texts

    // The further connections, each with its own queue: every text of every connection leaves
    // through one.
    std::unique_ptr<net::WsConnection> private_conn_;
    OutboundQueue private_queue_;
    bool private_active_ = false;
    std::unique_ptr<net::WsConnection> derivatives_conn_;
    OutboundQueue derivatives_queue_;
    DerivativesWatch derivatives_watch_;  // nothing in the adapter adds to it
};

// One unsigned GET of `path` with `query` (encoded, without "?"; the "?" is always sent); the
// reply document, holding what `keep` names (as htx_read_envelope takes it).
std::expected<model::BufferedValue, model::ExchangeError> htx_public_request(const HtxAdapter& adapter, std::string_view path,
                                                                      std::string_view query,
                                                                      const model::KeptValue* keep = nullptr);
// One signed request (signature version 2): the signature parameters and `params` sorted by name
// in the query, `body` (when not empty) as the JSON body; the reply document, as above, read by
// `read`.
std::expected<model::BufferedValue, model::ExchangeError> htx_signed_request(
    const HtxAdapter& adapter, net::HttpMethod method, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& params, std::string_view body,
    const model::KeptValue* keep = nullptr, KeptEnvelopeReader read = htx_read_envelope);
// The same request to a V5 path (its parameters, a GET's included, signed with the others), its
// reply read as htx_read_v5_envelope reads it.
std::expected<model::BufferedValue, model::ExchangeError> htx_v5_request(
    const HtxAdapter& adapter, net::HttpMethod method, std::string_view path,
    const std::vector<std::pair<std::string, std::string>>& params, std::string_view body);
// The spot account id, asked of the venue once and then kept; a failed lookup keeps nothing.
std::expected<std::string, model::ExchangeError> htx_spot_account_id(HtxAdapter& adapter);

// The timestamp signatures carry: "2024-03-05T07:08:09", UTC, whole seconds.
std::string htx_signature_timestamp(int64_t unix_ms);
// The query text of (name, value) pairs: each percent-encoded, joined by "&", in the order given.
std::string htx_query_text(const std::vector<std::pair<std::string_view, std::string_view>>& params);
// Base64 of HMAC-SHA256 over the four signing lines: method, host, path, query.
SecretString htx_signature(const SecretString& secret, std::string_view method, std::string_view host,
                           std::string_view path, std::string_view query);

// "BTC-USDT": base, "-", quote, upper-cased.
std::string htx_contract_code(const model::Symbol& symbol);
// "btcusdt": base and quote joined, lower-cased.
std::string htx_spot_symbol_text(const model::Symbol& symbol);
// The venue text of a market on the stream: the contract code on linear swaps, else the spot text.
std::string htx_symbol_text(model::MarketKind market, const model::Symbol& symbol);
// An unsigned integer as its digits, a text unchanged, anything else the empty text.
std::string htx_id_text(const model::BufferedValue& value);
// The id under `key` of an object, as htx_id_text reads it; none where that is empty.
std::optional<std::string> htx_id_member(const model::BufferedValue& object, std::string_view key);
// A venue error code: a number as its decimal text (1051, -1, 2.5), a text unchanged, anything else
// the empty text.
std::string htx_code_text(const model::BufferedValue& value);

// The kline period of an interval ("1h" gives "60min"); any other interval unchanged.
std::string_view htx_period(std::string_view interval);
// The step the candles are read with: the candle of the row at `next` (which it moves past),
// none once `next` reaches `end` or when the row fails, whose error is then left in `error`.
std::optional<model::Candle> htx_next_kline(model::BufferedList::const_iterator& next,
                                            model::BufferedList::const_iterator end, std::optional<model::ExchangeError>& error);
// One balance per asset, in byte order of the asset texts.
std::vector<model::Balance> balances_from_map(std::map<std::string, std::pair<model::Decimal, model::Decimal>> totals);
void sort_balances(std::vector<model::Balance>& balances);

// A stream text read once for the ping check and the decoders alike, holding the members they
// read at its top; the rest is checked and let go.
std::expected<model::BufferedValue, model::ExchangeError> htx_read_message(std::string_view text);
// The readers of a stream text already read that way.
std::optional<std::string> htx_pong_for_value(const model::BufferedValue& message);
std::expected<std::vector<model::Event>, model::ExchangeError> htx_decode_message_value(const model::BufferedValue& message,
                                                                                 const SymbolMap& symbols);

// What the order files share: the side as the venue writes it, the volume of a linear-swap order
// in whole contracts, and the errors of a reply that confirms no order.
std::string_view htx_side_text(model::Side side);
std::expected<int64_t, model::ExchangeError> htx_contract_volume(const OrderRequest& request);
model::ExchangeError missing_order_data_error();
model::ExchangeError missing_order_id_error();
model::ExchangeError cancel_unconfirmed_error(const model::BufferedValue& document);

// The readers the REST order rows and the stream decoders share.
std::expected<model::Side, model::ExchangeError> htx_side_from_type(std::string_view text);
std::expected<model::OrderType, model::ExchangeError> htx_order_type_from_text(std::string_view text);
std::expected<model::OrderStatus, model::ExchangeError> htx_spot_order_status(std::string_view text);
// A spot market text split at its quote suffix (lower case), both parts upper-cased.
model::Symbol htx_split_spot_symbol(std::string_view text);

}  // namespace tarvex::exchanges::htx
