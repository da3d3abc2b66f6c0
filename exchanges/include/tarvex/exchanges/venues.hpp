#pragma once
// The one list of venues: the name a configuration gives, the display name the venue's messages
// use, the market kinds the live source admits for it and those its adapter serves, and how its
// adapter is built when it is part of this build. The live source's venue table and market
// admission are read from here, and so are their tests; building a venue's adapter flips its
// line from no maker to its maker.
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/stream_conduct.hpp"
#include "tarvex/model/market_kind.hpp"
#include "tarvex/net/http.hpp"
#include "tarvex/net/ws_connection.hpp"

namespace tarvex::exchanges {

// Builds a venue's adapter as the live source does: over its REST chain and with its stream
// connector, on the system clock and the venue's production endpoints. Opens no connection and
// sends no request.
using AdapterMaker = std::unique_ptr<Exchange> (*)(std::unique_ptr<net::HttpTransport> transport,
                                                   std::unique_ptr<net::WsConnector> connector,
                                                   const AdapterConfig& config,
                                                   std::optional<Credentials> credentials);

struct Venue {
    std::string_view name;          // lower case, as a configured venue is compared ("gateio")
    std::string_view display_name;  // in the venue's messages ("Gate")
    // The kinds the live source routes to the venue; any other kind is refused before the
    // adapter is looked up.
    std::span<const model::MarketKind> admitted;
    // The kinds the adapter's paths serve: every request, subscription and private stream of the
    // adapter passes this list to require_market.
    std::span<const model::MarketKind> served;
    AdapterMaker make = nullptr;  // none while the venue's adapter is not part of this build
    // What the venue documents that it accepts from a client, with headroom.
    const VenueConduct* conduct = nullptr;

    bool built() const { return make != nullptr; }
    bool admits(model::MarketKind kind) const { return std::ranges::find(admitted, kind) != admitted.end(); }
};

// The budgets the venue counts per address, one of each for the whole process, shared by every
// adapter of the venue: its connection attempts, its unauthenticated stream texts, and the REST
// weight of the market's service.
// None where the venue documents none.
std::shared_ptr<AddressBudget> shared_connects(const Venue& venue);
std::shared_ptr<AddressBudget> shared_unauthenticated_texts(const Venue& venue);
std::shared_ptr<WeightedWindow> shared_rest_budget(const Venue& venue, model::MarketKind market);

// Every venue, in the order of the venue table.
std::span<const Venue> venues();
// The venue of a lower-case name, or none.
const Venue* find_venue(std::string_view name);

}  // namespace tarvex::exchanges
