// The bar builder factory: a bar type name and positional parameters to a boxed builder, and
// the streams that market states keep.
#include <array>
#include <string>

#include "bars/bar_kinds.hpp"
#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/tracked.hpp"

namespace tarvex::indicators {
namespace {

using model::TerminalError;
using BarResult = std::expected<BarBuilderBox, TerminalError>;
using BarParams = std::span<const double>;

// Shared last step of every arm: a built builder passes through, while a refusal from the kind's
// own checks gets the kind name put in front, since the `make_` functions don't know it.
BarResult prefixed(std::string_view kind, bars::BuilderResult&& built) {
    return prefix_kind_error(kind, std::move(built));
}

// One real parameter at position 0, checked by the kind.
template <bars::BuilderResult (*Make)(double)>
BarResult real_arm(std::string_view kind, BarParams params) {
    const auto value = param_f64(params, 0, kind);
    if (!value) return std::unexpected(value.error());
    // `Make` is a template argument, so each instantiation is a plain function whose address fits
    // the `build` pointer of a row.
    return prefixed(kind, Make(*value));
}

// One whole-number parameter at position 0, a window length.
template <bars::BuilderResult (*Make)(uint64_t)>
BarResult whole_arm(std::string_view kind, BarParams params) {
    const auto value = param_usize(params, 0, kind);
    if (!value) return std::unexpected(value.error());
    return prefixed(kind, Make(*value));
}

// Both parameters are read before either is checked.
BarResult point_and_figure_arm(std::string_view kind, BarParams params) {
    const auto box_size = param_f64(params, 0, kind);
    if (!box_size) return std::unexpected(box_size.error());
    // With a `box_size` of -1 and an unreadable second parameter, the error is about the second
    // one, because -1 is refused only inside the make function below.
    const auto reversal_boxes = param_usize(params, 1, kind);
    if (!reversal_boxes) return std::unexpected(reversal_boxes.error());
    return prefixed(kind, bars::make_point_and_figure_bars(*box_size, *reversal_boxes));
}

// `build` takes the name as an argument because several rows share one arm template and the
// messages must still name their own kind.
struct BarArm {
    std::string_view kind;
    BarResult (*build)(std::string_view kind, BarParams params);
};

// One row per bar type, in the order of BAR_TYPE_NAMES.
constexpr std::array<BarArm, BAR_TYPE_NAMES.size()> BAR_ARMS = {{
    {"DollarBars", real_arm<bars::make_dollar_bars>},
    {"ImbalanceBars", real_arm<bars::make_imbalance_bars>},
    {"KagiBars", real_arm<bars::make_kagi_bars>},
    {"PointAndFigureBars", point_and_figure_arm},
    {"RangeBars", real_arm<bars::make_range_bars>},
    {"RenkoBars", real_arm<bars::make_renko_bars>},
    {"RunBars", whole_arm<bars::make_run_bars>},
    {"ThreeLineBreakBars", whole_arm<bars::make_three_line_break_bars>},
    {"TickBars", whole_arm<bars::make_tick_bars>},
    {"VolumeBars", real_arm<bars::make_volume_bars>},
}};

// The array's size alone would let a forgotten row through as an empty name with a null `build`;
// comparing row by row turns that, or a swapped pair, into a compile error.
constexpr bool bar_arms_follow_names() {
    for (size_t i = 0; i < BAR_ARMS.size(); ++i)
        if (BAR_ARMS[i].kind != BAR_TYPE_NAMES[i]) return false;
    return true;
}
static_assert(bar_arms_follow_names());

}  // namespace

// The builder carries its forming state between calls, so inputs must arrive in order and once
// each. The temporary ring bounds the result: when one input completes more than
// BAR_STREAM_CAPACITY bars, only the newest are returned. No completed bar gives an empty vector.
std::vector<Bar> push_bars(BarBuilder& builder, const IndicatorInput& input) {
    Ring<Bar> completed(BAR_STREAM_CAPACITY);
    builder.push(input, completed);
    std::vector<Bar> out;
    out.reserve(completed.size());
    completed.for_each([&](const Bar& bar) { out.push_back(bar); });
    return out;
}

// The name must match exactly, including case. An unknown name is refused before any parameter is
// read.
std::expected<BarBuilderBox, TerminalError> create_bar_builder(std::string_view kind, BarParams params) {
    for (const BarArm& arm : BAR_ARMS)
        if (arm.kind == kind) return arm.build(arm.kind, params);
    std::string text = "unknown bar type: ";
    text += kind;
    return std::unexpected(TerminalError::config(std::move(text)));
}

std::expected<BarStream, TerminalError> build_bar_builder(const model::IndicatorSpec& spec) {
    std::string label = indicator_label(spec);
    auto builder = create_bar_builder(spec.kind, spec.params);
    if (!builder) return std::unexpected(std::move(builder.error()));
    BarStream stream;
    stream.label = std::move(label);
    stream.builder = std::move(*builder);
    return stream;
}

// All or nothing: the first refusal in the order of `specs` is returned and the streams built so
// far are dropped. On success stream i belongs to spec i, and a repeated spec gets a separate
// builder.
std::expected<std::vector<BarStream>, TerminalError> build_tracked_bars(std::span<const model::IndicatorSpec> specs) {
    std::vector<BarStream> streams;
    streams.reserve(specs.size());
    for (const model::IndicatorSpec& spec : specs) {
        auto stream = build_bar_builder(spec);
        if (!stream) return std::unexpected(std::move(stream.error()));
        streams.push_back(std::move(*stream));
    }
    return streams;
}

}  // namespace tarvex::indicators
