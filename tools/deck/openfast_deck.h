#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace discon::deck {

// The controller library's fixed step: DLL_DT, and what the deck's DT must divide.
inline constexpr double kControllerStep = 0.0125;  // s

// What discon-openfast is asked to do; the command line and the Python binding fill it alike.
struct DeckOptions {
    std::string model;                    // MODEL.fst
    std::string parameters;               // the tuned parameter file
    std::optional<std::string> turbine;   // default: the description the parameter file's header names
    std::optional<std::string> library;   // default: defaultControllerLibrary()
    std::string output;                   // the folder to write; must not exist or be empty
    std::optional<double> windSpeed;      // m/s: a steady uniform wind
    std::optional<std::string> windFile;  // a uniform wind file (discon-sim's time/speed text or InflowWind's)
    std::optional<double> tmax;           // s
    std::optional<int> correctors;        // NumCrctn
};

// One value the copy writes differently from the deck.
struct DeckChange {
    std::string file;      // the written file
    std::string original;  // the deck's file it is a copy of (empty for a file the deck does not have)
    int line = 0;          // 1-based
    std::string key;
    std::string oldValue;  // as written, quotes included
    std::string newValue;
};

// The controller's steady state that the initial conditions are set to.
struct OperatingPoint {
    std::string turbinePath;    // the description it was computed from
    std::string turbineOrigin;  // "--turbine", or "named by the parameter file's header"
    std::string windOrigin;     // where the starting wind speed comes from
    double windSpeed = 0.0;     // m/s
    double rotorSpeedRpm = 0.0;
    double pitchDegrees = 0.0;
    double generatorTorque = 0.0;  // N m
    double electricalPower = 0.0;  // W
    bool pitchRegulated = false;
    bool found = true;
};

struct WrittenDeck {
    std::string folder;                 // the output folder as given
    std::string mainFile;               // the written main file
    std::vector<std::string> written;   // every file written, the main file first
    std::vector<DeckChange> changes;    // in file order, then line order
    std::vector<std::string> referred;  // files the copy names outside itself (absolute paths): binary winds and more
    std::optional<OperatingPoint> operatingPoint;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
    std::string command;  // the command that runs the written deck
};

// A deck that cannot be written. status is the command's exit status: 2 for bad input (a model, parameter file,
// turbine description, library or wind file that cannot be used) or an output that cannot be written; 3 for a
// parameter file that the controller refuses at set-up. The message has one line per finding.
class DeckError : public std::runtime_error {
public:
    DeckError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Writes the deck: a copy of the model in options.output with the controller installed (see discon-openfast
// --help). Everything is checked and made before anything is written; the files go into a temporary folder beside
// the output, which is renamed to it at the end, so that on any error nothing is written. Throws DeckError.
WrittenDeck writeOpenFastDeck(const DeckOptions& options);

// The library installed beside the tools (or the one built beside them in a build tree), as an absolute path.
std::string defaultControllerLibrary();

// The summary for a terminal: what was changed file by file, the operating point, notes, warnings, the command.
std::string deckSummary(const WrittenDeck& deck);

}  // namespace discon::deck
