#include "figure_ranges.h"
#include "openfast_files.h"

namespace discon::openfast {

ServoDyn parseServoDyn(const ValueKeyFile& file)
{
    ServoDyn servoDyn;
    servoDyn.path = file.path;
    servoDyn.generatorEfficiencyPercent = numberValue(file, "GenEff");
    requireIn(servoDyn.generatorEfficiencyPercent, kEfficiencyPercent);
    servoDyn.pitchControlMode = integerValue(file, "PCMode");
    servoDyn.torqueControlMode = integerValue(file, "VSContrl");
    servoDyn.pitchControlType = integerValue(file, "Ptch_Cntrl");

    // A call interval in seconds, or "default" for the main file's time step.
    const std::size_t dtLine = requireKey(file, "DLL_DT", keyLines(file));
    servoDyn.dllDt = textAt(file, dtLine);
    if (isDefault(file.lines[dtLine].words.front())) {
        // One spelling for "Default" and "DEFAULT" too, so that users of the record compare it plainly.
        servoDyn.dllDt.value = "default";
    } else {
        requireIn(numberAt(file, dtLine), kTimeStep);
    }
    servoDyn.dllProcName = textValue(file, "DLL_ProcName");
    servoDyn.dllFileName = textValue(file, "DLL_FileName");
    servoDyn.dllInFile = textValue(file, "DLL_InFile");
    return servoDyn;
}

ServoDyn readServoDyn(const std::string& path, const Source& namedBy)
{
    return parseServoDyn(readValueKeyFile(path, kModuleTitleLines, namedBy));
}

}  // namespace discon::openfast
