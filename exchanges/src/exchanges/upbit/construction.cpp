// Construction: the REST base and the stream URL from the endpoints, and the market codes every
// path names a market with.
#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/symbols.hpp"

namespace tarvex::exchanges::upbit {

// Builds the adapter and gives its requests their venue entry, market check and market codes. The
// entry is looked up once, on first use, and the venue list must hold it, since the result is
// dereferenced.
const Venue& upbit_venue() {
    static const Venue& listed = *find_venue("upbit");
    return listed;
}

// The later members read setup_, not the moved-from parameter, so setup_ must stay declared first
// in the class.
UpbitAdapter::UpbitAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                           std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      base_url_(setup_.endpoints.rest.url()),
      market_(config.market),
      credentials_(std::move(credentials)),
      public_stream_(setup_.endpoints.stream.url("/websocket/v1"), setup_.clock,
                     {upbit_venue().conduct->stream(model::MarketKind::Spot),
                      [clock = setup_.clock](StreamOp, std::span<const StreamChannel> channels,
                                             uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          // The operation is ignored: either way the text restates the channels
                          // given. The clock is captured by copy, not through this, because the
                          // adapter can be moved.
                          return upbit_subscription(channels, clock());
                      },
                      // A connection idle either way is closed: a ping keeps it open.
                      [] { return std::string(upbit_keep_alive); }, {}, setup_.connects, {}}) {}

UpbitAdapter UpbitAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

// The constructor accepts any configured market; an unserved one is refused here, as an error.
std::expected<void, model::ExchangeError> UpbitAdapter::route_check() const {
    return require_market(upbit_venue().display_name, market_, upbit_venue().served);
}

// The quote comes first: base BTC with quote KRW gives "KRW-BTC".
std::string upbit_market_code(const model::Symbol& symbol) {
    std::string code;
    code.reserve(symbol.quote.size() + symbol.base.size() + 1);
    code.append(symbol.quote).append("-").append(symbol.base);
    return code;
}

// Splits at the first hyphen, so "KRW-BTC" gives base BTC and quote KRW. Without text on both
// sides of a hyphen, as in "KRW-", the whole code becomes the base and the quote is empty.
model::Symbol upbit_market_symbol(std::string_view code) {
    const size_t hyphen = code.find('-');
    if (hyphen == std::string_view::npos || hyphen == 0 || hyphen + 1 == code.size()) return create_symbol(code, "");
    return create_symbol(code.substr(hyphen + 1), code.substr(0, hyphen));
}

std::unique_ptr<Exchange> make_upbit_adapter(AdapterSetup<UpbitEndpoints> setup, const AdapterConfig& config,
                                             std::optional<Credentials> credentials) {
    return std::make_unique<UpbitAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::upbit
