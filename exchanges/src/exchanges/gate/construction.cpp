// Construction: the REST host, the stream chosen by market, the settings kept, and the texts
// every path names a market with.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::gate {
namespace {

bool futures_market(model::MarketKind market) {
    return market == model::MarketKind::UsdMFutures || market == model::MarketKind::CoinMFutures;
}

std::string stream_url(const GateEndpoints& endpoints, model::MarketKind market) {
    return futures_market(market) ? endpoints.futures_stream.url("/v4/ws/usdt") : endpoints.spot_stream.url("/ws/v4/");
}

}  // namespace

const Venue& gate_venue() {
    static const Venue& listed = *find_venue("gateio");
    return listed;
}

GateAdapter::GateAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                         std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(setup_.endpoints.rest.url()),
      market_(config.market),
      hedge_(config.position_mode == PositionMode::Hedge),
      credentials_(std::move(credentials)),
      public_stream_(stream_url(setup_.endpoints, config.market), setup_.clock,
                     {gate_venue().conduct->stream(config.market),
                      [clock = setup_.clock](StreamOp op, std::span<const StreamChannel> channels,
                                             uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          // Truncated toward zero, as the venue reads a time in whole seconds.
                          return gate_stream_request(op, channels.front(), static_cast<int64_t>(clock()) / 1000);
                      },
                      // The venue ends a connection on which neither side sent anything for a
                      // minute; its pong is one more text that reads as no update.
                      [clock = setup_.clock, futures = futures_market(config.market)] {
                          return gate_stream_ping(futures, static_cast<int64_t>(clock()) / 1000);
                      },
                      {}, setup_.connects, {}}),
      // Both books, asked with their "id", count it as the deltas' "U" and "u" count: a delta up
      // to it is held already.
      books_(setup_.clock, SnapshotCover::UpdateIds, book_resync_depth(config.market)) {}

GateAdapter GateAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> GateAdapter::route_check() const {
    return require_market(gate_venue().display_name, market_, gate_venue().served);
}

int64_t GateAdapter::now_seconds() const {
    // Truncated toward zero, as the venue reads a time in whole seconds.
    return (static_cast<int64_t>(setup_.clock()) + clock_offset_ms_) / 1000;
}

std::string gate_market(const model::Symbol& symbol) {
    std::string text;
    text.reserve(symbol.base.size() + 1 + symbol.quote.size());
    return text.append(symbol.base).append("_").append(symbol.quote);
}

model::Symbol gate_split_market(std::string_view text) {
    const size_t at = text.find('_');
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return create_symbol(text, "");
    return create_symbol(text.substr(0, at), text.substr(at + 1));
}

std::unique_ptr<Exchange> make_gate_adapter(AdapterSetup<GateEndpoints> setup, const AdapterConfig& config,
                                            std::optional<Credentials> credentials) {
    return std::make_unique<GateAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::gate
