// Construction: the market word by market, the REST base and the two stream URLs from the
// endpoints, and the settings kept.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/venues.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::MarketKind;

// The other kinds are refused by every path before the word is sent.
std::string_view inst_type_of(MarketKind market) { return market == MarketKind::UsdMFutures ? "USDT-FUTURES" : "SPOT"; }

}  // namespace

const Venue& bitget_venue() {
    static const Venue& listed = *find_venue("bitget");
    return listed;
}

// The venue has no test network: the configuration's testnet flag, like its receive window,
// is not read.
BitgetAdapter::BitgetAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config,
                             std::optional<Credentials> credentials)
    : setup_(std::move(setup)),
      rest_base_(setup_.endpoints.rest.url()),
      private_url_(setup_.endpoints.stream.url("/v2/ws/private")),
      public_stream_(setup_.endpoints.stream.url("/v2/ws/public"), setup_.clock,
                     {bitget_venue().conduct->stream(config.market),
                      [](StreamOp op, std::span<const StreamChannel> channels,
                         uint64_t) -> std::expected<std::string, model::ExchangeError> {
                          return bitget_stream_request(op, channels);
                      },
                      // A connection that has received no "ping" for 2 minutes is closed.
                      [] { return std::string("ping"); }, {}, setup_.connects, {}}),
      credentials_(std::move(credentials)),
      inst_type_(inst_type_of(config.market)),
      isolated_margin_(config.isolated_margin),
      hedge_mode_(config.position_mode == PositionMode::Hedge),
      market_(config.market),
      client_ids_(setup_.clock()),
      books_(setup_.clock) {
    // The longest text a checksum covers: 25 levels a side, each number at most 31 characters
    // and its separator.
    checksum_text_.reserve(checksum_depth * 4 * 32);
}

BitgetAdapter BitgetAdapter::with_ws_connector(std::unique_ptr<net::WsConnector> connector) && {
    setup_.connector = std::move(connector);
    return std::move(*this);
}

std::expected<void, model::ExchangeError> BitgetAdapter::route_check() const {
    return require_market(bitget_venue().display_name, market_, bitget_venue().served);
}

bool BitgetAdapter::futures_form() const {
    return market_ == MarketKind::UsdMFutures || market_ == MarketKind::CoinMFutures;
}

std::string bitget_inst_id(const model::Symbol& symbol) { return symbol.base + symbol.quote; }

std::unique_ptr<Exchange> make_bitget_adapter(AdapterSetup<BitgetEndpoints> setup, const AdapterConfig& config,
                                              std::optional<Credentials> credentials) {
    return std::make_unique<BitgetAdapter>(std::move(setup), config, std::move(credentials));
}

}  // namespace tarvex::exchanges::bitget
