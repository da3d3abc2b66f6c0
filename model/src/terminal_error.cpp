/*
 * Renders a TerminalError in two forms by visiting the alternative held in value_. display gives a
 * prefix and the message, while debug gives the alternative's name with its content in
 * parentheses, passing texts through quoted. For an unknown source with id 7 the results are
 * "unknown source id: 7" and "UnknownSource(7)".
 */
#include "tarvex/model/terminal_error.hpp"

#include "tarvex/model/quoted.hpp"

namespace tarvex::model {
namespace {
// Merges several lambdas into one callable object for std::visit. The using line brings their call
// operators into one scope; without it, a call would be ambiguous between the base classes. An
// alternative that no lambda accepts stops the build, so a new error kind has to be handled in
// both methods.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

std::string TerminalError::display() const {
    return std::visit(Overloaded{
                          [](const Config& e) { return "invalid config: " + e.text; },
                          [](const Command& e) { return "invalid command: " + e.text; },
                          [](const Source& e) { return "invalid source: " + e.text; },
                          [](const UnknownSource& e) { return "unknown source id: " + std::to_string(e.id); },
                          [](const Json& e) { return "json error: " + e.error.display(); },
                          [](const Exchange& e) { return "exchange error: " + e.text; },
                      },
                      value_);
}

// A nested JSON error is rendered with its display form first and then quoted as a single text.
// Ids are numbers and stay unquoted.
std::string TerminalError::debug() const {
    return std::visit(Overloaded{
                          [](const Config& e) { return "Config(" + quoted(e.text) + ")"; },
                          [](const Command& e) { return "Command(" + quoted(e.text) + ")"; },
                          [](const Source& e) { return "Source(" + quoted(e.text) + ")"; },
                          [](const UnknownSource& e) { return "UnknownSource(" + std::to_string(e.id) + ")"; },
                          [](const Json& e) { return "Json(" + quoted(e.error.display()) + ")"; },
                          [](const Exchange& e) { return "Exchange(" + quoted(e.text) + ")"; },
                      },
                      value_);
}

}  // namespace tarvex::model
