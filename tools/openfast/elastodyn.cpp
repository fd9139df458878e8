/*
 * Reads ElastoDyn's primary file and the blade file of each blade, and checks the values on which
 * the rotor inertia depends. The blade count is read first, since it decides how many numbered
 * keys are looked up, and the blade files are opened only after the primary file has passed its
 * checks. The vectors filled per blade run in parallel: index 0 is blade 1 in each of them. What
 * the parser lets through is a mass distribution that covers the whole blade with positive
 * density.
 */
#include "openfast_files.h"

#include "number_text.h"

namespace discon::openfast {

ElastoDynBlade parseElastoDynBlade(const ValueKeyFile& file)
{
    ElastoDynBlade blade;
    blade.path = file.path;
    const SourcedNumber stations = integerValue(file, "NBlInpSt");
    // The table runs from the root (BlFract 0) to the tip (1).
    requireAtLeast(stations, 2.0);
    blade.adjustBladeMass = numberValue(file, "AdjBlMs");
    // The factor scales the mass of every blade element, so zero or a negative value would cancel
    // or invert the blade's part of the inertia.
    requirePositive(blade.adjustBladeMass);

    const std::optional<std::size_t> header = findTableHeader(file, "BlFract", file.firstKeyLine);
    if (!header) {
        fail({file.path, "BlFract", file.lines.empty() ? 0 : file.lines.back().number},
             "no table of distributed blade properties (a header line that begins with BlFract)");
    }
    const std::vector<std::string> columns = headerColumns(file, *header);
    const std::size_t fraction = columnIndex(file, *header, columns, "BlFract");
    const std::size_t massDensity = columnIndex(file, *header, columns, "BMassDen");
    const TableRows table = readTableRows(file, *header + 1, static_cast<std::size_t>(stations.value), columns,
                                          stations.source, false);
    blade.tableSource = {file.path, columns[fraction], file.lines[table.lineIndices.front()].number};

    requireRising(file, table, fraction, columns[fraction]);
    // Turns a row and column of the table into a source for an error. It goes through lineIndices
    // because row numbers count table rows, not lines of the file. It captures by reference and
    // must not outlive this function.
    auto rowSource = [&](std::size_t row, std::size_t column) {
        return Source{file.path, columns[column], file.lines[table.lineIndices[row]].number};
    };
    // With rising fractions, fixing the ends at 0 and 1 puts every other row strictly between
    // them. The inertia looks up density at element centres, which for 10 elements run from 0.05
    // to 0.95, so each lookup falls between two rows and none has to extrapolate. Exact comparison
    // works because 0 and 1 have exact double values.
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
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        // Negated so that a NaN density is refused as well as zero and negative ones.
        if (!(table.rows[row][massDensity] > 0.0)) {
            fail(rowSource(row, massDensity), "row " + std::to_string(row + 1) + ": must be positive, not " +
                                                  turbine::formatNumber(table.rows[row][massDensity]));
        }
        // Both vectors grow together, so the same index gives a station's fraction and its
        // density.
        blade.bladeFraction.push_back(table.rows[row][fraction]);
        blade.massDensity.push_back(table.rows[row][massDensity]);
    }
    return blade;
}

ElastoDynBlade readElastoDynBlade(const std::string& path, const Source& namedBy)
{
    return parseElastoDynBlade(readValueKeyFile(path, kModuleTitleLines, namedBy));
}

ElastoDyn readElastoDyn(const std::string& path, const Source& namedBy)
{
    const ValueKeyFile file = readValueKeyFile(path, kModuleTitleLines, namedBy);
    ElastoDyn elastoDyn;
    elastoDyn.path = path;
    elastoDyn.bladeCount = integerValue(file, "NumBl");
    // Must come before the cast below: a negative count would turn into a huge unsigned number and
    // drive the loop over the blades.
    requireWithin(elastoDyn.bladeCount, 1.0, 3.0);
    const auto blades = static_cast<std::size_t>(elastoDyn.bladeCount.value);

    elastoDyn.hubRadius = numberValue(file, "HubRad");
    requireNotNegative(elastoDyn.hubRadius);
    elastoDyn.tipRadius = numberValue(file, "TipRad");
    // HubRad has to be read first. The comparison is strict because TipRad - HubRad is the blade
    // length: radii of 3 and 3 would leave a blade of length zero.
    if (!(elastoDyn.tipRadius.value > elastoDyn.hubRadius.value)) {
        fail(elastoDyn.tipRadius.source, "must exceed HubRad (" + turbine::formatNumber(elastoDyn.hubRadius.value) +
                                             "), not " + turbine::formatNumber(elastoDyn.tipRadius.value));
    }
    elastoDyn.shaftTiltDegrees = numberValue(file, "ShftTilt");
    elastoDyn.hubInertia = numberValue(file, "HubIner");
    requireNotNegative(elastoDyn.hubInertia);
    elastoDyn.generatorInertia = numberValue(file, "GenIner");
    requireNotNegative(elastoDyn.generatorInertia);
    elastoDyn.gearboxEfficiencyPercent = numberValue(file, "GBoxEff");
    requirePercent(elastoDyn.gearboxEfficiencyPercent, false);
    elastoDyn.gearboxRatio = numberValue(file, "GBRatio");
    requirePositive(elastoDyn.gearboxRatio);
    elastoDyn.bladeNodes = integerValue(file, "BldNodes");
    // The blade length is divided by this number to get the element length, so zero is refused.
    requireAtLeast(elastoDyn.bladeNodes, 1.0);

    // Keys count blades from 1, as in PreCone(1), so the loop does too. A key missing for any
    // blade up to NumBl is an error; keys for further blades are not looked at.
    for (std::size_t blade = 1; blade <= blades; ++blade) {
        elastoDyn.preconeDegrees.push_back(numberValue(file, numberedKey("PreCone", blade)));
        elastoDyn.tipMass.push_back(numberValue(file, numberedKey("TipMass", blade)));
        requireNotNegative(elastoDyn.tipMass.back());
        elastoDyn.bladeFiles.push_back(fileNameValue(file, numberedKey("BldFile", blade)));
    }
    // Each blade's file is read even if several blades name the same one, so blades[i] always
    // belongs to bladeFiles[i] and to the cone angle and tip mass at the same index.
    for (const SourcedText& bladeFile : elastoDyn.bladeFiles) {
        elastoDyn.blades.push_back(readElastoDynBlade(bladeFile.value, bladeFile.source));
    }
    return elastoDyn;
}

}  // namespace discon::openfast
