/*
 * Reads BeamDyn's main file for the blade's reference line, and the blade file it names for the
 * mass per length at each station. The main file is read by position: the member count fixes where
 * the key points begin, and the key point count fixes where the blade file's name stands, so both
 * counts are checked before they are used. In the blade file, stations are instead read one after
 * another with a running index that skips lines without words. The stiffness values are checked as
 * numbers but not kept. readBeamDyn joins the two, since parseBeamDyn leaves the blade unfilled.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "figure_ranges.h"
#include "number_text.h"
#include "openfast_files.h"

namespace discon::openfast {

namespace {

// OpenFAST v4's layout of BeamDyn's main file, by position: the geometry's counts, then one line per member
// ("member number, number of its key points"), two header lines and the key points; the material's blade file
// four lines after the last key point.
constexpr int kMemberTotalLine = 20;
constexpr int kKeyPointTotalLine = 21;
// Lines are counted from 1 here, while indices into file.lines count from 0, so a position loses 1
// when it is used as an index.
constexpr int kFirstMemberLine = 22;
// The blade file: the station count, then the distributed properties from this line on.
constexpr int kStationTotalLine = 4;
constexpr int kFirstStationLine = 11;

std::string numberText(double value) { return turbine::formatNumber(value); }

// The next line at or after `index` that holds words: BeamDyn reads the matrices' rows as lists of numbers, which
// pass over blank lines (and comment lines) between them.
std::size_t nextWordLine(const ValueKeyFile& file, std::size_t index, const std::string& key, const std::string& what)
{
    // An index already past the end is allowed and ends in the fault below, so callers may step
    // past a line without testing first.
    while (index < file.lines.size() && file.lines[index].words.empty()) {
        ++index;
    }
    if (index >= file.lines.size()) {
        fail({file.path, key, file.lines.empty() ? 0 : file.lines.back().number}, "the file ends before " + what);
    }
    return index;
}

// The first `count` words of line `index` as numbers; a fault is an error at the line naming `key`.
std::vector<double> numbersOf(const ValueKeyFile& file, std::size_t index, std::size_t count, const std::string& key,
                              const std::string& what)
{
    // The index must lie within the file, as it isn't tested here: callers get it from
    // nextWordLine or positionalLine, or compare it with the line count themselves. Words beyond
    // the first count are ignored, which lets a remark follow the numbers.
    const FileLine& line = file.lines[index];
    const Source source{file.path, key, line.number};
    if (line.words.size() < count) {
        fail(source,
             what + ": " + std::to_string(line.words.size()) + " values where it takes " + std::to_string(count));
    }
    std::vector<double> values;
    for (std::size_t at = 0; at < count; ++at) {
        const std::optional<double> value = numberOf(line.words[at]);
        if (!value) {
            // Tells a number that isn't finite from text that is no number at all, for the message
            // alone; both are faults. A quoted word counts as text even if it spells a number.
            const bool infinite = !line.words[at].quoted &&
                                  turbine::parseNumber(line.words[at].text).status == turbine::NumberStatus::notFinite;
            fail(source,
                 what + ": \"" + line.words[at].text + "\" is not " + (infinite ? "a finite number" : "a number"));
        }
        values.push_back(*value);
    }
    return values;
}

}  // namespace

// A station takes 13 lines with words: its eta, six stiffness rows and six mass rows. The index
// runs on through all of them, so one row too many or too few shifts whatever follows. The kept
// result is two vectors of equal length, eta and mass per length.
BeamDynBlade parseBeamDynBlade(const ValueKeyFile& file)
{
    BeamDynBlade blade;
    blade.path = file.path;
    const SourcedNumber stations = positionalInteger(file, "station_total", kStationTotalLine);
    requireCount(stations, 2.0, kMostStations);

    // Each station: its eta, the 6x6 stiffness matrix and the 6x6 mass matrix, one row per line.
    std::size_t index = static_cast<std::size_t>(kFirstStationLine - 1);
    for (std::size_t station = 1; station <= static_cast<std::size_t>(stations.value); ++station) {
        const std::string name = "station " + std::to_string(station);
        const std::string given = " of the " + std::to_string(static_cast<int>(stations.value)) +
                                  " that station_total (line " + std::to_string(stations.source.line) + ") gives";
        index = nextWordLine(file, index, "station_total", name + given);
        const Source etaSource{file.path, "station_eta", file.lines[index].number};
        const double eta = numbersOf(file, index, 1, "station_eta", name)[0];
        requireIn({eta, etaSource}, kStationFraction);
        // 0 and 1 are compared exactly, so a tip written as 0.9999 fails. Together with the rise
        // test this makes the stations span the whole blade: 0, 0.5, 1 passes, and 0, 0.5, 0.5, 1
        // fails at station 3.
        if (station == 1 && eta != 0.0) {
            fail(etaSource, name + ": the stations must begin at the root, 0, not " + numberText(eta));
        }
        // The station number is tested first because back() has no previous eta to return at
        // station 1.
        if (station > 1 && !(eta > blade.stationFraction.back())) {
            fail(etaSource, name + ": must rise strictly: " + numberText(eta) + " follows " +
                                numberText(blade.stationFraction.back()));
        }
        if (station == static_cast<std::size_t>(stations.value) && eta != 1.0) {
            fail(etaSource, name + ": the stations must end at the tip, 1, not " + numberText(eta));
        }
        if (station == 1) {
            blade.tableSource = etaSource;
        }
        ++index;
        double mass = 0.0;
        // The names stand in the order in which the file gives the matrices; the order decides
        // which six rows are read as which.
        for (const char* matrix : {"stiffness matrix", "mass matrix"}) {
            for (std::size_t row = 0; row < 6; ++row) {
                const std::string what = name + ", " + matrix + " row " + std::to_string(row + 1);
                index = nextWordLine(file, index, "station_total", what + given);
                // Every row must hold six numbers, even the ones whose values are then dropped.
                const std::vector<double> values = numbersOf(file, index, 6, "station_eta", what);
                // The mass matrix's first diagonal term is the mass per unit length, the one
                // figure kept from the 72 matrix values of a station.
                if (row == 0 && std::string(matrix) == "mass matrix") {
                    mass = values[0];
                    requireIn({mass, {file.path, "mass matrix (1,1)", file.lines[index].number}}, kMassPerLength);
                }
                ++index;
            }
        }
        // Appended after the station's checks, since the next station is compared with back().
        blade.stationFraction.push_back(eta);
        blade.massPerLength.push_back(mass);
    }
    return blade;
}

// Fills everything but the blade itself; bladeFile names the file that readBeamDyn goes on to
// read.
BeamDyn parseBeamDyn(const ValueKeyFile& file)
{
    BeamDyn beamDyn;
    beamDyn.path = file.path;
    const SourcedNumber members = positionalInteger(file, "member_total", kMemberTotalLine);
    requireCount(members, 1.0, kMostMembers);
    const SourcedNumber keyPoints = positionalInteger(file, "kp_total", kKeyPointTotalLine);
    requireCount(keyPoints, 3.0, kMostKeyPoints);
    const auto memberCount = static_cast<int>(members.value);
    const auto keyPointCount = static_cast<int>(keyPoints.value);

    // Members follow one another along the line and share their end key points.
    std::size_t first = 0;
    for (int member = 1; member <= memberCount; ++member) {
        const int line = kFirstMemberLine + member - 1;
        const std::string key = "kp_member(" + std::to_string(member) + ")";
        const std::size_t index = positionalLine(file, key, line);
        const std::vector<double> values = numbersOf(file, index, 2, key, "member number and its key points");
        // The number must match the line's place in the list, so members can't be given out of
        // order or be missing.
        if (values[0] != member) {
            fail({file.path, key, line},
                 "the member number must be " + std::to_string(member) + ", not " + numberText(values[0]));
        }
        // Checked before the cast below: a fraction or a negative count would otherwise turn into
        // a wrong size.
        requireCount({values[1], {file.path, key, line}}, 3.0, kMostKeyPoints);
        const auto count = static_cast<std::size_t>(values[1]);
        beamDyn.members.push_back({first, count});
        // Moves on by one less than the count, as the next member starts at this one's last key
        // point. Members of 3 and 4 points start at 0 and 2 and leave first at 5, the index of the
        // last point, so kp_total must be 6.
        first += count - 1;
    }
    if (first + 1 != static_cast<std::size_t>(keyPointCount)) {
        fail(keyPoints.source, numberText(keyPoints.value) + " key points, where the members' counts give " +
                                   std::to_string(first + 1) + " (each member after the first shares its first " +
                                   "key point with the one before it)");
    }

    const int firstKeyPointLine = kFirstMemberLine + memberCount + 2;
    for (int point = 0; point < keyPointCount; ++point) {
        const int line = firstKeyPointLine + point;
        const std::string key = "kp_zr";
        // numbersOf doesn't test its index, so a file that ends early must be caught here.
        if (line > static_cast<int>(file.lines.size())) {
            fail({file.path, "kp_total", file.lines.empty() ? 0 : file.lines.back().number},
                 "the file ends after " + std::to_string(point) + " of the " + std::to_string(keyPointCount) +
                     " key points that kp_total (line " + std::to_string(keyPoints.source.line) + ") gives");
        }
        // Four numbers are required, though the fourth, the twist, isn't stored.
        const std::vector<double> values = numbersOf(file, static_cast<std::size_t>(line - 1), 4, "kp_xr",
                                                     "key point " + std::to_string(point + 1));
        for (std::size_t column = 0; column < 3; ++column) {
            const char* names[] = {"kp_xr", "kp_yr", "kp_zr"};
            requireIn({values[column], {file.path, names[column], line}}, kKeyPointCoordinate);
        }
        // The reference line is parameterised by kp_zr: it must rise along the blade.
        if (point > 0 && !(values[2] > beamDyn.keyZ.back())) {
            // The rise is strict across member joints as well, since a shared key point is listed
            // once.
            fail({file.path, key, line}, "key point " + std::to_string(point + 1) + ": must rise strictly: " +
                                             numberText(values[2]) + " follows " + numberText(beamDyn.keyZ.back()));
        }
        beamDyn.keyX.push_back(values[0]);
        beamDyn.keyY.push_back(values[1]);
        beamDyn.keyZ.push_back(values[2]);
    }
    beamDyn.keyPointSource = {file.path, "kp_xr", firstKeyPointLine};
    beamDyn.bladeFile = positionalFileName(file, "BldFile", firstKeyPointLine + keyPointCount + 3);
    return beamDyn;
}

// The blade file's source is the BldFile entry, so a fault in opening it points back at the main
// file.
BeamDyn readBeamDyn(const std::string& path, const Source& namedBy)
{
    BeamDyn beamDyn = parseBeamDyn(readValueKeyFile(path, kModuleTitleLines, namedBy));
    beamDyn.blade = parseBeamDynBlade(
        readValueKeyFile(beamDyn.bladeFile.value, kModuleTitleLines, beamDyn.bladeFile.source));
    return beamDyn;
}

}  // namespace discon::openfast
