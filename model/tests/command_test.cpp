// The command reader: all 19 commands in both forms, the errors of the scan (with positions)
// and of the fields (without), and the trailing check.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/command.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::model {
namespace command_test {

// Joins several lambdas into one callable for std::visit by inheriting from all of them. The using
// line brings their call operators into one overload set; without it a call would be ambiguous
// between the bases. No generic lambda is passed below, so a command type added to the variant
// does not compile until show has a case for it.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Puts a comma before each number, the first included, so the result can be appended straight to a
// preceding field: {1,2,3,4} gives ",1,2,3,4", and MovePanel with index 2 becomes "2,1,2,3,4".
std::string rect(const RectSpec& r) {
    std::string out;
    for (uint16_t v : {r.x, r.y, r.w, r.h}) out.append(",").append(std::to_string(v));
    return out;
}

// Renders a command as tag(body) so that the tables can state a parse result as one short string.
// The body is a digest: AddSource shows just the name of the source variant, AddIndicator the
// number of parameters and not their values, Feed just the tag of the event. Two different
// commands can therefore show the same text, which is why the test of both forms also compares
// whole values with ==.
std::string show(const Command& command) {
    namespace c = commands;
    // The name comes from tag() and the body from the variant alternative, so a tag out of step
    // with the held type would show up as a mismatched pair in the expected text.
    const std::string name(command.tag());
    // std::visit needs the same return type from all the lambdas, hence the explicit std::string
    // around names, literals and empty bodies.
    const auto body = std::visit(
        Overloaded{
            [](const c::Tick&) { return std::string(); },
            [](const c::ListIndicators&) { return std::string(); },
            [](const c::ExportRecording&) { return std::string(); },
            [](const c::Subscribe& s) { return std::to_string(s.source) + "," + s.symbol; },
            [](const c::Unsubscribe& s) { return std::to_string(s.source) + "," + s.symbol; },
            [](const c::SetFocus& s) { return std::to_string(s.source) + "," + s.symbol; },
            [](const c::AddSource& s) { return std::string(source_variant_names[s.spec.index()]); },
            [](const c::RemoveSource& s) { return std::to_string(s.id); },
            [](const c::Seek& s) { return std::to_string(s.source) + "," + std::to_string(s.index); },
            [](const c::AddIndicator& s) { return s.spec.kind + "/" + std::to_string(s.spec.params.size()); },
            [](const c::RemoveIndicator& s) { return s.label; },
            [](const c::SetTimeframe& s) { return std::to_string(s.timeframe); },
            [](const c::SetRecording& s) { return s.capacity ? std::to_string(*s.capacity) : std::string("-"); },
            [](const c::ReplayPosition& s) { return std::to_string(s.source); },
            [](const c::Feed& s) { return std::to_string(s.source) + "," + std::string(s.event.tag()); },
            [](const c::FeedDerivatives& s) {
                // Of the update just the timestamp is shown. In the array form it is the tenth
                // element, after nine nulls, so a shift in the field order would change this
                // number or fail to parse.
                return std::to_string(s.source) + "," + s.symbol + "," + std::to_string(s.update.timestamp);
            },
            [](const c::AddPanel& s) { return std::string(panel_kind_name(s.spec.kind)) + rect(s.spec.rect); },
            [](const c::RemovePanel& s) { return std::to_string(s.index); },
            [](const c::MovePanel& s) { return std::to_string(s.index) + rect(s.rect); },
        },
        command.value);
    return name + "(" + body + ")";
}

// Folds both outcomes into one string: the show text when the command parses, the error's message
// when it does not. This lets one table mix accepted and refused inputs.
std::string command(std::string_view text) { return testing::shown(parse_command_text(text), show); }

// One input and its expected outcome, which is either a show text such as "Seek(1,2)" or a full
// error message. The pointers are not owned, so text built at run time must outlive the loop that
// reads it.
struct Case {
    const char* text;
    const char* expected;
};

// Reads each command once as an object with named fields and once as an array with the tag first
// and the fields in order, and requires the same command from both. The Unsubscribe row also puts
// the tag last in the object, since keys may come in any order, and uses the largest u32 as the
// source.
TEST(Command, EveryCommandInBothForms) {
    struct FormCase {
        const char* object;
        const char* array;
        // Null when the two texts mean different commands on purpose, as for AddSource, where the
        // object holds a Manual source and the array a Synth one. Such a row checks the kind
        // alone.
        const char* expected;
        CommandKind kind;
    };
    // The FormCase name in front of each element is needed for the compiler to deduce the list's
    // type. In the SetTimeframe row, 4h is 4 * 3,600,000 = 14,400,000 ms, and the array text "
    // 4h\n" shows that whitespace around a timeframe is ignored.
    for (auto [object, array, expected, kind] : {
             FormCase{R"({"type":"Tick"})", R"(["Tick"])", "Tick()", CommandKind::Tick},
             FormCase{R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})", R"(["Subscribe",0,"BTC-USDT"])",
                      "Subscribe(0,BTC-USDT)", CommandKind::Subscribe},
             FormCase{R"({"symbol":"","source":4294967295,"type":"Unsubscribe"})", R"(["Unsubscribe",4294967295,""])",
                      "Unsubscribe(4294967295,)", CommandKind::Unsubscribe},
             FormCase{R"({"type":"SetFocus","source":2,"symbol":"eth/usd"})", R"(["SetFocus",2,"eth/usd"])",
                      "SetFocus(2,eth/usd)", CommandKind::SetFocus},
             FormCase{R"({"type":"AddSource","spec":{"Manual":{}}})", R"(["AddSource",{"Synth":[7]}])", nullptr,
                      CommandKind::AddSource},
             FormCase{R"({"type":"RemoveSource","id":3})", R"(["RemoveSource",3])", "RemoveSource(3)",
                      CommandKind::RemoveSource},
             FormCase{R"({"type":"Seek","source":1,"index":18446744073709551615})",
                      R"(["Seek",1,18446744073709551615])", "Seek(1,18446744073709551615)", CommandKind::Seek},
             FormCase{R"({"type":"AddIndicator","spec":{"kind":"Sma","params":[20]}})",
                      R"(["AddIndicator",["Sma",[20]]])", "AddIndicator(Sma/1)", CommandKind::AddIndicator},
             FormCase{R"({"type":"RemoveIndicator","label":"Sma-20"})", R"(["RemoveIndicator","Sma-20"])",
                      "RemoveIndicator(Sma-20)", CommandKind::RemoveIndicator},
             FormCase{R"({"type":"SetTimeframe","timeframe":"4h"})", R"(["SetTimeframe"," 4h\n"])",
                      "SetTimeframe(14400000)", CommandKind::SetTimeframe},
             FormCase{R"({"type":"ListIndicators"})", R"(["ListIndicators"])", "ListIndicators()",
                      CommandKind::ListIndicators},
             FormCase{R"({"type":"ExportRecording"})", R"(["ExportRecording"])", "ExportRecording()",
                      CommandKind::ExportRecording},
             FormCase{R"({"type":"SetRecording","capacity":0})", R"(["SetRecording",0])", "SetRecording(0)",
                      CommandKind::SetRecording},
             FormCase{R"({"type":"ReplayPosition","source":5})", R"(["ReplayPosition",5])", "ReplayPosition(5)",
                      CommandKind::ReplayPosition},
             FormCase{R"({"type":"Feed","source":0,"event":{"type":"subscribed","channel":"x"}})",
                      R"(["Feed",0,["subscribed","x"]])", "Feed(0,subscribed)", CommandKind::Feed},
             FormCase{R"({"type":"FeedDerivatives","source":1,"symbol":"BTC-USDT","update":{"timestamp":9}})",
                      R"(["FeedDerivatives",1,"BTC-USDT",[null,null,null,null,null,null,null,null,null,9]])",
                      "FeedDerivatives(1,BTC-USDT,9)", CommandKind::FeedDerivatives},
             FormCase{R"({"type":"AddPanel","spec":{"kind":{"Chart":{}},"rect":[0,0,1,1]}})",
                      R"(["AddPanel",["Chart",{"x":0,"y":0,"w":1,"h":1}]])", "AddPanel(Chart,0,0,1,1)",
                      CommandKind::AddPanel},
             FormCase{R"({"type":"RemovePanel","index":4})", R"(["RemovePanel",4])", "RemovePanel(4)",
                      CommandKind::RemovePanel},
             FormCase{R"({"type":"MovePanel","index":2,"rect":{"x":1,"y":2,"w":3,"h":4}})",
                      R"(["MovePanel",2,[1,2,3,4]])", "MovePanel(2,1,2,3,4)", CommandKind::MovePanel},
         }) {
        auto from_object = parse_command_text(object);
        auto from_array = parse_command_text(array);
        // These must be ASSERT and not EXPECT, because the lines after them dereference both
        // results.
        ASSERT_TRUE(from_object.has_value()) << object << ": " << from_object.error().display();
        ASSERT_TRUE(from_array.has_value()) << array << ": " << from_array.error().display();
        EXPECT_EQ(from_object->kind(), kind) << object;
        EXPECT_EQ(from_array->kind(), kind) << array;
        if (expected) {
            // Just the object form is compared as text. The array form is then held to the object
            // by full equality, which also covers the fields that show leaves out.
            EXPECT_EQ(show(*from_object), expected) << object;
            EXPECT_EQ(*from_array, *from_object) << array;
        }
    }
    // MovePanel is the last of 19 commands, counted from 0, so 18 on both lines shows that the
    // enum and the variant have the same length up to it. Two earlier entries swapped in one of
    // them would not be noticed here.
    EXPECT_EQ(static_cast<int>(CommandKind::MovePanel), 18);
    EXPECT_EQ(Command{commands::MovePanel{}}.value.index(), 18u);
}

// Errors found while the text is being scanned carry a line and column. The scan covers the whole
// value before fields are read, so a syntax error late in the text hides an earlier mistake in a
// field.
TEST(Command, ScanErrorsArePositioned) {
    // The order of the names is part of the message, so a new or moved command must change this
    // list as well.
    const std::string names =
        "one of `Tick`, `Subscribe`, `Unsubscribe`, `SetFocus`, `AddSource`, `RemoveSource`, `Seek`, "
        "`AddIndicator`, `RemoveIndicator`, `SetTimeframe`, `ListIndicators`, `ExportRecording`, `SetRecording`, "
        "`ReplayPosition`, `Feed`, `FeedDerivatives`, `AddPanel`, `RemovePanel`, `MovePanel`";
    // Column 14 is the closing quote of the tag: the brace is column 1, the key 2 to 7, the colon
    // 8 and "Nope" 9 to 14. The string is a named local because Case keeps just a pointer to it.
    const std::string nope = "unknown variant `Nope`, expected " + names + " at line 1 column 14";
    // Tags are matched by exact case. The text for this row also has a missing value after "x",
    // but the unknown tag is reported first since the scan meets it first.
    const std::string tick = "unknown variant `tick`, expected " + names + " at line 1 column 14";
    // Some rows depend on where the scan stops. The second "type" key is reported at its closing
    // quote, column 21, before its value is read. In the last row the element {"x":} is one more
    // than Seek takes, yet its syntax error at column 18 is reported and not the wrong length.
    for (auto [text, expected] : {
             Case{"", "EOF while parsing a value at line 1 column 0"},
             Case{" \n ", "EOF while parsing a value at line 2 column 1"},
             Case{R"("Tick")", "invalid type: string \"Tick\", expected internally tagged enum Command at line 1 column 6"},
             Case{"5", "invalid type: integer `5`, expected internally tagged enum Command at line 1 column 1"},
             Case{"null", "invalid type: null, expected internally tagged enum Command at line 1 column 4"},
             Case{"x", "expected value at line 1 column 1"},
             Case{"{}", "missing field `type` at line 1 column 2"},
             Case{"[]", "missing field `type` at line 1 column 2"},
             Case{R"({"type":"Nope"})", nope.c_str()},
             Case{R"({"type":"tick","x":})", tick.c_str()},
             Case{R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
             Case{R"(["Tick"x])", "expected `,` or `]` at line 1 column 8"},
             Case{R"({"type":"Tick","type":"Tick"})", "duplicate field `type` at line 1 column 21"},
             Case{R"({"type":"Tick"} x)", "trailing characters at line 1 column 17"},
             Case{R"({"type":"Seek","source":0)", "EOF while parsing an object at line 1 column 25"},
             Case{R"(["Seek",0,1,{"x":}])", "expected value at line 1 column 18"},
         }) {
        EXPECT_EQ(command(text), expected) << text;
    }
    // The four JSON whitespace characters may follow the command without counting as trailing
    // characters.
    EXPECT_EQ(command("{\"type\":\"Tick\"} \t\r\n"), "Tick()");
    // The tag need not be the first key. Unknown keys on either side of it are ignored, nested
    // values included.
    EXPECT_EQ(command(R"({"x":[1,{"y":null}],"type":"Tick","z":"w"})"), "Tick()");
}

// Once the scan has succeeded, the fields are read from the scanned value, and errors from that
// step have no line or column.
TEST(Command, FieldErrorsCarryNoPosition) {
    // Lengths count the elements after the tag, so ["Seek",0,1,{"x":"any"}] has length 3. Too few
    // elements name the struct variant, too many say "elements in sequence". A repeated known key
    // is an error, while the repeated unknown "z" is ignored. SetRecording without a capacity
    // means none in the object form, but the array form needs an explicit null. An event tag may
    // also be an index from 0 to 9: 0 reads as trade and 10 is refused.
    for (auto [text, expected] : {
             Case{R"(["Tick", 1])", "invalid length 1, expected 0 elements in sequence"},
             Case{R"({"type":"Seek"})", "missing field `source`"},
             Case{R"({"type":"Seek","index":"x"})", "invalid type: string \"x\", expected usize"},
             Case{R"({"type":"Seek","source":1,"source":1})", "duplicate field `source`"},
             Case{R"({"type":"Seek","z":1,"source":1,"index":2,"z":[]})", "Seek(1,2)"},
             Case{R"(["Subscribe",0])", "invalid length 1, expected struct variant Command::Subscribe with 2 elements"},
             Case{R"(["Subscribe"])", "invalid length 0, expected struct variant Command::Subscribe with 2 elements"},
             Case{R"(["FeedDerivatives",0,"a"])",
                  "invalid length 2, expected struct variant Command::FeedDerivatives with 3 elements"},
             Case{R"(["RemovePanel",1,2])", "invalid length 2, expected 1 element in sequence"},
             Case{R"(["Seek",0,1,{"x":"any"}])", "invalid length 3, expected 2 elements in sequence"},
             Case{R"({"type":"SetRecording"})", "SetRecording(-)"},
             Case{R"({"type":"SetRecording","capacity":null})", "SetRecording(-)"},
             Case{R"(["SetRecording",null])", "SetRecording(-)"},
             Case{R"(["SetRecording"])", "invalid length 0, expected struct variant Command::SetRecording with 1 element"},
             Case{R"({"type":"RemovePanel","index":-1})", "invalid value: integer `-1`, expected usize"},
             Case{R"({"type":"RemovePanel","index":1.0})", "invalid type: floating point `1.0`, expected usize"},
             Case{R"({"type":"RemoveSource","id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
             Case{R"({"type":"Subscribe","source":"1","symbol":"a"})", "invalid type: string \"1\", expected u32"},
             Case{R"({"type":"RemoveIndicator","label":null})", "invalid type: null, expected a string"},
             Case{R"({"type":"SetTimeframe","timeframe":"0m"})",
                  "invalid config: invalid timeframe \"0m\": the count must be positive"},
             Case{R"(["SetTimeframe",60])", "invalid type: integer `60`, expected a string"},
             Case{R"({"type":"AddSource","spec":"Live"})", "invalid type: unit variant, expected struct variant"},
             Case{R"({"type":"AddSource","spec":{}})", "invalid value: map, expected map with a single key"},
             Case{R"(["AddIndicator",["Sma",[20],null,1]])", "invalid length 4, expected 3 elements in sequence"},
             Case{R"({"type":"AddPanel","spec":{"kind":"Chart","rect":[1,2,3,4,5]}})",
                  "invalid length 5, expected 4 elements in sequence"},
             Case{R"({"type":"AddPanel","spec":{"kind":{"Chart":1},"rect":[1,2,3,4]}})",
                  "invalid type: integer `1`, expected unit"},
             Case{R"({"type":"MovePanel","index":0,"rect":[1,2]})",
                  "invalid length 2, expected struct RectSpec with 4 elements"},
             Case{R"({"type":"FeedDerivatives","source":0,"symbol":"a","update":{"fundingRate":1}})",
                  "unknown field `fundingRate`, expected one of `funding_rate`, `mark_price`, `index_price`, "
                  "`futures_price`, `open_interest`, `long_size`, `short_size`, `long_liquidation`, "
                  "`short_liquidation`, `timestamp`"},
             Case{R"({"type":"Feed","source":0,"event":{"type":0,"symbol":["a","b"],"price":"1","quantity":"1","aggressor":"Buy","timestamp":1}})",
                  "Feed(0,trade)"},
             Case{R"({"type":"Feed","source":0,"event":{"type":10}})",
                  "invalid value: integer `10`, expected variant index 0 <= i < 10"},
             Case{R"({"type":"Feed","source":0,"event":{"type":"trade"}})", "missing field `symbol`"},
             Case{R"({"type":"Feed","source":0,"event":5})",
                  "invalid type: integer `5`, expected internally tagged enum Event"},
             // Every field error wins over trailing characters.
             Case{R"({"type":"Seek"} x)", "missing field `source`"},
         }) {
        EXPECT_EQ(command(text), expected) << text;
    }
}

// The timeframe error already begins with "invalid config: ", and wrapping it as a command error
// puts "invalid command: " in front. Both prefixes are expected in the final text.
TEST(Command, TimeframeFailureShowsBothPrefixesOnceWrapped) {
    auto c = parse_command_text(R"({"type":"SetTimeframe","timeframe":"0m"})");
    // The error may be read just when there is no value, so the test has to stop here if the parse
    // succeeded.
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(TerminalError::command(c.error().display()).display(),
              "invalid command: invalid config: invalid timeframe \"0m\": the count must be positive");
}

TEST(Command, NestingLimitCountsTheCommandItself) {
    // The command's object is level 1, so a Feed event may nest 126 levels and no more.
    auto feed = [](int depth) {
        // Builds depth nested empty arrays as the event, so the deepest bracket sits at level
        // depth + 1.
        return R"({"type":"Feed","source":0,"event":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // With 126 arrays plus the object the depth is 127, which the scan accepts. The failure comes
    // from the field step instead: the event's first element should be its tag and is a sequence,
    // so there is no position.
    EXPECT_EQ(command(feed(126)), "invalid type: sequence, expected variant identifier");
    // The text before the first bracket is 34 characters long, so the 127th bracket, which opens
    // level 128, is at column 34 + 127 = 161.
    EXPECT_EQ(command(feed(127)), "recursion limit exceeded at line 1 column " + std::to_string(34 + 127));
}

// parse_command reads one value and leaves the rest to the caller, who has to call finish to
// refuse leftover text.
TEST(Command, ParseStopsAfterTheValue) {
    TextReader in(R"(  ["Tick"]   x)");
    auto c = parse_command(in);
    ASSERT_TRUE(c.has_value());
    // Two spaces and the eight characters of ["Tick"] make 10. The spaces after the bracket have
    // not been consumed yet.
    EXPECT_EQ(in.offset(), 10u);
    // finish skips the three spaces, offsets 10 to 12, and stops at the x, which is column 14
    // since columns count from 1.
    auto end = in.finish();
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().display(), "trailing characters at line 1 column 14");

    // The lookup from tag to kind is exact in case, like the parser: "Feed" is found and "feed" is
    // not.
    EXPECT_EQ(command_tag_index("Feed").value(), CommandKind::Feed);
    EXPECT_FALSE(command_tag_index("feed").has_value());
}

}  // namespace command_test
}  // namespace tarvex::model
