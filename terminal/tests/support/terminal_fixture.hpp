#pragma once
// A terminal built from a configuration text, driven by command texts, with scripted sources
// added on demand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/scripted_source.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal::testing {

class TerminalFixture : public ::testing::Test {
protected:
    void build(std::string_view config) {
        auto created = Terminal::create(config);
        ASSERT_TRUE(created.has_value()) << created.error().display();
        terminal = std::make_unique<Terminal>(std::move(*created));
    }

    // A scripted source with the next id, appended like AddSource would.
    ScriptedSource& add_scripted() {
        auto source = std::make_unique<ScriptedSource>(terminal->next_source_id++);
        ScriptedSource& ref = *source;
        terminal->sources.push_back(std::move(source));
        return ref;
    }

    CommandResult run(std::string_view command) { return terminal->command(command); }

    // The command must succeed; its text is returned.
    std::string ok(std::string_view command) {
        auto result = run(command);
        EXPECT_TRUE(result.has_value()) << command << " -> " << result.error().display();
        return result ? *result : std::string();
    }

    // The command must fail; the display text is returned.
    std::string fails(std::string_view command) {
        auto result = run(command);
        EXPECT_FALSE(result.has_value()) << command;
        return result ? std::string() : result.error().display();
    }

    const SymbolState* state(uint32_t source, const model::Symbol& symbol) const {
        return terminal->find_state(source, symbol);
    }

    std::unique_ptr<Terminal> terminal;
};

}  // namespace tarvex::terminal::testing
