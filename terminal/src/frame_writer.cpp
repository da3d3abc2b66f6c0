// The frame text: one JSON object per rendered panel, members in each kind's fixed order.
#include "tarvex/terminal/frame_writer.hpp"

#include <variant>

#include "tarvex/model/json_writer.hpp"
#include "tarvex/terminal/panel.hpp"

namespace tarvex::terminal {
namespace {

// key:[ element, element, ... ] with `write(out, element)` writing each element whole.
template <class Range, class F>
void write_list_field(JsonSink& object, std::string_view key, const Range& elements, F&& write) {
    // The caller's sink puts the comma before this key if one is due. From here on the text goes
    // straight to the string, so the separators between elements are this function's own work.
    object.key(key);
    std::string& out = object.out();
    out += '[';
    // The comma goes before each element but the first, so an empty range gives [] and three
    // elements give two commas.
    bool first = true;
    for (const auto& element : elements) {
        if (!first) out += ',';
        first = false;
        write(out, element);
    }
    out += ']';
}

// {member, member, ...} with `members(sink)` writing the members.
template <class F>
void write_object(std::string& out, F&& members) {
    // Each object gets a sink of its own, because the sink remembers whether a member was already
    // written. Sharing the outer one would put a comma before the first member of a nested object.
    JsonSink object(out);
    out += '{';
    members(object);
    out += '}';
}

// Bids and asks go through the same code and differ only in the key. The levels keep the order in
// which the panel stored them, best price first.
void write_levels_field(JsonSink& object, std::string_view key, const std::vector<PriceLevelRow>& levels) {
    write_list_field(object, key, levels, [](std::string& out, const PriceLevelRow& level) {
        write_object(out, [&](JsonSink& row) {
            write_f64_field(row, "price", level.price);
            write_f64_field(row, "quantity", level.quantity);
        });
    });
}

// Takes the string and one element, the shape write_list_field needs, so it can be passed there by
// name.
void write_bar(std::string& out, const indicators::Bar& bar) {
    write_object(out, [&](JsonSink& object) {
        write_f64_field(object, "open", bar.open);
        write_f64_field(object, "high", bar.high);
        write_f64_field(object, "low", bar.low);
        write_f64_field(object, "close", bar.close);
        write_i64_field(object, "direction", bar.direction);
        // A bar without a volume has no "volume" member at all, so a reader has to test for the
        // member and not for null.
        if (bar.volume) write_f64_field(object, "volume", *bar.volume);
    });
}

// The write_members overloads write only what stands between the braces. The braces and the
// "panel" member come from write_panel_frame.
void write_members(JsonSink& object, const ChartFrame& chart) {
    write_str_field(object, "symbol", chart.symbol);
    write_f64_field(object, "last", chart.last);
    write_f64_list_field(object, "series", chart.series);
    write_list_field(object, "bars", chart.bars, write_candle);
    // Without a forming candle the member is left out, whereas an indicator without a value below
    // still writes "value":null.
    if (chart.forming) {
        object.key("forming");
        write_candle(object.out(), *chart.forming);
    }
    write_list_field(object, "indicators", chart.indicators, [](std::string& out, const IndicatorRow& indicator) {
        write_object(out, [&](JsonSink& row) {
            write_str_field(row, "name", indicator.name);
            write_opt_f64_field(row, "value", indicator.value);
            // These calls nest three deep, and each level opens its own sink on the same string.
            // The innermost text is therefore written in place, with no temporary strings to join.
            write_list_field(row, "fields", indicator.fields, [](std::string& o, const IndicatorField& field) {
                write_object(o, [&](JsonSink& f) {
                    write_str_field(f, "name", field.name);
                    write_f64_field(f, "value", field.value);
                });
            });
            write_f64_list_field(row, "series", indicator.series);
        });
    });
}

void write_members(JsonSink& object, const BookFrame& book) {
    write_str_field(object, "symbol", book.symbol);
    write_levels_field(object, "bids", book.bids);
    write_levels_field(object, "asks", book.asks);
    // The spread is null when either side of the book is empty, because the panel sets it only
    // when both have a level.
    write_opt_f64_field(object, "spread", book.spread);
}

void write_members(JsonSink& object, const TapeFrame& tape) {
    write_str_field(object, "symbol", tape.symbol);
    write_list_field(object, "prints", tape.prints, [](std::string& out, const PrintRow& print) {
        write_object(out, [&](JsonSink& row) {
            write_f64_field(row, "price", print.price);
            write_f64_field(row, "quantity", print.quantity);
            write_str_field(row, "side", print.side);
            // No key is passed here, since write_timestamp_field supplies "timestamp" itself, the
            // same key candles use.
            write_timestamp_field(row, print.timestamp);
        });
    });
}

void write_members(JsonSink& object, const WatchlistFrame& watchlist) {
    write_list_field(object, "rows", watchlist.rows, [](std::string& out, const WatchlistRow& market) {
        write_object(out, [&](JsonSink& row) {
            // The source is written with each row because rows of different sources can carry the
            // same symbol.
            write_u64_field(row, "source", market.source);
            write_str_field(row, "symbol", market.symbol);
            write_f64_field(row, "last", market.last);
            write_f64_field(row, "bid", market.bid);
            write_f64_field(row, "ask", market.ask);
            write_f64_field(row, "volume", market.volume);
            write_f64_field(row, "change", market.change);
        });
    });
}

void write_members(JsonSink& object, const FootprintFrame& footprint) {
    write_str_field(object, "symbol", footprint.symbol);
    write_list_field(object, "levels", footprint.levels, [](std::string& out, const FootprintRow& level) {
        write_object(out, [&](JsonSink& row) {
            write_f64_field(row, "price", level.price);
            write_f64_field(row, "buy", level.buy);
            write_f64_field(row, "sell", level.sell);
        });
    });
}

void write_members(JsonSink& object, const ProfileFrame& profile) {
    write_str_field(object, "symbol", profile.symbol);
    write_list_field(object, "profiles", profile.profiles, [](std::string& out, const ProfileRow& p) {
        write_object(out, [&](JsonSink& row) {
            write_str_field(row, "label", p.label);
            // A profile with no output yet still writes its bins, as an empty list.
            write_f64_list_field(row, "bins", p.bins);
            // Bounds a profile does not report are left out, not written as null.
            if (p.price_low) write_f64_field(row, "price_low", *p.price_low);
            if (p.price_high) write_f64_field(row, "price_high", *p.price_high);
        });
    });
}

void write_members(JsonSink& object, const BarsFrame& bars) {
    write_str_field(object, "symbol", bars.symbol);
    write_list_field(object, "streams", bars.streams, [](std::string& out, const BarStreamRow& stream) {
        write_object(out, [&](JsonSink& row) {
            write_str_field(row, "label", stream.label);
            write_list_field(row, "bars", stream.bars, write_bar);
        });
    });
}

// Indexed by the position of the alternative held in PanelFrame::value, so the order here has to
// follow the order of the variant. A frame holding alternative 2 is named "tape"; a new
// alternative needs its name at the same position.
constexpr std::string_view panel_names[] = {"chart", "book", "tape", "watchlist", "footprint", "profile", "bars"};

}  // namespace

// The sink belongs to the list, not to one panel, and has to be the same for every frame of that
// list.
void write_panel_frame(const PanelFrame& frame, JsonSink& list) {
    // Called before the object is opened, since write_object adds no separator of its own between
    // panels.
    list.next();
    write_object(list.out(), [&](JsonSink& object) {
        write_str_field(object, "panel", panel_names[frame.value.index()]);
        // The visit picks the overload by the type of frame held, so an alternative without a
        // write_members overload of its own is a compile error and not a panel silently left
        // empty.
        std::visit([&](const auto& members) { write_members(object, members); }, frame.value);
    });
}

// Frames are written in the order given, and an empty span gives {"panels":[]}.
std::string write_frame_text(std::span<const PanelFrame> frames) {
    std::string out;
    // Only a starting size; the string grows past it as panels are added.
    out.reserve(128);
    out += "{\"panels\":[";
    // One sink serves the whole loop, so that it can tell the first panel from the later ones.
    JsonSink list(out);
    for (const PanelFrame& frame : frames) write_panel_frame(frame, list);
    out += "]}";
    return out;
}

}  // namespace tarvex::terminal
