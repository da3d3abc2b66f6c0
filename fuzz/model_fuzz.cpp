// Every text gives exactly one value or exactly one error: no crash, no throw, no leak. The
// quick dataset reader agrees with the general one, and a dataset read in full writes back to a
// text that reads to the same events.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarvex/model/canonical_events.hpp"
#include "tarvex/model/command.hpp"
#include "tarvex/model/config.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/quoted.hpp"
#include "tarvex/model/recording.hpp"
#include "tarvex/model/replay_dataset.hpp"
#include "tarvex/model/text_reader.hpp"
#include "tarvex/model/timeframe.hpp"

namespace {

using namespace tarvex::model;

// The written form of the events and their markets, which also shows every decimal's scale.
std::string written(const std::vector<MarketEvent>& events) {
    std::string out;
    for (const auto& [symbol, event] : events) {
        append_json(out, symbol);
        append_json(out, event);
    }
    return out;
}

void check_datasets(std::string_view text) {
    auto general = detail::read_events_in_general(text);
    if (auto quick = detail::read_canonical_events(text)) {
        if (!general || written(*quick) != written(*general)) __builtin_trap();
    }
    if (!general) {
        (void)read_replay_dataset(text);
        return;
    }
    std::vector<Event> events;
    for (auto& [symbol, event] : *general) events.push_back(event);
    auto again = read_replay_events(write_recording_json(events));
    if (!again || written(*again) != written(*general)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        TextReader in(text);
        if (auto v = in.read_buffered()) (void)in.finish();
    }
    {
        TextReader in(text);
        if (in.skip_value()) (void)in.finish();
    }
    {
        TextReader in(text);
        (void)in.read_decimal();
    }
    (void)Decimal::parse(text);
    (void)parse_timeframe(text);
    (void)quoted(text);

    (void)Config::from_json(text);
    {
        TextReader in(text);
        if (auto command = parse_command(in)) (void)in.finish();
    }
    check_datasets(text);
    return 0;
}
