// Indicator, profile and bar specifications: the configuration list on the text path and the
// AddIndicator spec on the buffered path.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::model {
namespace indicator_spec_test {

// Gives kind, parameters in brackets and then the reference, as in Beta[20]ETH-usdt. A dash stands
// for no reference, so Sma without parameters shows as Sma[]-.
std::string show(const IndicatorSpec& spec) {
    std::string out = spec.kind + "[";
    for (size_t i = 0; i < spec.params.size(); ++i) {
        if (i) out += ",";
        append_plain_number(out, spec.params[i]);
    }
    return out + "]" + (spec.reference ? *spec.reference : "-");
}

std::string show_list(const std::vector<IndicatorSpec>& specs) {
    std::string out;
    for (const auto& s : specs) out += show(s) + ";";
    return out;
}

// Reads a whole configuration text straight from the reader and returns either the shown list or
// the first error.
std::string list_from_text(std::string_view text) {
    TextReader in(text);
    auto specs = indicator_specs_from_json(in);
    if (!specs) return specs.error().display();
    // The list reader stops after its closing bracket, so only finish() notices anything left
    // behind it. Such a leftover turns a list that was read well into an error.
    if (auto end = in.finish(); !end) return end.error().display();
    return show_list(*specs);
}

// Works in two stages: the text is scanned into a buffered value, and the spec is then built from
// that value. The scan prefix tells the stages apart. Scan errors still know their position, while
// errors from building the spec have none.
std::string from_buffered(std::string_view text) {
    TextReader in(text);
    auto value = in.read_buffered();
    if (!value) return "scan: " + value.error().display();
    return testing::shown(IndicatorSpec::from_buffered(std::move(*value)), show);
}

struct Case {
    const char* element;
    const char* config;   // the element as the only member of "[...]"; ";" ends a record read
    const char* command;  // the element alone as the IndicatorSpec of AddIndicator
};

// Running the cases as parameters reports each one as a test of its own.
class IndicatorSpecForms : public ::testing::TestWithParam<Case> {};

// The element is wrapped in brackets for the list path, which moves its columns by one. The
// trailing comma case shows it: column 19 in the list, 18 alone.
TEST_P(IndicatorSpecForms, ReadOnBothPaths) {
    const Case& c = GetParam();
    std::string list = "[";
    list.append(c.element).append("]");
    EXPECT_EQ(list_from_text(list), c.config) << c.element;
    EXPECT_EQ(from_buffered(c.element), c.command) << c.element;
}

// The paths differ for an array that is too long. The text path stops at the fourth element and
// calls it trailing characters, while the buffered path knows the full length and reports 4. Known
// keys may not repeat, but unknown ones such as period may, with values of any type. A null
// reference means none, whereas null params are refused. Test names come from the position in this
// list, so inserting a case renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Specs, IndicatorSpecForms,
    ::testing::Values(
        Case{R"({"kind":"Sma"})", "Sma[]-;", "Sma[]-"},
        Case{R"(["Sma"])", "Sma[]-;", "Sma[]-"},
        Case{R"(["Beta",[20],"ETH-usdt"])", "Beta[20]ETH-usdt;", "Beta[20]ETH-usdt"},
        Case{R"({"reference":null,"kind":"Sma"})", "Sma[]-;", "Sma[]-"},
        Case{R"(["Sma",[1],null])", "Sma[1]-;", "Sma[1]-"},
        Case{R"({"kind":"Sma","period":14,"period":{"x":[]}})", "Sma[]-;", "Sma[]-"},
        Case{R"({"kind":"Sma","params":[-3,0,1e3,2.5]})", "Sma[-3,0,1000,2.5]-;", "Sma[-3,0,1000,2.5]-"},
        Case{R"({"kind":""})", "[]-;", "[]-"},
        Case{R"({"kind":"Sma","params":null})", "invalid type: null, expected a sequence at line 1 column 28",
             "invalid type: null, expected a sequence"},
        Case{R"({"params":[20]})", "missing field `kind` at line 1 column 16", "missing field `kind`"},
        Case{R"({"kind":"Sma","kind":"Ema"})", "duplicate field `kind` at line 1 column 21", "duplicate field `kind`"},
        Case{R"({"kind":"Sma","params":[null]})", "invalid type: null, expected f64 at line 1 column 29",
             "invalid type: null, expected f64"},
        Case{R"({"kind":"Sma","params":["20"]})", "invalid type: string \"20\", expected f64 at line 1 column 29",
             "invalid type: string \"20\", expected f64"},
        Case{R"({"kind":5})", "invalid type: integer `5`, expected a string at line 1 column 10",
             "invalid type: integer `5`, expected a string"},
        Case{R"([])", "invalid length 0, expected struct IndicatorSpec with 3 elements at line 1 column 3",
             "invalid length 0, expected struct IndicatorSpec with 3 elements"},
        Case{R"("Sma")", "invalid type: string \"Sma\", expected struct IndicatorSpec at line 1 column 6",
             "invalid type: string \"Sma\", expected struct IndicatorSpec"},
        Case{R"(null)", "invalid type: null, expected struct IndicatorSpec at line 1 column 5",
             "invalid type: null, expected struct IndicatorSpec"},
        Case{R"(["Sma",[20],null,1])", "trailing characters at line 1 column 19",
             "invalid length 4, expected 3 elements in sequence"},
        Case{R"(["Sma",[20],null,])", "trailing comma at line 1 column 19",
             "scan: trailing comma at line 1 column 18"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(IndicatorSpecList, ListsAndDefaults) {
    EXPECT_EQ(list_from_text("[]"), "");
    // Object and array elements can be mixed in one list.
    EXPECT_EQ(list_from_text(R"([{"kind":"A"},["B",[1,2]],{"kind":"C","reference":"X-Y"}])"), "A[]-;B[1,2]-;C[]X-Y;");
    // A map is refused at its opening brace, before anything is consumed, hence column 0. The null
    // below is consumed first and gives column 4.
    EXPECT_EQ(list_from_text("{}"), "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(list_from_text("null"), "invalid type: null, expected a sequence at line 1 column 4");
    // The second element fails; the first one is not kept.
    EXPECT_EQ(list_from_text(R"([{"kind":"A"},{"kind":1}])"), "invalid type: integer `1`, expected a string at line 1 column 23");

    // A long parameter list, 0 to 4999, must arrive complete; the size and the last value are
    // checked below.
    std::string many = R"([{"kind":"Many","params":[)";
    for (int i = 0; i < 5000; ++i) {
        if (i) many += ',';
        many += std::to_string(i);
    }
    many += "]}]";
    TextReader in(many);
    auto specs = indicator_specs_from_json(in);
    ASSERT_TRUE(specs.has_value());
    // This must hold before back() is called on the list.
    ASSERT_EQ(specs->front().params.size(), 5000u);
    EXPECT_EQ(specs->front().params.back(), 4999.0);

    // Fixes the default indicators together with their order and parameters.
    EXPECT_EQ(show_list(default_indicators()), "Sma[20]-;Ema[50]-;");
}

}  // namespace indicator_spec_test
}  // namespace tarvex::model
