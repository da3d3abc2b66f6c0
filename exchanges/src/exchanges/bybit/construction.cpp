// Construction: the endpoints chosen by test mode, the category by market, and the settings kept.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::bybit {

// The lookup runs once, on the first call, and later calls return the same entry. The venue list
// must hold "bybit", because the result is dereferenced straight away.
const Venue& bybit_venue() {
    static const Venue& listed = *find_venue("bybit");
    return listed;
}

// Margin shares the "spot" category with Spot, so spot_category() is true for both. The views
// point at string literals, which keeps category_ valid when the adapter is moved.
std::string_view bybit_category(model::MarketKind market) {
    switch (market) {
        case model::MarketKind::UsdMFutures: return "linear";
        case model::MarketKind::CoinMFutures: return "inverse";
        case model::MarketKind::Spot:
        case model::MarketKind::Margin: break;
    }
    return "spot";
}

// Members are initialised in the order the header declares them, and that order matters. setup_
// comes first, and the later initialisers read it because the parameter has been moved from.
// category_ must precede public_stream_, whose URL ends in it: UsdMFutures gives
// "/v5/public/linear".
BybitAdapter::BybitAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                           std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_((config.testnet ? setup_.endpoints.testnet_rest : setup_.endpoints.rest).url()),
      private_url_((config.testnet ? setup_.endpoints.testnet_stream : setup_.endpoints.stream).url("/v5/private")),
      category_(bybit_category(config.market)),
      market_(config.market),
      testnet_(config.testnet),
      position_mode_(config.position_mode),
      recv_window_ms_(config.receive_window_ms),
      credentials_(std::move(credentials)),
      public_stream_((config.testnet ? setup_.endpoints.testnet_stream : setup_.endpoints.stream)
                         .url("/v5/public/" + std::string(category_)),
                     setup_.clock,
                     {bybit_venue().conduct->stream(config.market),
                      [](StreamOp op, std::span<const StreamChannel> channels,
                         uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          // The lambda captures nothing, so the stream holds no pointer to the
                          // adapter that a move could leave dangling.
                          return bybit_stream_request(op, channels);
                      },
                      [] { return std::string(bybit_ping); }, {}, setup_.connects, {}}),
      books_(setup_.clock) {}

BybitAdapter BybitAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    // The adapter this is called on is moved from, so only the returned one may be used.
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> BybitAdapter::route_check() const {
    return require_market(bybit_venue().display_name, market_, bybit_venue().served);
}

uint64_t bybit_clock() { return system_clock_ms(); }

std::unique_ptr<Exchange> make_bybit_adapter(AdapterSetup<BybitEndpoints> setup, const AdapterConfig& config,
                                             std::optional<Credentials> credentials) {
    return std::make_unique<BybitAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::bybit
