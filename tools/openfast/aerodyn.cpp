/*
 * Turns AeroDyn's main file, and the airfoil and blade files it names, into one AeroDyn record.
 * readAeroDyn takes the settings and the list of airfoil names from the main file first, and opens
 * the named files once those values have passed their checks. Two results are handed on: the polar
 * column numbers and table mode go to readAirfoilFile, and the number of airfoil names bounds the
 * airfoil numbers that parseAeroDynBlade accepts. Figures and names keep the Source they came
 * from, so a later fault can point at file, key and line. The code after each fail call relies on
 * fail not returning.
 */
#include "openfast_files.h"

#include <algorithm>
#include <cmath>

#include "figure_ranges.h"
#include "number_text.h"

namespace discon::openfast {

namespace {

// Prebend and sweep (BlCrvAC, BlSwpAC), the curvature angle (BlCrvAng) and the user property (BlUserProp), on the
// ranges' one rule: a node off its pitch axis by more than a blade's length, or leaning out of it by a right angle,
// is no rotor's.
constexpr FigureRange kBladeOffset{-500.0, 500.0, false, false, "m"};
constexpr FigureRange kCurveAngle{-90.0, 90.0, true, true, "deg"};
constexpr FigureRange kUserProperty{-1e6, 1e6, false, false, ""};

// Sets the flag and its source from the same line, so the two can't disagree. The key is required:
// a file without it is a fault, not a reason to keep the record's initial value.
void readFlag(const ValueKeyFile& file, const char* key, bool& value, Source& source)
{
    const std::size_t index = requireKey(file, key, keyLines(file));
    value = flagAt(file, index);
    source = sourceOf(file, index);
}

// A line of the airfoil list after the first: a quoted name, or a bare one that stands alone.
bool isNameLine(const FileLine& line)
{
    if (line.words.empty()) {
        return false;
    }
    // Quoted text is accepted before its characters are looked at, since it may be empty; front()
    // below needs an unquoted word of at least one character.
    const Word& first = line.words.front();
    if (first.quoted) {
        return true;
    }
    // A bare name must not look like the line that would follow a list that is too short: a
    // divider of dashes or equals signs, a number, or a value followed by its key, which has more
    // than one word.
    const char lead = first.text.front();
    return line.words.size() == 1 && lead != '-' && lead != '=' && !numberOf(first).has_value();
}

// Collects exactly NumAFfiles names: the first from the AFNames line, the rest from the lines
// directly below it. With a count of 3, that is the AFNames line and the next two. A blank line or
// a divider among them is a fault, not skipped. The caller must have checked that the count is at
// least 1, as the first name is taken whatever the count.
std::vector<SourcedText> airfoilNames(const ValueKeyFile& file, const SourcedNumber& count)
{
    const std::size_t first = requireKey(file, "AFNames", keyLines(file));
    std::vector<SourcedText> names{textAt(file, first)};
    const std::string given = "NumAFfiles (line " + std::to_string(count.source.line) + ") gives " +
                              std::to_string(static_cast<int>(count.value)) + " airfoil files";
    for (std::size_t index = first + 1; names.size() < static_cast<std::size_t>(count.value); ++index) {
        if (index >= file.lines.size()) {
            // lines.back() is valid here, because the AFNames line was found in this file.
            fail({file.path, names.front().source.key, file.lines.back().number},
                 given + "; the file ends after " + std::to_string(names.size()));
        }
        const FileLine& line = file.lines[index];
        if (!isNameLine(line)) {
            fail({file.path, names.front().source.key, line.number},
                 given + "; this line is not a file name (a quoted name, one per line, after " +
                     std::to_string(names.size()) + ")");
        }
        // Each later name keeps the AFNames key but its own line number, so a fault in opening
        // that file points at the line that names it.
        names.push_back({line.words.front().text, {file.path, names.front().source.key, line.number}});
    }
    // The names are written relative to the file that lists them, so they are resolved against its
    // path and can be opened as they stand by the caller.
    for (SourcedText& name : names) {
        name.value = resolvedPath(file.path, name.value);
    }
    return names;
}

}  // namespace

// Finds the columns by their headings, so their order in the file is free apart from BlSpn, which
// begins the header. All the columns but BlUserProp are required. The nodes are built after every
// column has passed its range check, so a returned blade holds checked values in rising span
// order.
AeroDynBlade parseAeroDynBlade(const ValueKeyFile& file, std::size_t airfoilCount)
{
    AeroDynBlade blade;
    blade.path = file.path;
    const SourcedNumber nodes = integerValue(file, "NumBlNds");
    // A root, a tip and a node between them at least: two nodes leave no blade to load.
    requireCount(nodes, 3.0, kMostBladeNodes);
    const std::optional<std::size_t> header = findTableHeader(file, "BlSpn", file.firstKeyLine);
    if (!header) {
        fail({file.path, "BlSpn", file.lines.empty() ? 0 : file.lines.back().number},
             "no table of blade nodes (a header line that begins with BlSpn)");
    }
    const std::vector<std::string> columns = headerColumns(file, *header);
    const std::size_t span = columnIndex(file, *header, columns, "BlSpn");
    const std::size_t twist = columnIndex(file, *header, columns, "BlTwist");
    const std::size_t chord = columnIndex(file, *header, columns, "BlChord");
    const std::size_t airfoil = columnIndex(file, *header, columns, "BlAFID");
    const std::size_t curveOffset = columnIndex(file, *header, columns, "BlCrvAC");
    const std::size_t sweepOffset = columnIndex(file, *header, columns, "BlSwpAC");
    const std::size_t curveAngle = columnIndex(file, *header, columns, "BlCrvAng");
    // AeroDyn takes a node's user property as 0 where the file has no column of them.
    const auto userProperty = std::find_if(columns.begin(), columns.end(),
                                           [](const std::string& column) { return sameKey(column, "BlUserProp"); });
    // Exactly NumBlNds rows, one after another: rows further down are not part of the table.
    const TableRows table = readTableRows(
        file, *header + 1, static_cast<std::size_t>(nodes.value), columns.size(),
        [&](std::size_t column) { return columns[column]; }, nodes.source, false);
    // front() is valid because NumBlNds was required to be at least 3 and the table holds that
    // many rows.
    blade.tableSource = {file.path, columns[span], file.lines[table.lineIndices.front()].number};
    requireRising(file, table, span, columns[span]);
    requireColumnIn(file, table, span, columns[span], kSpan);
    requireColumnIn(file, table, twist, columns[twist], kTwist);
    requireColumnIn(file, table, chord, columns[chord], kChord);
    requireColumnIn(file, table, curveOffset, columns[curveOffset], kBladeOffset);
    requireColumnIn(file, table, sweepOffset, columns[sweepOffset], kBladeOffset);
    requireColumnIn(file, table, curveAngle, columns[curveAngle], kCurveAngle);
    if (userProperty != columns.end()) {
        requireColumnIn(file, table, static_cast<std::size_t>(userProperty - columns.begin()), *userProperty,
                        kUserProperty);
    }
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const double id = table.rows[row][airfoil];
        // BlAFID is a 1-based index into the main file's airfoil names and is stored as an int, so
        // it must be whole and in range before the cast below. With 8 airfoils, 1 and 8 pass,
        // while 0, 3.5 and 9 fail.
        if (id != std::floor(id) || id < 1.0 || id > static_cast<double>(airfoilCount)) {
            fail({file.path, columns[airfoil], file.lines[table.lineIndices[row]].number},
                 "row " + std::to_string(row + 1) + ": " + turbine::formatNumber(id) +
                     " is not an airfoil number: AeroDyn's NumAFfiles gives " + std::to_string(airfoilCount));
        }
        const std::vector<double>& values = table.rows[row];
        blade.nodes.push_back(
            {values[span], values[twist], values[chord], static_cast<int>(id), values[curveOffset], values[sweepOffset],
             values[curveAngle],
             userProperty == columns.end() ? 0.0 : values[static_cast<std::size_t>(userProperty - columns.begin())]});
    }
    return blade;
}

AeroDynBlade readAeroDynBlade(const std::string& path, const Source& namedBy, std::size_t airfoilCount)
{
    return parseAeroDynBlade(readValueKeyFile(path, kModuleTitleLines, namedBy), airfoilCount);
}

// The order of the reads matters: the columns and table mode must be known before an airfoil file
// is parsed, and the airfoil names before the blade is.
AeroDyn readAeroDyn(const std::string& path, const Source& namedBy, std::size_t bladeCount)
{
    const ValueKeyFile file = readValueKeyFile(path, kModuleTitleLines, namedBy);
    AeroDyn aeroDyn;
    aeroDyn.path = path;
    aeroDyn.airDensity = numberOrDefault(file, "AirDens");
    // An empty value means the file leaves the figure to its default. It stays empty for the
    // caller to settle, and there is nothing to check against the range.
    if (aeroDyn.airDensity) {
        requireIn(*aeroDyn.airDensity, kFluidDensity);
    }
    aeroDyn.kinematicViscosity = numberOrDefault(file, "KinVisc");
    if (aeroDyn.kinematicViscosity) {
        requireIn(*aeroDyn.kinematicViscosity, kKinematicViscosity);
    }
    readFlag(file, "TipLoss", aeroDyn.tipLoss, aeroDyn.tipLossSource);
    readFlag(file, "HubLoss", aeroDyn.hubLoss, aeroDyn.hubLossSource);
    readFlag(file, "TanInd", aeroDyn.tangentialInduction, aeroDyn.tangentialInductionSource);
    readFlag(file, "AIDrag", aeroDyn.axialDrag, aeroDyn.axialDragSource);
    readFlag(file, "TIDrag", aeroDyn.tangentialDrag, aeroDyn.tangentialDragSource);
    readFlag(file, "UseBlCm", aeroDyn.pitchingMoment, aeroDyn.pitchingMomentSource);

    // The mode is also passed to parseAirfoilFile, where 2 and 3 ask for rising Reynolds numbers
    // or user properties.
    aeroDyn.tableMode = integerValue(file, "AFTabMod");
    requireWithin(aeroDyn.tableMode, 1.0, 3.0);
    aeroDyn.columnAlpha = integerValue(file, "InCol_Alfa");
    aeroDyn.columnLift = integerValue(file, "InCol_Cl");
    aeroDyn.columnDrag = integerValue(file, "InCol_Cd");
    aeroDyn.columnMoment = integerValue(file, "InCol_Cm");
    // Column numbers count from 1, and parseAirfoilFile subtracts 1 to index a row, so a 0 here
    // would index before its start. The moment column alone may be 0, which means that no Cm is
    // read.
    for (const SourcedNumber* column : {&aeroDyn.columnAlpha, &aeroDyn.columnLift, &aeroDyn.columnDrag}) {
        requireAtLeast(*column, 1.0);
    }
    requireNotNegative(aeroDyn.columnMoment);
    const PolarColumns columns{static_cast<int>(aeroDyn.columnAlpha.value), static_cast<int>(aeroDyn.columnLift.value),
                               static_cast<int>(aeroDyn.columnDrag.value),
                               static_cast<int>(aeroDyn.columnMoment.value)};

    const SourcedNumber airfoilCount = integerValue(file, "NumAFfiles");
    requireCount(airfoilCount, 1.0, kMostAirfoils);
    aeroDyn.airfoilFiles = airfoilNames(file, airfoilCount);
    // ADBlFile(1) at least: the layout is read from it.
    for (std::size_t blade = 1; blade <= std::max<std::size_t>(bladeCount, 1); ++blade) {
        aeroDyn.bladeFiles.push_back(fileNameValue(file, numberedKey("ADBlFile", blade)));
    }

    // OpenFAST reads every blade's file; the later ones are compared with the first where the rotor is built.
    for (std::size_t blade = 1; blade < aeroDyn.bladeFiles.size(); ++blade) {
        // The text is dropped: this makes an unreadable later blade file a fault at the line that
        // names it. Index 0 is left out because that file is read in full below.
        readFileText(aeroDyn.bladeFiles[blade].value, aeroDyn.bladeFiles[blade].source);
    }
    for (const SourcedText& airfoilFile : aeroDyn.airfoilFiles) {
        aeroDyn.airfoils.push_back(
            readAirfoilFile(airfoilFile.value, airfoilFile.source, columns, static_cast<int>(aeroDyn.tableMode.value)));
    }
    // The list holds exactly NumAFfiles names, so its size is the highest airfoil number a node
    // may give.
    aeroDyn.blade = readAeroDynBlade(aeroDyn.bladeFiles.front().value, aeroDyn.bladeFiles.front().source,
                                     aeroDyn.airfoilFiles.size());
    return aeroDyn;
}

}  // namespace discon::openfast
