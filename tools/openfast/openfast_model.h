#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace discon::openfast {

// What the tools take from an OpenFAST v4 model, as its files hold it: data only, in the files' own units (degrees
// and percent where the files write them). Paths are resolved relative to the file that names them.

// Where a value was read: for the comments of a written description and for messages.
struct Source {
    std::string file;  // the path as resolved
    std::string key;   // the key as the file writes it, e.g. "PreCone(1)"
    int line = 0;      // 1-based
};

struct SourcedNumber {
    double value = 0.0;
    Source source;
};

struct SourcedText {
    std::string value;  // without quotes
    Source source;
};

// The main (.fst) file: the time step, the module switches, the environment and the module files.
struct MainFile {
    std::string path;
    SourcedNumber dt;
    SourcedNumber compElast, compInflow, compAero, compServo;
    SourcedNumber airDensity;                                    // AirDens
    SourcedNumber kinematicViscosity;                            // KinVisc
    SourcedText elastoDynFile, inflowFile, aeroFile, servoFile;  // resolved paths
    std::vector<SourcedText> beamDynFiles;                       // BDBldFile(1..3), resolved; with CompElast 2 only
};

// ElastoDyn's blade file: the distributed properties at the input stations.
struct ElastoDynBlade {
    std::string path;
    SourcedNumber adjustBladeMass;      // AdjBlMs
    std::vector<double> bladeFraction;  // BlFract, rising from 0 to 1
    std::vector<double> massDensity;    // BMassDen, kg/m
    Source tableSource;                 // the table's first data line
};

struct ElastoDyn {
    std::string path;
    SourcedNumber bladeCount;                    // NumBl
    SourcedNumber tipRadius, hubRadius;          // TipRad, HubRad, m
    std::vector<SourcedNumber> preconeDegrees;   // PreCone(1..NumBl)
    SourcedNumber shaftTiltDegrees;              // ShftTilt
    std::vector<SourcedNumber> tipMass;          // TipMass(1..NumBl), kg
    SourcedNumber hubInertia, generatorInertia;  // HubIner, GenIner, kg m^2
    SourcedNumber gearboxEfficiencyPercent;      // GBoxEff
    SourcedNumber gearboxRatio;                  // GBRatio
    SourcedNumber bladeNodes;                    // BldNodes
    std::vector<SourcedText> bladeFiles;         // BldFile(1..NumBl), resolved
    std::vector<ElastoDynBlade> blades;          // one per blade, read from bladeFiles; none with BeamDyn blades
};

// One member of a BeamDyn blade's reference line: its key points, numbered from 0 in the file's table.
struct BeamDynMember {
    std::size_t firstKeyPoint = 0;
    std::size_t keyPointCount = 0;  // members share their end key points
};

// BeamDyn's blade file: the stations along the blade with their mass per length (the 6x6 mass matrix's first entry).
struct BeamDynBlade {
    std::string path;
    std::vector<double> stationFraction;  // eta, rising from 0 to 1
    std::vector<double> massPerLength;    // kg/m
    Source tableSource;                   // the first station's line
};

// BeamDyn's main file: the blade's reference line by key points (kp_xr, kp_yr, kp_zr, in m, in the blade's frame:
// z along the pitch axis from the root, x towards the tower side of the flap direction) and its blade file.
struct BeamDyn {
    std::string path;
    std::vector<BeamDynMember> members;
    std::vector<double> keyX, keyY, keyZ;  // kp_xr, kp_yr, kp_zr
    Source keyPointSource;                 // the first key point's line
    SourcedText bladeFile;                 // BldFile, resolved
    BeamDynBlade blade;                    // read from bladeFile
};

// One AirfoilInfo v1 table (already narrowed to the columns InCol_* name).
struct PolarTable {
    SourcedNumber reynoldsMillions;                        // Re
    std::optional<SourcedNumber> userProperty;             // UserProp, where the table gives one
    std::vector<double> alphaDegrees, lift, drag, moment;  // moment empty when InCol_Cm is 0
    Source tableSource;
};

struct AirfoilFile {
    std::string path;
    int interpolationOrder = 3;      // InterpOrd: 1 linear, 3 cubic spline (AeroDyn's default)
    std::vector<PolarTable> tables;  // NumTabs
};

struct AeroDynBladeNode {
    double span = 0.0;               // BlSpn, m
    double twistDegrees = 0.0;       // BlTwist
    double chord = 0.0;              // BlChord, m
    int airfoil = 0;                 // BlAFID, 1-based
    double curveOffset = 0.0;        // BlCrvAC, m
    double sweepOffset = 0.0;        // BlSwpAC, m
    double curveAngleDegrees = 0.0;  // BlCrvAng
    double userProperty = 0.0;       // BlUserProp; 0 where the file has no such column
};

struct AeroDynBlade {
    std::string path;
    std::vector<AeroDynBladeNode> nodes;  // NumBlNds
    Source tableSource;
};

struct AeroDyn {
    std::string path;
    // Empty where the file writes "default" (then the main file's value holds).
    std::optional<SourcedNumber> airDensity, kinematicViscosity;
    bool tipLoss = true, hubLoss = true, tangentialInduction = true, axialDrag = false, tangentialDrag = false;
    Source tipLossSource, hubLossSource, tangentialInductionSource, axialDragSource, tangentialDragSource;
    bool pitchingMoment = true;  // UseBlCm
    Source pitchingMomentSource;
    SourcedNumber tableMode;                                          // AFTabMod
    SourcedNumber columnAlpha, columnLift, columnDrag, columnMoment;  // InCol_Alfa, InCol_Cl, InCol_Cd, InCol_Cm
    std::vector<SourcedText> airfoilFiles;                            // AFNames, resolved
    std::vector<AirfoilFile> airfoils;                                // read from airfoilFiles
    std::vector<SourcedText> bladeFiles;                              // ADBlFile(1..NumBl), resolved
    AeroDynBlade blade;                                               // read from ADBlFile(1)
};

struct ServoDyn {
    std::string path;
    SourcedNumber generatorEfficiencyPercent;  // GenEff
    SourcedNumber pitchControlMode;            // PCMode
    SourcedNumber torqueControlMode;           // VSContrl
    SourcedText dllDt;                         // DLL_DT as written: a number or "default"
    SourcedNumber pitchControlType;            // Ptch_Cntrl
    SourcedText dllProcName;                   // DLL_ProcName
    SourcedText dllFileName, dllInFile;        // as written
};

struct Model {
    MainFile main;
    ElastoDyn elastoDyn;
    std::vector<BeamDyn> beamDyn;  // one per blade (NumBl) with CompElast 2, else none
    AeroDyn aeroDyn;
    ServoDyn servoDyn;
};

// Reads the model that the main file names. A file that cannot be read or does not hold what is needed throws
// discon::turbine::DescriptionError as "FILE:LINE: KEY: what".
Model readModel(const std::string& mainFilePath);

}  // namespace discon::openfast
