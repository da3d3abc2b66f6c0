// The venues' hot paths, one group per venue: a trade message and a 20-level depth update (10
// bids, 10 asks) decoded to records as the adapter's poll decodes them, and one signed request
// prepared and handed to a transport that answers at once. Goals: under 1 us, 3 us and 2 us.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tarvex/exchanges/binance.hpp"
#include "tarvex/exchanges/bitget.hpp"
#include "tarvex/exchanges/bybit.hpp"
#include "tarvex/exchanges/coinbase.hpp"
#include "tarvex/exchanges/gate.hpp"
#include "tarvex/exchanges/htx.hpp"
#include "tarvex/exchanges/kraken.hpp"
#include "tarvex/exchanges/kucoin.hpp"
#include "tarvex/exchanges/okx.hpp"
#include "tarvex/exchanges/upbit.hpp"

namespace {

using namespace tarvex;

// Answers every request at once, so only the request's own preparation is measured.
class InstantTransport final : public net::HttpTransport {
public:
    explicit InstantTransport(std::string body = "{}") : body_(std::move(body)) {}
    net::HttpResult execute(const net::HttpRequest& request) const override {
        benchmark::DoNotOptimize(request.url.data());
        return net::HttpResponse{{}, body_, 200};
    }

private:
    std::string body_;
};

// ---- Binance ----------------------------------------------------------------------------------


const exchanges::SymbolMap& binance_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTCUSDT", {"BTC", "USDT"}}});
    return map;
}

const std::string binance_trade =
    R"({"e":"trade","E":1672515782136,"s":"BTCUSDT","t":12345,"p":"16500.10","q":"0.250","b":88,"a":50,)"
    R"("T":1672515782134,"m":true,"M":true})";

std::string binance_depth() {
    std::string text = R"({"e":"depthUpdate","E":1672515782136,"s":"BTCUSDT","U":157,"u":160,"b":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"16500." + std::to_string(10 + i) + "\",\"0.25" + std::to_string(i) + "\"]";
    text += R"(],"a":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"16501." + std::to_string(10 + i) + "\",\"1.5" + std::to_string(i) + "\"]";
    return text + "]}";
}

// 20 levels of a spot book update: 10 bids and 10 asks, each a price text and an amount text.
std::string gate_spot_book() {
    std::string text = R"({"time":1606294781,"time_ms":1606294781236,"channel":"spot.order_book_update","event":"update",)"
                       R"("result":{"t":1606294781123,"e":"depthUpdate","E":1606294781,"s":"BTC_USDT","U":48776301,)"
                       R"("u":48776320,"b":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + R"([")" + std::to_string(19137 - i) + R"(.74","0.)" + std::to_string(1001 + i) + R"("])";
    text += R"(],"a":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + R"([")" + std::to_string(19138 + i) + R"(.75","0.)" + std::to_string(6135 + i) + R"("])";
    return text + "]}}";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<model::Event> binance_decode(std::string_view text) {
    if (auto event = exchanges::binance::binance_scan_hot_message(text, binance_symbols())) return event;
    auto decoded = exchanges::binance::binance_decode_message(text, binance_symbols());
    return decoded ? std::move(*decoded) : std::nullopt;
}

void BM_BinanceTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto event = binance_decode(binance_trade);
        if (!event) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceTrade);

void BM_BinanceDepthUpdate20(benchmark::State& state) {
    const std::string depth = binance_depth();
    for (auto _ : state) {
        auto event = binance_decode(depth);
        if (!event) state.SkipWithError("depth update did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceDepthUpdate20);

// The general reader alone, for comparison with the one-pass reading.
void BM_BinanceTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto event = exchanges::binance::binance_decode_message(binance_trade, binance_symbols());
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceTradeGeneralReader);

void BM_BinanceDepthUpdate20GeneralReader(benchmark::State& state) {
    const std::string depth = binance_depth();
    for (auto _ : state) {
        auto event = exchanges::binance::binance_decode_message(depth, binance_symbols());
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceDepthUpdate20GeneralReader);

// The two halves of a USD-M ticker: the book ticker, as often as the best prices change, and the
// ticker event, which carries no bid or ask.
const std::string binance_book_ticker =
    R"({"e":"bookTicker","u":400900217,"E":1568014460893,"T":1568014460891,"s":"BTCUSDT","b":"25.35190000",)"
    R"("B":"31.21000000","a":"25.36520000","A":"40.66000000"})";
const std::string binance_futures_ticker =
    R"({"e":"24hrTicker","E":123456789,"s":"BTCUSDT","p":"0.0015","P":"250.00","w":"0.0018","c":"0.0025","Q":"10",)"
    R"("o":"0.0010","h":"0.0025","l":"0.0010","v":"10000","q":"18","O":0,"C":86400000,"F":0,"L":18150,"n":18151})";

// What a USD-M poll does with a ticker's half: the one-pass reading, else the general reader.
std::optional<exchanges::binance::BinanceTickerHalf> binance_futures_half(std::string_view text) {
    std::optional<exchanges::binance::BinanceTickerHalf> half;
    if (exchanges::binance::binance_scan_hot_message(text, binance_symbols(), nullptr, &half) || half) return half;
    static const exchanges::DerivativesWatch none;
    std::vector<model::Event> derivatives;
    (void)exchanges::binance::binance_read_message(text, binance_symbols(), none, derivatives, nullptr, &half);
    return half;
}

void BM_BinanceBookTicker(benchmark::State& state) {
    for (auto _ : state) {
        auto half = binance_futures_half(binance_book_ticker);
        if (!half) state.SkipWithError("book ticker did not decode");
        benchmark::DoNotOptimize(half);
    }
}
BENCHMARK(BM_BinanceBookTicker);

void BM_BinanceFuturesTicker(benchmark::State& state) {
    for (auto _ : state) {
        auto half = binance_futures_half(binance_futures_ticker);
        if (!half) state.SkipWithError("ticker did not decode");
        benchmark::DoNotOptimize(half);
    }
}
BENCHMARK(BM_BinanceFuturesTicker);

// A signed cancel: the query, the signed text with window and timestamp, HMAC-SHA256 in hex, the
// URL and the one header.
void BM_BinanceSignedRequest(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::binance::BinanceEndpoints> setup;
    // The venue confirms a cancel with the cancelled order's object.
    setup.transport = std::make_unique<InstantTransport>(
        R"({"symbol":"BTCUSDT","origClientOrderId":"myOrder1","orderId":28,"orderListId":-1,)"
        R"("clientOrderId":"cancelMyOrder1","transactTime":1684804350068,"price":"2.00000000",)"
        R"("origQty":"1.00000000","executedQty":"0.00000000","cummulativeQuoteQty":"0.00000000",)"
        R"("status":"CANCELED","timeInForce":"GTC","type":"LIMIT","side":"BUY","selfTradePreventionMode":"NONE"})");
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = exchanges::binance::make_binance_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("vmPUZE6mv9SD5VNHk4HlWFsOr6aKE2zvsw0MuIgwCIPy6utIco14y7Ju91duEh8A"),
                               exchanges::SecretString("NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j")));
    const model::Symbol market{"BTC", "USDT"};
    for (auto _ : state) {
        auto cancelled = adapter->cancel_order(market, "28");
        if (!cancelled) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_BinanceSignedRequest);

// ---- Bybit ------------------------------------------------------------------------------------

const exchanges::SymbolMap& bybit_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTCUSDT", {"BTC", "USDT"}}});
    return map;
}

const std::string bybit_trade =
    R"({"topic":"publicTrade.BTCUSDT","type":"snapshot","ts":1672304486868,"data":[{"T":1672304486865,"s":"BTCUSDT",)"
    R"("S":"Buy","v":"0.001","p":"16578.50","L":"PlusTick","i":"20f43950-d8dd-5b31-9112-a178eb6023af","BT":false}]})";

std::string bybit_delta() {
    std::string text = R"({"topic":"orderbook.50.BTCUSDT","type":"delta","ts":1687940967466,"data":{"s":"BTCUSDT","b":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"30247." + std::to_string(10 + i) + "\",\"30.02" + std::to_string(i) + "\"]";
    text += R"(],"a":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"30248." + std::to_string(10 + i) + "\",\"1.5" + std::to_string(i) + "\"]";
    return text + R"(],"u":177400507,"seq":66544703342},"cts":1687940967464})";
}

// What a poll does with a received public text.
void bybit_take(std::string_view text, std::vector<model::Event>& events) {
    static const exchanges::DerivativesWatch none;
    events.clear();
    exchanges::bybit::bybit_take_public_message(text, bybit_symbols(), none, events);
}

void BM_BybitTrade(benchmark::State& state) {
    std::vector<model::Event> events;
    for (auto _ : state) {
        bybit_take(bybit_trade, events);
        if (events.size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_BybitTrade);

void BM_BybitOrderbookDelta20(benchmark::State& state) {
    const std::string delta = bybit_delta();
    std::vector<model::Event> events;
    for (auto _ : state) {
        bybit_take(delta, events);
        if (events.size() != 1) state.SkipWithError("delta did not decode");
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_BybitOrderbookDelta20);

// The general reader alone, for comparison with the one-pass reading.
void BM_BybitTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto events = exchanges::bybit::bybit_decode_message(bybit_trade, bybit_symbols());
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BybitTradeGeneralReader);

void BM_BybitOrderbookDelta20GeneralReader(benchmark::State& state) {
    const std::string delta = bybit_delta();
    for (auto _ : state) {
        auto events = exchanges::bybit::bybit_decode_message(delta, bybit_symbols());
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BybitOrderbookDelta20GeneralReader);

// A signed cancel: the key-sorted body, the signed text with timestamp, key and window,
// HMAC-SHA256 in hex, the four headers and the type, and the reply envelope read back.
void BM_BybitSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::bybit::BybitEndpoints> setup;
    // The venue confirms a cancel with the order's ids.
    setup.transport = std::make_unique<InstantTransport>(
        R"({"retCode":0,"retMsg":"OK","result":{"orderId":"c6f055d9-7f21-4079-913d-e6523a9cfffa",)"
        R"("orderLinkId":"linear-004"},"retExtInfo":{},"time":1672217377164})");
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    exchanges::AdapterConfig config;
    config.market = model::MarketKind::UsdMFutures;
    auto adapter = exchanges::bybit::make_bybit_adapter(
        std::move(setup), config,
        exchanges::Credentials(exchanges::SecretString("XXXXXXXXXXXXXXXXXX"),
                               exchanges::SecretString("YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY")));
    const model::Symbol market{"BTC", "USDT"};
    for (auto _ : state) {
        auto cancelled = adapter->cancel_order(market, "c6f055d9-7f21-4079-913d-e6523a9cfffa");
        if (!cancelled) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_BybitSignedPost);

// ---- OKX --------------------------------------------------------------------------------------

const exchanges::SymbolMap& okx_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTC-USDT", {"BTC", "USDT"}}});
    return map;
}

const std::string okx_trades =
    R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","tradeId":"130639474",)"
    R"("px":"42219.9","sz":"0.12060306","side":"buy","ts":"1630048897897","count":"3"}]})";

std::string okx_books() {
    std::string text = R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":"update","data":[{"asks":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"8476." + std::to_string(10 + i) + "\",\"4" + std::to_string(i) + "\",\"0\",\"1\"]";
    text += R"(],"bids":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"8475." + std::to_string(10 + i) + "\",\"2" + std::to_string(i) + "\",\"0\",\"1\"]";
    return text + R"(],"ts":"1597026383085","checksum":-855196043,"prevSeqId":123456,"seqId":123457}]})";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::vector<model::Event> okx_decode(std::string_view text) {
    if (auto events = exchanges::okx::okx_scan_hot_message(text, okx_symbols())) return std::move(*events);
    static const exchanges::DerivativesWatch none;
    auto decoded = exchanges::okx::okx_decode_message(text, okx_symbols(), none);
    return decoded ? std::move(*decoded) : std::vector<model::Event>{};
}

void BM_OkxTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = okx_decode(okx_trades);
        if (events.size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_OkxTrade);

void BM_OkxBooksUpdate20(benchmark::State& state) {
    const std::string books = okx_books();
    for (auto _ : state) {
        auto events = okx_decode(books);
        if (events.size() != 1) state.SkipWithError("books update did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_OkxBooksUpdate20);

// The general reader alone, for comparison with the one-pass reading.
void BM_OkxTradeGeneralReader(benchmark::State& state) {
    const exchanges::DerivativesWatch none;
    for (auto _ : state) {
        auto events = exchanges::okx::okx_decode_message(okx_trades, okx_symbols(), none);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_OkxTradeGeneralReader);

void BM_OkxBooksUpdate20GeneralReader(benchmark::State& state) {
    const std::string books = okx_books();
    const exchanges::DerivativesWatch none;
    for (auto _ : state) {
        auto events = exchanges::okx::okx_decode_message(books, okx_symbols(), none);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_OkxBooksUpdate20GeneralReader);

// A signed cancel: the timestamp text, the prehash with its JSON body, HMAC-SHA256 in Base64 and
// the four headers.
void BM_OkxSignedRequest(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::okx::OkxEndpoints> setup;
    // The venue confirms a cancel with the order's row and its code "0".
    setup.transport = std::make_unique<InstantTransport>(
        R"({"code":"0","msg":"","data":[{"clOrdId":"","ordId":"590908157585625111","ts":"1695190491421",)"
        R"("sCode":"0","sMsg":""}]})");
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::okx::make_okx_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("okx-test-key-8d0f1c2a"),
                               exchanges::SecretString("S3CR3T-6b1e0f4a9c7d2e5f8a0b3c6d9e2f5a8b"),
                               exchanges::SecretString("pass phrase!")));
    const model::Symbol market{"BTC", "USDT"};
    for (auto _ : state) {
        auto cancelled = adapter->cancel_order(market, "590908157585625111");
        if (!cancelled) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_OkxSignedRequest);

// ---- KuCoin -----------------------------------------------------------------------------------

const exchanges::SymbolMap& kucoin_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTC-USDT", {"BTC", "USDT"}}});
    return map;
}

const std::string kucoin_match =
    R"({"type":"message","topic":"/market/match:BTC-USDT","subject":"trade.l3match","data":{"sequence":"1545896669145",)"
    R"("type":"match","symbol":"BTC-USDT","side":"buy","price":"16500.10","size":"0.250",)"
    R"("tradeId":"5c24c5da03aa673885cd67aa","takerOrderId":"5c24c5d903aa6772d55b371e",)"
    R"("makerOrderId":"5c2187d003aa677bd09d5c93","time":"1545913818099"}})";

// 20 changes: 10 bids and 10 asks, each row price, size and sequence.
std::string kucoin_level2() {
    std::string text = R"({"type":"message","topic":"/market/level2:BTC-USDT","subject":"trade.l2update","data":{"changes":{"asks":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"16501." + std::to_string(10 + i) + "\",\"1.5" + std::to_string(i) +
                "\",\"" + std::to_string(14103845 + i) + "\"]";
    text += R"(],"bids":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"16500." + std::to_string(10 + i) + "\",\"0.25" + std::to_string(i) +
                "\",\"" + std::to_string(14103855 + i) + "\"]";
    return text + R"(]},"sequenceEnd":14103864,"sequenceStart":14103845,"symbol":"BTC-USDT","time":1663747970273}})";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<model::Event> kucoin_decode(std::string_view text) {
    if (auto event = exchanges::kucoin::kucoin_scan_hot_message(text, kucoin_symbols())) return event;
    static const exchanges::DerivativesWatch watch;
    auto decoded = exchanges::kucoin::kucoin_decode_message(text, kucoin_symbols(), watch);
    return decoded ? std::move(*decoded) : std::nullopt;
}

void BM_KucoinMatch(benchmark::State& state) {
    for (auto _ : state) {
        auto event = kucoin_decode(kucoin_match);
        if (!event) state.SkipWithError("match did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_KucoinMatch);

void BM_KucoinLevel2Changes20(benchmark::State& state) {
    const std::string level2 = kucoin_level2();
    for (auto _ : state) {
        auto event = kucoin_decode(level2);
        if (!event) state.SkipWithError("level2 message did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_KucoinLevel2Changes20);

// A signed POST: a limit order's checks, its client id and JSON body, the two HMAC-SHA256
// signatures (request and passphrase) in Base64, the six headers, and the reading of the reply.
void BM_KucoinSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::kucoin::KucoinEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(R"({"code":"200000","data":{"orderId":"5bd6e9286d99522a52e458de"}})");
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = exchanges::kucoin::make_kucoin_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("6464e7b0c0f1a20001a2b3c4"),
                               exchanges::SecretString("5e8d4f6a-2b1c-4e7a-9f3d-0a1b2c3d4e5f"),
                               exchanges::SecretString("tarvex-pass")));
    exchanges::OrderRequest order;
    order.symbol = {"BTC", "USDT"};
    order.order_type = model::OrderType::Limit;
    order.quantity = *model::Decimal::parse("1.5");
    order.price = *model::Decimal::parse("300.1");
    for (auto _ : state) {
        auto placed = adapter->place_order(order);
        if (!placed) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_KucoinSignedPost);

// ---- Bitget -----------------------------------------------------------------------------------

const exchanges::SymbolMap& bitget_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTCUSDT", {"BTC", "USDT"}}});
    return map;
}

const std::string bitget_trade =
    R"({"action":"snapshot","arg":{"instType":"SPOT","channel":"trade","instId":"BTCUSDT"},"data":[{"ts":"1695709835822",)"
    R"("price":"26293.4","size":"0.0013","side":"buy","tradeId":"1000000000"}],"ts":1695709835822})";

// Ten levels a side, with `numbers` after them: the checksum of the form the venue sent until
// 2026-05 by default.
std::string bitget_books(std::string_view numbers = R"("checksum":0,"seq":123)") {
    std::string text = R"({"action":"update","arg":{"instType":"SPOT","channel":"books","instId":"BTCUSDT"},"data":[{"asks":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"26274." + std::to_string(10 + i) + "\",\"0.00" + std::to_string(i + 1) + "\"]";
    text += R"(],"bids":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + "[\"26273." + std::to_string(10 + i) + "\",\"1.5" + std::to_string(i) + "\"]";
    return text + "]," + std::string(numbers) + R"(,"ts":"1695710946294"}],"ts":1695710946294})";
}
// The form the venue sends today: no checksum, the book's "seq" and the one before, "pseq", here
// the coin-margined ones past 2^53.
const std::string bitget_numbered_books = bitget_books(R"("seq":1483653649791156272,"pseq":1483653649371725838)");

// What a poll does with a received text: the one-pass reading, else the general reader.
std::vector<model::Event> bitget_decode(std::string_view text) {
    if (auto events = exchanges::bitget::bitget_scan_hot_message(text, bitget_symbols())) return std::move(*events);
    static const exchanges::DerivativesWatch watch;
    auto decoded = exchanges::bitget::bitget_decode_message(text, bitget_symbols(), watch);
    return decoded ? std::move(*decoded) : std::vector<model::Event>{};
}

void BM_BitgetTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = bitget_decode(bitget_trade);
        if (events.size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetTrade);

void BM_BitgetBooks20(benchmark::State& state) {
    const std::string books = bitget_books();
    for (auto _ : state) {
        auto events = bitget_decode(books);
        if (events.size() != 1) state.SkipWithError("books message did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetBooks20);

void BM_BitgetBooks20Numbered(benchmark::State& state) {
    for (auto _ : state) {
        auto events = bitget_decode(bitget_numbered_books);
        if (events.size() != 1) state.SkipWithError("books message did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetBooks20Numbered);

// The general reader alone, for comparison with the one-pass reading.
void BM_BitgetTradeGeneralReader(benchmark::State& state) {
    const exchanges::DerivativesWatch watch;
    for (auto _ : state) {
        auto events = exchanges::bitget::bitget_decode_message(bitget_trade, bitget_symbols(), watch);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetTradeGeneralReader);

void BM_BitgetBooks20GeneralReader(benchmark::State& state) {
    const std::string books = bitget_books();
    const exchanges::DerivativesWatch watch;
    for (auto _ : state) {
        auto events = exchanges::bitget::bitget_decode_message(books, bitget_symbols(), watch);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetBooks20GeneralReader);

void BM_BitgetBooks20NumberedGeneralReader(benchmark::State& state) {
    const exchanges::DerivativesWatch watch;
    for (auto _ : state) {
        auto events = exchanges::bitget::bitget_decode_message(bitget_numbered_books, bitget_symbols(), watch);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_BitgetBooks20NumberedGeneralReader);

// A connection that hands out the texts queued on it, for a poll through the adapter.
struct QueuedTexts {
    std::deque<std::string> incoming;
};

class QueuedConnection final : public net::WsConnection {
public:
    explicit QueuedConnection(std::shared_ptr<QueuedTexts> texts) : texts_(std::move(texts)) {}
    std::expected<void, model::ExchangeError> send(std::string_view) override { return {}; }
    std::expected<void, model::ExchangeError> send_ping() override { return {}; }
    net::WsReceived recv() override {
        if (texts_->incoming.empty()) return std::optional<std::string>{};
        std::string text = std::move(texts_->incoming.front());
        texts_->incoming.pop_front();
        return std::optional<std::string>{std::move(text)};
    }
    bool is_open() const override { return true; }
    std::expected<void, model::ExchangeError> close() override { return {}; }
    bool has_delivered() const override { return true; }

private:
    std::shared_ptr<QueuedTexts> texts_;
};

class QueuedConnector final : public net::WsConnector {
public:
    explicit QueuedConnector(std::shared_ptr<QueuedTexts> texts) : texts_(std::move(texts)) {}
    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view) override {
        return std::make_unique<QueuedConnection>(texts_);
    }

private:
    std::shared_ptr<QueuedTexts> texts_;
};

// Writes `value` over the `width` digits of `text` that start at `at`.
void write_digits(std::string& text, size_t at, size_t width, uint64_t value) {
    for (size_t i = width; i-- > 0; value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
}

// One "books" update through a poll of the adapter, on a book of 50 levels a side: the one-pass
// reading, the venue's numbering followed, and with `checksums` (the form the venue sent until
// 2026-05) the book kept for the checksum taking the change and the checksum of its 25 best levels
// a side compared with the venue's. The updates set one bid's size back and forth, each numbered
// after the one before (and with its true checksum), so every poll gives its delta.
void bitget_update_through_the_poll(benchmark::State& state, bool checksums) {
    auto texts = std::make_shared<QueuedTexts>();
    exchanges::AdapterSetup<exchanges::bitget::BitgetEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>();
    setup.connector = std::make_unique<QueuedConnector>(texts);
    setup.clock = [] { return uint64_t{1'695'710'946'294}; };
    auto adapter = exchanges::bitget::make_bitget_adapter(std::move(setup), exchanges::AdapterConfig{}, std::nullopt);
    if (!adapter->subscribe_order_book({"BTC", "USDT"})) return state.SkipWithError("subscription failed");

    std::vector<model::BookLevel> bids, asks;
    for (int i = 0; i < 50; ++i) {
        bids.push_back({*model::Decimal::parse("26273." + std::to_string(99 - i)), *model::Decimal::parse("1.5000")});
        asks.push_back({*model::Decimal::parse("26274." + std::to_string(10 + i)), *model::Decimal::parse("0.0100")});
    }
    const auto rows = [](const std::vector<model::BookLevel>& levels) {
        std::string out = "[";
        for (const model::BookLevel& level : levels)
            out += (out.size() > 1 ? ",[\"" : "[\"") + level.price.to_string() + "\",\"" + level.quantity.to_string() + "\"]";
        return out + "]";
    };
    // Twelve digits each, as the captured USDT-futures numbers have; the first is the snapshot's.
    constexpr uint64_t first_seq = 427'583'461'144;
    constexpr size_t seq_digits = 12;
    std::string scratch;
    const auto message = [&](std::string_view action, const std::string& bid_rows, const std::string& ask_rows) {
        const std::string numbers =
            checksums ? R"("checksum":)" + std::to_string(exchanges::bitget::bitget_book_checksum(bids, asks, scratch)) +
                            R"(,"seq":)" + std::to_string(first_seq)
                      : R"("seq":)" + std::to_string(first_seq) + R"(,"pseq":)" +
                            (action == "snapshot" ? "0" : std::to_string(first_seq));
        return R"({"action":")" + std::string(action) + R"(","arg":{"instType":"SPOT","channel":"books","instId":"BTCUSDT"},)"
               R"("data":[{"asks":)" + ask_rows + R"(,"bids":)" + bid_rows + "," + numbers +
               R"(,"ts":"1695710946294"}],"ts":1695710946294})";
    };
    texts->incoming.push_back(message("snapshot", rows(bids), rows(asks)));
    if (adapter->poll_events().size() != 1) return state.SkipWithError("snapshot was not taken");
    std::string updates[2];
    for (int i = 0; i < 2; ++i) {
        bids[3].quantity = *model::Decimal::parse(i == 0 ? "2.5000" : "1.5000");
        updates[i] = message("update", rows({bids[3]}), "[]");
    }
    const size_t seq_at = updates[0].find(R"("seq":)") + 6;
    const size_t pseq_at = checksums ? 0 : updates[0].find(R"("pseq":)") + 7;
    uint64_t seq = first_seq;
    size_t at = 0;
    for (auto _ : state) {
        std::string& update = updates[at++ & 1];
        if (!checksums) write_digits(update, pseq_at, seq_digits, seq);
        write_digits(update, seq_at, seq_digits, ++seq);
        texts->incoming.push_back(update);
        auto events = adapter->poll_events();
        if (events.size() != 1 || events[0].kind() != model::EventKind::BookDelta)
            state.SkipWithError("update did not follow the book");
        benchmark::DoNotOptimize(events.data());
    }
}

void BM_BitgetBooksUpdateThroughThePoll(benchmark::State& state) { bitget_update_through_the_poll(state, true); }
BENCHMARK(BM_BitgetBooksUpdateThroughThePoll);

void BM_BitgetBooksNumberedUpdateThroughThePoll(benchmark::State& state) { bitget_update_through_the_poll(state, false); }
BENCHMARK(BM_BitgetBooksNumberedUpdateThroughThePoll);

// A signed POST: a limit order's checks and JSON body, the timestamp text, HMAC-SHA256 in
// Base64, the six headers, and the reading of the reply.
void BM_BitgetSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::bitget::BitgetEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"code":"00000","msg":"success","requestTime":1695806875837,"data":{"orderId":"1001","clientOid":""}})");
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::bitget::make_bitget_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("bg_7c1e9f04d2a84b6e"),
                               exchanges::SecretString("b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1"),
                               exchanges::SecretString("tarvex pass 1")));
    exchanges::OrderRequest order;
    order.symbol = {"BTC", "USDT"};
    order.order_type = model::OrderType::Limit;
    order.quantity = *model::Decimal::parse("1.5");
    order.price = *model::Decimal::parse("300.1");
    for (auto _ : state) {
        auto placed = adapter->place_order(order);
        if (!placed) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_BitgetSignedPost);

// ---- HTX --------------------------------------------------------------------------------------

const exchanges::SymbolMap& htx_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"btcusdt", {"BTC", "USDT"}}});
    return map;
}

// As the venue sends them, numbers and all; the stream inflates the gzip frames before this.
const std::string htx_trade =
    R"({"ch":"market.btcusdt.trade.detail","ts":1630994963175,"tick":{"id":137005445109,"ts":1630994963173,"data":[)"
    R"({"id":137005445109359286410323766,"ts":1630994963173,"tradeId":102523573486,"amount":0.006754,"price":52648.62,"direction":"buy"}]}})";

std::string htx_depth() {
    std::string text = R"({"ch":"market.btcusdt.depth.step0","ts":1630983549503,"tick":{"bids":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[52690." + std::to_string(69 - i) + ",0.3628" + std::to_string(i) + "]";
    text += R"(],"asks":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[52690." + std::to_string(70 + i) + ",1.372" + std::to_string(i) + "]";
    return text + R"(],"version":138428334960,"ts":1630983549500}})";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<std::vector<model::Event>> htx_decode(std::string_view text) {
    if (auto events = exchanges::htx::htx_scan_hot_message(text, htx_symbols())) return events;
    auto decoded = exchanges::htx::htx_decode_message(text, htx_symbols());
    return decoded ? std::optional(std::move(*decoded)) : std::nullopt;
}

void BM_HtxTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = htx_decode(htx_trade);
        if (!events || events->size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_HtxTrade);

void BM_HtxDepth20(benchmark::State& state) {
    const std::string depth = htx_depth();
    for (auto _ : state) {
        auto events = htx_decode(depth);
        if (!events || events->size() != 1) state.SkipWithError("depth did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_HtxDepth20);

// The general reader alone, for comparison with the one-pass reading.
void BM_HtxTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto events = exchanges::htx::htx_decode_message(htx_trade, htx_symbols());
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_HtxTradeGeneralReader);

void BM_HtxDepth20GeneralReader(benchmark::State& state) {
    const std::string depth = htx_depth();
    for (auto _ : state) {
        auto events = exchanges::htx::htx_decode_message(depth, htx_symbols());
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_HtxDepth20GeneralReader);

// A signed GET of one spot order: the timestamp text, the sorted and encoded query, HMAC-SHA256
// over the four signing lines in Base64, percent-encoded into the URL, and the reading of the
// reply's order row.
void BM_HtxSignedGet(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::htx::HtxEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"status":"ok","data":{"id":59378,"symbol":"ethusdt","account-id":100009,"amount":"10.1","price":"100.1",)"
        R"("created-at":1494901162595,"type":"buy-limit","field-amount":"10.1","state":"partial-filled"}})");
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::htx::make_htx_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("htx-test-key-5e1d"), exchanges::SecretString("htx-secret-9a8b7c6d")));
    const model::Symbol market{"ETH", "USDT"};
    for (auto _ : state) {
        auto order = adapter->query_order(market, "59378");
        if (!order) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_HtxSignedGet);

// ---- Gate -------------------------------------------------------------------------------------

const exchanges::SymbolMap& gate_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTC_USDT", {"BTC", "USDT"}}});
    return map;
}

const std::string gate_spot_trade =
    R"({"time":1606292218,"time_ms":1606292218231,"channel":"spot.trades","event":"update","result":{"id":309143071,)"
    R"("create_time":1606292218,"create_time_ms":"1606292218213","side":"sell","currency_pair":"BTC_USDT",)"
    R"("amount":"16.4700000000","price":"0.4705000000","range":"2390902-2390902"}})";

// 20 levels: 10 bids and 10 asks, each a price text and a signed size in contracts.
std::string gate_futures_book() {
    std::string text = R"({"time":1615366381,"time_ms":1615366381123,"channel":"futures.order_book_update","event":"update",)"
                       R"("result":{"t":1615366381417,"s":"BTC_USDT","U":2517661101,"u":2517661120,"b":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + R"({"p":"54672.)" + std::to_string(10 + i) + R"(","s":)" + std::to_string(95 + i) + "}";
    text += R"(],"a":[)";
    for (int i = 0; i < 10; ++i)
        text += std::string(i ? "," : "") + R"({"p":"54743.)" + std::to_string(10 + i) + R"(","s":)" + std::to_string(3 + i) + "}";
    return text + "]}}";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::vector<model::Event> gate_decode(std::string_view text) {
    if (auto event = exchanges::gate::gate_scan_hot_message(text, gate_symbols())) {
        std::vector<model::Event> events;
        events.push_back(std::move(*event));
        return events;
    }
    static const exchanges::DerivativesWatch watch;
    auto decoded = exchanges::gate::gate_decode_message(text, gate_symbols(), watch);
    return decoded ? std::move(*decoded) : std::vector<model::Event>{};
}

void BM_GateSpotTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = gate_decode(gate_spot_trade);
        if (events.size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_GateSpotTrade);

void BM_GateFuturesBook20(benchmark::State& state) {
    const std::string book = gate_futures_book();
    for (auto _ : state) {
        auto events = gate_decode(book);
        if (events.size() != 1) state.SkipWithError("book update did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_GateFuturesBook20);

void BM_GateSpotBookUpdate20(benchmark::State& state) {
    const std::string book = gate_spot_book();
    for (auto _ : state) {
        auto events = gate_decode(book);
        if (events.size() != 1) state.SkipWithError("book update did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_GateSpotBookUpdate20);

// A signed POST: a spot limit order's checks and JSON body, the SHA-512 of the body and the
// HMAC-SHA512 of the five lines in hex, the four headers, and the reading of the reply's order.
void BM_GateSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::gate::GateEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"id":"12332324","text":"t-123456","create_time":"1605175244","currency_pair":"BTC_USDT","status":"open",)"
        R"("type":"limit","account":"spot","side":"buy","amount":"1.5","price":"300.1","time_in_force":"gtc","left":"1.5"})");
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::gate::make_gate_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("gate-test-key-3f2a"), exchanges::SecretString("gate-secret-7b6c5d4e")));
    exchanges::OrderRequest order;
    order.symbol = {"BTC", "USDT"};
    order.order_type = model::OrderType::Limit;
    order.quantity = *model::Decimal::parse("1.5");
    order.price = *model::Decimal::parse("300.1");
    order.client_order_id = "123456";
    for (auto _ : state) {
        auto placed = adapter->place_order(order);
        if (!placed) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_GateSignedPost);
// ---- Coinbase ---------------------------------------------------------------------------------
// Goals: a market_trades message under 1 us, an l2_data message of 20 updates under 3 us, a REST
// request with its ES256 token (the key read from its PEM text, RFC 6979 nonce, signature) under
// 100 us.

const std::string coinbase_trade =
    R"({"channel":"market_trades","client_id":"","timestamp":"2023-02-09T20:19:35.39625135Z","sequence_num":0,"events":[)"
    R"({"type":"update","trades":[{"trade_id":"000000000","product_id":"BTC-USD","price":"21921.73","size":"0.06317902",)"
    R"("side":"SELL","time":"2019-08-14T20:42:27.265Z"}]}]})";

std::string coinbase_l2_data() {
    std::string text =
        R"({"channel":"l2_data","client_id":"","timestamp":"2023-02-09T20:32:50.714964855Z","sequence_num":4,"events":[)"
        R"({"type":"update","product_id":"BTC-USD","updates":[)";
    for (int i = 0; i < 20; ++i) {
        const bool bid = i < 10;
        text += std::string(i ? "," : "") + R"({"side":")" + (bid ? "bid" : "offer") +
                R"(","event_time":"2023-02-09T20:32:50.714964855Z","price_level":"21921.)" + std::to_string(bid ? 73 - i : 74 + i) +
                R"(","new_quantity":"0.0631790)" + std::to_string(i % 10) + R"("})";
    }
    return text + "]}]}";
}

std::optional<std::vector<model::Event>> coinbase_decode(std::string_view text) {
    if (auto events = exchanges::coinbase::coinbase_scan_hot_message(text)) return events;
    auto decoded = exchanges::coinbase::coinbase_decode_message(text);
    return decoded ? std::optional(std::move(*decoded)) : std::nullopt;
}

void BM_CoinbaseTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = coinbase_decode(coinbase_trade);
        if (!events || events->size() != 1) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_CoinbaseTrade);

void BM_CoinbaseL2Data20(benchmark::State& state) {
    const std::string l2_data = coinbase_l2_data();
    for (auto _ : state) {
        auto events = coinbase_decode(l2_data);
        if (!events || events->size() != 1) state.SkipWithError("l2_data did not decode");
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_CoinbaseL2Data20);

// The general reader alone, for comparison with the one-pass reading.
void BM_CoinbaseTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto events = exchanges::coinbase::coinbase_decode_message(coinbase_trade);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_CoinbaseTradeGeneralReader);

void BM_CoinbaseL2Data20GeneralReader(benchmark::State& state) {
    const std::string l2_data = coinbase_l2_data();
    for (auto _ : state) {
        auto events = exchanges::coinbase::coinbase_decode_message(l2_data);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_CoinbaseL2Data20GeneralReader);

// One signed GET of the accounts: the key read from its PEM text, the header and claims, the
// RFC 6979 nonce and the ECDSA signature, the request, and the reading of a short reply.
void BM_CoinbaseRestToken(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::coinbase::CoinbaseEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"accounts":[{"currency":"BTC","available_balance":{"value":"1.23"},"hold":{"value":"0.5"}}]})");
    setup.clock = [] { return uint64_t{1'709'622'489'012}; };
    auto adapter = exchanges::coinbase::make_coinbase_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("organizations/org-1/apiKeys/key-1"), exchanges::SecretString(""),
                               std::nullopt,
                               exchanges::SecretString("-----BEGIN PRIVATE KEY-----\n"
                                                       "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgya+p2EW6dRZrXCFX\n"
                                                       "Z7HWk05Qw9s26JsSe4piKxIPZyGhRANCAARg/tS6JVqdMclh63TGNW1owEm4kjth\n"
                                                       "+mzmaWIuYPKftnkD/hAIuLyZpBrp6VYovGTy8bIMLX6fUXejwpTURiKZ\n"
                                                       "-----END PRIVATE KEY-----\n")));
    for (auto _ : state) {
        auto balances = adapter->balances();
        if (!balances) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(balances);
    }
}
BENCHMARK(BM_CoinbaseRestToken);

// ---- Kraken -----------------------------------------------------------------------------------

const exchanges::SymbolMap& kraken_products() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"PF_XBTUSD", {"BTC", "USD"}}});
    return map;
}

// Spot WebSocket v2 texts as the venue sends them, numbers and all.
const std::string kraken_trade =
    R"({"channel":"trade","type":"update","data":[{"symbol":"BTC/USD","side":"buy","price":42000.5,"qty":0.00251,)"
    R"("ord_type":"market","trade_id":74256489,"timestamp":"2023-09-25T07:48:36.925533Z"}]})";

std::string kraken_book20() {
    std::string bids, asks;
    for (int i = 0; i < 10; ++i) {
        const std::string sep = i == 0 ? "" : ",";
        bids += sep + R"({"price":4199)" + std::to_string(i) + R"(.5,"qty":0.)" + std::to_string(i + 1) + "25}";
        asks += sep + R"({"price":4201)" + std::to_string(i) + R"(.5,"qty":1.)" + std::to_string(i) + "5}";
    }
    return R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[)" + bids + R"(],"asks":[)" + asks +
           R"(],"checksum":3310070434,"timestamp":"2023-10-06T17:35:55.440295Z"}]})";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<std::vector<model::Event>> kraken_decode(std::string_view text) {
    if (auto events = exchanges::kraken::kraken_scan_hot_message(text)) return events;
    static const exchanges::DerivativesWatch feeds;
    auto decoded = exchanges::kraken::kraken_decode_message(text, kraken_products(), feeds);
    return decoded ? std::optional<std::vector<model::Event>>(std::move(*decoded)) : std::nullopt;
}

void BM_KrakenTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto events = kraken_decode(kraken_trade);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_KrakenTrade);

void BM_KrakenBook20(benchmark::State& state) {
    const std::string book = kraken_book20();
    for (auto _ : state) {
        auto events = kraken_decode(book);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_KrakenBook20);

// The general reader alone, for comparison with the one-pass reading.
void BM_KrakenTradeGeneralReader(benchmark::State& state) {
    const exchanges::DerivativesWatch feeds;
    for (auto _ : state) {
        auto events = exchanges::kraken::kraken_decode_message(kraken_trade, kraken_products(), feeds);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_KrakenTradeGeneralReader);

void BM_KrakenBook20GeneralReader(benchmark::State& state) {
    const std::string book = kraken_book20();
    const exchanges::DerivativesWatch feeds;
    for (auto _ : state) {
        auto events = exchanges::kraken::kraken_decode_message(book, kraken_products(), feeds);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_KrakenBook20GeneralReader);

// A signed spot POST of one order query: the nonce, the form body, SHA-256 of nonce and body,
// HMAC-SHA512 under the decoded secret in Base64, the three headers, and the reading of the
// reply's order.
void BM_KrakenSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::kraken::KrakenEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"error":[],"result":{"OQCLML-BW3P3-BUCMWZ":{"status":"open","vol":"2","vol_exec":"0.5","price":"0",)"
        R"("descr":{"type":"buy","ordertype":"limit","price":"100.5","pair":"XBTUSD"}}}})");
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = exchanges::kraken::make_kraken_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("kraken-test-key"),
                               exchanges::SecretString("a3Jha2VuLXRlc3Qtc2VjcmV0LTAxMjM0NTY3ODk=")));
    const model::Symbol market{"BTC", "USD"};
    for (auto _ : state) {
        auto order = adapter->query_order(market, "OQCLML-BW3P3-BUCMWZ");
        if (!order) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_KrakenSignedPost);

// ---- Upbit ------------------------------------------------------------------------------------
// Goals: one trade message under 1 us, one orderbook message of 15 units under 3 us, one signed
// POST with its token under 5 us.

// As the venue sends them, numbers and all; the stream hands binary frames over as text.
const std::string upbit_trade =
    R"({"type":"trade","code":"KRW-BTC","timestamp":1676965262177,"trade_date":"2023-02-21","trade_time":"07:41:02",)"
    R"("trade_timestamp":1676965262139,"trade_price":31883000.0,"trade_volume":0.03339127,"ask_bid":"BID",)"
    R"("prev_closing_price":31856000.00000000,"change":"RISE","change_price":27000.00000000,)"
    R"("sequential_id":1676965262139000,"stream_type":"REALTIME"})";

std::string upbit_orderbook() {
    std::string text = R"({"type":"orderbook","code":"KRW-BTC","timestamp":1676965262225,"total_ask_size":4.79158413,)"
                       R"("total_bid_size":2.65609625,"orderbook_units":[)";
    for (int i = 0; i < 15; ++i)
        text += std::string(i ? "," : "") + R"({"ask_price":)" + std::to_string(31883000 + 1000 * i) + R"(.0,"bid_price":)" +
                std::to_string(31880000 - 1000 * i) + R"(.0,"ask_size":0.0211)" + std::to_string(i) + R"(,"bid_size":0.1234)" +
                std::to_string(i) + "}";
    return text + R"(],"stream_type":"REALTIME","level":0})";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<model::Event> upbit_decode(std::string_view text) {
    if (auto event = exchanges::upbit::upbit_scan_hot_message(text)) return event;
    return exchanges::upbit::upbit_decode_message(text);
}

void BM_UpbitTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto event = upbit_decode(upbit_trade);
        if (!event) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_UpbitTrade);

void BM_UpbitOrderbook15(benchmark::State& state) {
    const std::string orderbook = upbit_orderbook();
    for (auto _ : state) {
        auto event = upbit_decode(orderbook);
        if (!event) state.SkipWithError("orderbook did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_UpbitOrderbook15);

// The general reader alone, for comparison with the one-pass reading.
void BM_UpbitTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto event = exchanges::upbit::upbit_decode_message(upbit_trade);
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_UpbitTradeGeneralReader);

void BM_UpbitOrderbook15GeneralReader(benchmark::State& state) {
    const std::string orderbook = upbit_orderbook();
    for (auto _ : state) {
        auto event = exchanges::upbit::upbit_decode_message(orderbook);
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_UpbitOrderbook15GeneralReader);

// A signed POST of a limit order: the JSON body and the text its SHA-512 hash covers, the nonce,
// the claims, the HS512 token in URL-safe Base64, and the reading of the reply's order.
void BM_UpbitSignedPost(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::upbit::UpbitEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(
        R"({"uuid":"cdd92199-2897-4e14-9448-f923320408ad","side":"bid","ord_type":"limit","price":"100.0",)"
        R"("state":"wait","market":"KRW-BTC","volume":"1.5","executed_volume":"0.0","identifier":"c-1"})");
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = exchanges::upbit::make_upbit_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("upbit-access-key-7f3a"), exchanges::SecretString("upbit-secret-key-2b9c41")));
    exchanges::OrderRequest limit;
    limit.symbol = {"BTC", "KRW"};
    limit.order_type = model::OrderType::Limit;
    limit.quantity = *model::Decimal::parse("1.5");
    limit.price = *model::Decimal::parse("100");
    limit.client_order_id = "c-1";
    for (auto _ : state) {
        auto order = adapter->place_order(limit);
        if (!order) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_UpbitSignedPost);

// ---- Dense replies and messages ---------------------------------------------------------------
// A reply and a stream message of little but small numbers, in a member the venue does not read,
// through the general reader of the venues that read theirs as documents (Kraken's envelope,
// Coinbase's stream decoder), which build only the members their callers read. Goal: time and memory in proportion to the text. `max_rss_mb` is the peak
// resident size of the process so far: run one benchmark at a time to read it.

// `head`, then "1,1,...,1" to about `bytes` bytes, then `tail`.
std::string dense_text(std::string_view head, std::string_view tail, size_t bytes) {
    std::string text(head);
    text.reserve(bytes + 64);
    text += '1';
    while (text.size() < bytes) text += ",1";
    text.append(tail);
    return text;  // moved out, so the peak holds the text once
}

void set_peak_memory(benchmark::State& state, size_t bytes) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["text_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_KrakenDenseReply60MiB(benchmark::State& state) {
    const std::string body = dense_text(R"({"error":[],"result":{"last":1,"pad":[)", "]}}", size_t{60} << 20);
    // The envelope read for a caller that reads nothing of the result (as a cancellation does).
    static constexpr model::KeptValue nothing{};
    for (auto _ : state) {
        auto result = exchanges::kraken::kraken_error(body, exchanges::kraken::KrakenInterface::Spot, &nothing);
        if (!result) state.SkipWithError("reply refused");
        benchmark::DoNotOptimize(result);
    }
    set_peak_memory(state, body.size());
}
BENCHMARK(BM_KrakenDenseReply60MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CoinbaseDenseMessage14MiB(benchmark::State& state) {
    const std::string text = dense_text(R"({"channel":"l2_data","events":[],"pad":[)", "]}", size_t{14} << 20);
    for (auto _ : state) {
        auto events = exchanges::coinbase::coinbase_decode_message(text);
        benchmark::DoNotOptimize(events);
    }
    set_peak_memory(state, text.size());
}
BENCHMARK(BM_CoinbaseDenseMessage14MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same through a venue's ticker, the dense member beside the ticker the reader needs: a
// reader that builds only the members it reads holds the text and little else.
template <class Endpoints, class Make>
void dense_ticker(benchmark::State& state, Make make, std::string body, model::Symbol symbol) {
    const size_t bytes = body.size();
    exchanges::AdapterSetup<Endpoints> setup;
    setup.transport = std::make_unique<InstantTransport>(std::move(body));
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = make(std::move(setup), exchanges::AdapterConfig{}, std::nullopt);
    for (auto _ : state) {
        auto ticker = adapter->ticker(symbol);
        if (!ticker) state.SkipWithError("ticker refused");
        benchmark::DoNotOptimize(ticker);
    }
    set_peak_memory(state, bytes);
}

void BM_GateDenseReply60MiB(benchmark::State& state) {
    dense_ticker<exchanges::gate::GateEndpoints>(
        state, exchanges::gate::make_gate_adapter,
        dense_text(R"([{"currency_pair":"BTC_USDT","last":"1","highest_bid":"1","lowest_ask":"1","base_volume":"1","pad":[)",
                   "]}]", size_t{60} << 20),
        {"BTC", "USDT"});
}
BENCHMARK(BM_GateDenseReply60MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HtxDenseReply60MiB(benchmark::State& state) {
    dense_ticker<exchanges::htx::HtxEndpoints>(
        state, exchanges::htx::make_htx_adapter,
        dense_text(R"({"status":"ok","ts":1,"tick":{"close":1,"bid":[1,1],"ask":[1,1],"amount":1},"pad":[)", "]}",
                   size_t{60} << 20),
        {"BTC", "USDT"});
}
BENCHMARK(BM_HtxDenseReply60MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpbitDenseReply60MiB(benchmark::State& state) {
    dense_ticker<exchanges::upbit::UpbitEndpoints>(
        state, exchanges::upbit::make_upbit_adapter,
        dense_text(R"([{"market":"KRW-BTC","trade_price":1,"acc_trade_volume_24h":1,"trade_timestamp":1,"pad":[)", "]}]",
                   size_t{60} << 20),
        {"BTC", "KRW"});
}
BENCHMARK(BM_UpbitDenseReply60MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KrakenDenseTicker60MiB(benchmark::State& state) {
    dense_ticker<exchanges::kraken::KrakenEndpoints>(
        state, exchanges::kraken::make_kraken_adapter,
        dense_text(R"({"error":[],"result":{"XXBTZUSD":{"a":["1"],"b":["1"],"c":["1"],"v":["1","1"]},"last":1,"pad":[)",
                   "]}}", size_t{60} << 20),
        {"BTC", "USD"});
}
BENCHMARK(BM_KrakenDenseTicker60MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
