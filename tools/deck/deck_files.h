#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "openfast_model.h"
#include "value_key_file.h"

namespace discon::deck {

// The kinds of the deck's files, by the line that names them: each kind has its own file keys.
enum class FileKind {
    main,
    elastoDyn,
    elastoDynBlade,
    elastoDynTower,
    furl,
    beamDyn,
    beamDynBlade,
    aeroDyn,
    aeroDynBlade,
    airfoil,
    airfoilCoordinates,
    boundaryLayer,
    aeroAcoustics,
    freeVortexWake,
    tailFin,
    servoDyn,
    structuralControl,
    prescribedForces,
    inflowWind,
    uniformWind,
    binaryWind,
    seaState,
    hydroDyn,
    subDyn,
    mooring,
    ice,
    aeroDisk,
    rootData,  // one of the files ROOT.* that a root name (HydroDyn's PotFile, SeaState's WvKinFile) stands for
};

// "ElastoDyn", "AeroDyn blade", ... for messages and the summary.
const char* fileKindName(FileKind kind);

// One file of the deck, at its path as OpenFAST resolves it (absolute, lexically normal).
struct DeckFile {
    std::string path;
    FileKind kind = FileKind::main;
    openfast::Source namedBy;  // the first line that names it; empty for the main file
    bool read = false;         // OpenFAST reads it with the deck's switches (else copied because it is there)
};

// A name on a line of a deck file that the copy writes differently or leaves pointing outside the copy.
struct OutsideName {
    openfast::Source line;  // the naming line (its file, 1-based line, key)
    std::string path;       // the absolute path the copy's line gives
    std::string written;    // the name as the deck writes it
    FileKind kind = FileKind::binaryWind;
    bool rewritten = false;  // true: the copy's line is rewritten to `path` (a relative name of a binary wind file)
};

struct DeckWalk {
    std::vector<DeckFile> files;  // the main file first; each file once
    std::vector<OutsideName> outside;
};

// Walks the deck from its main file: every file a file of it names, recursively. The rule: a name is the value of a
// line whose key is one of the naming file's file keys (below), the line found as keyLine finds it (by position in
// the main file and ElastoDyn's, by name elsewhere); a list of names (AeroDyn's AFNames, ServoDyn's
// structural-control files) is read as OpenFAST reads it, by its count. A name that the deck's switches make
// OpenFAST read must name a file that exists (else the naming line is the error); any other name (a module switched
// off, "unused") is copied when it names an existing file and left as written otherwise. Binary wind files
// (TurbSim, Bladed, HAWC) that exist are not copied: `outside` lists them with the absolute path the copy refers to
// them by; other files named by an absolute path are left as written (listed too), but for the files the copy
// changes (ElastoDyn, ServoDyn, InflowWind), where an absolute name is an error. Throws turbine::DescriptionError.
//
// File keys: main EDFile, BDBldFile(i), InflowFile, AeroFile, ServoFile, SeaStFile, HydroFile, SubFile, MooringFile,
// IceFile; ElastoDyn BldFile(i), TwrFile, FurlFile; BeamDyn BldFile; AeroDyn AFNames, ADBlFile(i),
// OLAFInputFileName, AA_InputFile, TFinFile; polars NumCoords "@FILE", BL_file; ServoDyn BStCfiles, NStCfiles,
// TStCfiles, SStCfiles; structural control PrescribedForcesFile; InflowWind Filename_Uni, FileName_BTS,
// FileNameRoot, FileName_u, FileName_v, FileName_w; HydroDyn PotFile; SeaState WvKinFile (the last two root names,
// for the files ROOT.* in the root's folder). In files read by name a numbered key is found as KEY(i) or KEYi.
// SubDyn, MoorDyn and the other mooring and ice files are copied as they are.
DeckWalk walkDeck(const std::string& mainPath);

// The value-key reading of a deck file (the polars have no title lines).
openfast::ValueKeyFile readDeckFile(const DeckFile& file);

// The line that gives `key` as "VALUE KEY", as openfast::findKey finds it, but a separator line ("---- FURLING ----",
// whose second word can be a key's name) is no such line. A key given twice is an error.
std::optional<std::size_t> findValueKey(const openfast::ValueKeyFile& file, const std::string& key);
// As findValueKey; a missing key is an error at the file's last line.
std::size_t requireValueKey(const openfast::ValueKeyFile& file, const std::string& key);

// The line of `key` in a file of this kind. The main file and ElastoDyn's are read by position, as OpenFAST v4 reads
// them (openfast::positionalLine: the line where v4 reads the key, whatever its label); the other files by name
// (findValueKey), as OpenFAST finds their keys. Empty where a file read by name does not give the key, or for a key
// that a file read by position does not have.
std::optional<std::size_t> keyLine(const openfast::ValueKeyFile& file, FileKind kind, const std::string& key);
// As keyLine; a missing key is an error.
std::size_t requireKeyLine(const openfast::ValueKeyFile& file, FileKind kind, const std::string& key);

// A numbered key as the file writes it: "BlPitch(2)" or "BlPitch2"; empty when neither is there.
std::optional<std::size_t> findNumberedKey(const openfast::ValueKeyFile& file, const std::string& key,
                                           std::size_t number);

}  // namespace discon::deck
