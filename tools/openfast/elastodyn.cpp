/*
 * Reads ElastoDyn's main file for the rotor's geometry, masses and drivetrain figures, and the
 * blade files it names for the mass distribution. The main file is read by fixed line positions
 * and the blade files by key and column heading, so a change of layout affects the two in
 * different ways. readElastoDyn takes the blade count first, because it sets how many entries of
 * each per-blade list are read. Blade files are opened last, once the main file's own values have
 * been checked.
 */
#include "figure_ranges.h"
#include "openfast_files.h"

#include "number_text.h"

namespace discon::openfast {

// Returns the fraction and mass density columns as two vectors of equal length, in rising order
// from exactly 0 to exactly 1. The table's other columns must still be readable as numbers, since
// whole rows are read. AdjBlMs is kept beside the densities and isn't applied to them here.
ElastoDynBlade parseElastoDynBlade(const ValueKeyFile& file)
{
    ElastoDynBlade blade;
    blade.path = file.path;
    const SourcedNumber stations = integerValue(file, "NBlInpSt");
    // The table runs from the root (BlFract 0) to the tip (1).
    requireCount(stations, 2.0, kMostStations);
    blade.adjustBladeMass = numberValue(file, "AdjBlMs");
    requireIn(blade.adjustBladeMass, kBladeMassFactor);

    const std::optional<std::size_t> header = findTableHeader(file, "BlFract", file.firstKeyLine);
    if (!header) {
        fail({file.path, "BlFract", file.lines.empty() ? 0 : file.lines.back().number},
             "no table of distributed blade properties (a header line that begins with BlFract)");
    }
    const std::vector<std::string> columns = headerColumns(file, *header);
    const std::size_t fraction = columnIndex(file, *header, columns, "BlFract");
    const std::size_t massDensity = columnIndex(file, *header, columns, "BMassDen");
    const TableRows table = readTableRows(
        file, *header + 1, static_cast<std::size_t>(stations.value), columns.size(),
        [&](std::size_t column) { return columns[column]; }, stations.source, false);
    blade.tableSource = {file.path, columns[fraction], file.lines[table.lineIndices.front()].number};

    requireRising(file, table, fraction, columns[fraction]);
    // Points a fault at the table row it comes from, through lineIndices, rather than at the
    // header or the station count.
    auto rowSource = [&](std::size_t row, std::size_t column) {
        return Source{file.path, columns[column], file.lines[table.lineIndices[row]].number};
    };
    // front() and back() are valid because at least two stations were required. As the fractions
    // are already known to rise strictly, testing the two ends is enough to keep every row between
    // 0 and 1.
    const double first = table.rows.front()[fraction];
    const double last = table.rows.back()[fraction];
    if (first != 0.0) {
        fail(rowSource(0, fraction), "row 1: the table must begin at the root, 0, not " + turbine::formatNumber(first));
    }
    if (last != 1.0) {
        fail(rowSource(table.rows.size() - 1, fraction), "row " + std::to_string(table.rows.size()) +
                                                             ": the table must end at the tip, 1, not " +
                                                             turbine::formatNumber(last));
    }
    requireColumnIn(file, table, massDensity, columns[massDensity], kMassPerLength);
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        blade.bladeFraction.push_back(table.rows[row][fraction]);
        blade.massDensity.push_back(table.rows[row][massDensity]);
    }
    return blade;
}

ElastoDynBlade readElastoDynBlade(const std::string& path, const Source& namedBy)
{
    return parseElastoDynBlade(readValueKeyFile(path, kModuleTitleLines, namedBy));
}

// Without withBlades, the blade file names aren't read and both bladeFiles and blades stay empty;
// the other figures are the same either way.
ElastoDyn readElastoDyn(const std::string& path, const Source& namedBy, bool withBlades)
{
    // By position: the lines where OpenFAST v4 reads each value, whatever their labels.
    const ValueKeyFile file = readValueKeyFile(path, kModuleTitleLines, namedBy);
    ElastoDyn elastoDyn;
    elastoDyn.path = path;
    elastoDyn.bladeCount = positionalInteger(file, "NumBl", 44);
    // The limit of 3 keeps the per-blade reads within the three lines that each list has; a fourth
    // blade would read the line after the list.
    requireWithin(elastoDyn.bladeCount, 1.0, 3.0);
    const auto blades = static_cast<std::size_t>(elastoDyn.bladeCount.value);

    elastoDyn.tipRadius = positionalNumber(file, "TipRad", 45);
    requireIn(elastoDyn.tipRadius, kTipRadius);
    elastoDyn.hubRadius = positionalNumber(file, "HubRad", 46);
    requireIn(elastoDyn.hubRadius, kHubRadius);
    // Each radius can pass its own range while the pair leaves no blade, so they are compared too;
    // equal radii fail.
    if (!(elastoDyn.tipRadius.value > elastoDyn.hubRadius.value)) {
        fail(elastoDyn.tipRadius.source, "must exceed HubRad (" + turbine::formatNumber(elastoDyn.hubRadius.value) +
                                             "), not " + turbine::formatNumber(elastoDyn.tipRadius.value));
    }
    // In the file's order, so that a file of another layout is named at its first line that differs. Three lines
    // for each list, whatever NumBl; those of the blades the rotor has are read.
    auto perBlade = [&](const char* key, int firstLine, const FigureRange& range, std::vector<SourcedNumber>& values) {
        for (std::size_t blade = 1; blade <= blades; ++blade) {
            values.push_back(positionalNumber(file, numberedKey(key, blade), firstLine + static_cast<int>(blade) - 1));
            requireIn(values.back(), range);
        }
    };
    perBlade("PreCone", 47, kConeAngle, elastoDyn.preconeDegrees);
    elastoDyn.shaftTiltDegrees = positionalNumber(file, "ShftTilt", 56);
    requireIn(elastoDyn.shaftTiltDegrees, kShaftTilt);
    perBlade("TipMass", 71, kTipMass, elastoDyn.tipMass);
    elastoDyn.hubInertia = positionalNumber(file, "HubIner", 75);
    requireIn(elastoDyn.hubInertia, kHubInertia);
    elastoDyn.generatorInertia = positionalNumber(file, "GenIner", 76);
    requireIn(elastoDyn.generatorInertia, kGeneratorInertia);
    elastoDyn.bladeNodes = positionalInteger(file, "BldNodes", 88);
    requireCount(elastoDyn.bladeNodes, 1.0, kMostBladeNodes);
    for (std::size_t blade = 1; withBlades && blade <= blades; ++blade) {
        elastoDyn.bladeFiles.push_back(
            positionalFileName(file, numberedKey("BldFile", blade), 88 + static_cast<int>(blade)));
    }
    elastoDyn.gearboxEfficiencyPercent = positionalNumber(file, "GBoxEff", 113);
    requireIn(elastoDyn.gearboxEfficiencyPercent, kEfficiencyPercent);
    elastoDyn.gearboxRatio = positionalNumber(file, "GBRatio", 114);
    requireIn(elastoDyn.gearboxRatio, kGearboxRatio);
    // One entry per blade in blade order, even where several blades name the same file, which is
    // then read again for each.
    for (const SourcedText& bladeFile : elastoDyn.bladeFiles) {
        elastoDyn.blades.push_back(readElastoDynBlade(bladeFile.value, bladeFile.source));
    }
    return elastoDyn;
}

}  // namespace discon::openfast
