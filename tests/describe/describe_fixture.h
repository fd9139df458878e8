/*
 * Supplies what the describe tests share: a complete small model built in memory, text helpers,
 * and a fixture with a scratch folder. The model needs no files on disk, and each value carries
 * the file, key and line that messages are expected to quote. Tests take a fresh smallModel(),
 * change a field or two and hand it to the code under test. The functions are inline because
 * several test sources include this header.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "openfast_model.h"

namespace discon::describe {

// Pairs a value with its origin, from which texts such as "AirDens (t.fst:17)" are made. The line
// numbers in smallModel() therefore appear in expected messages and cannot be changed on their
// own.
inline openfast::SourcedNumber number(double value, const std::string& file, const std::string& key, int line)
{
    return {value, {file, key, line}};
}

inline openfast::SourcedText text(const std::string& value, const std::string& file, const std::string& key, int line)
{
    return {value, {file, key, line}};
}

// A small three-bladed model, as the reader would return it: uniform blades of 100 kg/m, 4 ElastoDyn nodes, two
// airfoils of two polars each.
inline openfast::Model smallModel()
{
    openfast::Model m;
    m.main.path = "t.fst";
    m.main.dt = number(0.0125, "t.fst", "DT", 6);
    m.main.airDensity = number(1.2, "t.fst", "AirDens", 17);
    m.main.kinematicViscosity = number(1.5e-5, "t.fst", "KinVisc", 19);

    openfast::ElastoDyn& ed = m.elastoDyn;
    ed.path = "ed.dat";
    ed.bladeCount = number(3, "ed.dat", "NumBl", 44);
    ed.tipRadius = number(10.0, "ed.dat", "TipRad", 45);
    ed.hubRadius = number(1.0, "ed.dat", "HubRad", 46);
    for (int b = 1; b <= 3; ++b) {
        const std::string index = "(" + std::to_string(b) + ")";
        ed.preconeDegrees.push_back(number(-3.0, "ed.dat", "PreCone" + index, 46 + b));
        ed.tipMass.push_back(number(0.0, "ed.dat", "TipMass" + index, 70 + b));
        ed.bladeFiles.push_back(text("blade.dat", "ed.dat", "BldFile" + index, 90 + b));
        openfast::ElastoDynBlade blade;
        blade.path = "blade.dat";
        blade.adjustBladeMass = number(1.0, "blade.dat", "AdjBlMs", 11);
        // The stations are unevenly spaced on purpose of interpolation: a test that changes
        // massDensity gets a kink at 0.4, while the equal densities here give 100 kg/m at any
        // point.
        blade.bladeFraction = {0.0, 0.4, 1.0};
        blade.massDensity = {100.0, 100.0, 100.0};
        ed.blades.push_back(blade);
    }
    ed.shaftTiltDegrees = number(-5.0, "ed.dat", "ShftTilt", 56);
    ed.hubInertia = number(1000.0, "ed.dat", "HubIner", 75);
    ed.generatorInertia = number(5.0, "ed.dat", "GenIner", 76);
    // Four nodes on a blade of 10 - 1 = 9 m make elements of 2.25 m, a length the inertia tests
    // count on.
    ed.bladeNodes = number(4, "ed.dat", "BldNodes", 88);
    ed.gearboxEfficiencyPercent = number(98.0, "ed.dat", "GBoxEff", 113);
    ed.gearboxRatio = number(50.0, "ed.dat", "GBRatio", 114);

    openfast::AeroDyn& ad = m.aeroDyn;
    ad.path = "ad.dat";
    ad.tableMode = number(1, "ad.dat", "AFTabMod", 55);
    for (const char* name : {"af1.dat", "af2.dat"}) {
        openfast::AirfoilFile airfoil;
        airfoil.path = name;
        for (const double re : {0.5, 5.0}) {
            openfast::PolarTable table;
            table.reynoldsMillions = number(re, name, "Re", 12);
            table.alphaDegrees = {-180.0, 0.0, 10.0, 180.0};
            // The lift at 0 deg depends on the table: 0.1 x 0.5 = 0.05 in the first and 0.5 in the
            // second, so a test can tell which one was taken.
            table.lift = {0.0, 0.1 * re, 1.0, 0.0};
            table.drag = {0.1, 0.01, 0.02, 0.1};
            table.tableSource = {name, "Alpha", 50};
            airfoil.tables.push_back(table);
        }
        ad.airfoils.push_back(airfoil);
    }
    for (int b = 1; b <= 3; ++b) {
        ad.bladeFiles.push_back(text("adblade.dat", "ad.dat", "ADBlFile(" + std::to_string(b) + ")", 71 + b));
    }
    ad.blade.path = "adblade.dat";
    // Span from the blade root in m, twist in deg, chord in m and the airfoil counted from 1. The
    // last span, 9 m, is the tip radius less the hub radius.
    ad.blade.nodes = {{0.0, 20.0, 1.0, 1}, {4.5, 10.0, 0.8, 2}, {9.0, 0.0, 0.5, 2}};
    ad.blade.tableSource = {"adblade.dat", "BlSpn", 7};

    openfast::ServoDyn& sd = m.servoDyn;
    sd.path = "sd.dat";
    sd.generatorEfficiencyPercent = number(95.0, "sd.dat", "GenEff", 22);
    sd.pitchControlMode = number(5, "sd.dat", "PCMode", 5);
    sd.torqueControlMode = number(5, "sd.dat", "VSContrl", 18);
    sd.dllDt = text("0.0125", "sd.dat", "DLL_DT", 73);
    sd.pitchControlType = number(0, "sd.dat", "Ptch_Cntrl", 78);
    sd.dllProcName = text("DISCON", "sd.dat", "DLL_ProcName", 72);
    return m;
}

// Replaces the first occurrence only. It throws when there is none, so a test cannot go on with
// unchanged text and pass for the wrong reason.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::logic_error("no \"" + from + "\" in the text");
    }
    return text.replace(at, from.size(), to);
}

// Returns the bytes as they are. A file that cannot be opened gives an empty string, not an error.
inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, removed at the end.
class ScratchFolder : public ::testing::Test {
protected:
    // A fixture that overrides this must call it before it uses the folder.
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("discon_describe_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name, so it has to come
        // before the folder is created.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes or overwrites a file and returns its full path. The file is closed by then, so the
    // path can be read at once.
    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(folder / name, std::ios::binary) << content;
        return (folder / name).string();
    }

    std::filesystem::path folder;
};

}  // namespace discon::describe
