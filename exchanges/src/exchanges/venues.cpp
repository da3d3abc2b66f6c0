#include "tarvex/exchanges/venues.hpp"

#include <utility>

#include "exchanges/binance/adapter.hpp"
#include "exchanges/bitget/adapter.hpp"
#include "exchanges/bybit/adapter.hpp"
#include "exchanges/coinbase/adapter.hpp"
#include "exchanges/gate/adapter.hpp"
#include "exchanges/htx/adapter.hpp"
#include "exchanges/kraken/adapter.hpp"
#include "exchanges/kucoin/adapter.hpp"
#include "exchanges/okx/adapter.hpp"
#include "exchanges/upbit/adapter.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"

namespace tarvex::exchanges {
namespace {

using enum model::MarketKind;

constexpr model::MarketKind spot[] = {Spot};
constexpr model::MarketKind spot_and_linear[] = {Spot, UsdMFutures};
constexpr model::MarketKind spot_linear_and_inverse[] = {Spot, UsdMFutures, CoinMFutures};

// An adapter class built from its setup (its `Endpoints` at their production values), the
// settings and the credentials; the venue's line names make_adapter<ItsAdapter>.
template <class Adapter>
std::unique_ptr<Exchange> make_adapter(std::unique_ptr<net::HttpTransport> transport,
                                       std::unique_ptr<net::WsConnector> connector, const AdapterConfig& config,
                                       std::optional<Credentials> credentials) {
    AdapterSetup<typename Adapter::Endpoints> setup;
    setup.transport = std::move(transport);
    setup.connector = std::move(connector);
    return std::make_unique<Adapter>(std::move(setup), config, std::move(credentials));
}

// Margin is admitted nowhere. Gate's configuration name is "gateio", while its adapter names
// itself "gate".
constexpr Venue venue_list[] = {
    {"binance", "Binance", spot_and_linear, spot_and_linear, make_adapter<binance::BinanceAdapter>},
    {"bybit", "Bybit", spot_linear_and_inverse, spot_and_linear, make_adapter<bybit::BybitAdapter>},
    {"okx", "OKX", spot_linear_and_inverse, spot_and_linear, make_adapter<okx::OkxAdapter>},
    {"bitget", "Bitget", spot_and_linear, spot_and_linear, make_adapter<bitget::BitgetAdapter>},
    {"kucoin", "KuCoin", spot_and_linear, spot_and_linear, make_adapter<kucoin::KucoinAdapter>},
    {"gateio", "Gate", spot_and_linear, spot_and_linear, make_adapter<gate::GateAdapter>},
    {"htx", "HTX", spot_and_linear, spot_and_linear, make_adapter<htx::HtxAdapter>},
    {"kraken", "Kraken", spot_and_linear, spot_and_linear, make_adapter<kraken::KrakenAdapter>},
    {"coinbase", "Coinbase", spot, spot, make_adapter<coinbase::CoinbaseAdapter>},
    {"upbit", "Upbit", spot, spot, make_adapter<upbit::UpbitAdapter>},
};

}  // namespace

std::span<const Venue> venues() { return venue_list; }

const Venue* find_venue(std::string_view name) {
    const auto* found = std::ranges::find(venue_list, name, &Venue::name);
    return found == std::end(venue_list) ? nullptr : found;
}

}  // namespace tarvex::exchanges
