// Source specifications and market kinds on the configuration path and the command path, which
// differ in positions and in some union forms.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/config.hpp"
#include "tarvex/model/source_spec.hpp"

namespace tarvex::model {
namespace source_spec_test {

using testing::shown;

// One flat string per spec lets the two paths be compared by text alone. std::visit needs the
// visitor to accept each alternative, so a new kind of source without an operator() here stops the
// test from compiling.
std::string show(const SourceSpec& spec) {
    struct Visitor {
        std::string operator()(const SourceSpec::Live& l) const {
            // Testnet and market are written out even when the input omits them, so their defaults
            // are checked too: a body with just a venue and a symbol ends in "live,Spot".
            return "Live(" + l.venue + "," + l.symbol + "," + (l.testnet ? "testnet" : "live") + "," +
                   std::string(market_kind_name(l.market)) + ")";
        }
        std::string operator()(const SourceSpec::Replay& r) const { return "Replay(" + r.dataset + ")"; }
        std::string operator()(const SourceSpec::Synth& s) const { return "Synth(" + std::to_string(s.seed) + ")"; }
        std::string operator()(const SourceSpec::Manual&) const { return "Manual"; }
    };
    return std::visit(Visitor{}, spec.value);
}

// The element read as the only member of a configuration list "[X]".
std::string from_text(std::string_view element) {
    // The bracket moves the element one column to the right, and the expected positions include
    // that shift: the 1 in {"Manual":1} stands at column 11 of the element but is reported at
    // column 12.
    std::string text = "[";
    text.append(element).append("]");
    TextReader in(text);
    auto specs = source_specs_from_json(in);
    if (!specs) return specs.error().display();
    if (auto end = in.finish(); !end) return end.error().display();
    EXPECT_EQ(specs->size(), 1u);
    // EXPECT_EQ records a failure and carries on, so an empty list must still be kept away from
    // front().
    return specs->empty() ? "none" : show(specs->front());
}

// The element held whole and read as the "spec" of AddSource; "scan: " marks a malformed text.
std::string from_buffered(std::string_view element) {
    TextReader in(element);
    // A trailing comma or a key that is not a string fails here, before any rule of SourceSpec
    // applies. Positions count from the element itself, so {5:null} fails at column 2 here and at
    // column 3 in the bracketed list.
    auto value = in.read_buffered();
    if (!value) return "scan: " + value.error().display();
    // Errors from this step are expected without a line or column, because they come from the held
    // value and not from the text.
    return shown(SourceSpec::from_buffered(std::move(*value)), show);
}

// One input with the result expected from each path: the shown spec when it is accepted, the
// error's display text when it is not.
struct Case {
    const char* element;
    const char* config;  // read as the element of "[...]"
    const char* command;
};

class SourceSpecForms : public ::testing::TestWithParam<Case> {};

TEST_P(SourceSpecForms, ReadOnBothPaths) {
    const Case& c = GetParam();
    // Both checks are EXPECT, so a mismatch on one path does not hide the other. The element is
    // printed because the generated case names hold just an index.
    EXPECT_EQ(from_text(c.element), c.config) << c.element;
    EXPECT_EQ(from_buffered(c.element), c.command) << c.element;
}

// Expected on the command path when a variant that has fields is given as a bare name. The
// configuration path reports the same words with a position added.
constexpr const char* kUnitForStruct = "invalid type: unit variant, expected struct variant";
// The command path checks the number of keys before it looks at a name, so an empty object, two
// known names and an unknown name beside a known one all end in this text.
constexpr const char* kSingleKey = "invalid value: map, expected map with a single key";

// The configuration path reads from left to right and reports the first fault it meets. In
// {"Nope":null,"Manual":null} that is the unknown name, at its closing quote in column 8, while
// the command path objects to the two keys. An object where null belongs is reported before its
// brace is consumed, hence column 11, the colon, for {"Manual":{}}; the command path accepts that
// empty object as Manual.
INSTANTIATE_TEST_SUITE_P(
    Variants, SourceSpecForms,
    ::testing::Values(
        Case{R"("Manual")", "Manual", "Manual"},
        Case{R"({"Manual":null})", "Manual", "Manual"},
        Case{R"({"Manual":{}})", "invalid type: map, expected unit at line 1 column 11", "Manual"},
        Case{R"({"Manual":1})", "invalid type: integer `1`, expected unit at line 1 column 12",
             "invalid type: integer `1`, expected unit"},
        Case{R"("Live")", "invalid type: unit variant, expected struct variant at line 1 column 8", kUnitForStruct},
        Case{R"("Synth")", "invalid type: unit variant, expected struct variant at line 1 column 9", kUnitForStruct},
        Case{R"({"Manual":null,"Synth":{"seed":1}})", "expected value at line 1 column 15", kSingleKey},
        Case{R"({"Nope":null,"Manual":null})", "unknown variant `Nope`, expected one of `Live`, `Replay`, `Synth`, "
                                               "`Manual` at line 1 column 8",
             kSingleKey},
        Case{R"({})", "expected value at line 1 column 3", kSingleKey},
        Case{R"({5:null})", "key must be a string at line 1 column 3", "scan: key must be a string at line 1 column 2"},
        Case{R"("live")", "unknown variant `live`, expected one of `Live`, `Replay`, `Synth`, `Manual` at line 1 column 7",
             "unknown variant `live`, expected one of `Live`, `Replay`, `Synth`, `Manual`"},
        Case{R"(5)", "expected value at line 1 column 2", "invalid type: integer `5`, expected string or map"},
        Case{R"(null)", "expected value at line 1 column 2", "invalid type: null, expected string or map"},
        Case{R"([])", "expected value at line 1 column 2", "invalid type: sequence, expected string or map"},
        Case{R"(true)", "expected value at line 1 column 2", "invalid type: boolean `true`, expected string or map"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A body may be an object or an array in the order venue, symbol, testnet, market. The last two
// may be left out, yet a short array is still told that 4 elements are expected. Unknown keys are
// skipped even when repeated, but a second "venue" fails at the key, whatever its value. With five
// elements the configuration path stops at the extra one, column 32, while the command path counts
// them all. Seeds reach 18446744073709551615, the largest u64, and are not converted from strings
// or fractions.
INSTANTIATE_TEST_SUITE_P(
    Bodies, SourceSpecForms,
    ::testing::Values(
        Case{R"({"Live":{"venue":"okx","symbol":"BTC-USDT"}})", "Live(okx,BTC-USDT,live,Spot)",
             "Live(okx,BTC-USDT,live,Spot)"},
        Case{R"({"Live":["okx","BTC-USDT"]})", "Live(okx,BTC-USDT,live,Spot)", "Live(okx,BTC-USDT,live,Spot)"},
        Case{R"({"Live":["okx","BTC-USDT",true]})", "Live(okx,BTC-USDT,testnet,Spot)",
             "Live(okx,BTC-USDT,testnet,Spot)"},
        Case{R"({"Live":{"venue":"","symbol":"","api_key":"k","x":1,"x":{"y":[]}}})", "Live(,,live,Spot)",
             "Live(,,live,Spot)"},
        Case{R"({"Live":["okx"]})", "invalid length 1, expected struct variant SourceSpec::Live with 4 elements at line 1 column 16",
             "invalid length 1, expected struct variant SourceSpec::Live with 4 elements"},
        Case{R"({"Live":[]})", "invalid length 0, expected struct variant SourceSpec::Live with 4 elements at line 1 column 11",
             "invalid length 0, expected struct variant SourceSpec::Live with 4 elements"},
        Case{R"({"Live":["a","b",false,"Spot",1]})", "trailing characters at line 1 column 32",
             "invalid length 5, expected 4 elements in sequence"},
        Case{R"({"Live":{}})", "missing field `venue` at line 1 column 11", "missing field `venue`"},
        Case{R"({"Live":{"venue":"okx"}})", "missing field `symbol` at line 1 column 24", "missing field `symbol`"},
        Case{R"({"Live":{"venue":"a","venue":"a","symbol":"b"}})", "duplicate field `venue` at line 1 column 29",
             "duplicate field `venue`"},
        Case{R"({"Live":null})", "invalid type: null, expected struct variant SourceSpec::Live at line 1 column 13",
             "invalid type: null, expected struct variant"},
        Case{R"({"Live":"okx"})", "invalid type: string \"okx\", expected struct variant SourceSpec::Live at line 1 column 14",
             "invalid type: string \"okx\", expected struct variant"},
        Case{R"({"Live":["a","b"],"Manual":null})", "expected value at line 1 column 18", kSingleKey},
        Case{R"({"Synth":{"seed":18446744073709551615}})", "Synth(18446744073709551615)", "Synth(18446744073709551615)"},
        Case{R"({"Synth":{"seed":-1}})", "invalid value: integer `-1`, expected u64 at line 1 column 20",
             "invalid value: integer `-1`, expected u64"},
        Case{R"({"Synth":{"seed":1.5}})", "invalid type: floating point `1.5`, expected u64 at line 1 column 21",
             "invalid type: floating point `1.5`, expected u64"},
        Case{R"({"Synth":{"seed":"7"}})", "invalid type: string \"7\", expected u64 at line 1 column 21",
             "invalid type: string \"7\", expected u64"},
        Case{R"({"Synth":[7,8]})", "trailing characters at line 1 column 14", "invalid length 2, expected 1 element in sequence"},
        Case{R"({"Synth":[7,]})", "trailing comma at line 1 column 14", "scan: trailing comma at line 1 column 13"},
        Case{R"({"Replay":{"dataset":[]}})", "invalid type: sequence, expected a string at line 1 column 22",
             "invalid type: sequence, expected a string"},
        Case{R"({"Replay":[]})", "invalid length 0, expected struct variant SourceSpec::Replay with 1 element at line 1 column 13",
             "invalid length 0, expected struct variant SourceSpec::Replay with 1 element"},
        Case{R"({"Replay":["[]"]})", "Replay([])", "Replay([])"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// An optional field that is present must still have its own type: null for testnet is an error and
// does not select the default. The market follows the same union rules as the spec around it, so
// {"Margin":null} works on both paths, {"UsdMFutures":{}} on the command path alone, and names are
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Fields, SourceSpecForms,
    ::testing::Values(
        Case{R"({"Live":{"venue":"a","symbol":"b","testnet":1}})",
             "invalid type: integer `1`, expected a boolean at line 1 column 46",
             "invalid type: integer `1`, expected a boolean"},
        Case{R"({"Live":{"venue":"a","symbol":"b","testnet":null}})",
             "invalid type: null, expected a boolean at line 1 column 49", "invalid type: null, expected a boolean"},
        Case{R"({"Live":{"venue":null,"symbol":"b"}})", "invalid type: null, expected a string at line 1 column 22",
             "invalid type: null, expected a string"},
        Case{R"({"Live":["a","b",false,"spot"]})",
             "unknown variant `spot`, expected one of `Spot`, `UsdMFutures`, `CoinMFutures`, `Margin` at line 1 column 30",
             "unknown variant `spot`, expected one of `Spot`, `UsdMFutures`, `CoinMFutures`, `Margin`"},
        Case{R"({"Live":["a","b",false,{"Margin":null}]})", "Live(a,b,live,Margin)", "Live(a,b,live,Margin)"},
        Case{R"({"Live":["a","b",false,"CoinMFutures"]})", "Live(a,b,live,CoinMFutures)",
             "Live(a,b,live,CoinMFutures)"},
        Case{R"({"Live":["a","b",false,{"UsdMFutures":{}}]})",
             "invalid type: map, expected unit at line 1 column 39", "Live(a,b,live,UsdMFutures)"},
        Case{R"({"Live":["a","b",false,null]})", "expected value at line 1 column 25",
             "invalid type: null, expected string or map"},
        Case{R"({"Live":["a","b",false,5]})", "expected value at line 1 column 25",
             "invalid type: integer `5`, expected string or map"},
        Case{R"({"Live":["a","b",false,{}]})", "expected value at line 1 column 26", kSingleKey},
        Case{R"({"Live":["a","b",false,{"Spot":null,"Margin":null}]})", "expected value at line 1 column 36",
             kSingleKey},
        Case{R"({"Live":["a","b",false,{"Spot":1}]})", "invalid type: integer `1`, expected unit at line 1 column 33",
             "invalid type: integer `1`, expected unit"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SourceSpecList, ConfigurationPositionsAndLists) {
    // Reads a whole configuration and lists its sources in order, or gives the error text. The
    // semicolon after each entry makes count and order visible, and an empty list comes out as an
    // empty string.
    auto config = [](std::string_view text) {
        auto c = Config::from_json(text);
        if (!c) return c.error().display();
        std::string out;
        for (const auto& s : c->sources) out += show(s) + ";";
        return out;
    };
    EXPECT_EQ(config(R"({"sources":["Manual"]})"), "Manual;");
    // The list opens at column 12 here instead of column 1, so positions are 11 higher than in the
    // single-element cases: 8 becomes 19 for this bare name, and 15 becomes 26 for the object with
    // two keys below.
    EXPECT_EQ(config(R"({"sources":["Live"]})"),
              "invalid type: unit variant, expected struct variant at line 1 column 19");
    EXPECT_EQ(config(R"({"sources":[{"Manual":null,"Synth":{"seed":1}}]})"), "expected value at line 1 column 26");
    EXPECT_EQ(config(R"({"sources":{}})"), "invalid type: map, expected a sequence at line 1 column 11");
    EXPECT_EQ(config(R"({"sources":[]})"), "");
    // One bad element fails the whole configuration, and the two good ones before it are not
    // returned. Column 45 is the colon before the unread array.
    EXPECT_EQ(config(R"({"sources":["Manual",{"Synth":[3]},{"Manual":[]}]})"),
              "invalid type: sequence, expected unit at line 1 column 45");
    // Bare names, array bodies and object bodies may be mixed in one list. The market is given
    // without testnet, which an array body could not do, since its elements go by place.
    EXPECT_EQ(config(R"({"sources":[{"Synth":[3]},"Manual",{"Live":{"venue":"x","symbol":"y","market":"Margin"}}]})"),
              "Synth(3);Manual;Live(x,y,live,Margin);");
}

TEST(MarketKind, NamesDescriptionsAndKindCodes) {
    EXPECT_EQ(market_kind_name(MarketKind::UsdMFutures), "UsdMFutures");
    EXPECT_EQ(market_kind_description(MarketKind::Spot), "the spot market");
    EXPECT_EQ(market_kind_description(MarketKind::UsdMFutures), "USD-margined (linear) futures");
    EXPECT_EQ(market_kind_description(MarketKind::CoinMFutures), "coin-margined (inverse) futures");
    EXPECT_EQ(market_kind_description(MarketKind::Margin), "the margin market");
    // The number equals the place of Margin, counted from zero, in the list of names that the
    // unknown-variant error prints.
    EXPECT_EQ(static_cast<int>(MarketKind::Margin), 3);

    // Default-built alternatives are enough, because each code is expected from the kind alone,
    // whatever its fields hold. Fixed numbers make a reordering of the codes fail here.
    EXPECT_EQ(source_kind_code(source_kind_of(SourceSpec{SourceSpec::Live{}})), 0u);
    EXPECT_EQ(source_kind_code(source_kind_of(SourceSpec{SourceSpec::Replay{}})), 1u);
    EXPECT_EQ(source_kind_code(source_kind_of(SourceSpec{SourceSpec::Synth{}})), 2u);
    EXPECT_EQ(source_kind_code(source_kind_of(SourceSpec{SourceSpec::Manual{}})), 3u);
}

}  // namespace source_spec_test
}  // namespace tarvex::model
