/*
 * Builds the two axes of the performance surface, either from FROM:TO:STEP text or from defaults
 * derived from an existing turbine description. The tip-speed ratio axis is meant to be found in
 * two passes: firstTipSpeedRatioLimit gives a limit before the optimum is known, and
 * tipSpeedRatioLimit can only widen it afterwards. The functions keep no state.
 */
#include "surface_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "number_text.h"

namespace discon::describe {

namespace {

constexpr double kDefaultWindowBelowMinPitch = 5.0;  // deg
constexpr double kDefaultHighestPitch = 45.0;        // deg
constexpr double kPitchStep = 0.5;                   // deg
constexpr double kSlowestPointMargin = 1.2;
constexpr double kOptimumMargin = 1.5;

std::optional<double> numberIn(std::string_view text)
{
    const turbine::NumberText number = turbine::parseNumber(text);
    if (number.status != turbine::NumberStatus::ok) {
        return std::nullopt;
    }
    return number.value;
}

}  // namespace

std::optional<GridAxis> parseGridAxis(std::string_view text)
{
    const std::size_t first = text.find(':');
    // Without a first colon, npos is passed on, so one test covers text with no colon and text
    // with one.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> from = numberIn(text.substr(0, first));
    const std::optional<double> to = numberIn(text.substr(first + 1, second - first - 1));
    const std::optional<double> step = numberIn(text.substr(second + 1));
    if (!from || !to || !step || !(*to > *from) || !(*step > 0.0)) {
        return std::nullopt;
    }
    return GridAxis{*from, *to, *step};
}

// The 1e-6 keeps TO when the division falls just short: 0 to 0.3 by 0.1 gives 2.9999999999999996,
// which floor alone would turn into 2, losing the fourth value.
double axisSize(const GridAxis& axis) { return std::floor((axis.to - axis.from) / axis.step + 1e-6) + 1.0; }

std::vector<double> axisValues(const GridAxis& axis)
{
    const double size = axisSize(axis);
    std::vector<double> values;
    for (double i = 0.0; i < size; i += 1.0) {
        // Multiplying, rather than adding the step repeatedly, keeps rounding errors from building
        // up along the axis.
        values.push_back(axis.from + i * axis.step);
    }
    return values;
}

GridAxis defaultPitchAxis(const std::optional<turbine::TurbineDescription>& base)
{
    // The description holds the pitch limit in radians, the axis is in degrees.
    const double minPitch = base ? base->limits.minPitch * (180.0 / std::numbers::pi) : 0.0;
    return {minPitch - kDefaultWindowBelowMinPitch, kDefaultHighestPitch, kPitchStep};
}

double firstTipSpeedRatioLimit(const std::optional<turbine::TurbineDescription>& base, double radius)
{
    if (!base) {
        return kTipSpeedRatioWithoutBase;
    }
    const turbine::OperationDescription& operation = base->operation;
    return std::min(kSlowestPointMargin * operation.minRotorSpeed * radius / operation.cutInWind,
                    kHighestTipSpeedRatio);
}

GridAxis tipSpeedRatioAxis(double limit)
{
    // At least one step, so the axis never shrinks to a single point. A limit of 7.3 gives 6.3 /
    // 0.25 = 25.2, hence 26 steps and an end at 7.5; the 1e-6 stops rounding from adding a step
    // when the limit lies on the grid.
    const double steps = std::max(1.0, std::ceil((limit - 1.0) / kTipSpeedRatioStep - 1e-6));
    return {1.0, 1.0 + steps * kTipSpeedRatioStep, kTipSpeedRatioStep};
}

double tipSpeedRatioLimit(const std::optional<turbine::TurbineDescription>& base, double radius, double optimum)
{
    if (!base) {
        return kTipSpeedRatioWithoutBase;
    }
    // The cap comes last so that it binds both limits: an optimum of 20 asks for 30 and gets 25.
    return std::min(std::max(firstTipSpeedRatioLimit(base, radius), kOptimumMargin * optimum), kHighestTipSpeedRatio);
}

}  // namespace discon::describe
