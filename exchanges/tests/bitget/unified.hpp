#pragma once
// What the tests of a unified account share: an adapter over a scripted transport that has
// learned from the venue that the account is unified, and orders to place.
#include "bitget/fixture.hpp"
#include "bitget/unified_texts.hpp"

namespace tarvex::exchanges::bitget::testing {

// An adapter whose first signed call the venue refused as a unified account's, with the requests
// of that lesson forgotten: what it sends next is its own.
inline ScriptedBitget unified_account(AdapterConfig config = config_for(model::MarketKind::Spot)) {
    ScriptedBitget venue(std::move(config));
    venue.rest->reply(400, std::string(unified_mode_refusal)).reply(200, std::string(v3_assets_reply));
    EXPECT_TRUE(venue.adapter->balances());
    venue.rest->sent.clear();
    return venue;
}

// The path and query of a sent request, without the test host.
inline std::string target_of(const net::HttpRequest& request) {
    constexpr std::string_view host = "https://rest.bitget.test";
    return request.url.starts_with(host) ? request.url.substr(host.size()) : request.url;
}

}  // namespace tarvex::exchanges::bitget::testing
