// Arbitrary bytes as a parameter file for the checker, which reads a file by its path: checked and its report printed
// in full and quietly. Nothing is caught here, so an exception is a finding too.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz_file.h"
#include "parameter_check.h"

namespace {

const discon_fuzz::RemoveInputAtExit removeInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    discon_fuzz::writeInput(data, size);
    const discon::CheckResult checked = discon::checkParameterFile(discon_fuzz::inputPath());
    if (!checked.read.opened) {
        discon_fuzz::invariantBroken("the input file did not open");
    }
    std::ostringstream out;
    discon::printCheckResult(out, checked, false);
    discon::printCheckResult(out, checked, true);
    const int status = discon::exitStatus(checked);
    if (status < 0 || status > 3) {
        discon_fuzz::invariantBroken("an exit status other than 0, 1, 2 or 3");
    }
    return 0;
}
