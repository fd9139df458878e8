// Arbitrary bytes as a YAML turbine description, read from memory. A refused description is one line naming the file
// and a line of the input; an accepted one holds finite values within the ranges its keys document, in agreement
// with each other. It is then made into a turbine with a small table of the reference rotor: accepted exactly when
// the table covers its minimum pitch, with a finite optimum inside the table, a rated wind between cut-in and
// cut-out, and finite aerodynamics at its operating points. Only DescriptionError is caught here, so any other
// exception (yaml-cpp's included) is a finding too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "description_error.h"
#include "fault_line.h"
#include "fuzz_file.h"
#include "performance_table.h"
#include "turbine_description.h"
#include "turbine_physics.h"

namespace {

using discon::turbine::TurbineDescription;
using discon_fuzz::invariantBroken;

// Parses each input under this fixed path and splits on the outcome. A refusal's message goes to
// checkFaultLine together with the input, while a parsed description passes through
// checkDescription and then checkTurbine, whose later steps rely on the ranges the former has
// established. Most range tests are written as a negated "in range" condition, because each
// comparison with NaN is false and a NaN is then reported instead of slipping through. Only the
// parsed reference table is kept from one input to the next.
constexpr const char* kPath = "fuzz/turbine.yaml";

// The reference rotor at a few of its nodes, -2 to 26 deg of pitch and 2.5 to 11 of tip-speed ratio.
constexpr std::string_view kTable = "# Pitch angle vector\n"
                                    "-2 0 4 10 26\n"
                                    "# TSR vector\n"
                                    "2.5 5 7.5 9 11\n"
                                    "# Power coefficient\n"
                                    "0.0487372 0.0591918 0.0803241 0.1058738 0.0584939\n"
                                    "0.3251883 0.3434314 0.3311343 0.2232631 -0.3383435\n"
                                    "0.4633722 0.4668277 0.4038457 0.0927408 -1.3017343\n"
                                    "0.4117930 0.4543226 0.3932620 -0.0781546 -2.2716173\n"
                                    "0.3140515 0.4243464 0.3355054 -0.4256656 -4.1459986\n";

// Descriptions within these bounds give aerodynamics far from overflow.
constexpr double kTame = 1e4;

// The finiteness test is there for infinity, which would pass the comparison with zero; NaN fails
// both.
bool positive(double value) { return std::isfinite(value) && value > 0.0; }
// Needs no finiteness test: NaN fails both comparisons and infinity fails the upper one. Zero is
// refused, exactly 1 is accepted.
bool fraction(double value) { return value > 0.0 && value <= 1.0; }
bool angle(double value) { return value >= -std::numbers::pi && value <= std::numbers::pi; }

void checkDescription(const TurbineDescription& d)
{
    if (d.path != kPath || d.name.empty() || d.rotor.performance.empty() || d.rotor.performancePath.empty()) {
        invariantBroken("an accepted description without its path, a name or a performance table");
    }
    if (!positive(d.airDensity) || !positive(d.rotor.radius) || !positive(d.rotor.inertia)) {
        invariantBroken("an accepted air density, rotor radius or inertia that is not positive");
    }
    const discon::turbine::DrivetrainDescription& drive = d.drivetrain;
    // The generator inertia alone may be zero, so it gets its own test instead of positive().
    if (!positive(drive.gearboxRatio) || !std::isfinite(drive.generatorInertia) || drive.generatorInertia < 0.0 ||
        !fraction(drive.generatorEfficiency) || !fraction(drive.gearboxEfficiency)) {
        invariantBroken("an accepted drivetrain out of range");
    }
    const discon::turbine::OperationDescription& op = d.operation;
    // The cut-out wind needs no finiteness test: it is capped at 70 and must exceed a cut-in wind
    // that is itself positive.
    if (!positive(op.ratedPower) || !positive(op.ratedRotorSpeed) || !positive(op.minRotorSpeed) ||
        !positive(op.cutInWind) || !(op.cutOutWind <= 70.0) || !(op.minRotorSpeed < op.ratedRotorSpeed) ||
        !(op.cutOutWind > op.cutInWind)) {
        invariantBroken("an accepted operation out of range or contradictory");
    }
    const discon::turbine::LimitsDescription& limits = d.limits;
    // Both pitch limits must lie within half a turn either way and differ. The minimum torque may
    // be zero, so it is not put through positive().
    if (!angle(limits.minPitch) || !angle(limits.maxPitch) || !(limits.maxPitch > limits.minPitch) ||
        !positive(limits.maxPitchRate) || !positive(limits.maxTorque) || !positive(limits.maxTorqueRate) ||
        !std::isfinite(limits.minTorque) || limits.minTorque < 0.0 || !(limits.maxTorque > limits.minTorque)) {
        invariantBroken("accepted limits out of range or contradictory");
    }
    const discon::turbine::ControllerDesign& c = d.controller;
    if (!positive(c.pitchNaturalFrequency) || !positive(c.pitchDamping) || !(c.region2Start.value_or(2.0) > 1.0) ||
        !fraction(c.region3Start) || !positive(c.region25Slip) ||
        !(c.finePitch >= limits.minPitch && c.finePitch <= limits.maxPitch) || !positive(c.filterCornerFrequency) ||
        (c.region2Gain && !positive(*c.region2Gain)) ||
        !(c.region2Start.value_or(1.0) * op.minRotorSpeed < c.region3Start * op.ratedRotorSpeed)) {
        invariantBroken("an accepted controller design out of range or contradictory");
    }
}

// Upper bounds are enough because checkDescription has already found these values positive. The
// minimum rotor speed is left out, being below the rated one, and so are the pitch angles, which
// are bounded by pi.
bool tame(const TurbineDescription& d)
{
    return std::ranges::all_of(std::initializer_list<double>{d.airDensity, d.rotor.radius, d.operation.ratedRotorSpeed,
                                                             d.operation.cutInWind, d.operation.cutOutWind},
                               [](double value) { return value <= kTame; });
}

bool finitePoint(const discon::turbine::AerodynamicPoint& point)
{
    return std::isfinite(point.tipSpeedRatio) && std::isfinite(point.powerCoefficient) && std::isfinite(point.power) &&
           std::isfinite(point.torque) && std::isfinite(point.powerPerPitch) && std::isfinite(point.powerPerRotorSpeed);
}

void checkTurbine(const TurbineDescription& description)
{
    // Parsed on the first call and kept for the later ones. Being const, it cannot be altered or
    // moved from by makeTurbine, so each input meets the same table.
    static const discon::turbine::PerformanceTable table = discon::turbine::parsePerformanceTable(kTable, "table");
    // The table holds degrees and the description radians: -2 and 26 deg become about -0.0349 and
    // 0.4538 rad.
    const double lowest = table.pitchDegrees.front() * (std::numbers::pi / 180.0);
    const double highest = table.pitchDegrees.back() * (std::numbers::pi / 180.0);
    const double minPitch = description.limits.minPitch;
    // The margin of 1e-9 rad absorbs rounding in the conversion at the table's ends. A minimum
    // pitch of -0.035 rad lies about 9e-5 below the lowest node and so counts as not covered. The
    // maximum pitch plays no part, even above 26 deg.
    const bool covered = minPitch >= lowest - 1e-9 && minPitch <= highest + 1e-9;
    discon::turbine::Turbine turbine;
    try {
        // Found, like the other unqualified turbine calls below, through the namespace of its
        // arguments.
        turbine = makeTurbine(description, table);
    } catch (const discon::turbine::DescriptionError& error) {
        if (covered) {
            invariantBroken("a turbine refused although the table covers its minimum pitch");
        }
        // This refusal is expected to name the key straight after the path, with no line number
        // between them.
        if (!std::string_view(error.what()).starts_with(std::string(kPath) + ": limits.min_pitch")) {
            invariantBroken("a turbine refused without naming the description and limits.min_pitch");
        }
        // An expected refusal ends the check, as the turbine is still the default-constructed one.
        return;
    }
    if (!covered) {
        invariantBroken("a turbine made although the table does not cover its minimum pitch");
    }
    const discon::turbine::PowerOptimum optimum = regionTwoOptimum(turbine);
    if (!(optimum.tipSpeedRatio >= table.tipSpeedRatios.front() &&
          optimum.tipSpeedRatio <= table.tipSpeedRatios.back()) ||
        !std::isfinite(optimum.powerCoefficient)) {
        invariantBroken("a region-2 optimum outside the table or not finite");
    }
    const discon::turbine::OperationDescription& op = description.operation;
    // An empty result is accepted; only a rated wind that is given has to lie in the range, ends
    // included.
    if (const std::optional<double> rated = ratedWindSpeed(turbine)) {
        if (!(*rated >= op.cutInWind && *rated <= op.cutOutWind)) {
            invariantBroken("a rated wind speed outside cut-in to cut-out wind");
        }
    }
    const bool checkValues = tame(description);
    // Two winds, three rotor speeds and three pitch angles make 18 points. The standstill speed
    // gives a tip-speed ratio of zero, below the table's lowest node of 2.5.
    for (const double wind : {op.cutInWind, op.cutOutWind}) {
        for (const double speed : {0.0, op.minRotorSpeed, op.ratedRotorSpeed}) {
            for (const double pitch : {minPitch, description.controller.finePitch, description.limits.maxPitch}) {
                // The call stands before checkValues so that it runs for untamed descriptions too:
                // an exception or crash in it still surfaces, and only the demand for finite
                // results is waived.
                if (!finitePoint(aerodynamics(turbine, wind, speed, pitch)) && checkValues) {
                    invariantBroken("aerodynamics that are not finite at an operating point");
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input has no terminating NUL, so the view carries its length.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TurbineDescription description;
    try {
        description = discon::turbine::parseTurbineDescription(text, kPath);
    } catch (const discon::turbine::DescriptionError& error) {
        discon_fuzz::checkFaultLine(error.what(), kPath, text, false);
        return 0;
    }
    checkDescription(description);
    checkTurbine(description);
    return 0;
}
