/*
 * Turns the main file's lines into a MainFile, looking each value up by its key and keeping the
 * source line with it. The module switches and the physical constants are checked as they are
 * read, so the first bad one throws. The four module files are only named here, with paths
 * resolved against the main file's folder; readModel opens those it needs.
 */
#include "openfast_files.h"

namespace discon::openfast {

namespace {

// The modules the tools read their figures from: a model without one of them cannot be described.
void requireModule(const SourcedNumber& switchValue, int needed, const char* module)
{
    if (switchValue.value != needed) {
        // The switch is held as a double; the cast prints 3 rather than 3.000000.
        fail(switchValue.source, "must be " + std::to_string(needed) + " (" + module + "), not " +
                                     std::to_string(static_cast<int>(switchValue.value)));
    }
}

}  // namespace

MainFile parseMainFile(const ValueKeyFile& file)
{
    MainFile main;
    main.path = file.path;
    main.dt = numberValue(file, "DT");
    requirePositive(main.dt);
    main.compElast = integerValue(file, "CompElast");
    requireModule(main.compElast, 1, "ElastoDyn");
    // Read as a whole number but not restricted, unlike the three switches that go through
    // requireModule.
    main.compInflow = integerValue(file, "CompInflow");
    main.compAero = integerValue(file, "CompAero");
    requireModule(main.compAero, 2, "AeroDyn");
    main.compServo = integerValue(file, "CompServo");
    requireModule(main.compServo, 1, "ServoDyn");
    main.airDensity = numberValue(file, "AirDens");
    requirePositive(main.airDensity);
    main.kinematicViscosity = numberValue(file, "KinVisc");
    requirePositive(main.kinematicViscosity);
    main.elastoDynFile = fileNameValue(file, "EDFile");
    main.inflowFile = fileNameValue(file, "InflowFile");
    main.aeroFile = fileNameValue(file, "AeroFile");
    main.servoFile = fileNameValue(file, "ServoFile");
    return main;
}

MainFile readMainFile(const std::string& path)
{
    // The empty Source says that no other file names this one.
    return parseMainFile(readValueKeyFile(path, kModuleTitleLines, Source{}));
}

}  // namespace discon::openfast
