// Arbitrary bytes as BeamDyn's two files, read from memory: the main file (members and key points of the blade's
// reference line) and the blade file (stations with their 6x6 matrices). A refused file is one line naming the
// file, a line of the input and a key; an accepted one holds what its record promises: the members' counts adding
// up to the key points, kp_zr rising, finite coordinates, stations rising from 0 to 1 with positive finite masses.
// Only DescriptionError is caught here, so any other exception is a finding too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "description_error.h"
#include "fault_line.h"
#include "fuzz_file.h"
#include "openfast_files.h"

namespace {

using discon_fuzz::finite;
using discon_fuzz::invariantBroken;
using discon_fuzz::rising;

constexpr const char* kPath = "fuzz.dat";

void checkMain(const discon::openfast::BeamDyn& beamDyn)
{
    const std::size_t points = beamDyn.keyZ.size();
    if (beamDyn.members.empty() || points < 3 || beamDyn.keyX.size() != points || beamDyn.keyY.size() != points ||
        !finite(beamDyn.keyX) || !finite(beamDyn.keyY) || !finite(beamDyn.keyZ) || !rising(beamDyn.keyZ)) {
        invariantBroken("an accepted reference line without members, with too few, falling or infinite key points");
    }
    std::size_t next = 0;
    for (const discon::openfast::BeamDynMember& member : beamDyn.members) {
        if (member.firstKeyPoint != next || member.keyPointCount < 3 ||
            member.firstKeyPoint + member.keyPointCount > points) {
            invariantBroken("an accepted member whose key points do not follow the one before it");
        }
        next = member.firstKeyPoint + member.keyPointCount - 1;
    }
    if (next + 1 != points || beamDyn.bladeFile.value.empty()) {
        invariantBroken("accepted members that do not cover the key points, or no blade file");
    }
}

void checkBlade(const discon::openfast::BeamDynBlade& blade)
{
    const std::vector<double>& eta = blade.stationFraction;
    if (eta.size() < 2 || eta.size() != blade.massPerLength.size() || eta.front() != 0.0 || eta.back() != 1.0 ||
        !rising(eta) || !finite(blade.massPerLength) ||
        std::ranges::any_of(blade.massPerLength, [](double mass) { return !(mass > 0.0); })) {
        invariantBroken("accepted stations that do not rise from 0 to 1 with positive finite masses");
    }
}

// Runs one reader; a refusal must name the file and a line of the input.
template <typename Read>
void attempt(std::string_view text, Read read)
{
    discon_fuzz::attemptRead<discon::turbine::DescriptionError>(text, kPath, read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const discon::openfast::ValueKeyFile file = discon::openfast::parseValueKeyText(
        text, kPath, discon::openfast::kModuleTitleLines);
    attempt(text, [&] { checkMain(discon::openfast::parseBeamDyn(file)); });
    attempt(text, [&] { checkBlade(discon::openfast::parseBeamDynBlade(file)); });
    return 0;
}
