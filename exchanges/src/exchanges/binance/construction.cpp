// Construction: the endpoints chosen by market and test mode, and the settings kept.
#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges::binance {
namespace {

// Only USD-margined futures take the futures services; every other kind takes the spot ones
// (and is refused by the route check before anything is sent).
const Endpoint& rest_endpoint(const BinanceEndpoints& e, const AdapterConfig& config) {
    if (config.market == model::MarketKind::UsdMFutures) return config.testnet ? e.futures_testnet_rest : e.futures_rest;
    return config.testnet ? e.spot_testnet_rest : e.spot_rest;
}

const Endpoint& stream_endpoint(const BinanceEndpoints& e, const AdapterConfig& config) {
    if (config.market == model::MarketKind::UsdMFutures)
        return config.testnet ? e.futures_testnet_stream : e.futures_stream;
    return config.testnet ? e.spot_testnet_stream : e.spot_stream;
}

// USD-M live serves high-frequency public data (depth, book tickers) on "/public", the rest of
// its market data on "/market" and user data on "/private"; a connection to the root receives
// the public data alone. Spot and the USD-M testnet serve everything at the root.
bool split_paths(const AdapterConfig& config) { return config.market == model::MarketKind::UsdMFutures && !config.testnet; }

// The URL of a stream of the path `split_path` where the paths are split, else of the root.
std::string stream_url(const BinanceEndpoints& e, const AdapterConfig& config, std::string_view split_path) {
    return stream_endpoint(e, config).url(split_paths(config) ? split_path : "/ws");
}

// Every connection of the market takes the venue's conduct of it, its budget of its own, and
// counts its attempts with every adapter of the venue.
PublicStream market_data_stream(std::string url, const AdapterSetup<BinanceEndpoints>& setup, const AdapterConfig& config) {
    return PublicStream(std::move(url), setup.clock,
                        {binance_venue().conduct->stream(config.market),
                         [](StreamOp op, std::span<const StreamChannel> channels,
                            uint64_t id) -> std::expected<std::string, model::ExchangeError> {
                             return binance_stream_request(op, channels, id);
                         },
                         {}, {}, setup.connects, {}});
}

}  // namespace

const Venue& binance_venue() {
    static const Venue& listed = *find_venue("binance");
    return listed;
}

BinanceAdapter::BinanceAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                               std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(rest_endpoint(setup_.endpoints, config).url()),
      user_stream_base_(stream_url(setup_.endpoints, config, "/private/ws")),
      market_(config.market),
      testnet_(config.testnet),
      position_mode_(config.position_mode),
      recv_window_ms_(config.receive_window_ms),
      credentials_(std::move(credentials)),
      public_stream_(market_data_stream(stream_url(setup_.endpoints, config, "/public/ws"), setup_, config)),
      market_stream_(split_paths(config) ? market_data_stream(stream_url(setup_.endpoints, config, "/market/ws"), setup_, config)
                                         : PublicStream()),
      books_(setup_.clock, SnapshotCover::UpdateIds, book_resync_depth) {}

BinanceAdapter BinanceAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> BinanceAdapter::route_check() const {
    return require_market(binance_venue().display_name, market_, binance_venue().served);
}

uint64_t binance_clock() { return system_clock_ms(); }

std::unique_ptr<Exchange> make_binance_adapter(AdapterSetup<BinanceEndpoints> setup, const AdapterConfig& config,
                                               std::optional<Credentials> credentials) {
    return std::make_unique<BinanceAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::binance
