#pragma once
// What code outside exchanges/ may know of the Binance adapter: the endpoints of its services,
// with the production values by default, and the adapter built at them behind the `Exchange`
// interface. The terminal's tests build it at endpoints on 127.0.0.1.
#include <memory>
#include <optional>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/exchange.hpp"

namespace tarvex::exchanges::binance {

// Streams are reached at the path "/ws" of their endpoint. The spot testnet serves REST and its
// stream from one host.
struct BinanceEndpoints {
    Endpoint spot_rest{"https", "api.binance.com"};
    Endpoint spot_testnet_rest{"https", "testnet.binance.vision"};
    Endpoint futures_rest{"https", "fapi.binance.com"};
    Endpoint futures_testnet_rest{"https", "testnet.binancefuture.com"};
    Endpoint spot_stream{"wss", "stream.binance.com", 9443};
    Endpoint spot_testnet_stream{"wss", "testnet.binance.vision"};
    Endpoint futures_stream{"wss", "fstream.binance.com"};
    Endpoint futures_testnet_stream{"wss", "stream.binancefuture.com"};
};

// The adapter for `config`'s market and test mode; opens nothing and sends nothing.
std::unique_ptr<Exchange> make_binance_adapter(AdapterSetup<BinanceEndpoints> setup, const AdapterConfig& config,
                                               std::optional<Credentials> credentials);

}  // namespace tarvex::exchanges::binance
