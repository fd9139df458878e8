/*
 * Compares the values bound from a parameter file with the figures of one turbine and appends a
 * warning for each mismatch found. The entry point builds a short-lived checker over the caller's
 * result; its checks look up rows by key, work out the turbine's figure and add to the shared
 * problem list. The rows and the gain table must be filled in beforehand, because they are only
 * read here. No check uses another's outcome, so their order decides only the order of the
 * warnings.
 */
#include "turbine_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string_view>

#include "check_numbers.h"
#include "turbine_physics.h"

namespace discon {

namespace {

// The tolerance scales with the reference and the comparison is strict: with 0.01 and a reference
// of 200, the allowed distance is 2, so 201 passes and 203 is far. A reference of 0 leaves no
// slack at all.
bool farFrom(double value, double reference, double tolerance)
{
    return std::abs(value - reference) > tolerance * std::abs(reference);
}

// "5.8% above" or "3.1% below".
std::string offBy(double value, double reference)
{
    // The sign gives the direction and the printed number is the magnitude: 96.9 against 100 gives
    // -0.031, hence "3.1% below". The reference has to be positive for the wording to hold.
    const double relative = (value - reference) / reference;
    return fixedNumber(std::abs(relative) * 100.0, 1) + (relative > 0.0 ? "% above" : "% below");
}

// Holds references to the result and the turbine, so both must outlive it.
class TurbineChecker {
public:
    // Messages name the description by its bare file name, which keeps them short; the full path
    // is stored once, in the result's turbine text.
    TurbineChecker(CheckResult& result, const turbine::Turbine& turbine)
        : result_(result), turbine_(turbine), description_(turbine.description),
          file_(std::filesystem::path(turbine.description.path).filename().string())
    {}

    void run()
    {
        // Set before any check, so the result names the turbine even when nothing is warned about.
        result_.turbine = description_.name + " (" + description_.path + ")";
        checkSpeeds();
        checkRatedPower();
        checkTorqueLimits();
        checkRegionTwoGain();
        checkPitchLimits();
        checkRateLimits();
        checkSchedule();
    }

private:
    // The row of a key whose value came from the file and is finite; nullptr otherwise.
    const ParameterRow* usable(std::string_view key) const
    {
        // The first row with the key decides; if its value is unusable, the search ends there. The
        // pointer refers into the parameter rows and stays good while warnings are added, since
        // those go into a different vector.
        for (const ParameterRow& row : result_.parameters) {
            if (row.key == key) {
                // Without the state test, the -1.0 bound for a missing key would be compared as if
                // the file had asked for it.
                return hasValueFromFile(row.state) && std::isfinite(row.value) ? &row : nullptr;
            }
        }
        return nullptr;
    }

    void warn(const ParameterRow& row, const std::string& text)
    {
        // The text shows the number as bound, not as written, so a value with ignored trailing
        // text appears as the controller sees it.
        result_.problems.push_back(
            {Severity::warning, row.line, row.key, row.key + " (" + shortestNumber(row.value) + ") " + text});
    }

    std::string in() const { return " in " + file_; }

    void checkSpeeds()
    {
        const double ratio = description_.drivetrain.gearboxRatio;
        const double rated = turbine::ratedGeneratorSpeed(description_);
        const std::string ratedText = sevenDigits(rated) + " rad/s (drivetrain.gearbox_ratio " + shortestNumber(ratio) +
                                      " x operation.rated_rotor_speed " +
                                      shortestNumber(description_.operation.ratedRotorSpeed) + " rad/s" + in() + ")";
        // The set point should equal the rated speed, so a deviation either way counts, beyond 1%.
        if (const ParameterRow* setPoint = usable("Parameter.CPC.Omega_g_rated");
            setPoint != nullptr && farFrom(setPoint->value, rated, kRatedTolerance)) {
            // Dividing by the gearbox ratio turns the generator speed into a rotor speed: 125
            // rad/s with a ratio of 100 means the rotor is held at 1.25 rad/s.
            warn(*setPoint, "is " + offBy(setPoint->value, rated) + " the turbine's rated generator speed " +
                                ratedText + ": the pitch controller holds the rotor at " +
                                sevenDigits(setPoint->value / ratio) + " rad/s");
        }
        // One-sided: a threshold below rated speed is accepted, and the slack covers rounding
        // only.
        if (const ParameterRow* region3 = usable("Parameter.VSC.Omega_g_2_5To3");
            region3 != nullptr && region3->value > rated * (1.0 + kLimitTolerance)) {
            warn(*region3, "is above the turbine's rated generator speed " + ratedText +
                               ": the torque of rated power begins only above the speed the turbine is rated for");
        }
        const double lowest = ratio * description_.operation.minRotorSpeed;
        // Only a lower value is reported, with 1% slack: for a lowest speed of 70 rad/s the bound
        // is 69.3, so 69.5 passes and 69 is reported as 1.4% below.
        if (const ParameterRow* cutIn = usable("Parameter.VSC.Omega_g_1To1_5");
            cutIn != nullptr && cutIn->value < lowest * (1.0 - kRatedTolerance)) {
            warn(*cutIn, "is " + offBy(cutIn->value, lowest) + " the turbine's minimum generator speed " +
                             sevenDigits(lowest) + " rad/s (drivetrain.gearbox_ratio x operation.min_rotor_speed" +
                             in() + "): the generator takes torque below the speed the turbine may run at");
        }
    }

    // Above rated the controller holds P_a_rated (Mode 1) or M_g_rated at the generator's shaft; the turbine's rated
    // electrical power over its generator efficiency is what it should hold.
    void checkRatedPower()
    {
        const double power = turbine::ratedShaftPower(description_);
        const double speed = turbine::ratedGeneratorSpeed(description_);
        const double efficiency = description_.drivetrain.generatorEfficiency;
        const std::string origin = " (operation.rated_power " + sevenDigits(description_.operation.ratedPower) +
                                   " W / drivetrain.generator_efficiency " + shortestNumber(efficiency) + in() + ")";
        const ParameterRow* mode = usable("Parameter.VSC.Mode");
        // The mode decides which rated key applies, so without a usable mode neither is checked.
        if (mode == nullptr) {
            return;
        }
        // Only exactly 1 selects the power comparison; any other value falls through to the torque
        // comparison below.
        if (mode->value == 1.0) {
            const ParameterRow* rated = usable("Parameter.VSC.P_a_rated");
            if (rated != nullptr && farFrom(rated->value, power, kRatedTolerance)) {
                // The bound power is at the shaft, so the efficiency converts it to electrical
                // power: 5,500,000 W at 0.9 delivers 4,950,000 W.
                warn(*rated, "is " + offBy(rated->value, power) +
                                 " the turbine's rated power at the generator's shaft " + sevenDigits(power) + " W" +
                                 origin + ": above rated the generator delivers " +
                                 sevenDigits(efficiency * rated->value) + " W");
            }
            return;
        }
        const ParameterRow* rated = usable("Parameter.VSC.M_g_rated");
        // Shaft power over generator speed: 5,000,000 W at 125 rad/s gives 40,000 N m, against
        // which an M_g_rated of 42,000 is 5.0% above.
        const double torque = power / speed;
        if (rated != nullptr && farFrom(rated->value, torque, kRatedTolerance)) {
            warn(*rated, "is " + offBy(rated->value, torque) + " the turbine's rated torque " + sevenDigits(torque) +
                             " N m (its rated power at the generator's shaft / its rated generator speed" + origin +
                             "): at rated speed the generator delivers " +
                             sevenDigits(efficiency * rated->value * speed) + " W");
        }
    }

    void checkTorqueLimits()
    {
        const turbine::LimitsDescription& limits = description_.limits;
        const double ratedTorque = turbine::ratedShaftPower(description_) / turbine::ratedGeneratorSpeed(description_);
        if (const ParameterRow* upper = usable("Parameter.VSC.M_g_max"); upper != nullptr) {
            // The upper limit may lie anywhere from rated to maximum torque. With 40,000 and
            // 47,000 N m, 45,000 passes, 50,000 takes this branch and 38,000 the next.
            if (upper->value > limits.maxTorque * (1.0 + kLimitTolerance)) {
                warn(*upper, "is above the turbine's maximum torque " + shortestNumber(limits.maxTorque) +
                                 " N m (limits.max_torque" + in() +
                                 "): the controller may demand more than the generator can take");
            } else if (upper->value < ratedTorque * (1.0 - kLimitTolerance)) {
                warn(*upper, "is below the turbine's rated torque " + sevenDigits(ratedTorque) +
                                 " N m (its rated power at the generator's shaft / its rated generator speed" + in() +
                                 "): the limit keeps the turbine from its rated power");
            }
        }
        // The slack is scaled by the maximum torque because a minimum of 0 would make a relative
        // slack vanish; with a maximum of 47,000 N m it is 0.047 N m.
        if (const ParameterRow* lower = usable("Parameter.VSC.M_g_min");
            lower != nullptr && lower->value < limits.minTorque - kLimitTolerance * std::max(1.0, limits.maxTorque)) {
            warn(*lower, "is below the turbine's minimum torque " + shortestNumber(limits.minTorque) +
                             " N m (limits.min_torque" + in() +
                             "): the controller may demand less than the generator can give");
        }
    }

    // k_opt = 1/2 rho pi R^5 Cp_max eta_gb / (lambda_opt^3 N^3), the peak over tip-speed ratio at the minimum pitch.
    void checkRegionTwoGain()
    {
        const ParameterRow* k = usable("Parameter.VSC.k");
        // The gain is a divisor further down, so zero and negative values leave here.
        if (k == nullptr || !(k->value > 0.0)) {
            return;
        }
        const turbine::PowerOptimum optimum = turbine::regionTwoOptimum(turbine_);
        const double radius = description_.rotor.radius;
        const double ratio = description_.drivetrain.gearboxRatio;
        // Wind speed is rotor speed x R / lambda, which turns R^2 into R^5 and puts lambda^3 below
        // the line. Of the three factors N, two come from squaring the generator's speed and one
        // from carrying the torque across the gearbox.
        const double best = 0.5 * description_.airDensity * std::numbers::pi * std::pow(radius, 5) *
                            optimum.powerCoefficient * description_.drivetrain.gearboxEfficiency /
                            std::pow(optimum.tipSpeedRatio * ratio, 3);
        if (!farFrom(k->value, best, kRegionTwoGainTolerance)) {
            return;
        }
        // Region 2 balances k w^2 against the rotor's torque, which goes with Cp / lambda^2: near the peak the
        // tip-speed ratio moves with the cube root of k_opt / k.
        const double held = optimum.tipSpeedRatio * std::cbrt(best / k->value);
        // The speed estimate follows the cube root: a k of 1.331 times the optimum divides the
        // tip-speed ratio by 1.1, so 7.7 becomes about 7.0. Too high a gain slows the rotor, too
        // low a gain lets it run faster.
        warn(*k, "is " + offBy(k->value, best) + " the performance table's optimum " + sevenDigits(best) +
                     " N m/(rad/s)^2 (1/2 rho pi R^5 Cp_max eta_gb / (lambda_opt^3 N^3), Cp_max " +
                     fixedNumber(optimum.powerCoefficient, 4) + " at tip-speed ratio " +
                     fixedNumber(optimum.tipSpeedRatio, 2) + (optimum.atTableEdge ? ", the table's edge," : "") +
                     " and limits.min_pitch" + in() + "; more than " + fixedNumber(kRegionTwoGainTolerance * 100.0, 0) +
                     "% apart): region 2 turns the rotor at a tip-speed ratio of about " + fixedNumber(held, 2) +
                     " instead");
    }

    void checkPitchLimits()
    {
        const turbine::LimitsDescription& limits = description_.limits;
        // The pitch tolerance is absolute, in radians, since a limit of 0 would leave a relative
        // one without slack. A range narrower than the blades' own draws no warning.
        if (const ParameterRow* lower = usable("Parameter.CPC.theta_min");
            lower != nullptr && lower->value < limits.minPitch - kLimitTolerance) {
            warn(*lower, "is below the turbine's lowest pitch " + shortestNumber(limits.minPitch) +
                             " rad (limits.min_pitch" + in() +
                             "): the controller may demand a pitch the blades cannot reach");
        }
        if (const ParameterRow* upper = usable("Parameter.CPC.theta_max");
            upper != nullptr && upper->value > limits.maxPitch + kLimitTolerance) {
            warn(*upper, "is above the turbine's highest pitch " + shortestNumber(limits.maxPitch) +
                             " rad (limits.max_pitch" + in() +
                             "): the controller may demand a pitch the blades cannot reach");
        }
    }

    // A rate limit above the actuator's lets the demand outrun it; one that is not above 0 is no limit at all.
    void checkRateLimits()
    {
        const turbine::LimitsDescription& limits = description_.limits;
        // Rows for the rate limits exist only when the file names them; otherwise the lookup
        // yields nullptr and nothing is compared.
        if (const ParameterRow* torque = usable("Parameter.VSC.M_g_rate_max");
            torque != nullptr && torque->value > limits.maxTorqueRate * (1.0 + kLimitTolerance)) {
            warn(*torque, "is above the turbine's torque rate " + shortestNumber(limits.maxTorqueRate) +
                              " N m/s (limits.max_torque_rate" + in() +
                              "): the torque demand may move faster than the generator can follow");
        }
        if (const ParameterRow* pitch = usable("Parameter.CPC.theta_rate_max");
            pitch != nullptr && pitch->value > limits.maxPitchRate * (1.0 + kLimitTolerance)) {
            warn(*pitch, "is above the turbine's pitch rate " + shortestNumber(limits.maxPitchRate) +
                             " rad/s (limits.max_pitch_rate" + in() +
                             "): the pitch demand may move faster than the blades can follow");
        }
    }

    // Breakpoints beyond the blades' pitch range are never measured: the gains there never apply, and the table's
    // end value holds from the last breakpoint the blades can reach.
    void checkSchedule()
    {
        const turbine::LimitsDescription& limits = description_.limits;
        // Breakpoints are table entries, not parameter rows, so the problems are built directly
        // instead of through warn. An empty table skips the loop.
        const ScheduleTable& table = result_.schedule;
        const std::string key = "Parameter.CPC.GS.theta";
        for (std::size_t i = 0; i < table.theta.size(); ++i) {
            const double theta = table.theta[i];
            // Positions are counted from 1, so index 0 reads as "value 1". Each breakpoint out of
            // range gets its own warning, all on the table's one line.
            const std::string value = key + " value " + std::to_string(i + 1) + " (" + shortestNumber(theta) + ")";
            if (theta < limits.minPitch - kLimitTolerance) {
                result_.problems.push_back({Severity::warning, table.line, key,
                                            value + " is below the turbine's lowest pitch " +
                                                shortestNumber(limits.minPitch) + " rad (limits.min_pitch" + in() +
                                                "): the blades never reach it"});
            } else if (theta > limits.maxPitch + kLimitTolerance) {
                result_.problems.push_back({Severity::warning, table.line, key,
                                            value + " is above the turbine's highest pitch " +
                                                shortestNumber(limits.maxPitch) + " rad (limits.max_pitch" + in() +
                                                "): the blades never reach it"});
            }
        }
    }

    CheckResult& result_;
    const turbine::Turbine& turbine_;
    // Refers into turbine_ and copies nothing.
    const turbine::TurbineDescription& description_;
    std::string file_;
};

}  // namespace

// Warnings are appended to those already in the result and nothing is cleared, so a second call on
// the same result would repeat them.
void checkAgainstTurbine(CheckResult& result, const turbine::Turbine& turbine)
{
    TurbineChecker(result, turbine).run();
}

}  // namespace discon
