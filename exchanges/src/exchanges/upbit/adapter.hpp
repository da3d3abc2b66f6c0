#pragma once
// The Upbit adapter: the spot market only. REST requests go through `upbit_public_request` and
// `upbit_signed_request` (an HS512 bearer token with the SHA-512 hash of its parameters), both
// read by `upbit_error`; the stream through one public connection, whose messages arrive in
// binary frames that the connection hands over as text.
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
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/request_nonce.hpp"
#include "tarvex/exchanges/upbit.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::upbit {

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& upbit_venue();

// The connection's whole subscription: every type of `channels` (their groups) with its codes
// (their parts), under a ticket of the clock.
std::string upbit_subscription(std::span<const StreamChannel> channels, uint64_t now_ms);

// What a stream text that is no market message says of the stream's own texts: the answer to a
// keep-alive ({"status":"UP"}), a refusal for the connection's rate (the venue's 429, "too many
// requests"), or another refusal of a request (a malformed one, say). The venue acknowledges no
// subscription: its data is the answer.
StreamAnswer upbit_stream_answer(std::string_view text);

// The keep-alive the venue answers with {"status":"UP"}.
inline constexpr std::string_view upbit_keep_alive = "PING";

struct UpbitAdapterAccess;  // the tests' way to the adapter's record

class UpbitAdapter final : public Exchange {
public:
    using Endpoints = UpbitEndpoints;

    UpbitAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    UpbitAdapter(UpbitAdapter&&) = default;

    // Replaces the connector the stream connection is opened with.
    UpbitAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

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

    std::string_view name() const override { return "upbit"; }

private:
    friend struct UpbitAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> upbit_public_request(const UpbitAdapter& adapter,
                                                                                   std::string_view path,
                                                                                   std::string_view query,
                                                                                   const model::KeptValue* keep);
    friend std::expected<model::BufferedValue, model::ExchangeError> upbit_signed_request(UpbitAdapter& adapter,
                                                                                   net::HttpMethod method,
                                                                                   std::string_view path,
                                                                                   const QueryParams& params,
                                                                                   const model::KeptValue* keep);

    std::expected<void, model::ExchangeError> route_check() const;
    // The next nonce number: the clock, read as 0 while it is negative as a signed number, or one
    // past the last nonce when that is larger.
    uint64_t take_nonce();
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view type);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string base_url_;
    model::MarketKind market_;
    std::optional<Credentials> credentials_;
    RequestNonce last_nonce_;
    PublicStream public_stream_;  // the one connection and the types and codes subscribed on it
};

// Why no book can hold one side of an orderbook unit, or none when one can. The book comes
// whole in fixed slots, and a thin market's empty slot has price 0 and size 0 on its side: no
// level, which the whole book drops as it drops every side of size zero, and no fault.
inline const char* upbit_unit_side_fault(const model::Decimal& price, const model::Decimal& size) {
    return placeholder_level(price, size) ? nullptr : level_fault(price, size);
}

// One unsigned GET of `path`, "?" and `query`, read by upbit_error (holding what `keep` names).
std::expected<model::BufferedValue, model::ExchangeError> upbit_public_request(const UpbitAdapter& adapter,
                                                                        std::string_view path, std::string_view query,
                                                                        const model::KeptValue* keep = nullptr);
// One signed request: `params` as the URL query of a GET or a DELETE, which send no body, or as
// the JSON body of a POST; the token hashes their text before encoding either way; read by
// upbit_error, as above.
std::expected<model::BufferedValue, model::ExchangeError> upbit_signed_request(UpbitAdapter& adapter, net::HttpMethod method,
                                                                        std::string_view path,
                                                                        const QueryParams& params,
                                                                        const model::KeptValue* keep = nullptr);

}  // namespace tarvex::exchanges::upbit
