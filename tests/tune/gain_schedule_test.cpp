// The tuner's gain-schedule table, its near-rated margin, the rate limits and the region-3 torque mode it writes, and
// region 1.5 as it sizes it: on the reference turbine and on the 10 MW direct-drive test turbine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../sim/dd10_turbine.h"
#include "design_report.h"
#include "model/control_law.h"
#include "number_text.h"
#include "parameters/law_extensions.h"
#include "parameters/parameter_file.h"
#include "steady_state.h"
#include "tune_fixture.h"
#include "tuning_rules.h"
#include "turbine_description.h"

namespace discon::tune {
namespace {

// The values of one key of a written file, as the library's reader stores them.
std::vector<double> fileList(const std::string& path, const std::string& key)
{
    ParameterStore store;
    testing::internal::CaptureStdout();
    readParameterFile(path.c_str(), store);
    testing::internal::GetCapturedStdout();
    std::vector<double> values;
    const auto found = store.find(key);
    if (found == store.end()) {
        return values;
    }
    for (const std::string& text : found->second) {
        const turbine::NumberText number = turbine::parseNumber(text);
        EXPECT_EQ(number.status, turbine::NumberStatus::ok) << key << " " << text;
        values.push_back(number.value);
    }
    return values;
}

class GainSchedule : public TuneFiles {
protected:
    std::string writeDirectDrive() const
    {
        write("dd10-cp.txt", sim::exponentialTable());
        return write("dd10.yaml", sim::kDirectDriveDescription);
    }
};

TEST_F(GainSchedule, AtEveryDesignPointTheTableGivesTheDesignOnBothTurbines)
{
    for (const std::string& description : {writeReference("vorn5mw.yaml"), writeDirectDrive()}) {
        SCOPED_TRACE(description);
        const std::string file = path("tuned.in");
        const Run run = tune({description, "-o", file});
        ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
        const turbine::Turbine turbine = turbine::loadTurbine(description);
        const Tuning tuning = tuneTurbine(turbine);
        const Tuning thetaK = tuneTurbine(turbine, {Schedule::thetaK, {}});
        const DesignReport report = makeDesignReport(turbine, tuning, file);
        const turbine::ControllerDesign& design = turbine.description.controller;
        const double omegaN = design.pitchNaturalFrequency;
        const double loopGain = 2.0 * design.pitchDamping * omegaN;

        // A breakpoint per design point: kp = c (2 zeta omega_n + A_fit) / B_fit, integral gain c omega_n^2 / B_fit,
        // c from 0.75 at the first point to 1 at 3 m/s above rated.
        const std::vector<PitchDesignPoint>& points = tuning.designPoints;
        ASSERT_EQ(tuning.table.theta.size(), points.size());
        const double v1 = points.front().windSpeed;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const PitchDesignPoint& point = points[i];
            const double c = std::min(1.0, 0.75 + 0.25 * (point.windSpeed - v1) / (tuning.ratedWindSpeed + 3.0 - v1));
            EXPECT_NEAR(point.margin, c, 1e-12) << point.windSpeed;
            EXPECT_EQ(tuning.table.theta[i], point.pitch);
            EXPECT_NEAR(tuning.table.kp[i], c * (loopGain + point.fittedSpeedFeedback) / point.fittedPlantGain,
                        1e-12 * tuning.table.kp[i]);
            EXPECT_NEAR(tuning.table.kp[i] / tuning.table.Ti[i], c * omegaN * omegaN / point.fittedPlantGain,
                        1e-12 * tuning.table.kp[i]);
        }
        EXPECT_EQ(points.front().margin, 0.75);
        EXPECT_EQ(points.back().margin, 1.0);

        // The file holds the table in full precision, and the fit's kp, Ti and theta_K for hosts without it.
        EXPECT_EQ(fileList(file, "Parameter.CPC.GS.theta"), tuning.table.theta);
        EXPECT_EQ(fileList(file, "Parameter.CPC.GS.kp"), tuning.table.kp);
        EXPECT_EQ(fileList(file, "Parameter.CPC.GS.Ti"), tuning.table.Ti);
        const ControllerParameters bound = boundParameters(file);
        EXPECT_EQ(bound.kp, thetaK.parameters.kp);
        EXPECT_EQ(bound.Ti, thetaK.parameters.Ti);
        EXPECT_EQ(bound.theta_K, thetaK.parameters.theta_K);
        EXPECT_NE(run.out.find("\n  schedule      the gain table Parameter.CPC.GS: " + std::to_string(points.size()) +
                               " breakpoints"),
                  std::string::npos)
            << run.out;

        // The library binds the table as written, and its law's gains at each design point are the design's.
        ParameterStore store;
        testing::internal::CaptureStdout();
        readParameterFile(file.c_str(), store);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(gainScheduleProblems(store).empty());
        LawExtensions extensions{};
        bindLawExtensions(store, extensions);
        ASSERT_EQ(extensions.schedule.count, points.size());
        EXPECT_EQ(extensions.M_g_rate_max, turbine.description.limits.maxTorqueRate);
        EXPECT_EQ(extensions.theta_rate_max, turbine.description.limits.maxPitchRate);
        for (std::size_t i = 0; i < points.size(); ++i) {
            double kp = 0.0;
            double Ti = 0.0;
            law::scheduledGains(extensions.schedule, points[i].pitch, kp, Ti);
            EXPECT_NEAR(kp / points[i].designedGain, 1.0, 1e-12) << points[i].windSpeed;
            EXPECT_NEAR(Ti / points[i].designedIntegralTime, 1.0, 1e-12) << points[i].windSpeed;
            // Between two breakpoints the table's own interpolation is the law's.
            if (i + 1 < points.size()) {
                const double between = 0.3 * points[i].pitch + 0.7 * points[i + 1].pitch;
                law::scheduledGains(extensions.schedule, between, kp, Ti);
                EXPECT_NEAR(kp, tuning.table.kpAt(between), 1e-15) << points[i].windSpeed;
                EXPECT_NEAR(Ti, tuning.table.TiAt(between), 1e-12) << points[i].windSpeed;
            }
        }

        // The law's gain over the design, c included, and the loop its gains reach on the local plant.
        ASSERT_EQ(report.loop.size(), points.size());
        for (const LoopPoint& point : report.loop) {
            std::printf("%s: %5.1f m/s  c %.3f  L/L* %.4f  omega_n %.3f rad/s  zeta %.3f\n",
                        turbine.description.name.c_str(), point.design.windSpeed, point.design.margin,
                        point.designRatio, point.naturalFrequency, point.damping);
            EXPECT_NEAR(point.designRatio, 1.0, 0.005) << point.design.windSpeed;
            EXPECT_NEAR(point.naturalFrequency * point.naturalFrequency,
                        point.scheduledGain * point.design.plantGain / point.integralTime, 1e-9)
                << point.design.windSpeed;
        }
        EXPECT_EQ(report.pitchDesign.column("near-rated margin c").values.front(), 0.75);
        EXPECT_EQ(report.pitchDesign.column("integral time Ti").values.back(), tuning.table.Ti.back());
    }
}

TEST_F(GainSchedule, TheTableIsLinearBetweenBreakpointsAndFlatBeyondThem)
{
    const GainTable table{{0.1, 0.2, 0.4}, {3.0, 2.0, 1.0}, {5.0, 4.0, 2.0}};
    EXPECT_EQ(table.kpAt(-1.0), 3.0);
    EXPECT_EQ(table.kpAt(0.1), 3.0);
    EXPECT_DOUBLE_EQ(table.kpAt(0.15), 2.5);
    EXPECT_DOUBLE_EQ(table.kpAt(0.3), 1.5);
    EXPECT_DOUBLE_EQ(table.TiAt(0.3), 3.0);
    EXPECT_EQ(table.kpAt(0.4), 1.0);
    EXPECT_EQ(table.TiAt(2.0), 2.0);
}

TEST_F(GainSchedule, TheMarginOptionAndTheTwoParameterSchedule)
{
    const std::string reference = writeReference("vorn5mw.yaml");
    const turbine::Turbine turbine = turbine::loadTurbine(reference);

    // No margin: the table is the fitted-plant design itself.
    const Tuning none = tuneTurbine(turbine, {Schedule::table, {1.0, 3.0}});
    for (std::size_t i = 0; i < none.designPoints.size(); ++i) {
        EXPECT_EQ(none.table.kp[i], none.designPoints[i].fitGain);
    }
    // From 0.5 to 1 over the first 2 m/s above rated, as the option writes it.
    const int status = tune({reference, "-o", path("m.in"), "--near-rated-margin", "0.5,2"}).status;
    ASSERT_TRUE(status == 0 || status == 1);
    const Tuning half = tuneTurbine(turbine, {Schedule::table, {0.5, 2.0}});
    EXPECT_EQ(fileList(path("m.in"), "Parameter.CPC.GS.kp"), half.table.kp);
    EXPECT_EQ(half.designPoints.front().margin, 0.5);
    for (const PitchDesignPoint& point : half.designPoints) {
        if (point.windSpeed >= half.ratedWindSpeed + 2.0) {
            EXPECT_EQ(point.margin, 1.0) << point.windSpeed;
        }
    }
    EXPECT_NEAR(nearRatedMargin({0.5, 2.0}, 12.0, 11.0, 11.0), 0.75, 1e-15);

    // --schedule theta_K: today's design, no table, no margin; the rate limits are written all the same.
    const Run run = tune({reference, "-o", path("k.in"), "--schedule", "theta_K"});
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string text = fileText(path("k.in"));
    EXPECT_EQ(text.find("Parameter.CPC.GS."), std::string::npos) << text;
    EXPECT_NE(run.out.find("\n  schedule      kp / (1 + theta / theta_K) with one Ti (--schedule theta_K)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(fileList(path("k.in"), "Parameter.CPC.theta_rate_max"), std::vector<double>{0.1396263});
    EXPECT_EQ(fileList(path("k.in"), "Parameter.VSC.M_g_rate_max"), std::vector<double>{15000.0});
    for (const PitchDesignPoint& point : tuneTurbine(turbine, {Schedule::thetaK, {}}).designPoints) {
        EXPECT_EQ(point.margin, 1.0);
        EXPECT_EQ(point.designedGain, point.fitGain);
    }
}

TEST_F(GainSchedule, TheRegionThreeTorqueModeComesFromTheDescription)
{
    const std::string power = writeReference("power.yaml");
    const std::string torque = writeReference("torque.yaml", "  region_3_torque: constant_torque");
    ASSERT_EQ(tune({power, "-o", path("power.in")}).status, 0);
    const Run run = tune({torque, "-o", path("torque.in")});
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;
    EXPECT_EQ(boundParameters(path("power.in")).Mode, 1.0);
    const ControllerParameters p = boundParameters(path("torque.in"));
    EXPECT_EQ(p.Mode, 0.0);
    EXPECT_NE(run.out.find("\n  region 3      constant torque (controller.region_3_torque constant_torque)."),
              std::string::npos)
        << run.out;

    // Under constant torque the generator adds no speed feedback: A is the constant-power A less
    // P_a_rated / (eta_gb Omega^2) / J, and the design's gains follow it.
    const turbine::Turbine rotor = turbine::loadTurbine(torque);
    const Tuning withTorque = tuneTurbine(rotor);
    const Tuning withPower = tuneTurbine(turbine::loadTurbine(power));
    const double speed = rotor.description.operation.ratedRotorSpeed;
    const double generatorFeedback = p.P_a_rated / (speed * speed) / withTorque.inertia;
    const PitchDesignPoint& first = withTorque.designPoints.front();
    EXPECT_NEAR(first.speedFeedback, withPower.designPoints.front().speedFeedback - generatorFeedback, 1e-12);
    EXPECT_NEAR(withTorque.torqueModes.constantPowerFeedback, withPower.designPoints.front().speedFeedback, 1e-12);
    EXPECT_LT(withTorque.torqueModes.constantTorqueGain, withTorque.torqueModes.constantPowerGain);
    EXPECT_NEAR(withTorque.torqueModes.constantTorqueGain, withPower.torqueModes.constantTorqueGain, 1e-12);

    // The region-2.5 line ends on the rated torque, so the torque is continuous where region 3 begins.
    const turbine::SteadyControl control = steadyControlOf(p);
    EXPECT_NEAR(turbine::steadyGeneratorTorque(control, p.Omega_g_2_5To3 * (1.0 - 1e-12)), p.M_g_rated,
                1e-6 * p.M_g_rated);
    EXPECT_EQ(turbine::steadyGeneratorTorque(control, p.Omega_g_2_5To3 * 1.001), p.M_g_rated);
}

// The optimal generator speed at a wind speed: the table's best tip-speed ratio.
double optimalSpeed(const turbine::Turbine& turbine, const Tuning& tuning, double wind)
{
    const turbine::TurbineDescription& d = turbine.description;
    return tuning.optimum.tipSpeedRatio * wind / d.rotor.radius * d.drivetrain.gearboxRatio;
}

TEST_F(GainSchedule, RegionOneAndAHalfKeepsTheOptimalSpeedDownToTheMinimum)
{
    // The reference rotor with its minimum speed raised to 0.9 rad/s: the optimum reaches it only at 7.5 m/s.
    const std::string raised = write("raised.yaml", replaced(fileText(writeReference("r.yaml")),
                                                             "min_rotor_speed: 0.7233221", "min_rotor_speed: 0.9"));
    for (const std::string& description : {writeReference("vorn5mw.yaml"), raised, writeDirectDrive()}) {
        SCOPED_TRACE(description);
        const turbine::Turbine turbine = turbine::loadTurbine(description);
        const Tuning tuning = tuneTurbine(turbine);
        const ControllerParameters& p = tuning.parameters;
        const turbine::SteadyControl control = steadyControlOf(p);
        const Region15& region = tuning.region15;
        std::printf("%s: region 2 from %.3f %% above the minimum speed; ramp loop omega_n %.3f rad/s, zeta %.3f\n",
                    turbine.description.name.c_str(), 100.0 * region.width, region.filteredFrequency,
                    region.filteredDamping);
        EXPECT_EQ(p.Omega_g_1To1_5,
                  turbine.description.drivetrain.gearboxRatio * turbine.description.operation.minRotorSpeed);
        EXPECT_GT(region.filteredDamping, 0.0);
        for (double wind = turbine.description.operation.cutInWind; wind < tuning.ratedWindSpeed; wind += 0.05) {
            const double optimum = optimalSpeed(turbine, tuning, wind);
            const turbine::SteadyPoint point = turbine::steadyPoint(turbine, control, wind);
            if (optimum >= p.Omega_g_1To1_5 && optimum < p.Omega_g_2To2_5) {
                EXPECT_LE(std::abs(point.generatorSpeed / optimum - 1.0), kRegion15SpeedTolerance) << wind;
            } else if (optimum < p.Omega_g_1To1_5) {
                EXPECT_GE(point.generatorSpeed, p.Omega_g_1To1_5) << wind;
                EXPECT_LE(point.generatorSpeed, (1.0 + kRegion15SpeedTolerance) * p.Omega_g_1To1_5) << wind;
            }
        }
    }

    // On the reference turbine no steady power from 6 to 10 m/s falls against the ramp to 1.3x the minimum speed.
    const turbine::Turbine reference = turbine::loadTurbine(writeReference("vorn5mw.yaml"));
    const turbine::Turbine before = turbine::loadTurbine(writeReference("before.yaml", "  region_2_start: 1.3"));
    const turbine::SteadyControl now = steadyControlOf(tuneTurbine(reference).parameters);
    const turbine::SteadyControl then = steadyControlOf(tuneTurbine(before).parameters);
    for (double wind = 6.0; wind <= 10.0; wind += 0.5) {
        const double gained = turbine::steadyPoint(reference, now, wind).electricalPower;
        const double old = turbine::steadyPoint(before, then, wind).electricalPower;
        std::printf("reference turbine at %4.1f m/s: %.1f kW, with region 2 from 1.3x the minimum %.1f kW (%+.2f %%)\n",
                    wind, gained / 1e3, old / 1e3, 100.0 * (gained / old - 1.0));
        EXPECT_GE(gained, old * (1.0 - 1e-12)) << wind;
    }

    // Where the raised minimum binds, at 7 m/s, the power is the rotor's at the minimum speed within 0.5 %.
    const turbine::Turbine high = turbine::loadTurbine(raised);
    const turbine::TurbineDescription& d = high.description;
    const double limited = turbine::aerodynamicPower(high, 7.0, d.operation.minRotorSpeed, d.limits.minPitch) *
                           d.drivetrain.gearboxEfficiency * d.drivetrain.generatorEfficiency;
    const double steady = turbine::steadyPoint(high, steadyControlOf(tuneTurbine(high).parameters), 7.0)
                              .electricalPower;
    std::printf("raised minimum at 7 m/s: %.2f kW against %.2f kW at the minimum speed (%+.3f %%)\n", steady / 1e3,
                limited / 1e3, 100.0 * (steady / limited - 1.0));
    EXPECT_NEAR(steady / limited, 1.0, 0.005);
}

}  // namespace
}  // namespace discon::tune
