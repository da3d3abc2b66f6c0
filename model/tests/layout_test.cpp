// Layout records: the configuration's layout on the text path, the AddPanel and MovePanel
// bodies on the buffered path, and the default layout and key bindings.
#include <gtest/gtest.h>

#include <set>

#include "support/json_text.hpp"
#include "tarvex/model/layout.hpp"

namespace tarvex::model {
namespace layout_test {

// Each number is followed by a comma and the last comma is then overwritten, giving "(1,2,3,4)".
std::string show(const RectSpec& r) {
    std::string out = "(";
    for (uint16_t v : {r.x, r.y, r.w, r.h}) out.append(std::to_string(v)).append(",");
    out.back() = ')';
    return out;
}

std::string show(const PanelSpec& p) {
    // A missing depth prints as "-", which keeps it apart from a depth of 0.
    return std::string(panel_kind_name(p.kind)) + show(p.rect) + (p.depth ? std::to_string(*p.depth) : "-");
}

std::string show(const Layout& l) {
    std::string out;
    for (const auto& p : l.panels) out += show(p) + ";";
    out += "keys=" + std::to_string(l.keybinds.bindings.size());
    // Bindings are spelled out only when there are fewer than three, so the 22 defaults show as a
    // plain count. They come in key order, not text order: "a" then "" in the text prints as " =b
    // a=".
    for (const auto& [action, key] : l.keybinds.bindings)
        if (l.keybinds.bindings.size() < 3) out += " " + action + "=" + key;
    return out;
}

// Reads straight from the scanner, so errors carry a line and column, and calls finish() so that
// text after the record counts as a fault.
template <class T, class Read>
std::string from_text(std::string_view text, Read read) {
    TextReader in(text);
    JsonResult<T> r = read(in);
    if (!r) return r.error().display();
    if (auto end = in.finish(); !end) return end.error().display();
    return show(*r);
}

// Reads the whole text first and converts the value afterwards. The "scan: " prefix separates a
// fault of the text itself from one raised by the record's reader, which has no position.
template <class T, class Read>
std::string from_buffered(std::string_view text, Read read) {
    TextReader in(text);
    auto value = in.read_buffered();
    if (!value) return "scan: " + value.error().display();
    JsonResult<T> r = read(std::move(*value));
    return r ? show(*r) : r.error().display();
}

// The same text with two expected outcomes: config for the direct text path and command for the
// buffered path.
struct Case {
    const char* text;
    const char* config;
    const char* command;
};

TEST(LayoutReader, LayoutsAndBindings) {
    struct LayoutCase {
        const char* text;
        const char* expected;
    };
    // Absent keybinds give the 22 defaults, while an empty bindings map gives none. A repeated
    // action takes the last key, but a repeated record field is an error. On a wrong type, a
    // scalar is reported at its last byte and a container at the byte before its opening bracket:
    // in {"panels":{}} the map starts at 11 and the error says 10.
    for (auto [text, expected] : {
             LayoutCase{R"({"panels":[]})", "keys=22"},
             LayoutCase{R"({"panels":[],"keybinds":{"bindings":{}}})", "keys=0"},
             LayoutCase{R"({"panels":[],"keybinds":{"bindings":{"quit":"q","quit":"x"}}})", "keys=1 quit=x"},
             LayoutCase{R"({"keybinds":{"bindings":{"a":"","":"b"}},"panels":[["Tape",[1,2,3,4]]]})",
                        "Tape(1,2,3,4)-;keys=2 =b a="},
             LayoutCase{R"([[]])", "keys=22"},
             LayoutCase{R"([[],[{}]])", "keys=0"},
             LayoutCase{R"({"panels":[],"keybinds":{}})", "missing field `bindings` at line 1 column 26"},
             LayoutCase{R"({"keybinds":{"bindings":{}}})", "missing field `panels` at line 1 column 28"},
             LayoutCase{R"({"panels":[],"keybinds":{"bindings":{"quit":1}}})",
                        "invalid type: integer `1`, expected a string at line 1 column 45"},
             LayoutCase{R"({"panels":[],"keybinds":{"bindings":[]}})",
                        "invalid type: sequence, expected a map at line 1 column 36"},
             LayoutCase{R"({"panels":[],"keybinds":null})", "invalid type: null, expected struct Keybinds at line 1 column 28"},
             LayoutCase{R"([])", "invalid length 0, expected struct Layout with 2 elements at line 1 column 2"},
             LayoutCase{R"([[],[]])", "invalid length 0, expected struct Keybinds with 1 element at line 1 column 6"},
             LayoutCase{R"(null)", "invalid type: null, expected struct Layout at line 1 column 4"},
             LayoutCase{R"({"panels":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
             LayoutCase{R"({"panels":[],"panels":[]})", "duplicate field `panels` at line 1 column 21"},
             LayoutCase{R"({"panels":[],"keybinds":{"bindings":{},"bindings":{}}})",
                        "duplicate field `bindings` at line 1 column 49"},
         }) {
        EXPECT_EQ(from_text<Layout>(text, Layout::from_json), expected) << text;
    }
}

class PanelSpecForms : public ::testing::TestWithParam<Case> {};

// Both paths read the same text, so a difference between them has to be written into the table to
// pass.
TEST_P(PanelSpecForms, ReadOnBothPaths) {
    const Case& c = GetParam();
    EXPECT_EQ(from_text<PanelSpec>(c.text, PanelSpec::from_json), c.config) << c.text;
    EXPECT_EQ(from_buffered<PanelSpec>(c.text, PanelSpec::from_buffered), c.command) << c.text;
}

// Has no position, so it fits both the buffered path and panel_kind_from_name, which is checked
// against it further down.
constexpr const char* kUnknownChart =
    "unknown variant `chart`, expected one of `Chart`, `Book`, `Tape`, `Watchlist`, `Footprint`, `Profile`, `Bars`";

// Where the paths agree, the messages differ only by the position. Where they do not, the rows fix
// both. A fourth element is trailing characters on the text path, which stops after three, but a
// length of 4 on the buffered path, which can count. {"Chart":{}} is refused as text and accepted
// when buffered. Depth may be left out of either form, yet the length message still speaks of 3
// elements. Cases are named by index because the texts hold characters that test names do not
// allow.
INSTANTIATE_TEST_SUITE_P(
    Panels, PanelSpecForms,
    ::testing::Values(
        Case{R"({"kind":"Book","rect":{"x":0,"y":0,"w":0,"h":0}})", "Book(0,0,0,0)-", "Book(0,0,0,0)-"},
        Case{R"({"rect":[1,2,3,4],"depth":0,"kind":"Bars"})", "Bars(1,2,3,4)0", "Bars(1,2,3,4)0"},
        Case{R"({"kind":"Profile","rect":[1,2,3,4],"depth":100000})", "Profile(1,2,3,4)100000",
             "Profile(1,2,3,4)100000"},
        Case{R"({"kind":"Book","rect":[0,0,1,1],"depth":null})", "Book(0,0,1,1)-", "Book(0,0,1,1)-"},
        Case{R"(["Tape",[70,70,30,30]])", "Tape(70,70,30,30)-", "Tape(70,70,30,30)-"},
        Case{R"(["Footprint",[0,0,1,1],7])", "Footprint(0,0,1,1)7", "Footprint(0,0,1,1)7"},
        Case{R"(["Tape"])", "invalid length 1, expected struct PanelSpec with 3 elements at line 1 column 8",
             "invalid length 1, expected struct PanelSpec with 3 elements"},
        Case{R"([])", "invalid length 0, expected struct PanelSpec with 3 elements at line 1 column 2",
             "invalid length 0, expected struct PanelSpec with 3 elements"},
        Case{R"(["Book",[0,0,1,1],5,6])", "trailing characters at line 1 column 21",
             "invalid length 4, expected 3 elements in sequence"},
        Case{R"({"rect":[0,0,10,10]})", "missing field `kind` at line 1 column 20", "missing field `kind`"},
        Case{R"({})", "missing field `kind` at line 1 column 2", "missing field `kind`"},
        Case{R"({"kind":"Chart"})", "missing field `rect` at line 1 column 16", "missing field `rect`"},
        Case{R"({"kind":{"Watchlist":null},"rect":[0,0,1,1]})", "Watchlist(0,0,1,1)-", "Watchlist(0,0,1,1)-"},
        Case{R"({"kind":"chart","rect":[0,0,1,1]})", "unknown variant `chart`, expected one of `Chart`, `Book`, "
                                                     "`Tape`, `Watchlist`, `Footprint`, `Profile`, `Bars` at line 1 column 15",
             kUnknownChart},
        Case{R"({"kind":0,"rect":[0,0,1,1]})", "expected value at line 1 column 9",
             "invalid type: integer `0`, expected string or map"},
        Case{R"({"kind":null,"rect":[0,0,1,1]})", "expected value at line 1 column 9",
             "invalid type: null, expected string or map"},
        Case{R"({"kind":{"Chart":{}},"rect":[0,0,1,1]})", "invalid type: map, expected unit at line 1 column 17",
             "Chart(0,0,1,1)-"},
        Case{R"({"kind":{"Chart":1},"rect":[0,0,1,1]})", "invalid type: integer `1`, expected unit at line 1 column 18",
             "invalid type: integer `1`, expected unit"},
        Case{R"({"kind":{},"rect":[0,0,1,1]})", "expected value at line 1 column 10",
             "invalid value: map, expected map with a single key"},
        Case{R"({"kind":"Book","rect":[0,0,1,1],"depth":-1})",
             "invalid value: integer `-1`, expected usize at line 1 column 42", "invalid value: integer `-1`, expected usize"},
        Case{R"({"kind":"Book","depth":1,"depth":1})", "duplicate field `depth` at line 1 column 32",
             "duplicate field `depth`"},
        Case{R"("Book")", "invalid type: string \"Book\", expected struct PanelSpec at line 1 column 6",
             "invalid type: string \"Book\", expected struct PanelSpec"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class RectSpecForms : public ::testing::TestWithParam<Case> {};

// The same double reading as for panels, applied to a rectangle on its own.
TEST_P(RectSpecForms, ReadOnBothPaths) {
    const Case& c = GetParam();
    EXPECT_EQ(from_text<RectSpec>(c.text, RectSpec::from_json), c.config) << c.text;
    EXPECT_EQ(from_buffered<RectSpec>(c.text, RectSpec::from_buffered), c.command) << c.text;
}

// Unknown names such as "z" are ignored and the order of fields is free, but all four must be
// there. The first missing one is named in the order x, y, w, h, so {"w":1,"h":1} reports x. 65535
// is the largest u16; 65536, -1 and 1.5 are refused and never wrapped or rounded. The fifth
// element of a list is reported at its own column, 10, on the text path.
INSTANTIATE_TEST_SUITE_P(
    Rects, RectSpecForms,
    ::testing::Values(
        Case{R"({"h":4,"w":3,"y":2,"x":1,"z":9})", "(1,2,3,4)", "(1,2,3,4)"},
        Case{R"([65535,0,0,65535])", "(65535,0,0,65535)", "(65535,0,0,65535)"},
        Case{R"({"x":0,"y":0,"w":10})", "missing field `h` at line 1 column 20", "missing field `h`"},
        Case{R"({"w":1,"h":1})", "missing field `x` at line 1 column 13", "missing field `x`"},
        Case{R"({"x":1,"x":1})", "duplicate field `x` at line 1 column 10", "duplicate field `x`"},
        Case{R"([1,2])", "invalid length 2, expected struct RectSpec with 4 elements at line 1 column 5",
             "invalid length 2, expected struct RectSpec with 4 elements"},
        Case{R"([1,2,3,4,5])", "trailing characters at line 1 column 10",
             "invalid length 5, expected 4 elements in sequence"},
        Case{R"([65536,0,0,0])", "invalid value: integer `65536`, expected u16 at line 1 column 6",
             "invalid value: integer `65536`, expected u16"},
        Case{R"([-1,0,0,0])", "invalid value: integer `-1`, expected u16 at line 1 column 3",
             "invalid value: integer `-1`, expected u16"},
        Case{R"([1.5,0,0,0])", "invalid type: floating point `1.5`, expected u16 at line 1 column 4",
             "invalid type: floating point `1.5`, expected u16"},
        Case{R"("a")", "invalid type: string \"a\", expected struct RectSpec at line 1 column 3",
             "invalid type: string \"a\", expected struct RectSpec"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(LayoutDefaults, FivePanelsAndTwentyTwoBindings) {
    const Layout layout = default_layout();
    std::string panels;
    for (const auto& p : layout.panels) panels += show(p) + ";";
    // The five rectangles cover a 100 by 100 area without gap or overlap: the chart and watchlist
    // stack 70 + 30 in the left 70 columns, and the other three stack 35 + 35 + 30 in the right
    // 30. Changing one means adjusting its neighbours.
    EXPECT_EQ(panels, "Chart(0,0,70,70)-;Book(70,0,30,35)-;Footprint(70,35,30,35)-;Tape(70,70,30,30)-;"
                      "Watchlist(0,70,70,30)-;");

    const auto& bindings = layout.keybinds.bindings;
    // The layout's bindings and the separate default must stay equal.
    EXPECT_EQ(bindings, default_keybinds().bindings);
    ASSERT_EQ(bindings.size(), 22u);
    // Collecting the keys in a set shows that no two actions share one: a shared key would leave
    // fewer than 22 entries.
    std::set<std::string> keys;
    for (const auto& [action, key] : bindings) keys.insert(key);
    EXPECT_EQ(keys.size(), 22u);
    EXPECT_EQ(bindings.at("quit"), "q");
    EXPECT_EQ(bindings.at("next_panel"), "tab");
    EXPECT_EQ(bindings.at("prev_panel"), "backtab");
    EXPECT_EQ(bindings.at("seek_back"), ",");
    EXPECT_EQ(bindings.at("seek_forward"), ".");
    EXPECT_EQ(bindings.at("next_symbol"), "right");
    EXPECT_EQ(bindings.at("move_panel"), "m");

    // Each call gives a fresh value.
    Layout changed = default_layout();
    // Removing a panel and a binding from one copy would show in the next default_layout() if the
    // two shared any state.
    changed.panels.pop_back();
    changed.keybinds.bindings.erase("quit");
    EXPECT_EQ(default_layout(), layout);

    // The lookup is case-sensitive: "Bars" is found, while "chart" fails with the full list of
    // names.
    EXPECT_EQ(panel_kind_from_name("Bars").value(), PanelKind::Bars);
    EXPECT_EQ(panel_kind_from_name("chart").error().message, kUnknownChart);
    // Fixes the numeric value of the last kind. It equals its place in the list of names counted
    // from 0, so inserting or reordering kinds before it fails here.
    EXPECT_EQ(static_cast<int>(PanelKind::Bars), 6);
}

}  // namespace layout_test
}  // namespace tarvex::model
