// Command texts against a built terminal: every text gives a frame, a reply or a TerminalError,
// never a crash, a throw or a leak. The first byte picks the terminal (one built from "{}", or
// one with a manual source whose market is subscribed); the rest is a series of commands, one
// per line, applied in order to the same terminal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarvex/terminal/terminal.hpp"

namespace {

using tarvex::terminal::Terminal;

Terminal build(bool manual) {
    auto built = Terminal::create(manual ? R"({"sources":["Manual"],"record":8})" : "{}");
    if (!built) __builtin_trap();
    if (manual && !built->command(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})")) __builtin_trap();
    return std::move(*built);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Terminal terminal = build((data[0] & 1) != 0);
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // At most a few dozen commands per input keeps each run short.
    for (int count = 0; count < 32 && !rest.empty(); ++count) {
        const size_t end = rest.find('\n');
        const std::string_view command = rest.substr(0, end);
        if (auto answer = terminal.command(command); !answer) (void)answer.error().display();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    (void)terminal.write_frame();
    return 0;
}
