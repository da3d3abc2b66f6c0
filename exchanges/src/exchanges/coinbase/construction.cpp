// Construction: the REST base and stream URL from the endpoints, the client-id counter started
// on the clock, and the product id every path and subscription names a market by.
#include <algorithm>
#include <iterator>

#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/symbols.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

// The stream's requests: the market data channels need no key, so a text carries a token only
// when the credentials hold one, made as the text leaves.
RequestWriter stream_writer(std::shared_ptr<std::optional<Credentials>> credentials, WallClock clock) {
    return [credentials = std::move(credentials), clock = std::move(clock)](
               StreamOp op, std::span<const StreamChannel> channels, uint64_t) -> std::expected<std::string, model::ExchangeError> {
        if (!coinbase_holds_key(*credentials)) return coinbase_stream_request(op, channels, {});
        auto token = coinbase_token(*credentials, clock, std::nullopt);
        if (!token) return std::unexpected(std::move(token.error()));
        return coinbase_stream_request(op, channels, token->view());
    };
}

}  // namespace

bool coinbase_holds_key(const std::optional<Credentials>& held) { return held && held->extra; }

const Venue& coinbase_venue() {
    static const Venue& listed = *find_venue("coinbase");
    return listed;
}

CoinbaseAdapter::CoinbaseAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                                 std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(setup_.endpoints.rest.url()),
      uri_host_(setup_.endpoints.rest.host),
      market_(config.market),
      credentials_(std::make_shared<std::optional<Credentials>>(std::move(credentials))),
      client_ids_(setup_.clock()),
      stream_url_(setup_.endpoints.stream.url()),
      // Unauthenticated texts count per address, and a keyless adapter spends that budget with
      // every other; texts that carry a token count in no such budget.
      stream_options_{coinbase_venue().conduct->stream(config.market), stream_writer(credentials_, setup_.clock), {}, {},
                      setup_.connects, {StreamChannel{"heartbeats", "", std::nullopt}},
                      coinbase_holds_key(*credentials_) ? nullptr : setup_.unauthenticated_texts} {
    links_.push_back(new_link());
}

CoinbaseLink CoinbaseAdapter::new_link() const {
    return CoinbaseLink{PublicStream(stream_url_, setup_.clock, stream_options_), StreamBookResync(setup_.clock),
                        std::nullopt, 0, coinbase_books_per_connection};
}

CoinbaseAdapter CoinbaseAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> CoinbaseAdapter::route_check() const {
    return require_market(coinbase_venue().display_name, market_, coinbase_venue().served);
}

uint64_t coinbase_clock() { return system_clock_ms(); }

std::string coinbase_product_id(const model::Symbol& symbol) {
    std::string id;
    id.reserve(symbol.base.size() + 1 + symbol.quote.size());
    return id.append(symbol.base).append("-").append(symbol.quote);
}

std::string coinbase_stream_product(const model::Symbol& symbol) {
    // The stable coins the venue keeps apart from the dollar.
    static constexpr std::string_view own_usdc_products[] = {"USDT", "EURC", "XSGD", "AUDD", "TGBP"};
    if (symbol.quote != "USDC" || std::ranges::find(own_usdc_products, symbol.base) != std::end(own_usdc_products))
        return coinbase_product_id(symbol);
    return symbol.base + "-USD";
}

model::Symbol coinbase_symbol_from_product(std::string_view product_id) {
    if (auto split = split_symbol(product_id)) return std::move(*split);
    return create_symbol(product_id, "");
}

std::unique_ptr<Exchange> make_coinbase_adapter(AdapterSetup<CoinbaseEndpoints> setup, const AdapterConfig& config,
                                                std::optional<Credentials> credentials) {
    return std::make_unique<CoinbaseAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::coinbase
