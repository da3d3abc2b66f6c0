// Every text gives exactly one value or exactly one error: no crash, no throw, no leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/quoted.hpp"
#include "tarvex/model/text_reader.hpp"
#include "tarvex/model/timeframe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace tarvex::model;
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
    return 0;
}
