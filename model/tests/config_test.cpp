// The whole configuration text: both forms, every default, and the positioned errors that the
// terminal shows inside "invalid config: {}".
#include <gtest/gtest.h>

#include "tarvex/model/config.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::model {
namespace config_test {

// A summary of the fields that differ between the cases.
std::string summary(const Config& c) {
    // Lists are reduced to their sizes, so a list with the right length and wrong contents gives
    // the same summary. The contents of the defaults are checked field by field in the first test.
    std::string out = "src=" + std::to_string(c.sources.size());
    out += " panels=" + std::to_string(c.layout.panels.size());
    out += " keys=" + std::to_string(c.layout.keybinds.bindings.size());
    out += " ind=" + std::to_string(c.indicators.size());
    out += " tf=" + std::to_string(c.timeframe);
    out += " prof=" + std::to_string(c.profiles.size());
    out += " bars=" + std::to_string(c.bars.size());
    // A dash stands for no recording, which keeps it apart from a recording capacity of 0.
    out += " rec=" + (c.record ? std::to_string(*c.record) : std::string("-"));
    out += " bf=" + std::to_string(c.backfill);
    return out;
}

// Gives the summary on success and the error's message on failure, so accepted and refused texts
// are compared in the same way.
std::string read(std::string_view text) {
    auto c = Config::from_json(text);
    return c ? summary(*c) : c.error().display();
}

// The summary when no key changes anything. A change to a default must also be made in the rows
// below, which spell the full summary again.
constexpr const char* kDefaults = "src=0 panels=5 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=- bf=200";

// An object without keys and an array without elements are both complete configurations. The last
// two texts add whitespace around and inside the brackets.
TEST(Config, EmptyObjectAndEmptyArrayGiveEveryDefault) {
    for (const char* text : {"{}", "[]", " \t\r\n{ }\n", "[\n]"}) {
        auto c = Config::from_json(text);
        // Stops the test on a failed parse, because c is dereferenced from here on.
        ASSERT_TRUE(c.has_value()) << text;
        EXPECT_TRUE(c->sources.empty());
        // The layout is compared with the function that supplies it, so this shows that the
        // default is used and not what it contains. The indicators are checked against literal
        // values as well.
        EXPECT_EQ(c->layout, default_layout());
        EXPECT_EQ(c->indicators, default_indicators());
        ASSERT_EQ(c->indicators.size(), 2u);
        EXPECT_EQ(c->indicators[0].kind, "Sma");
        EXPECT_EQ(c->indicators[0].params, std::vector<double>{20.0});
        EXPECT_EQ(c->indicators[1].kind, "Ema");
        EXPECT_EQ(c->indicators[1].params, std::vector<double>{50.0});
        // One minute in milliseconds.
        EXPECT_EQ(c->timeframe, 60000);
        EXPECT_TRUE(c->profiles.empty());
        EXPECT_TRUE(c->bars.empty());
        EXPECT_FALSE(c->record.has_value());
        EXPECT_EQ(c->backfill, 200u);
    }
}

TEST(Config, KeysAndDefaults) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The array form takes the values in a fixed order: sources, layout, indicators, timeframe,
    // profiles, bars, record, backfill. It may stop early, and the rest keep their defaults, as in
    // the row ending in "15s"; the last row fills all eight. Keys match by exact case, so
    // "timeFrame" is skipped as unknown and its 5 never reaches the timeframe. A null record
    // equals an absent one, while 0 is kept as a value.
    for (auto [text, expected] : {
             Case{R"({"timeframe":"5m"})", "src=0 panels=5 keys=22 ind=2 tf=300000 prof=0 bars=0 rec=- bf=200"},
             Case{R"({"backfill":0})", "src=0 panels=5 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=- bf=0"},
             Case{R"({"record":null})", kDefaults},
             Case{R"({"record":0})", "src=0 panels=5 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=0 bf=200"},
             Case{R"({"record":250001})", "src=0 panels=5 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=250001 bf=200"},
             Case{R"({"indicators":[]})", "src=0 panels=5 keys=22 ind=0 tf=60000 prof=0 bars=0 rec=- bf=200"},
             Case{R"({"profiles":[["Tpo"]],"bars":[["Renko",[10]],{"kind":"Range"}]})",
                  "src=0 panels=5 keys=22 ind=2 tf=60000 prof=1 bars=2 rec=- bf=200"},
             Case{R"({"layout":{"panels":[]}})", "src=0 panels=0 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=- bf=200"},
             Case{R"({"unknown":[1,{"a":null}],"timeframe":"1h","timeFrame":5,"source":{}})",
                  "src=0 panels=5 keys=22 ind=2 tf=3600000 prof=0 bars=0 rec=- bf=200"},
             Case{R"([[],{"panels":[]},[],"15s"])", "src=0 panels=0 keys=22 ind=0 tf=15000 prof=0 bars=0 rec=- bf=200"},
             Case{R"([["Manual"],{"panels":[]},[],"1d",[],[["B"]],7,9])",
                  "src=1 panels=0 keys=22 ind=0 tf=86400000 prof=0 bars=1 rec=7 bf=9"},
         }) {
        EXPECT_EQ(read(text), expected) << text;
    }
}

TEST(Config, PositionedErrors) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A value of the wrong type is reported at its last character: in {"backfill":-1} the number
    // fills columns 13 and 14, so the column is 14. A bad timeframe is noticed after its string
    // has been read, so the column moves on past the following whitespace: a comma there is not
    // counted, a closing brace is. A ninth array element is reported as trailing characters at its
    // first character, column 42, and not as a wrong length.
    for (auto [text, expected] : {
             Case{"", "EOF while parsing a value at line 1 column 0"},
             Case{"  ", "EOF while parsing a value at line 1 column 2"},
             Case{"null", "invalid type: null, expected struct Config at line 1 column 4"},
             Case{"5", "invalid type: integer `5`, expected struct Config at line 1 column 1"},
             Case{R"("x")", "invalid type: string \"x\", expected struct Config at line 1 column 3"},
             Case{"{} x", "trailing characters at line 1 column 4"},
             Case{R"({"timeframe":"5x"})",
                  "invalid config: invalid timeframe unit \"x\" in \"5x\" (expected s, m, h or d) at line 1 column 18"},
             // Only whitespace before the closing brace: the brace is consumed first.
             Case{R"({"timeframe":"0s"  })",
                  "invalid config: invalid timeframe \"0s\": the count must be positive at line 1 column 20"},
             Case{R"({"timeframe":"0s" ,"backfill":1})",
                  "invalid config: invalid timeframe \"0s\": the count must be positive at line 1 column 18"},
             Case{R"({"timeframe":60})", "invalid type: integer `60`, expected a string at line 1 column 15"},
             Case{R"({"timeframe":null})", "invalid type: null, expected a string at line 1 column 17"},
             Case{R"({"backfill":-1})", "invalid value: integer `-1`, expected usize at line 1 column 14"},
             Case{R"({"backfill":1.5})", "invalid type: floating point `1.5`, expected usize at line 1 column 15"},
             Case{R"({"backfill":null})", "invalid type: null, expected usize at line 1 column 16"},
             Case{R"({"backfill":1,"backfill":2})", "duplicate field `backfill` at line 1 column 24"},
             Case{R"({"indicators":null})", "invalid type: null, expected a sequence at line 1 column 18"},
             Case{R"({"sources":null})", "invalid type: null, expected a sequence at line 1 column 15"},
             Case{R"({"layout":null})", "invalid type: null, expected struct Layout at line 1 column 14"},
             Case{R"({"unknown":[1,})", "expected value at line 1 column 15"},
             // A skipped value follows the comma rules of the read paths.
             Case{R"({"x":[0,]})", "trailing comma at line 1 column 9"},
             Case{R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
             Case{R"({"x":[[],{"a":[{},]}]})", "trailing comma at line 1 column 19"},
             Case{R"([[],null])", "invalid type: null, expected struct Layout at line 1 column 8"},
             Case{R"([[],{"panels":[]},[],"1m",[],[],null,200,1])", "trailing characters at line 1 column 42"},
             Case{R"([[],{"panels":[]},[],"1m",[],[],null,200,])", "trailing comma at line 1 column 42"},
             Case{"{\n  \"backfill\": -1\n}", "invalid value: integer `-1`, expected usize at line 2 column 16"},
         }) {
        EXPECT_EQ(read(text), expected) << text;
    }
}

// The message from the parser already starts with "invalid config: ", and the terminal error adds
// the same words again, so the doubled prefix is expected. The position stays in the text, unlike
// for a timeframe inside a command.
TEST(Config, TimeframeFailureShowsBothPrefixesOnceWrapped) {
    auto c = Config::from_json(R"({"timeframe":"5x"})");
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(TerminalError::config(c.error().display()).display(),
              "invalid config: invalid config: invalid timeframe unit \"x\" in \"5x\" (expected s, m, h or d) at line 1 "
              "column 18");
}

TEST(Config, UnknownKeysAreSkippedAtAnyDepth) {
    // Skipped values are not limited by nesting, but must still be well-formed.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // 300 levels is well beyond the 127 that a command may have. The key after the deep value is
    // still read, which shows that the skip ends exactly at the last bracket.
    EXPECT_EQ(read(R"({"deep":)" + deep + R"(,"backfill":3})"),
              "src=0 panels=5 keys=22 ind=2 tf=60000 prof=0 bars=0 rec=- bf=3");
    // The key and colon end at column 8 and the brackets at 308, so the brace at 309 stands where
    // the innermost array needs a value or its closing bracket.
    EXPECT_EQ(read(R"({"deep":)" + std::string(300, '[') + "}"), "expected value at line 1 column 309");
}

}  // namespace config_test
}  // namespace tarvex::model
