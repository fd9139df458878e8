/*
 * Turns the YAML text of a turbine description into a checked TurbineDescription and joins it with
 * its performance table into a Turbine. Each mapping is opened as a Section, which refuses unknown
 * and repeated keys before a value is read; the reader functions then fetch values by key and test
 * them against a Range. Relations between values come after the values themselves, so the
 * operation and limits sections must be read before the controller section, whose checks use them.
 * The first fault ends the parse with a DescriptionError naming the file, the line and, once the
 * text is known to be a mapping, the dotted key path. Loading then reads the table, tests the
 * minimum pitch against it and builds the power surface.
 */
#include "turbine_description.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

#include "description_error.h"
#include "input_file.h"
#include "number_text.h"

namespace discon::turbine {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// An interval of allowed values, with its bounds open or closed, and how to say it.
struct Range {
    double low;
    double high;
    // An open bound is itself refused, a closed one allowed: with low 0 and lowOpen true, 0 fails
    // and 1e-9 passes.
    bool lowOpen;
    bool highOpen;
    // Completes the message "... is out of range: " in optionalNumber, so it is worded as a
    // clause.
    const char* text;
};

// The infinite upper bound lets each finite value above zero pass.
constexpr Range kPositive{0.0, kInfinity, true, true, "it must be positive"};
constexpr Range kNotNegative{0.0, kInfinity, false, true, "it must not be negative"};
// Efficiencies and speed fractions use this: 1 passes, as for a lossless gearbox, while 0 and a
// percentage such as 94 are refused.
constexpr Range kFraction{0.0, 1.0, true, false, "it must lie in (0, 1]"};
constexpr Range kAboveOne{1.0, kInfinity, true, true, "it must be above 1"};
// The fastest hub-height wind there is, as the simulator takes it; it also bounds the wind scans of the physics.
constexpr Range kWindSpeed{0.0, 70.0, true, false, "it must lie in (0, 70] m/s"};
constexpr Range kAngle{-std::numbers::pi, std::numbers::pi, false, false,
                       "it must lie in [-pi, pi] (angles are in rad: 90 deg is 1.570796)"};

bool inRange(double value, const Range& range)
{
    // A NaN makes these comparisons false, so it lies in no range.
    const bool aboveLow = range.lowOpen ? value > range.low : value >= range.low;
    const bool belowHigh = range.highOpen ? value < range.high : value <= range.high;
    return aboveLow && belowHigh;
}

std::size_t lineOf(const YAML::Node& node)
{
    const YAML::Mark mark = node.Mark();
    return mark.line >= 0 ? static_cast<std::size_t>(mark.line) + 1 : 1;
}

std::string describeNode(const YAML::Node& node)
{
    if (node.IsNull()) {
        return "nothing";
    }
    if (node.IsMap()) {
        return "a mapping";
    }
    if (node.IsSequence()) {
        return "a list";
    }
    // yaml-cpp gives quoted scalars the tag "!", which is how "12" in quotes is told from a plain
    // 12 in the messages.
    if (node.Tag() == "!") {
        return "the quoted text \"" + node.Scalar() + "\"";
    }
    return "\"" + node.Scalar() + "\"";
}

// One mapping of the description and the keys it may hold.
struct Section {
    // Not owned: the string must outlive the Section. In parseTurbineDescription it is the path
    // argument, which lives through the whole parse.
    const std::string* file;
    YAML::Node node;
    std::string keyPath;  // "" at the top level
    // Where the mapping itself starts; a missing key has no line of its own and is reported here.
    std::size_t line;

    std::string pathOf(std::string_view key) const
    {
        // Key "radius" in section "rotor" gives "rotor.radius"; at the top level "name" stays
        // "name".
        return keyPath.empty() ? std::string(key) : keyPath + "." + std::string(key);
    }

    [[noreturn]] void fail(std::size_t atLine, std::string_view key, const std::string& what) const
    {
        // Throws on every path, and callers rely on that: they go on after a call to fail without
        // a return or a break.
        throw DescriptionError(*file + ":" + std::to_string(atLine) + ": " + messageText(pathOf(key) + ": " + what));
    }

    // The value of a key (undefined when absent) and the line of the key, which is where a null value stands too.
    std::pair<YAML::Node, std::size_t> find(std::string_view key) const
    {
        // Walks the entries instead of indexing the node, because the key's own node is needed for
        // its line. The first match is taken, which is unambiguous since openSection has refused
        // repeated keys and keys that are not scalars.
        for (const auto& entry : node) {
            if (entry.first.Scalar() == key) {
                return {entry.second, lineOf(entry.first)};
            }
        }
        // Callers tell an absent key by IsDefined() being false; a key written with no value is
        // defined but null, and is treated differently.
        return {YAML::Node(YAML::NodeType::Undefined), line};
    }
};

// The node must already be known to be a mapping, as the root check and subsection ensure. Testing
// all keys here means a misspelt optional key is an error instead of silently leaving its default
// in force.
Section openSection(const std::string& file, const YAML::Node& node, std::string keyPath,
                    std::initializer_list<std::string_view> keys)
{
    // The keyPath argument is moved from here, so the messages below read section.keyPath.
    Section section{&file, node, std::move(keyPath), lineOf(node)};
    std::string known;
    for (const std::string_view key : keys) {
        // Joins the allowed keys for the message, as in "radius, inertia, performance".
        known += known.empty() ? "" : ", ";
        known += key;
    }
    // The YAML tree can hold the same key twice, and find would then quietly use the first; a
    // second "radius" is caught by this set instead.
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : node) {
        const YAML::Node& keyNode = entry.first;
        if (!keyNode.IsScalar()) {
            // A key that is a list or a mapping has no name to print, so the path is built with an
            // empty one.
            section.fail(lineOf(keyNode), "", "a key must be a plain name, found " + describeNode(keyNode));
        }
        const std::string& key = keyNode.Scalar();
        bool isKnown = false;
        for (const std::string_view candidate : keys) {
            isKnown = isKnown || candidate == key;
        }
        if (!isKnown) {
            section.fail(lineOf(keyNode), key,
                         "unknown key (" +
                             (section.keyPath.empty() ? std::string("the description") : section.keyPath) + " takes " +
                             known + ")");
        }
        if (!seen.insert(key).second) {
            section.fail(lineOf(keyNode), key, "given twice");
        }
    }
    return section;
}

// Empty only when the key is absent. A key that is present yields a finite number within the range
// or throws, so a null value is an error and not a request for the default.
std::optional<double> optionalNumber(const Section& section, std::string_view key, const Range& range)
{
    const auto [value, line] = section.find(key);
    if (!value.IsDefined()) {
        return std::nullopt;
    }
    // A quoted number is refused even if its text would parse: "5" in quotes is a text, 5 is a
    // number.
    if (!value.IsScalar() || value.Tag() == "!") {
        section.fail(line, key, "expected a number, found " + describeNode(value));
    }
    const NumberText number = parseNumber(value.Scalar());
    // The failing cases need no break, since fail does not return; only ok reaches the range test.
    switch (number.status) {
    case NumberStatus::ok:
        break;
    case NumberStatus::notFinite:
        section.fail(line, key, "expected a finite number, found \"" + value.Scalar() + "\"");
    case NumberStatus::outOfRange:
        section.fail(line, key, "\"" + value.Scalar() + "\" is beyond the range of a double");
    case NumberStatus::notANumber:
        section.fail(line, key, "expected a number, found " + describeNode(value));
    }
    if (!inRange(number.value, range)) {
        section.fail(line, key, formatNumber(number.value) + " is out of range: " + range.text);
    }
    return number.value;
}

double requiredNumber(const Section& section, std::string_view key, const Range& range)
{
    const std::optional<double> value = optionalNumber(section, key, range);
    if (!value) {
        // No key line exists to point at, so the message takes the line of the section that lacks
        // it.
        section.fail(section.line, key, "missing (a required key)");
    }
    return *value;
}

double numberOrDefault(const Section& section, std::string_view key, double defaultValue, const Range& range)
{
    // The default is returned without a range test, so the caller must pass one that is valid.
    return optionalNumber(section, key, range).value_or(defaultValue);
}

std::string requiredText(const Section& section, std::string_view key)
{
    const auto [value, line] = section.find(key);
    if (!value.IsDefined()) {
        section.fail(line, key, "missing (a required key)");
    }
    // Quoted text is accepted here, unlike for numbers; a null value and an empty text are both
    // refused.
    if (!value.IsScalar() || value.Scalar().empty()) {
        section.fail(line, key, "expected a text, found " + describeNode(value));
    }
    return value.Scalar();
}

// A required section names its required keys when it is missing: a description written without them (discon-describe
// without a base leaves operation and limits out) says what to add.
std::optional<YAML::Node> subsection(const Section& section, std::string_view key, bool required,
                                     std::string_view requiredKeys = "")
{
    const auto [value, line] = section.find(key);
    if (!value.IsDefined()) {
        // With required set, the result is never empty: the function returns a mapping or throws.
        // The callers that pass true dereference it unchecked for that reason.
        if (required) {
            section.fail(line, key, "missing (a required section of " + std::string(requiredKeys) + ")");
        }
        return std::nullopt;
    }
    // A section name with nothing under it is null, not a mapping, so a bare "controller:" is
    // refused and does not count as leaving the section out.
    if (!value.IsMap()) {
        section.fail(line, key, "expected a mapping of keys, found " + describeNode(value));
    }
    return value;
}

// A relation between two values that the ranges alone cannot check.
void require(bool holds, const Section& section, std::string_view key, const std::string& what)
{
    if (!holds) {
        // When the key was left out and its default breaks the relation, find gives the section's
        // line instead.
        section.fail(section.find(key).second, key, what);
    }
}

// A relative table path is taken from the description's directory, not the working directory:
// "../tables/cp.txt" named in "turbines/a.yaml" becomes "tables/cp.txt". The normalisation works
// on the text alone, so a table that does not exist goes unnoticed until it is read.
std::string resolvedPath(const std::string& descriptionPath, const std::string& tablePath)
{
    const std::filesystem::path table(tablePath);
    if (table.is_absolute()) {
        return tablePath;
    }
    return (std::filesystem::path(descriptionPath).parent_path() / table).lexically_normal().string();
}

}  // namespace

// Works on text alone; the path serves for messages and for resolving the table's path, and
// neither file is opened here.
TurbineDescription parseTurbineDescription(std::string_view yaml, const std::string& path)
{
    YAML::Node root;
    try {
        root = YAML::Load(std::string(yaml));
    } catch (const YAML::ParserException& error) {
        const std::size_t line = error.mark.line >= 0 ? static_cast<std::size_t>(error.mark.line) + 1 : 1;
        throw DescriptionError(path + ":" + std::to_string(line) + ": not valid YAML: " + messageText(error.msg));
    }
    // Empty text loads as a null node, so it is refused here as well, as is a top-level list or
    // single value.
    if (!root.IsMap()) {
        throw DescriptionError(path + ":1: the description must be a mapping of keys (name, air_density, rotor, "
                                      "drivetrain, operation, limits, controller)");
    }

    TurbineDescription turbine;
    turbine.path = path;
    const Section top = openSection(
        path, root, "", {"name", "air_density", "rotor", "drivetrain", "operation", "limits", "controller"});
    turbine.name = requiredText(top, "name");
    turbine.airDensity = requiredNumber(top, "air_density", kPositive);

    const Section rotor = openSection(path, *subsection(top, "rotor", true, "radius, inertia, performance"), "rotor",
                                      {"radius", "inertia", "performance"});
    turbine.rotor.radius = requiredNumber(rotor, "radius", kPositive);
    turbine.rotor.inertia = requiredNumber(rotor, "inertia", kPositive);
    turbine.rotor.performance = requiredText(rotor, "performance");
    // Both forms are kept: the path as written, and the resolved one that loadTurbine opens.
    turbine.rotor.performancePath = resolvedPath(path, turbine.rotor.performance);

    const Section drivetrain = openSection(
        path, *subsection(top, "drivetrain", true, "gearbox_ratio, generator_inertia, generator_efficiency"),
        "drivetrain", {"gearbox_ratio", "generator_inertia", "generator_efficiency", "gearbox_efficiency"});
    turbine.drivetrain.gearboxRatio = requiredNumber(drivetrain, "gearbox_ratio", kPositive);
    // Zero is allowed here, unlike for the rotor's inertia.
    turbine.drivetrain.generatorInertia = requiredNumber(drivetrain, "generator_inertia", kNotNegative);
    turbine.drivetrain.generatorEfficiency = requiredNumber(drivetrain, "generator_efficiency", kFraction);
    // The one optional key of this section; without it the gearbox is taken as lossless.
    turbine.drivetrain.gearboxEfficiency = numberOrDefault(drivetrain, "gearbox_efficiency", 1.0, kFraction);

    const Section operation = openSection(
        path,
        *subsection(top, "operation", true,
                    "rated_power, rated_rotor_speed, min_rotor_speed, cut_in_wind, cut_out_wind"),
        "operation", {"rated_power", "rated_rotor_speed", "min_rotor_speed", "cut_in_wind", "cut_out_wind"});
    OperationDescription& op = turbine.operation;
    op.ratedPower = requiredNumber(operation, "rated_power", kPositive);
    op.ratedRotorSpeed = requiredNumber(operation, "rated_rotor_speed", kPositive);
    op.minRotorSpeed = requiredNumber(operation, "min_rotor_speed", kPositive);
    op.cutInWind = requiredNumber(operation, "cut_in_wind", kWindSpeed);
    op.cutOutWind = requiredNumber(operation, "cut_out_wind", kWindSpeed);
    // Equal speeds are refused too, so there is always a span between the minimum and the rated
    // speed.
    require(op.minRotorSpeed < op.ratedRotorSpeed, operation, "min_rotor_speed",
            formatNumber(op.minRotorSpeed) + " must be below operation.rated_rotor_speed (" +
                formatNumber(op.ratedRotorSpeed) + ")");
    require(op.cutOutWind > op.cutInWind, operation, "cut_out_wind",
            formatNumber(op.cutOutWind) + " must be above operation.cut_in_wind (" + formatNumber(op.cutInWind) + ")");

    const Section limits = openSection(
        path, *subsection(top, "limits", true, "min_pitch, max_pitch, max_pitch_rate, max_torque, max_torque_rate"),
        "limits", {"min_pitch", "max_pitch", "max_pitch_rate", "max_torque", "max_torque_rate", "min_torque"});
    LimitsDescription& limit = turbine.limits;
    limit.minPitch = requiredNumber(limits, "min_pitch", kAngle);
    limit.maxPitch = requiredNumber(limits, "max_pitch", kAngle);
    limit.maxPitchRate = requiredNumber(limits, "max_pitch_rate", kPositive);
    limit.maxTorque = requiredNumber(limits, "max_torque", kPositive);
    limit.maxTorqueRate = requiredNumber(limits, "max_torque_rate", kPositive);
    limit.minTorque = numberOrDefault(limits, "min_torque", 0.0, kNotNegative);
    // Strict, so the pitch range has a width; the fine_pitch tests below rely on these two limits
    // being in order.
    require(limit.maxPitch > limit.minPitch, limits, "max_pitch",
            formatNumber(limit.maxPitch) + " must be above limits.min_pitch (" + formatNumber(limit.minPitch) + ")");
    // As max_torque is positive and min_torque defaults to 0, this can fail only when min_torque
    // is given.
    require(limit.maxTorque > limit.minTorque, limits, "max_torque",
            formatNumber(limit.maxTorque) + " must be above limits.min_torque (" + formatNumber(limit.minTorque) + ")");

    // Starts with the struct's own defaults; each key left out, or the whole section, leaves them
    // in place.
    ControllerDesign& design = turbine.controller;
    if (const std::optional<YAML::Node> node = subsection(top, "controller", false)) {
        const Section controller = openSection(path, *node, "controller",
                                               {"pitch_natural_frequency", "pitch_damping", "region_2_start",
                                                "region_3_start", "region_2_5_slip", "fine_pitch",
                                                "filter_corner_frequency", "region_2_gain", "region_3_torque"});
        design.pitchNaturalFrequency = numberOrDefault(controller, "pitch_natural_frequency",
                                                       design.pitchNaturalFrequency, kPositive);
        design.pitchDamping = numberOrDefault(controller, "pitch_damping", design.pitchDamping, kPositive);
        // A multiple of the minimum rotor speed. It stays empty when not given, so that later code
        // can tell this from a chosen value.
        design.region2Start = optionalNumber(controller, "region_2_start", kAboveOne);
        // A fraction of the rated rotor speed, so region 3 starts at or below rated.
        design.region3Start = numberOrDefault(controller, "region_3_start", design.region3Start, kFraction);
        design.region25Slip = numberOrDefault(controller, "region_2_5_slip", design.region25Slip, kPositive);
        design.finePitch = numberOrDefault(controller, "fine_pitch", design.finePitch, kAngle);
        design.filterCornerFrequency = numberOrDefault(controller, "filter_corner_frequency",
                                                       design.filterCornerFrequency, kPositive);
        design.region2Gain = optionalNumber(controller, "region_2_gain", kPositive);
        // Tested first because requiredText throws on an absent key, while here absence keeps the
        // default.
        if (controller.find("region_3_torque").first.IsDefined()) {
            const std::string torque = requiredText(controller, "region_3_torque");
            // Letting only these two spellings through is what allows the choice below to treat
            // whatever is not constant_power as constant_torque.
            if (torque != "constant_power" && torque != "constant_torque") {
                controller.fail(controller.find("region_3_torque").second, "region_3_torque",
                                "\"" + torque + "\" is neither constant_power nor constant_torque");
            }
            design.region3Torque = torque == "constant_power" ? Region3Torque::constantPower
                                                              : Region3Torque::constantTorque;
        }
        // Both ends are allowed: a fine pitch equal to min_pitch passes.
        require(design.finePitch >= limit.minPitch && design.finePitch <= limit.maxPitch, controller, "fine_pitch",
                formatNumber(design.finePitch) + " must lie between limits.min_pitch and limits.max_pitch");
        // Compares the two starts as rotor speeds. With a minimum of 0.7 and a rated speed of 1.2
        // rad/s, starts of 1.1 and 0.95 give 0.77 < 1.14 and pass; with a minimum of 1.1, 1.21 is
        // not below 1.14 and fails. An absent region_2_start counts as 1, and the message then
        // names region_3_start.
        require(design.region2Start.value_or(1.0) * op.minRotorSpeed < design.region3Start * op.ratedRotorSpeed,
                controller, design.region2Start ? "region_2_start" : "region_3_start",
                "region 2 would start at " + formatNumber(design.region2Start.value_or(1.0) * op.minRotorSpeed) +
                    " rad/s of rotor speed, not below the start of region 3 at " +
                    formatNumber(design.region3Start * op.ratedRotorSpeed) + " rad/s");
    } else {
        // The defaults can still clash with the limits and speeds given, so both relations are
        // tested without a controller section too. They are reported under "controller" at the
        // line of the top-level mapping, as the key has none.
        require(design.finePitch >= limit.minPitch && design.finePitch <= limit.maxPitch, top, "controller",
                "the default fine_pitch (" + formatNumber(design.finePitch) +
                    ") lies outside limits.min_pitch to limits.max_pitch: give controller.fine_pitch");
        require(op.minRotorSpeed < design.region3Start * op.ratedRotorSpeed, top, "controller",
                "with the default region_3_start, region 2 would not start below region 3: give it");
    }
    return turbine;
}

TurbineDescription readTurbineDescription(const std::string& path)
{
    return parseTurbineDescription(inputFileText(path, "turbine description"), path);
}

// The table must hold at least one pitch, in rising order, since its first and last entries are
// taken as its range. Only min_pitch has to lie within that range; max_pitch may go beyond it.
Turbine makeTurbine(TurbineDescription description, PerformanceTable table)
{
    const double lowest = table.pitchDegrees.front() * (std::numbers::pi / 180.0);
    const double highest = table.pitchDegrees.back() * (std::numbers::pi / 180.0);
    // A hair of tolerance: a table written in degrees and a limit written in rad rarely agree to the last bit.
    constexpr double kTolerance = 1e-9;
    const double minPitch = description.limits.minPitch;
    // For a table starting at -5 deg, a limit written as -0.0872664626 rad is about 3e-13 below
    // the converted value; the tolerance lets it pass.
    if (minPitch < lowest - kTolerance || minPitch > highest + kTolerance) {
        throw DescriptionError(description.path + ": limits.min_pitch (" + formatNumber(minPitch) + " rad, " +
                               formatFixed(minPitch * 180.0 / std::numbers::pi, 3) + " deg) lies outside the pitch " +
                               "range of the performance table " + table.path + " (" +
                               formatNumber(table.pitchDegrees.front()) + " to " +
                               formatNumber(table.pitchDegrees.back()) + " deg)");
    }
    Turbine turbine;
    // The surface must be built before the table is moved into the result below, which leaves the
    // local table without its contents.
    turbine.surface = makePowerSurface(table);
    turbine.description = std::move(description);
    turbine.table = std::move(table);
    return turbine;
}

Turbine loadTurbine(const std::string& path)
{
    TurbineDescription description = readTurbineDescription(path);
    PerformanceTable table;
    try {
        table = readPerformanceTable(description.rotor.performancePath);
    } catch (const DescriptionError& error) {
        // The table's own message names the table; this adds the description and the key that led
        // to it.
        throw DescriptionError(std::string(error.what()) + " (rotor.performance of " + path + ")");
    }
    return makeTurbine(std::move(description), std::move(table));
}

}  // namespace discon::turbine
