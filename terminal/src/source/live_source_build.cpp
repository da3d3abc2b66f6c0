// The construction of a live source: which venue serves which market, the REST chain every
// adapter talks through, and the adapter of the venue, all as the venue list says.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "source/live_source.hpp"
#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/retrying_transport.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace tarvex::terminal {
namespace {

using model::MarketKind;

// A name outside the venue list is admitted where every name is (spot and USD-margined futures),
// and then fails as an unknown venue.
constexpr MarketKind unlisted_admitted[] = {MarketKind::Spot, MarketKind::UsdMFutures};

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

model::TerminalError venue_error(const model::ExchangeError& error) {
    return model::TerminalError::exchange(error.to_string());
}

}  // namespace

std::expected<void, model::ExchangeError> admit_market(std::string_view venue, MarketKind market) {
    const exchanges::Venue* listed = exchanges::find_venue(venue);
    if (listed ? listed->admits(market) : std::ranges::find(unlisted_admitted, market) != std::end(unlisted_admitted))
        return {};
    std::string message(venue);
    message.append(": ").append(model::market_kind_name(market));
    message.append(
        " is not routed by this client; it would fall through to a different market's endpoints and trade the wrong "
        "instrument");
    return std::unexpected(model::ExchangeError::exchange("unsupported", std::move(message)));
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
    const exchanges::Venue* row = exchanges::find_venue(venue);
    if (row == nullptr) return std::unexpected(venue_error(model::ExchangeError::unsupported_exchange(venue)));
    if (!row->built()) return std::unexpected(model::TerminalError::exchange(venue + ": no adapter in this build"));

    // The retrying transport as a live source uses it: resends of transient failures from 250 ms
    // up to 8 s, at most 3 of them, on the system clock, and in place of a budget of its own the
    // weight the venue counts per address, which every source of the venue spends together.
    auto transport = std::make_unique<exchanges::RetryingTransport>(
        std::make_unique<net::BlockingHttpTransport>(std::move(*client)));
    transport->shared_budget = exchanges::shared_rest_budget(*row, spec.market);
    if (row->conduct != nullptr && row->conduct->weigh != nullptr) transport->weigh = row->conduct->weigh;

    // No part of the configuration carries credentials: every adapter gets present, empty ones,
    // wiped with it when it is released.
    auto adapter = row->make(std::move(transport), std::make_unique<net::NetConnector>(), config,
                             exchanges::Credentials{});
    return std::make_unique<LiveSource>(id, std::move(adapter));
}

}  // namespace tarvex::terminal
