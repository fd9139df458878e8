#pragma once

#include <cstddef>
#include <string>

#include "openfast_model.h"
#include "value_key_file.h"

namespace discon::openfast {

// The readers of the model's files, one per file. `namedBy` is the line that names the file (a file that cannot be
// opened is an error there). The parse functions take a file already split into lines and open no other file.

MainFile parseMainFile(const ValueKeyFile& file);
MainFile readMainFile(const std::string& path);

ElastoDynBlade parseElastoDynBlade(const ValueKeyFile& file);
ElastoDynBlade readElastoDynBlade(const std::string& path, const Source& namedBy);
// `withBlades`: the blade files are read (CompElast 1); with BeamDyn blades OpenFAST does not read them.
ElastoDyn readElastoDyn(const std::string& path, const Source& namedBy, bool withBlades = true);

BeamDynBlade parseBeamDynBlade(const ValueKeyFile& file);
BeamDyn parseBeamDyn(const ValueKeyFile& file);
BeamDyn readBeamDyn(const std::string& path, const Source& namedBy);

// The columns of a polar table, 1-based, as AeroDyn's InCol_* keys give them; 0 for a moment column that is absent.
struct PolarColumns {
    int alpha = 1, lift = 2, drag = 3, moment = 4;
};

// `tableMode` is AeroDyn's AFTabMod: with 2, the tables' Reynolds numbers must be positive and rising.
AirfoilFile parseAirfoilFile(const ValueKeyFile& file, const PolarColumns& columns, int tableMode);
AirfoilFile readAirfoilFile(const std::string& path, const Source& namedBy, const PolarColumns& columns, int tableMode);

// `airfoilCount` is AeroDyn's NumAFfiles: each node's BlAFID must name one of them.
AeroDynBlade parseAeroDynBlade(const ValueKeyFile& file, std::size_t airfoilCount);
AeroDynBlade readAeroDynBlade(const std::string& path, const Source& namedBy, std::size_t airfoilCount);
// `bladeCount` is ElastoDyn's NumBl: AeroDyn names one blade file per blade.
AeroDyn readAeroDyn(const std::string& path, const Source& namedBy, std::size_t bladeCount);

ServoDyn parseServoDyn(const ValueKeyFile& file);
ServoDyn readServoDyn(const std::string& path, const Source& namedBy);

}  // namespace discon::openfast
