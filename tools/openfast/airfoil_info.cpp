/*
 * Reads one airfoil file into its polar tables: angle of attack, lift, drag and, where a column is
 * given for it, pitching moment. parseAirfoilFile checks the lines that come before the tables,
 * then walks the tables in file order with a cursor that moves past each one's last row. Keys
 * repeat from table to table, so each lookup is confined to the lines of the table at hand. Once
 * all the tables are read, they are compared with one another as the table mode asks. The column
 * numbers and the mode come from AeroDyn's main file, not from the airfoil file.
 */
#include "openfast_files.h"

#include <algorithm>

#include "figure_ranges.h"
#include "number_text.h"

namespace discon::openfast {

namespace {

// Counts from 1, so loops over the zero-based table vector pass their index plus 1.
std::string tableName(std::size_t table) { return "table " + std::to_string(table); }

// The unsteady-aerodynamics lines (alpha0 first) stand between InclUAdata and NumAlf exactly when InclUAdata is True.
void checkUnsteadyLines(const ValueKeyFile& file, std::size_t flagLine, std::size_t countLine)
{
    const bool included = flagAt(file, flagLine);
    // The range's end is exclusive, so the search covers the lines strictly between the two keys.
    // A later table's alpha0 can't be mistaken for this one's.
    const std::optional<std::size_t> first = findFirstKey(file, "alpha0", {flagLine + 1, countLine});
    if (included && !first) {
        fail(sourceOf(file, flagLine), "True, but no unsteady-aerodynamics lines (alpha0, ...) come before NumAlf");
    }
    if (!included && first) {
        fail(sourceOf(file, *first), "unsteady-aerodynamics lines, but InclUAdata (line " +
                                         std::to_string(file.lines[flagLine].number) + ") is False");
    }
}

// Checks the form of the NumCoords entry and stores nothing from it.
void checkCoordinates(const ValueKeyFile& file)
{
    const std::size_t index = requireKey(file, "NumCoords", keyLines(file));
    // The emptiness test below guards front(), since a quoted word may hold no characters.
    const Word& word = file.lines[index].words.front();
    // A count of the coordinates that follow, or "@" and the file that holds them (not read here).
    if (!word.text.empty() && word.text.front() == '@') {
        return;
    }
    if (word.quoted) {
        fail(sourceOf(file, index), "must be a count, or @ and a file name, not \"" + word.text + "\"");
    }
    // Zero is accepted: an airfoil file needs no coordinates.
    requireNotNegative(integerAt(file, index));
}

// The name of a 1-based column, for messages.
std::string columnName(const PolarColumns& columns, int column)
{
    // A moment column of 0 never matches, because callers pass column numbers from 1. With Alpha
    // 1, Cl 2, Cd 3 and no moment, column 3 is "Cd"; a column that is read but not used, lying
    // between the used ones, goes by its number.
    return column == columns.alpha    ? "Alpha"
           : column == columns.lift   ? "Cl"
           : column == columns.drag   ? "Cd"
           : column == columns.moment ? "Cm"
                                      : "column " + std::to_string(column);
}

}  // namespace

// The columns must already be checked: alpha, lift and drag at least 1, moment 0 or more. They are
// turned into zero-based indices here without another test.
AirfoilFile parseAirfoilFile(const ValueKeyFile& file, const PolarColumns& columns, int tableMode)
{
    AirfoilFile airfoil;
    airfoil.path = file.path;
    checkCoordinates(file);
    // AeroDyn takes a cubic spline in the angle of attack where the file gives no order or "default".
    if (const std::optional<std::size_t> order = findKey(file, "InterpOrd", keyLines(file))) {
        // With "default", or with no InterpOrd line at all, the field keeps the value it was
        // created with.
        if (!isDefault(file.lines[*order].words.front())) {
            const SourcedNumber value = integerAt(file, *order);
            if (value.value != 1.0 && value.value != 3.0) {
                fail(value.source, "must be 1 (linear) or 3 (cubic spline), not " + turbine::formatNumber(value.value));
            }
            airfoil.interpolationOrder = static_cast<int>(value.value);
        }
    }
    const SourcedNumber tableCount = integerValue(file, "NumTabs");
    requireCount(tableCount, 1.0, kMostTables);
    // Only the columns up to the last one used are read from a row.
    const auto columnCount = static_cast<std::size_t>(
        std::max({columns.alpha, columns.lift, columns.drag, columns.moment}));
    // readTableRows counts columns from 0 and PolarColumns from 1, hence the added 1.
    auto nameOf = [&](std::size_t column) { return columnName(columns, static_cast<int>(column) + 1); };

    // Each table begins at its Re line and ends before the next one; its keys are looked for there only.
    std::size_t cursor = findFirstKey(file, "NumTabs", keyLines(file)).value_or(0) + 1;
    // The cursor begins just below NumTabs, so a Re line above it isn't taken for a table.
    for (std::size_t table = 1; table <= static_cast<std::size_t>(tableCount.value); ++table) {
        const std::string name = tableName(table);
        const LineRange rest{cursor, file.lines.size()};
        const std::optional<std::size_t> reynoldsLine = findFirstKey(file, "Re", rest);
        if (!reynoldsLine) {
            // The cursor is the zero-based index of the next line to search, which is also the
            // 1-based number of the line before it; the message can therefore give it as it
            // stands.
            fail({file.path, "Re", file.lines.empty() ? 0 : file.lines.back().number},
                 "missing: NumTabs (line " + std::to_string(tableCount.source.line) + ") gives " +
                     std::to_string(static_cast<int>(tableCount.value)) + " tables, and " + name +
                     " has no Re line after line " + std::to_string(cursor));
        }
        // The search starts one line below this table's own Re line, which would otherwise be
        // found again and leave an empty region. The last table runs to the end of the file.
        const std::size_t end = findFirstKey(file, "Re", {*reynoldsLine + 1, file.lines.size()})
                                    .value_or(file.lines.size());
        const LineRange region{*reynoldsLine, end};
        const std::string where = name + " (lines " + std::to_string(file.lines[*reynoldsLine].number) + " to " +
                                  std::to_string(file.lines[end - 1].number) + ")";

        PolarTable polar;
        polar.reynoldsMillions = numberAt(file, *reynoldsLine);
        requireIn(polar.reynoldsMillions, kReynoldsMillions);
        // Searched in this table's region, so a table without a UserProp line doesn't borrow the
        // next one's. Its absence becomes a fault further down, when mode 3 has several tables to
        // interpolate between.
        if (const std::optional<std::size_t> propertyLine = findKey(file, "UserProp", region)) {
            polar.userProperty = numberAt(file, *propertyLine);
        }
        const std::size_t flagLine = requireKey(file, "InclUAdata", region, where);
        const std::size_t countLine = requireKey(file, "NumAlf", region, where);
        checkUnsteadyLines(file, flagLine, countLine);
        const SourcedNumber rowCount = integerAt(file, countLine);
        requireCount(rowCount, 1.0, kMostAngles);

        // Reads NumAlf rows of columnCount numbers each. With Alpha, Cl and Cd in columns 1 to 3
        // and Cm in 4, that is four numbers a row; with Cm 0 it is three, and a fourth column is
        // left unread.
        const TableRows rows = readTableRows(file, countLine + 1, static_cast<std::size_t>(rowCount.value), columnCount,
                                             nameOf, rowCount.source, true);
        polar.tableSource = {file.path, "Alpha", file.lines[rows.lineIndices.front()].number};
        // Strictly by the checks' order, the angles are tested before any row is copied, so a
        // stored table has its angles rising.
        requireRising(file, rows, static_cast<std::size_t>(columns.alpha - 1), "Alpha");
        requireColumnIn(file, rows, static_cast<std::size_t>(columns.alpha - 1), "Alpha", kAngleOfAttack);
        requireColumnIn(file, rows, static_cast<std::size_t>(columns.lift - 1), "Cl", kLiftCoefficient);
        requireColumnIn(file, rows, static_cast<std::size_t>(columns.drag - 1), "Cd", kDragCoefficient);
        if (columns.moment > 0) {
            requireColumnIn(file, rows, static_cast<std::size_t>(columns.moment - 1), "Cm", kMomentCoefficient);
        }
        for (const std::vector<double>& row : rows.rows) {
            polar.alphaDegrees.push_back(row[static_cast<std::size_t>(columns.alpha - 1)]);
            polar.lift.push_back(row[static_cast<std::size_t>(columns.lift - 1)]);
            polar.drag.push_back(row[static_cast<std::size_t>(columns.drag - 1)]);
            // Without a moment column the vector stays empty, so its size must not be assumed to
            // match that of alphaDegrees.
            if (columns.moment > 0) {
                polar.moment.push_back(row[static_cast<std::size_t>(columns.moment - 1)]);
            }
        }
        airfoil.tables.push_back(std::move(polar));
        // Starting after the last row keeps the next search for Re out of the rows just read.
        cursor = rows.lineIndices.back() + 1;
    }

    // Interpolating in the user property needs one per table, rising.
    if (tableMode == 3 && airfoil.tables.size() > 1) {
        // A single table passes without these checks, as there is nothing to interpolate between.
        for (std::size_t table = 0; table < airfoil.tables.size(); ++table) {
            const PolarTable& polar = airfoil.tables[table];
            if (!polar.userProperty) {
                fail(polar.reynoldsMillions.source,
                     "with AFTabMod 3 each table needs a UserProp line: " + tableName(table + 1) + " has none");
            }
            // The negated comparison rejects equal values too: 0, 10, 10 fails at table 3. Reading
            // the previous table's property is valid because the pass before this one has already
            // made sure that it is there.
            if (table > 0 && !(polar.userProperty->value > airfoil.tables[table - 1].userProperty->value)) {
                fail(polar.userProperty->source,
                     "with AFTabMod 3 the tables' user properties must rise: " + tableName(table + 1) + "'s " +
                         turbine::formatNumber(polar.userProperty->value) + " follows " +
                         turbine::formatNumber(airfoil.tables[table - 1].userProperty->value));
            }
        }
    }
    // Interpolating in the logarithm of the Reynolds number needs positive, rising ones.
    if (tableMode == 2 && airfoil.tables.size() > 1) {
        for (std::size_t table = 0; table < airfoil.tables.size(); ++table) {
            const SourcedNumber& reynolds = airfoil.tables[table].reynoldsMillions;
            // Tested before the comparison because rising alone would let a first table of 0
            // through, and 0 has no logarithm. Reynolds numbers of 0.5, 1 and 3 million pass; 1, 1
            // fails at table 2.
            requirePositive(reynolds);
            if (table > 0 && !(reynolds.value > airfoil.tables[table - 1].reynoldsMillions.value)) {
                fail(reynolds.source,
                     "with AFTabMod 2 the tables' Reynolds numbers must rise: " + tableName(table + 1) + "'s " +
                         turbine::formatNumber(reynolds.value) + " follows " +
                         turbine::formatNumber(airfoil.tables[table - 1].reynoldsMillions.value));
            }
        }
    }
    return airfoil;
}

// The 0 says that there are no title lines to set apart, unlike the module files, which pass
// kModuleTitleLines.
AirfoilFile readAirfoilFile(const std::string& path, const Source& namedBy, const PolarColumns& columns, int tableMode)
{
    return parseAirfoilFile(readValueKeyFile(path, 0, namedBy), columns, tableMode);
}

}  // namespace discon::openfast
