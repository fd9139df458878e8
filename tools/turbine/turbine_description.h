#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "performance_table.h"
#include "power_surface.h"

namespace discon::turbine {

// One turbine, as its YAML description gives it. SI units throughout: m, kg m^2, rad, rad/s, W, N m, s.
struct RotorDescription {
    double radius = 0.0;
    double inertia = 0.0;         // blades and hub, about the low-speed shaft
    std::string performance;      // the performance table's path as written
    std::string performancePath;  // the same, relative to the description's folder
};

struct DrivetrainDescription {
    double gearboxRatio = 0.0;      // generator speed / rotor speed
    double generatorInertia = 0.0;  // about the high-speed shaft
    double generatorEfficiency = 0.0;
    double gearboxEfficiency = 1.0;  // aerodynamic torque = ratio x generator torque / this, in steady state
};

struct OperationDescription {
    double ratedPower = 0.0;  // electrical
    double ratedRotorSpeed = 0.0;
    double minRotorSpeed = 0.0;
    double cutInWind = 0.0;
    double cutOutWind = 0.0;
};

struct LimitsDescription {
    double minPitch = 0.0;
    double maxPitch = 0.0;
    double maxPitchRate = 0.0;
    double maxTorque = 0.0;  // generator side
    double maxTorqueRate = 0.0;
    double minTorque = 0.0;
};

// What the generator holds above rated: P_a_rated (its torque falls as the speed rises) or M_g_rated.
enum class Region3Torque { constantPower, constantTorque };

// The tuner's design choices; the defaults are those of the reference turbine's controller.
struct ControllerDesign {
    double pitchNaturalFrequency = 0.6;  // rad/s of the speed-regulation loop
    double pitchDamping = 0.7;
    // Region 2 starts this factor above the minimum generator speed; without it the tuner sizes region 1.5 itself.
    std::optional<double> region2Start;
    double region3Start = 0.99;  // the torque controller's rated speed, times the rated generator speed
    double region25Slip = 0.1;
    double finePitch = 0.01745329;
    double filterCornerFrequency = 0.25;  // Hz
    std::optional<double> region2Gain;    // k instead of the value from the performance table
    Region3Torque region3Torque = Region3Torque::constantPower;
};

struct TurbineDescription {
    std::string path;  // the description file as given
    std::string name;
    double airDensity = 0.0;
    RotorDescription rotor;
    DrivetrainDescription drivetrain;
    OperationDescription operation;
    LimitsDescription limits;
    ControllerDesign controller;
};

// A description with its performance table read and interpolated.
struct Turbine {
    TurbineDescription description;
    PerformanceTable table;
    PowerSurface surface;
};

// Reads the description alone (the table path is resolved, not read). Strict: unknown keys, missing required keys,
// wrong types, non-finite or out-of-range values and contradictory values throw DescriptionError naming the file,
// the line and the key path ("drivetrain.gearbox_ratio").
TurbineDescription parseTurbineDescription(std::string_view yaml, const std::string& path);
TurbineDescription readTurbineDescription(const std::string& path);

// The description and its performance table, checked against each other (the table must cover the minimum pitch).
Turbine loadTurbine(const std::string& path);
Turbine makeTurbine(TurbineDescription description, PerformanceTable table);

}  // namespace discon::turbine
