// The source factory: one specification and an id in, a source in its initial state out.
#include <string>
#include <utility>

#include "source/manual_source.hpp"
#include "source/replay_source.hpp"
#include "source/synth_source.hpp"
#include "tarvex/terminal/source.hpp"

namespace tarvex::terminal {
namespace {

using Built = std::expected<SourceBox, model::TerminalError>;

Built build_replay(SourceId id, const model::SourceSpec::Replay& spec) {
    auto events = model::read_replay_dataset(spec.dataset);
    if (!events) return std::unexpected(model::TerminalError::source(std::move(events.error())));
    return std::make_unique<ReplaySource>(id, std::move(*events));
}

// The one place where a live specification becomes a source. The live source (venue adapter,
// REST chain, WebSocket connector) is not part of this build yet, so the specification is
// refused with a text that says so.
Built build_live(SourceId, const model::SourceSpec::Live& spec) {
    return std::unexpected(
        model::TerminalError::exchange("live sources are not available in this build (venue " + spec.venue + ")"));
}

}  // namespace

Built build_source(SourceId id, const model::SourceSpec& spec) {
    using Spec = model::SourceSpec;
    struct Visitor {
        SourceId id;
        Built operator()(const Spec::Live& live) const { return build_live(id, live); }
        Built operator()(const Spec::Replay& replay) const { return build_replay(id, replay); }
        Built operator()(const Spec::Synth& synth) const { return std::make_unique<SynthSource>(id, synth.seed); }
        Built operator()(const Spec::Manual&) const { return std::make_unique<ManualSource>(id); }
    };
    return std::visit(Visitor{id}, spec.value);
}

}  // namespace tarvex::terminal
