// Arbitrary bytes as each of the OpenFAST files that name no other file: the main file, ElastoDyn's blade, AeroDyn's
// blade, an AirfoilInfo polar file (with two column layouts and both table modes) and ServoDyn, read from memory. A
// refused file is one line naming the file, a line of the input and a key; an accepted one holds what its record
// promises: finite numbers, the counts it gave, rising tables. Only DescriptionError is caught here, so any other
// exception is a finding too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "description_error.h"
#include "fault_line.h"
#include "fuzz_file.h"
#include "openfast_files.h"

namespace {

using discon::openfast::ValueKeyFile;
using discon_fuzz::finite;
using discon_fuzz::invariantBroken;
using discon_fuzz::rising;

// A label, not a file that gets opened: the text is parsed from memory under this name, and
// checkFaultLine expects each refusal to begin with it.
constexpr const char* kPath = "fuzz.dat";

void checkMain(const discon::openfast::MainFile& main)
{
    if (!(main.dt.value > 0.0) || !(main.airDensity.value > 0.0) || !(main.kinematicViscosity.value > 0.0) ||
        !std::isfinite(main.dt.value) || !std::isfinite(main.airDensity.value) ||
        !std::isfinite(main.kinematicViscosity.value) || (main.compElast.value != 1.0 && main.compElast.value != 2.0) ||
        main.compAero.value != 2.0 || main.compServo.value != 1.0) {
        invariantBroken("an accepted main file with a time step, air or module switch it must not have");
    }
}

void checkElastoDynBlade(const discon::openfast::ElastoDynBlade& blade)
{
    const std::vector<double>& fraction = blade.bladeFraction;
    // The size test comes first: front() and back() on an empty vector are undefined, and the
    // short circuit keeps them from being reached.
    if (fraction.size() < 2 || fraction.size() != blade.massDensity.size() || fraction.front() != 0.0 ||
        fraction.back() != 1.0 || !rising(fraction) || !finite(blade.massDensity) ||
        std::ranges::any_of(blade.massDensity, [](double value) { return !(value > 0.0); }) ||
        !(blade.adjustBladeMass.value > 0.0) || !std::isfinite(blade.adjustBladeMass.value)) {
        invariantBroken("an accepted blade table that does not rise from 0 to 1 with positive finite masses");
    }
}

void checkAeroDynBlade(const discon::openfast::AeroDynBlade& blade, std::size_t airfoils)
{
    std::vector<double> spans;
    for (const discon::openfast::AeroDynBladeNode& node : blade.nodes) {
        // Airfoil numbers count from 1. The test against 1 precedes the cast, since a negative
        // number turned into size_t would become huge; with 3 airfoils, 1 to 3 pass and 0 or 4 do
        // not.
        if (!std::isfinite(node.twistDegrees) || !std::isfinite(node.chord) || node.airfoil < 1 ||
            static_cast<std::size_t>(node.airfoil) > airfoils) {
            invariantBroken("an accepted blade node with a value that is not finite or a missing airfoil");
        }
        // The spans sit inside the node records, so they are gathered into a vector for finite()
        // and rising().
        spans.push_back(node.span);
    }
    if (spans.size() < 2 || !finite(spans) || !rising(spans)) {
        invariantBroken("an accepted blade whose span does not rise or is not finite");
    }
}

void checkAirfoil(const discon::openfast::AirfoilFile& airfoil, bool withMoment, int tableMode)
{
    if (airfoil.tables.empty()) {
        invariantBroken("an accepted polar file without a table");
    }
    for (std::size_t table = 0; table < airfoil.tables.size(); ++table) {
        const discon::openfast::PolarTable& polar = airfoil.tables[table];
        const std::size_t rows = polar.alphaDegrees.size();
        // Without a moment column the moment list must be empty, not filled with zeros; with one
        // it needs a value for each angle.
        if (rows == 0 || polar.lift.size() != rows || polar.drag.size() != rows ||
            polar.moment.size() != (withMoment ? rows : 0) || !rising(polar.alphaDegrees) ||
            !finite(polar.alphaDegrees) || !finite(polar.lift) || !finite(polar.drag) || !finite(polar.moment) ||
            !std::isfinite(polar.reynoldsMillions.value)) {
            invariantBroken("an accepted polar table of the wrong shape, not rising or not finite");
        }
        // Reynolds numbers matter here when mode 2 has several tables to choose between. Each is
        // compared with the table before it, so 1, 2, 2 fails at the third; table > 0 keeps the
        // index from wrapping below zero.
        if (tableMode == 2 && airfoil.tables.size() > 1 &&
            (!(polar.reynoldsMillions.value > 0.0) ||
             (table > 0 && !(polar.reynoldsMillions.value > airfoil.tables[table - 1].reynoldsMillions.value)))) {
            invariantBroken("accepted Reynolds numbers that are not positive and rising, for AFTabMod 2");
        }
    }
}

void checkServoDyn(const discon::openfast::ServoDyn& servoDyn)
{
    const double efficiency = servoDyn.generatorEfficiencyPercent.value;
    // Both ends are allowed, and a NaN fails the range test because the whole condition is
    // negated.
    if (!(efficiency >= 0.0 && efficiency <= 100.0)) {
        invariantBroken("an accepted generator efficiency outside [0, 100] %");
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
    // Splitting the text happens outside attempt(), so it must take any bytes: an exception here
    // ends the run. The two results differ in how many title lines are skipped, the polar file
    // having none.
    const ValueKeyFile moduleFile = discon::openfast::parseValueKeyText(text, kPath,
                                                                        discon::openfast::kModuleTitleLines);
    const ValueKeyFile polarFile = discon::openfast::parseValueKeyText(text, kPath, 0);

    // Each reader gets its own attempt(), so a refusal by one does not keep the others from seeing
    // the same input.
    attempt(text, [&] { checkMain(discon::openfast::parseMainFile(moduleFile)); });
    attempt(text, [&] { checkElastoDynBlade(discon::openfast::parseElastoDynBlade(moduleFile)); });
    // The airfoil count given to the parser and to the check must be the same number, or valid
    // nodes would be reported.
    attempt(text, [&] { checkAeroDynBlade(discon::openfast::parseAeroDynBlade(moduleFile, 3), 3); });
    attempt(text, [&] { checkServoDyn(discon::openfast::parseServoDyn(moduleFile)); });
    attempt(text, [&] { checkAirfoil(discon::openfast::parseAirfoilFile(polarFile, {}, 2), true, 2); });
    // The zero in the last column place goes with withMoment false: the moment list is then
    // expected to stay empty.
    attempt(text, [&] { checkAirfoil(discon::openfast::parseAirfoilFile(polarFile, {5, 3, 2, 0}, 1), false, 1); });
    return 0;
}
