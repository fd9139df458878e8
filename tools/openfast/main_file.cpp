/*
 * Fills a MainFile from the split lines of the main file, taking each value from a fixed line and
 * stopping at the first one that does not fit. The aerodynamics and servo switches are checked as
 * soon as they are read, before the names of the module files. File names come back resolved
 * against the main file's folder, but no module file is opened here.
 */
#include "figure_ranges.h"
#include "openfast_files.h"

namespace discon::openfast {

namespace {

// The modules the tools read their figures from: a model without one of them cannot be described.
void requireModule(const SourcedNumber& switchValue, int needed, const char* module)
{
    if (switchValue.value != needed) {
        fail(switchValue.source, "must be " + std::to_string(needed) + " (" + module + "), not " +
                                     std::to_string(static_cast<int>(switchValue.value)));
    }
}

}  // namespace

MainFile parseMainFile(const ValueKeyFile& file)
{
    // The lines where OpenFAST v4 reads the values, by position.
    MainFile main;
    main.path = file.path;
    main.dt = positionalNumber(file, "DT", 7);
    requireIn(main.dt, kTimeStep);
    main.compElast = positionalInteger(file, "CompElast", 13);
    if (main.compElast.value != 1 && main.compElast.value != 2) {
        fail(main.compElast.source, "must be 1 (ElastoDyn) or 2 (BeamDyn blades), not " +
                                        std::to_string(static_cast<int>(main.compElast.value)));
    }
    main.compInflow = positionalInteger(file, "CompInflow", 14);
    main.compAero = positionalInteger(file, "CompAero", 15);
    requireModule(main.compAero, 2, "AeroDyn");
    main.compServo = positionalInteger(file, "CompServo", 16);
    requireModule(main.compServo, 1, "ServoDyn");
    main.airDensity = positionalNumber(file, "AirDens", 25);
    requireIn(main.airDensity, kFluidDensity);
    main.kinematicViscosity = positionalNumber(file, "KinVisc", 27);
    requireIn(main.kinematicViscosity, kKinematicViscosity);
    main.elastoDynFile = positionalFileName(file, "EDFile", 34);
    if (main.compElast.value == 2) {
        for (int blade = 1; blade <= 3; ++blade) {
            main.beamDynFiles.push_back(
                positionalFileName(file, numberedKey("BDBldFile", static_cast<std::size_t>(blade)), 34 + blade));
        }
    }
    main.inflowFile = positionalFileName(file, "InflowFile", 38);
    main.aeroFile = positionalFileName(file, "AeroFile", 39);
    main.servoFile = positionalFileName(file, "ServoFile", 40);
    return main;
}

MainFile readMainFile(const std::string& path)
{
    // No other file names this one, so the Source is empty and a failure to open is reported with
    // the path alone.
    return parseMainFile(readValueKeyFile(path, kModuleTitleLines, Source{}));
}

}  // namespace discon::openfast
