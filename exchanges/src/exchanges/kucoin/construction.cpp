// Construction: the REST host chosen by market, the public stream whose connections go where
// that host's bullet-public tokens say, the settings kept, the client-id counter started on the
// clock.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

// Both futures kinds take the futures services; spot and margin the spot ones (coin-margined
// futures and margin are then refused by the route check before anything is sent).
bool futures_market(model::MarketKind market) {
    return market == model::MarketKind::UsdMFutures || market == model::MarketKind::CoinMFutures;
}

}  // namespace

const Venue& kucoin_venue() {
    static const Venue& listed = *find_venue("kucoin");
    return listed;
}

KucoinAdapter::KucoinAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                             std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_((futures_market(config.market) ? setup_.endpoints.futures_rest : setup_.endpoints.spot_rest).url()),
      market_(config.market),
      hedge_(config.position_mode == PositionMode::Hedge),
      credentials_(std::move(credentials)),
      client_ids_(setup_.clock()),
      public_stream_(
          (futures_market(config.market) ? setup_.endpoints.futures_stream : setup_.endpoints.spot_stream).url("/"),
          setup_.clock,
          {kucoin_venue().conduct->stream(config.market),
           [clock = setup_.clock](StreamOp op, std::span<const StreamChannel> channels,
                                  uint64_t) -> std::expected<std::string, model::ExchangeError> {
               return kucoin_stream_request(op, channels, clock());
           },
           [clock = setup_.clock] { return kucoin_ping(clock()); },
           // The transport lives on the heap with the adapter, wherever the adapter moves.
           kucoin_public_target(setup_.transport.get(), rest_base_, setup_.clock), setup_.connects, {}}),
      books_(setup_.clock, SnapshotCover::UpdateIds, book_resync_depth) {
    if (credentials_ && credentials_->passphrase)
        signed_passphrase_ = kucoin_signature(credentials_->api_secret.view(), credentials_->passphrase->view());
}

KucoinAdapter KucoinAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> KucoinAdapter::route_check() const {
    return require_market(kucoin_venue().display_name, market_, kucoin_venue().served);
}

uint64_t kucoin_clock() { return system_clock_ms(); }

std::string kucoin_spot_market(const model::Symbol& symbol) {
    std::string text;
    text.reserve(symbol.base.size() + 1 + symbol.quote.size());
    return text.append(symbol.base).append("-").append(symbol.quote);
}

std::string kucoin_futures_market(const model::Symbol& symbol) {
    std::string text;
    text.reserve(symbol.base.size() + symbol.quote.size() + 1);
    return text.append(symbol.base == "BTC" ? std::string_view("XBT") : std::string_view(symbol.base))
        .append(symbol.quote)
        .append("M");
}

std::unique_ptr<Exchange> make_kucoin_adapter(AdapterSetup<KucoinEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials) {
    return std::make_unique<KucoinAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::kucoin
