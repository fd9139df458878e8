#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rotor_bem.h"
#include "turbine_description.h"

namespace discon::describe {

// One axis of the grid as --tsr or --pitch gives it: FROM:TO:STEP.
struct GridAxis {
    double from = 0.0;
    double to = 0.0;
    double step = 0.0;
};

// At most this many values on an axis given by hand.
inline constexpr std::size_t kMostAxisValues = 1000;
// The highest tip-speed ratio an axis given by hand may reach.
inline constexpr double kMostTipSpeedRatio = 100.0;

// FROM:TO:STEP with FROM < TO, STEP > 0, every number finite; empty when the text is not that.
std::optional<GridAxis> parseGridAxis(std::string_view text);

// FROM, FROM + STEP, ... up to TO (TO itself within a millionth of a step). Each value is FROM + i STEP.
std::vector<double> axisValues(const GridAxis& axis);
// How many values that is, computed without making them (an axis given by hand may ask for billions).
double axisSize(const GridAxis& axis);

// The default axes. Tip-speed ratio from 1 every 0.25 up to the first value at or above lambda_max; pitch from
// min_pitch - 5 deg (-5 deg without a base) every 0.5 deg up to 45 deg.
inline constexpr double kTipSpeedRatioStep = 0.25;
inline constexpr double kHighestTipSpeedRatio = 25.0;
inline constexpr double kTipSpeedRatioWithoutBase = 18.0;

GridAxis defaultPitchAxis(const std::optional<turbine::TurbineDescription>& base);

// lambda_max before the optimum is known: 1.2 x min_rotor_speed x R / cut_in_wind (the slowest steady point with a
// margin) capped at 25, or 18 without a base.
double firstTipSpeedRatioLimit(const std::optional<turbine::TurbineDescription>& base, double radius);

// The tip-speed ratio axis from 1 up to the first step at or above the limit.
GridAxis tipSpeedRatioAxis(double limit);

// lambda_max once the optimum is known: the larger of the first limit and 1.5 x the optimum, capped at 25; 18
// without a base.
double tipSpeedRatioLimit(const std::optional<turbine::TurbineDescription>& base, double radius, double optimum);

}  // namespace discon::describe
