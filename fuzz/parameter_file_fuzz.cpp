// Arbitrary bytes as a parameter file: read into a store of its own, bound, the missing parameters listed and, when
// the checker is built, checked and its report printed. Nothing is caught here, so an exception is a finding too.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "fuzz_file.h"
#include "parameters/controller_parameters.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

#if defined(DISCON_FUZZ_CHECKER)
#include "parameter_check.h"
#endif

namespace {

constexpr std::string_view kKeyWhitespace = " \t\n\v\f\r";

const discon_fuzz::RemoveInputAtExit removeInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    discon_fuzz::writeInput(data, size);
    const char* path = discon_fuzz::inputPath().c_str();

    discon::ParameterStore store;
    discon::ReadReport report;
    const int result = discon::readParameterFile(path, store, &report);
    if (!report.opened) {
        discon_fuzz::invariantBroken("the input file did not open");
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

    // Reading the same file again into the same store changes nothing.
    discon::ParameterStore again = store;
    discon::readParameterFile(path, again, nullptr);
    if (again != store) {
        discon_fuzz::invariantBroken("a second reading changed the store");
    }

    discon::ControllerParameters parameters{};
    discon::bindParameters(store, parameters);
    static_cast<void>(discon::missingControlLawParameters(store));

#if defined(DISCON_FUZZ_CHECKER)
    const discon::CheckResult checked = discon::checkParameterFile(path);
    std::ostringstream out;
    discon::printCheckResult(out, checked, false);
    discon::printCheckResult(out, checked, true);
    static_cast<void>(discon::exitStatus(checked));
#endif
    return 0;
}
