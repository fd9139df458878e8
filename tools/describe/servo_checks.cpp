/*
 * Compares five ServoDyn settings with what the controller library needs and turns each mismatch
 * into one line of text. A mismatch is reported, not thrown: the warnings collect in one vector in
 * the order of the checks, and an empty vector means that all five settings agree. The prefix of
 * each warning comes from the setting's own source, so it points at the line to edit.
 */
#include "servo_checks.h"

#include <cmath>

#include "description_error.h"
#include "number_text.h"

namespace discon::describe {

namespace {

constexpr double kControllerStep = 0.0125;  // s: the library's fixed step
constexpr double kStepTolerance = 1e-6;     // s: what the library itself lets pass from a host

std::string warningAt(const openfast::Source& source, const std::string& what)
{
    return turbine::messageText(source.file + ":" + std::to_string(source.line) + ": warning: " + source.key + " " +
                                what);
}

void checkMode(const openfast::SourcedNumber& mode, const char* demand, std::vector<std::string>& warnings)
{
    if (mode.value != 5.0) {
        warnings.push_back(warningAt(mode.source, "is " + turbine::formatNumber(mode.value) + ": OpenFAST takes the " +
                                                      demand + " from the controller library only with 5"));
    }
}

}  // namespace

std::vector<std::string> servoDynWarnings(const openfast::Model& model)
{
    const openfast::ServoDyn& servo = model.servoDyn;
    std::vector<std::string> warnings;
    checkMode(servo.pitchControlMode, "pitch demand", warnings);
    checkMode(servo.torqueControlMode, "generator torque demand", warnings);

    std::string lower = servo.dllDt.value;
    // Folds ASCII letters by hand, so the result does not depend on the locale. The text as
    // written stays in dllDt.value for the message.
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const bool isDefault = lower == "default";  // OpenFAST reads the word in any letter case
    const turbine::NumberText step = turbine::parseNumber(servo.dllDt.value);
    const double dt = isDefault ? model.main.dt.value : step.value;
    // Negated so that a NaN step counts as off. A step of 0.01 differs by 0.0025, far above 1e-6,
    // and is reported.
    const bool offStep = !(std::abs(dt - kControllerStep) <= kStepTolerance);
    // Text that does not parse is reported whatever step.value holds. For "default" the parse
    // result is ignored, because dt then comes from the main file.
    if (offStep || (!isDefault && step.status != turbine::NumberStatus::ok)) {
        const std::string is = isDefault ? "is \"default\", the main file's DT " + turbine::formatNumber(dt) + " s (" +
                                               model.main.dt.source.file + ":" +
                                               std::to_string(model.main.dt.source.line) + ")"
                                         : "is " + servo.dllDt.value;
        warnings.push_back(warningAt(servo.dllDt.source, is + ": the controller steps 0.0125 s on every call, so "
                                                              "it must be called every 0.0125 s: write 0.0125"));
    }
    if (servo.pitchControlType.value != 0.0) {
        warnings.push_back(warningAt(servo.pitchControlType.source,
                                     "is " + turbine::formatNumber(servo.pitchControlType.value) +
                                         ": the controller demands one collective pitch, so it must be 0"));
    }
    // Compared letter for letter, unlike DLL_DT: "discon" gives a warning.
    if (servo.dllProcName.value != "DISCON") {
        warnings.push_back(warningAt(servo.dllProcName.source,
                                     "is \"" + servo.dllProcName.value + "\": the library's entry point is DISCON"));
    }
    return warnings;
}

}  // namespace discon::describe
