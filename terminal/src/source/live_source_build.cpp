// The construction of a live source: which venue serves which market, the REST chain every
// adapter talks through, and the table of venues with the way each one's adapter is made.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "source/live_source.hpp"
#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::terminal {
namespace {

using exchanges::ExchangeError;
using model::MarketKind;

// Builds a venue's adapter over the REST chain with the source's settings and credentials, and
// hands it the stream connector.
using AdapterMaker = std::unique_ptr<exchanges::Exchange> (*)(std::unique_ptr<net::HttpTransport> transport,
                                                             const exchanges::AdapterConfig& config,
                                                             std::optional<exchanges::Credentials> credentials,
                                                             std::unique_ptr<net::WsConnector> connector);

struct LiveVenue {
    std::string_view name;  // lower case, as a configured venue is compared
    // Null while the venue's adapter is not part of the build.
    AdapterMaker make;
};

// Gate is named "gateio" here, although its adapter calls itself "gate".
constexpr LiveVenue live_venues[] = {
    {"binance", nullptr}, {"bybit", nullptr},  {"okx", nullptr},    {"bitget", nullptr},   {"kucoin", nullptr},
    {"gateio", nullptr},  {"htx", nullptr},    {"kraken", nullptr}, {"coinbase", nullptr}, {"upbit", nullptr},
};

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const LiveVenue* find_venue(std::string_view name) {
    const auto* found = std::ranges::find(live_venues, name, &LiveVenue::name);
    return found == std::end(live_venues) ? nullptr : found;
}

model::TerminalError venue_error(const ExchangeError& error) {
    return model::TerminalError::exchange(error.to_string());
}

}  // namespace

std::expected<void, ExchangeError> admit_market(std::string_view venue, MarketKind market) {
    bool admitted = false;
    switch (market) {
        case MarketKind::Spot: admitted = true; break;
        case MarketKind::UsdMFutures: admitted = venue != "upbit" && venue != "coinbase"; break;
        case MarketKind::CoinMFutures: admitted = venue == "okx" || venue == "bybit"; break;
        case MarketKind::Margin: admitted = false; break;
    }
    if (admitted) return {};
    std::string message(venue);
    message.append(": ").append(model::market_kind_name(market));
    message.append(
        " is not routed by this client; it would fall through to a different market's endpoints and trade the wrong "
        "instrument");
    return std::unexpected(ExchangeError::exchange("unsupported", std::move(message)));
}

std::expected<SourceBox, model::TerminalError> build_live_source(SourceId id, const model::SourceSpec::Live& spec) {
    const std::string venue = ascii_lower(spec.venue);
    // The market is judged before the name, so an unknown name with a kind nobody routes reports
    // the kind.
    if (auto admitted = admit_market(venue, spec.market); !admitted)
        return std::unexpected(venue_error(admitted.error()));

    exchanges::AdapterConfig config;
    config.testnet = spec.testnet;
    config.market = spec.market;
    net::HttpClientSettings settings;
    settings.user_agent = config.user_agent;
    settings.proxy = config.proxy;
    settings.timeout = config.timeout;
    auto client = net::build_http_client(settings);
    if (!client) return std::unexpected(venue_error(client.error()));
    // The retrying transport as a live source uses it: no request budget, resends of transient
    // failures from 250 ms up to 8 s, at most 3 of them, on the system clock.
    auto transport = std::make_unique<exchanges::RetryingTransport>(
        std::make_unique<net::BlockingHttpTransport>(std::move(*client)));

    const LiveVenue* row = find_venue(venue);
    if (row == nullptr) return std::unexpected(venue_error(ExchangeError::unsupported_exchange(venue)));
    if (row->make == nullptr)
        return std::unexpected(model::TerminalError::exchange(venue + ": no adapter in this build"));

    // No part of the configuration carries credentials: every adapter gets present, empty ones,
    // wiped with it when it is released.
    auto adapter = row->make(std::move(transport), config, exchanges::Credentials{},
                             std::make_unique<net::NetConnector>());
    return std::make_unique<LiveSource>(id, std::move(adapter));
}

}  // namespace tarvex::terminal
