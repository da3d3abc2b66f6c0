#include "tarvex/exchanges/venues.hpp"

#include <map>
#include <mutex>
#include <string>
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
// settings and the credentials, counting its connection attempts with every other adapter of its
// venue; the venue's line names make_adapter<ItsAdapter>.
template <class Adapter>
std::unique_ptr<Exchange> make_adapter(std::unique_ptr<net::HttpTransport> transport,
                                       std::unique_ptr<net::WsConnector> connector, const AdapterConfig& config,
                                       std::optional<Credentials> credentials);

// The figures each venue documents, with headroom: about four fifths of each documented limit,
// and a Binance spot connection's texts evenly spaced, since its ping and pong frames count too.
constexpr uint64_t second = 1'000;
constexpr uint64_t minute = 60 * second;
constexpr uint64_t hour = 60 * minute;

// Binance: 5 messages a second on a spot connection, 10 on each USD-M connection (its depth and
// book tickers on one path, its trades and tickers on another); 300 connection attempts per 5
// minutes; a weight of 6,000 a minute on spot and 2,400 on USD-M. The venue pings the client.
constexpr TextWindow binance_spot_texts[] = {{4, second}};
constexpr TextWindow binance_futures_texts[] = {{8, second}};
constexpr StreamConduct binance_spot_stream = [] {
    StreamConduct c;
    c.windows = binance_spot_texts;
    c.spacing_ms = 250;
    c.max_parts = 200;
    return c;
}();
constexpr StreamConduct binance_futures_stream = [] {
    StreamConduct c;
    c.windows = binance_futures_texts;
    c.max_parts = 200;
    return c;
}();
constexpr VenueConduct binance_conduct{binance_spot_stream,       binance_futures_stream,    TextWindow{250, 5 * minute},
                                       TextWindow{4'800, minute}, TextWindow{1'900, minute}, binance::binance_request_weight};
// Bybit: no message rate, 10 args a spot request, a ping every 20 seconds; 500 connection attempts
// per 5 minutes; 600 requests per 5 seconds.
constexpr StreamConduct bybit_stream = [] {
    StreamConduct c;
    c.max_parts = 10;
    c.keep_alive.interval_ms = 20 * second;
    return c;
}();
constexpr VenueConduct bybit_conduct{bybit_stream, bybit_stream, TextWindow{400, 5 * minute}, TextWindow{480, 5 * second},
                                     TextWindow{480, 5 * second}};
// OKX: 480 subscribe, unsubscribe and login requests a connection an hour, 64 KB a request, a
// connection that pushed nothing for 30 seconds is broken (so a ping after 25 quiet seconds); 3
// connection attempts a second; 20 requests per 2 seconds on the public books and tickers.
constexpr TextWindow okx_texts[] = {{400, hour, true}};
constexpr StreamConduct okx_stream = [] {
    StreamConduct c;
    c.windows = okx_texts;
    c.max_parts = 1'000;
    c.max_bytes = 60'000;
    c.renew_when_spent = true;
    c.keep_alive.interval_ms = 25 * second;
    c.keep_alive.after_received = true;
    return c;
}();
constexpr VenueConduct okx_conduct{okx_stream, okx_stream, TextWindow{2, second}, TextWindow{16, 2 * second},
                                   TextWindow{16, 2 * second}};
// Bitget: 10 messages a second and 240 subscription requests an hour a connection, 4,096 bytes a
// request, and a connection that received no ping for 2 minutes is closed (so one every 30
// seconds); 300 connection attempts per 5 minutes; 20 public requests a second.
constexpr TextWindow bitget_texts[] = {{8, second}, {200, hour, true}};
constexpr StreamConduct bitget_stream = [] {
    StreamConduct c;
    c.windows = bitget_texts;
    c.max_parts = 1'000;
    c.max_bytes = 4'096;
    c.renew_when_spent = true;
    c.keep_alive.interval_ms = 30 * second;
    return c;
}();
constexpr VenueConduct bitget_conduct{bitget_stream, bitget_stream, TextWindow{250, 5 * minute},
                                      TextWindow{16, second}, TextWindow{16, second}};
// KuCoin: 100 messages per 10 seconds a connection, 100 topics a request, a ping every
// pingInterval of the connection's token (these figures stand in until a token gives its own);
// 30 connection attempts a minute; a public weight of 2,000 per 30 seconds, its heaviest
// requests weighing 4.
constexpr TextWindow kucoin_texts[] = {{80, 10 * second}};
constexpr StreamConduct kucoin_stream = [] {
    StreamConduct c;
    c.windows = kucoin_texts;
    c.max_parts = 100;
    c.keep_alive.interval_ms = 18 * second;
    c.keep_alive.answer_ms = 10 * second;
    return c;
}();
constexpr VenueConduct kucoin_conduct{kucoin_stream, kucoin_stream, TextWindow{25, minute},
                                      TextWindow{400, 30 * second}, TextWindow{400, 30 * second}};
// Gate: no message rate, and a connection on which neither side sent anything for a minute is
// ended (so a ping after 30 seconds of nothing either way); 200 public requests per 10 seconds.
constexpr StreamConduct gate_stream = [] {
    StreamConduct c;
    c.keep_alive.interval_ms = 30 * second;
    c.keep_alive.after_received = true;
    c.keep_alive.after_sent = true;
    return c;
}();
constexpr VenueConduct gate_conduct{gate_stream, gate_stream, std::nullopt, TextWindow{160, 10 * second},
                                    TextWindow{160, 10 * second}};
// HTX: no message rate, and the venue pings the client; 100 public requests per 10 seconds.
constexpr VenueConduct htx_conduct{{}, {}, std::nullopt, TextWindow{80, 10 * second}, TextWindow{80, 10 * second}};
// Kraken: a spot rate that varies with load, so a modest one; 100 Futures requests a second, and
// a Futures connection wants a ping at least every 60 seconds (a ping frame every 30); the spot
// venue's heartbeats keep its connection open; one public spot request a second.
constexpr TextWindow kraken_spot_texts[] = {{5, second}};
constexpr TextWindow kraken_futures_texts[] = {{80, second}};
constexpr StreamConduct kraken_spot_stream = [] {
    StreamConduct c;
    c.windows = kraken_spot_texts;
    c.max_parts = 100;
    return c;
}();
constexpr StreamConduct kraken_futures_stream = [] {
    StreamConduct c;
    c.windows = kraken_futures_texts;
    c.max_parts = 100;
    c.keep_alive.interval_ms = 30 * second;
    c.keep_alive.form = KeepAliveForm::PingFrame;
    return c;
}();
constexpr VenueConduct kraken_conduct{kraken_spot_stream, kraken_futures_stream, std::nullopt, TextWindow{1, second},
                                      TextWindow{8, second}};
// Coinbase: no message rate on a connection, and its heartbeats channel keeps it open; 8
// unauthenticated texts a second and 8 connection attempts a second per address; 10 public
// requests a second.
constexpr StreamConduct coinbase_stream = [] {
    StreamConduct c;
    c.max_parts = 100;
    return c;
}();
constexpr VenueConduct coinbase_conduct{coinbase_stream,       coinbase_stream,       TextWindow{6, second},
                                        TextWindow{8, second}, TextWindow{8, second}, nullptr,
                                        TextWindow{6, second}};
// Upbit: 5 requests a second and 100 a minute a connection, each a whole set, and a connection
// idle for 120 seconds is closed (so a ping after 60 seconds of nothing either way); 5 connection
// attempts a second; 10 quotation requests a second.
constexpr TextWindow upbit_texts[] = {{4, second}, {90, minute}};
constexpr StreamConduct upbit_stream = [] {
    StreamConduct c;
    c.windows = upbit_texts;
    c.whole_set = true;
    c.keep_alive.interval_ms = 60 * second;
    c.keep_alive.after_received = true;
    c.keep_alive.after_sent = true;
    return c;
}();
constexpr VenueConduct upbit_conduct{upbit_stream, upbit_stream, TextWindow{4, second}, TextWindow{8, second},
                                     TextWindow{8, second}};

// Margin is admitted nowhere. Gate's configuration name is "gateio", while its adapter names
// itself "gate".
constexpr Venue venue_list[] = {
    {"binance", "Binance", spot_and_linear, spot_and_linear, make_adapter<binance::BinanceAdapter>, &binance_conduct},
    {"bybit", "Bybit", spot_linear_and_inverse, spot_and_linear, make_adapter<bybit::BybitAdapter>, &bybit_conduct},
    {"okx", "OKX", spot_linear_and_inverse, spot_and_linear, make_adapter<okx::OkxAdapter>, &okx_conduct},
    {"bitget", "Bitget", spot_and_linear, spot_and_linear, make_adapter<bitget::BitgetAdapter>, &bitget_conduct},
    {"kucoin", "KuCoin", spot_and_linear, spot_and_linear, make_adapter<kucoin::KucoinAdapter>, &kucoin_conduct},
    {"gateio", "Gate", spot_and_linear, spot_and_linear, make_adapter<gate::GateAdapter>, &gate_conduct},
    {"htx", "HTX", spot_and_linear, spot_and_linear, make_adapter<htx::HtxAdapter>, &htx_conduct},
    {"kraken", "Kraken", spot_and_linear, spot_and_linear, make_adapter<kraken::KrakenAdapter>, &kraken_conduct},
    {"coinbase", "Coinbase", spot, spot, make_adapter<coinbase::CoinbaseAdapter>, &coinbase_conduct},
    {"upbit", "Upbit", spot, spot, make_adapter<upbit::UpbitAdapter>, &upbit_conduct},
};

template <class Adapter>
std::unique_ptr<Exchange> make_adapter(std::unique_ptr<net::HttpTransport> transport,
                                       std::unique_ptr<net::WsConnector> connector, const AdapterConfig& config,
                                       std::optional<Credentials> credentials) {
    AdapterSetup<typename Adapter::Endpoints> setup;
    setup.transport = std::move(transport);
    setup.connector = std::move(connector);
    const auto* row = std::ranges::find(venue_list, &make_adapter<Adapter>, &Venue::make);
    setup.connects = shared_connects(*row);
    setup.unauthenticated_texts = shared_unauthenticated_texts(*row);
    return std::make_unique<Adapter>(std::move(setup), config, std::move(credentials));
}

// One budget of each kind per venue (and market, for REST) for the whole process.
template <class Budget>
std::shared_ptr<Budget> shared_budget(std::string key, const std::optional<TextWindow>& rule) {
    if (!rule) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Budget>> budgets;
    std::lock_guard lock(mutex);
    std::shared_ptr<Budget>& budget = budgets[std::move(key)];
    if (!budget) budget = std::make_shared<Budget>(*rule);
    return budget;
}

}  // namespace

std::shared_ptr<AddressBudget> shared_connects(const Venue& venue) {
    if (venue.conduct == nullptr) return nullptr;
    return shared_budget<AddressBudget>(std::string(venue.name), venue.conduct->connects);
}

std::shared_ptr<AddressBudget> shared_unauthenticated_texts(const Venue& venue) {
    if (venue.conduct == nullptr) return nullptr;
    return shared_budget<AddressBudget>(std::string(venue.name) + "/unauthenticated texts",
                                        venue.conduct->unauthenticated_texts);
}

std::shared_ptr<WeightedWindow> shared_rest_budget(const Venue& venue, model::MarketKind market) {
    if (venue.conduct == nullptr) return nullptr;
    return shared_budget<WeightedWindow>(std::string(venue.name) + "/" + std::string(model::market_kind_name(market)),
                                         venue.conduct->rest(market));
}

std::span<const Venue> venues() { return venue_list; }

const Venue* find_venue(std::string_view name) {
    const auto* found = std::ranges::find(venue_list, name, &Venue::name);
    return found == std::end(venue_list) ? nullptr : found;
}

}  // namespace tarvex::exchanges
