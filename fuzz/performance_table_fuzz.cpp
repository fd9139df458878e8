// Arbitrary bytes as a rotor performance table, read from memory. A refused table is one line naming the file and a
// line of the input; an accepted one has the shape and the axes its format promises. Its surface is then built and
// sampled, and a turbine made of it: every sample is finite, the surface passes exactly through the nodes, it is held
// at its edges outside the table, and a rotor at rest sees a finite torque. Only DescriptionError is caught here, so
// any other exception is a finding too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "description_error.h"
#include "fault_line.h"
#include "fuzz_file.h"
#include "performance_table.h"
#include "power_surface.h"
#include "turbine_description.h"
#include "turbine_physics.h"

namespace {

using discon::turbine::PerformanceTable;
using discon::turbine::PowerSurface;
using discon::turbine::SurfaceSample;
using discon_fuzz::invariantBroken;

// Names the text in memory for the parser; refusals must begin with it and an accepted table must
// keep it as its path.
constexpr const char* kPath = "fuzz-cp.txt";

// Tables within these bounds have slopes and curvatures far from overflow, so their surface must be finite, and so
// must the torque coefficient Cp / lambda held below their lowest tip-speed ratio.
constexpr double kTameAxis = 1e4;
// Bounds the divisor of a slope: with values up to 1e3 either way, two neighbouring nodes differ
// by at most 2e3 / 1e-3 = 2e6 per unit of the table's axis.
constexpr double kTameSpacing = 1e-3;
constexpr double kTameValue = 1e3;
// Keeps the quotient small too: at most 1e3 / 1e-3 = 1e6.
constexpr double kTameLowestRatio = 1e-3;

// True for an empty vector, which lets an absent thrust or torque matrix through in checkShape.
bool allFinite(const std::vector<double>& values)
{
    return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

void checkAxis(const std::vector<double>& axis)
{
    // is_sorted accepts equal neighbours, so adjacent_find is needed to reject 1, 2, 2. Finiteness
    // is tested before the order, as a NaN would make the sorting test meaningless.
    if (axis.size() < 2 || !allFinite(axis) || !std::ranges::is_sorted(axis) ||
        std::ranges::adjacent_find(axis) != axis.end()) {
        invariantBroken("an accepted axis with fewer than two entries, or not finite and strictly rising");
    }
}

void checkShape(const PerformanceTable& table)
{
    checkAxis(table.pitchDegrees);
    checkAxis(table.tipSpeedRatios);
    // checkAxis has already shown that the ratios rise, so a positive first one makes the rest
    // positive.
    if (!(table.tipSpeedRatios.front() > 0.0)) {
        invariantBroken("an accepted tip-speed ratio that is not positive");
    }
    const std::size_t nodes = table.pitchDegrees.size() * table.tipSpeedRatios.size();
    if (table.powerCoefficients.size() != nodes || !allFinite(table.powerCoefficients)) {
        invariantBroken("an accepted power coefficient of the wrong shape or not finite");
    }
    // These two matrices are optional: each is either empty or has one entry per node, never a
    // partial set.
    for (const std::vector<double>* matrix : {&table.thrustCoefficients, &table.torqueCoefficients}) {
        if ((!matrix->empty() && matrix->size() != nodes) || !allFinite(*matrix)) {
            invariantBroken("an accepted thrust or torque coefficient of the wrong shape or not finite");
        }
    }
}

// Relies on checkShape having run: the axis rises, so the plain difference of neighbours is their
// spacing.
bool tameAxis(const std::vector<double>& axis)
{
    for (std::size_t i = 0; i < axis.size(); ++i) {
        if (std::abs(axis[i]) > kTameAxis || (i > 0 && axis[i] - axis[i - 1] < kTameSpacing)) {
            return false;
        }
    }
    return true;
}

// Decides whether finite results may be demanded. Thrust and torque coefficients are not bounded,
// because the surface is checked against the power coefficients alone.
bool tame(const PerformanceTable& table)
{
    return tameAxis(table.pitchDegrees) && tameAxis(table.tipSpeedRatios) &&
           table.tipSpeedRatios.front() >= kTameLowestRatio &&
           std::ranges::all_of(table.powerCoefficients, [](double value) { return std::abs(value) <= kTameValue; });
}

bool finiteSample(const SurfaceSample& sample)
{
    return std::isfinite(sample.value) && std::isfinite(sample.dTipSpeedRatio) && std::isfinite(sample.dPitch);
}

void checkSurface(const PerformanceTable& table, const PowerSurface& surface)
{
    const std::vector<double>& ratios = surface.tipSpeedRatios;
    const std::vector<double>& pitches = surface.pitches;
    // The ratios must be the table's own values exactly. The pitches are compared by count and
    // order only, not with the table's degrees.
    if (ratios != table.tipSpeedRatios || pitches.size() != table.pitchDegrees.size() ||
        !std::ranges::is_sorted(pitches) || std::ranges::adjacent_find(pitches) != pitches.end()) {
        invariantBroken("the surface's axes are not the table's, strictly rising");
    }
    for (std::size_t row = 0; row < ratios.size(); ++row) {
        for (std::size_t column = 0; column < pitches.size(); ++column) {
            const SurfaceSample node = sampleSurface(surface, ratios[row], pitches[column]);
            // Compared without a tolerance: at a node the interpolation has to return the stored
            // coefficient bit for bit in value, and nodes on the border count as inside.
            if (node.value != powerCoefficientAt(table, row, column) || !finiteSample(node) || !node.inside) {
                invariantBroken("the surface does not pass through a node of the table");
            }
            // Also samples the centre of the cell that starts at this node. The last row and
            // column start no cell, so a table of 3 by 4 nodes has 6 centres.
            if (row + 1 < ratios.size() && column + 1 < pitches.size()) {
                const double ratio = 0.5 * (ratios[row] + ratios[row + 1]);
                const double pitch = 0.5 * (pitches[column] + pitches[column + 1]);
                const SurfaceSample middle = sampleSurface(surface, ratio, pitch);
                if (!finiteSample(middle) || !middle.inside || !insideSurface(surface, ratio, pitch)) {
                    invariantBroken("a sample inside the table that is not finite or not inside");
                }
            }
        }
    }
    // The centre of the first cell supplies an ordinary coordinate for the axis that stays within
    // the table in the cases below.
    const double ratio = 0.5 * (ratios.front() + ratios[1]);
    const double pitch = 0.5 * (pitches.front() + pitches[1]);
    // Each case pairs a point outside with the edge point it must be held at. With ratios from 2
    // to 12, the first asks at 1 and expects the value at 2; the last leaves both axes at once and
    // far away, expecting the corner.
    const struct {
        double ratio, pitch, heldRatio, heldPitch;
    } outside[] = {
        {ratios.front() - 1.0, pitch, ratios.front(), pitch},
        {ratios.back() + 1.0, pitch, ratios.back(), pitch},
        {ratio, pitches.front() - 1.0, ratio, pitches.front()},
        {ratio, pitches.back() + 1.0, ratio, pitches.back()},
        {ratios.back() * 2.0 + 1e6, pitches.back() + 1e6, ratios.back(), pitches.back()},
    };
    for (const auto& point : outside) {
        const SurfaceSample held = sampleSurface(surface, point.ratio, point.pitch);
        const SurfaceSample edge = sampleSurface(surface, point.heldRatio, point.heldPitch);
        // Tells which axis was held. Across a held axis the surface is flat, so that slope must be
        // zero; along the other axis it must equal the slope at the edge. The tame bounds keep the
        // shift of 1.0 from being lost in rounding.
        const bool ratioHeld = point.ratio != point.heldRatio;
        const bool pitchHeld = point.pitch != point.heldPitch;
        if (held.inside || insideSurface(surface, point.ratio, point.pitch) || held.value != edge.value ||
            (ratioHeld && held.dTipSpeedRatio != 0.0) || (pitchHeld && held.dPitch != 0.0) ||
            (!ratioHeld && held.dTipSpeedRatio != edge.dTipSpeedRatio) || (!pitchHeld && held.dPitch != edge.dPitch)) {
            invariantBroken("the surface is not held at its edge outside the table");
        }
    }
}

// A fixed turbine apart from its pitch limits, so that differences between inputs come from the
// table. The second limit stays 1 rad above the minimum to keep the range from being empty.
discon::turbine::TurbineDescription description(double minPitch)
{
    discon::turbine::TurbineDescription turbine;
    turbine.path = "fuzz.yaml";
    turbine.name = "fuzz";
    turbine.airDensity = 1.225;
    turbine.rotor = {63.0, 38677041.0, kPath, kPath};
    turbine.drivetrain = {97.0, 534.116, 0.944, 1.0};
    turbine.operation = {5.0e6, 1.267109, 0.7233221, 3.0, 25.0};
    turbine.limits = {minPitch, minPitch + 1.0, 0.1396263, 47402.91, 15000.0, 0.0};
    return turbine;
}

bool finitePoint(const discon::turbine::AerodynamicPoint& point)
{
    return std::isfinite(point.tipSpeedRatio) && std::isfinite(point.powerCoefficient) && std::isfinite(point.power) &&
           std::isfinite(point.torque) && std::isfinite(point.powerPerPitch) && std::isfinite(point.powerPerRotorSpeed);
}

void checkTurbine(const PerformanceTable& table, bool checkValues)
{
    // The table gives pitch in degrees while the description takes radians.
    const double lowest = table.pitchDegrees.front() * (std::numbers::pi / 180.0);
    const double highest = table.pitchDegrees.back() * (std::numbers::pi / 180.0);
    // A minimum pitch just past the last column has to be refused. Tame tables only: added to a
    // pitch of 1e12, 1e-6 would vanish in rounding and the limit would still lie on the edge.
    // invariantBroken aborts, so the catch below cannot hide it.
    if (checkValues) {
        try {
            static_cast<void>(makeTurbine(description(highest + 1e-6), table));
            invariantBroken("a turbine made with its minimum pitch beyond the table");
        } catch (const discon::turbine::DescriptionError&) {}
    }
    // The lowest pitch lies exactly on the table's edge and must be accepted; a refusal here is
    // not caught.
    const discon::turbine::Turbine turbine = makeTurbine(description(lowest), table);
    const double radius = turbine.description.rotor.radius;
    const double wind = 10.0;
    const double middleRatio = 0.5 * (table.tipSpeedRatios.front() + table.tipSpeedRatios.back());
    const double pitches[] = {lowest, 0.5 * (lowest + highest), highest + 1.0};
    // Speeds for a rotor at rest, in the middle of the table and at twice its highest ratio, from
    // ratio * wind / radius. With ratios from 2 to 12 the middle is 7, so 7 * 10 / 63 = 1.11
    // rad/s.
    for (const double rotorSpeed :
         {0.0, middleRatio * wind / radius, 2.0 * table.tipSpeedRatios.back() * wind / radius}) {
        for (const double pitch : pitches) {
            const discon::turbine::AerodynamicPoint point = aerodynamics(turbine, wind, rotorSpeed, pitch);
            if (checkValues && !finitePoint(point)) {
                invariantBroken("aerodynamics that are not finite (a rotor at rest needs a finite torque)");
            }
            // Without wind the tip-speed ratio has no finite value for a turning rotor, so this
            // case must give exact zeros. It is demanded of untamed tables as well.
            const discon::turbine::AerodynamicPoint still = aerodynamics(turbine, 0.0, rotorSpeed, pitch);
            if (still.power != 0.0 || still.torque != 0.0 || still.powerPerPitch != 0.0) {
                invariantBroken("aerodynamics in still air that are not zero");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PerformanceTable table;
    try {
        table = discon::turbine::parsePerformanceTable(text, kPath);
    } catch (const discon::turbine::DescriptionError& error) {
        // A refusal in the right form is a normal outcome, and the input ends here since there is
        // no table to go on with.
        discon_fuzz::checkFaultLine(error.what(), kPath, text, text.empty());
        return 0;
    }
    if (table.path != kPath) {
        invariantBroken("an accepted table that does not keep its path");
    }
    checkShape(table);
    // Built before tameness is known, so an accepted table must not make it throw, however extreme
    // its numbers.
    const PowerSurface surface = discon::turbine::makePowerSurface(table);
    const bool checkValues = tame(table);
    if (checkValues) {
        checkSurface(table, surface);
    } else {
        // Extreme tables may overflow in the slopes, so the sample's values are ignored; the call
        // still runs for the sanitizers to watch.
        static_cast<void>(sampleSurface(surface, surface.tipSpeedRatios.front(), surface.pitches.front()));
    }
    checkTurbine(table, checkValues);
    return 0;
}
