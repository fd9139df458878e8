// Arbitrary bytes as a parameter file: read from memory into a store of its own, bound and the missing parameters
// listed, the gain schedule checked and bound. Nothing is caught here, so an exception is a finding too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_file.h"
#include "parameters/controller_parameters.h"
#include "parameters/law_extensions.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace {

constexpr std::string_view kKeyWhitespace = " \t\n\v\f\r";
constexpr const char* kInputPath = "discon-fuzz-input.in";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    discon::ParameterStore store;
    discon::ReadReport report;
    const int result = discon::readParameterText(text, kInputPath, store, &report);
    if (!report.opened) {
        discon_fuzz::invariantBroken("text in memory was not read as an opened file");
    }
    if (result != (report.stopped ? 1 : 0)) {
        discon_fuzz::invariantBroken("the result disagrees with the report");
    }
    for (const auto& [key, values] : store) {
        if (key.find_first_of(kKeyWhitespace) != std::string::npos) {
            discon_fuzz::invariantBroken("a stored key holds whitespace");
        }
        for (const std::string& value : values) {
            if (discon::scanNumber(value).length > value.size()) {
                discon_fuzz::invariantBroken("a number longer than its text");
            }
        }
    }

    // Reading the same text again into the same store changes nothing.
    discon::ParameterStore again = store;
    discon::readParameterText(text, kInputPath, again, nullptr);
    if (again != store) {
        discon_fuzz::invariantBroken("a second reading changed the store");
    }

    discon::ControllerParameters parameters{};
    discon::bindParameters(store, parameters);
    static_cast<void>(discon::missingControlLawParameters(store));

    // A table is bound only when nothing is wrong with it, and then it is one the law can interpolate in.
    discon::LawExtensions extensions{};
    discon::bindLawExtensions(store, extensions);
    const discon::GainSchedule& schedule = extensions.schedule;
    const bool refused = !discon::gainScheduleProblems(store).empty();
    if (refused && schedule.count != 0) {
        discon_fuzz::invariantBroken("a refused gain schedule was bound");
    }
    if (schedule.count > discon::kMaxScheduleBreakpoints) {
        discon_fuzz::invariantBroken("a gain schedule beyond its bound");
    }
    for (std::size_t i = 0; i < schedule.count; ++i) {
        if (!(schedule.kp[i] > 0.0) || !(schedule.Ti[i] > 0.0) || !std::isfinite(schedule.kp[i]) ||
            !std::isfinite(schedule.Ti[i]) || (i > 0 && !(schedule.theta[i] > schedule.theta[i - 1]))) {
            discon_fuzz::invariantBroken("a bound gain schedule the law cannot use");
        }
    }
    return 0;
}
