// Scanning event texts into held values, and reading decimal texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/text_reader.hpp"

namespace {

using namespace tarvex::model;

// A JSON array of trade-like event objects of about `bytes` bytes.
std::string make_events(size_t bytes) {
    std::string text = "[";
    uint64_t i = 0;
    // The size is checked before each append, so the text ends past `bytes` by less than one
    // object plus the closing bracket.
    while (text.size() < bytes) {
        if (i) text += ',';
        text += R"({"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":")";
        // The fraction is not padded: i = 1 gives 50919.1 and i = 50 gives 50950.50, so the texts
        // vary in length.
        text += std::to_string(50000 + (i * 7919) % 1000) + "." + std::to_string(i % 100);
        text += R"(","qty":")" + std::to_string(i % 13) + ".0" + std::to_string(i % 7);
        text += R"(","side":")" + std::string(i % 2 ? "Buy" : "Sell") + R"(","ts":)" + std::to_string(1700000000000 + i) + "}";
        ++i;
    }
    text += "]";
    return text;
}

void BM_ScanEventArray(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the 52,428,800 bytes are built once, outside the timed loop.
    static const std::string text = make_events(50u << 20);
    for (auto _ : state) {
        TextReader in(text);
        auto value = in.read_buffered();
        if (!value) state.SkipWithError("scan failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanEventArray)->Unit(benchmark::kMillisecond);

void BM_ParseDecimalText(benchmark::State& state) {
    std::vector<std::string> texts;
    // Every text has five digits, a point and six digits, as i = 1 gives 10037.100013, so each
    // parse reads 12 characters.
    for (int i = 0; i < 1024; ++i)
        texts.push_back(std::to_string(10000 + i * 37) + "." + std::to_string(100000 + i * 13));
    size_t n = 0;
    for (auto _ : state) {
        // The mask wraps the index only because the count, 1024, is a power of two.
        auto d = Decimal::parse(texts[n++ & 1023]);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseDecimalText);

}  // namespace

BENCHMARK_MAIN();
