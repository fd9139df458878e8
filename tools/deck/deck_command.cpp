/*
 * Turns the arguments of discon-openfast into a DeckOptions, has writeOpenFastDeck do the work and
 * maps the outcome to an exit status. Arguments are taken in order and each value is checked as it
 * is met, so the first bad one ends the command. What must be present is checked after the last
 * argument, and the writer is called after that, so a usage error leaves the disk untouched. A
 * refusal by the writer arrives as a DeckError that carries its own text and status.
 */
#include "deck_command.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "command_arguments.h"
#include "description_error.h"
#include "number_text.h"
#include "openfast_deck.h"

namespace discon::deck {

namespace {

// The option list and the exit statuses here repeat what runDeckCommand does, so a change to
// either belongs in both places.
constexpr const char* usageText =
    "Usage: discon-openfast MODEL.fst --params TUNED.in [--turbine TURBINE.yaml] [--library PATH] -o DIR\n"
    "                       [--wind SPEED | --wind FILE] [--tmax S] [--correctors N]\n"
    "\n"
    "Writes a copy of the OpenFAST v4 model that MODEL.fst names into DIR, with this controller installed: the\n"
    "main file and every file it names, recursively, in their relative layout (binary wind files are referred\n"
    "to by absolute path, not copied). The model's own files are not changed. In the copy:\n"
    "  ServoDyn   PCMode 5, VSContrl 5, DLL_FileName the library (absolute), DLL_InFile the parameter file\n"
    "             (copied beside it), DLL_ProcName \"DISCON\", DLL_DT 0.0125, Ptch_Cntrl 0\n"
    "  main file  DT the largest step not above the deck's that divides 0.0125 s (when it does not already)\n"
    "  ElastoDyn  RotSpeed and BlPitch(i): the tuned controller's steady point at the wind's starting speed\n"
    "Every other line stays as it was, comments included.\n"
    "\n"
    "  --params TUNED.in   the controller's parameter file (from discon-tune); one that discon-check refuses\n"
    "                      stops the command with its findings\n"
    "  --turbine FILE      the turbine description of the steady point (default: the one the parameter file's\n"
    "                      first line names, as discon-tune writes it)\n"
    "  --library PATH      the controller library (default: the one installed beside this program)\n"
    "  -o, --output DIR    the folder to write: new, or empty\n"
    "  --wind SPEED        a steady uniform wind of SPEED m/s (no shear unless the deck's PLExp has it)\n"
    "  --wind FILE         a uniform wind: discon-sim's time/speed text (written as InflowWind's uniform wind\n"
    "                      file) or InflowWind's own; without --wind the deck's wind is kept\n"
    "  --tmax S            the run length TMax, s\n"
    "  --correctors N      NumCrctn, the correction iterations (BeamDyn's convergence depends on them)\n"
    "  -h, --help          print this help\n"
    "\n"
    "Exit status: 0 written; 1 written, with warnings (see the summary); 2 bad usage, a model, parameter\n"
    "file, turbine description, library or wind file that cannot be used, an output folder that exists and\n"
    "is not empty, or an output that cannot be written; 3 a parameter file that the controller refuses at\n"
    "set-up. Nothing is written unless the status is 0 or 1.\n";

// Returns the status for bad usage, so that a caller can report and leave in one statement.
int usageError(std::ostream& err, const std::string& what)
{
    err << "discon-openfast: " << what << " (see discon-openfast --help)\n";
    return 2;
}

}  // namespace

int runDeckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    DeckOptions options;
    std::vector<std::string> files;
    bool outputGiven = false;
    bool parametersGiven = false;
    // An option handled below must also stand in this list, or it comes back as unknown. The
    // reverse holds too: the last branch takes whatever name is left as --correctors, so a new
    // option needs a branch of its own.
    for (const tools::CommandArgument& read : tools::commandArguments(
             arguments, {"-o", "--output", "--params", "--turbine", "--library", "--wind", "--tmax", "--correctors"})) {
        if (read.kind == tools::CommandArgument::Kind::file) {
            files.push_back(read.value);
            continue;
        }
        // Order matters: "--help --tmax 0" prints the usage and returns 0, while "--tmax 0 --help"
        // has already been refused with 2.
        if (read.kind == tools::CommandArgument::Kind::help) {
            out << usageText;
            return 0;
        }
        // Past this point the argument is a listed option with its value, which is not empty.
        if (read.kind != tools::CommandArgument::Kind::option) {
            return usageError(err, tools::argumentProblem(read));
        }
        const std::string& argument = read.name;
        const std::string& value = read.value;
        const std::string bad = "bad value \"" + turbine::messageText(value) + "\" for " + argument + ": ";
        const turbine::NumberText number = turbine::parseNumber(value);
        if (argument == "-o" || argument == "--output") {
            options.output = value;
            outputGiven = true;
        } else if (argument == "--params") {
            options.parameters = value;
            parametersGiven = true;
        } else if (argument == "--turbine") {
            options.turbine = value;
        } else if (argument == "--library") {
            options.library = value;
        } else if (argument == "--wind") {
            // A number is a speed; anything else names a file.
            if (number.status == turbine::NumberStatus::ok) {
                // Written as a negated range so that a value that is not a number would fail it
                // too. 70 is accepted; 0 and 70.5 are refused.
                if (!(number.value > 0.0 && number.value <= 70.0)) {
                    return usageError(err, bad + "expected a wind speed above 0 and at most 70 m/s, or a wind file");
                }
                options.windSpeed = number.value;
                // The last --wind wins: setting one form clears the other, so "--wind 12 --wind
                // gust.txt" leaves just the file.
                options.windFile.reset();
            } else {
                options.windFile = value;
                options.windSpeed.reset();
            }
        } else if (argument == "--tmax") {
            if (number.status != turbine::NumberStatus::ok || !(number.value > 0.0)) {
                return usageError(err, bad + "expected a run length above 0 s");
            }
            options.tmax = number.value;
        } else {
            int correctors = -1;
            // from_chars stops at the first character it cannot use, so the end is compared too:
            // "3x" and "2.5" both read a number but leave text over and are refused. "-1" is read
            // whole and falls to the range test.
            const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), correctors);
            if (status != std::errc() || end != value.data() + value.size() || correctors < 0 || correctors > 100) {
                return usageError(err, bad + "expected a whole number of corrections from 0 to 100");
            }
            options.correctors = correctors;
        }
    }
    // These checks wait for the whole list because options and the model may come in any order.
    if (files.empty()) {
        return usageError(err, "no OpenFAST model (MODEL.fst) given");
    }
    if (files.size() > 1) {
        return usageError(err, "one OpenFAST model at a time");
    }
    if (!parametersGiven) {
        return usageError(err, "no parameter file given (--params TUNED.in)");
    }
    if (!outputGiven) {
        return usageError(err, "no output folder given (-o DIR)");
    }
    options.model = files.front();

    WrittenDeck deck;
    try {
        deck = writeOpenFastDeck(options);
    } catch (const DeckError& error) {
        return tools::refused(err, "discon-openfast", error.what(), error.status());
    }
    out << deckSummary(deck);
    // Warnings do not undo the copy: the summary is printed either way, and 1 tells a script to
    // look at it.
    return deck.warnings.empty() ? 0 : 1;
}

}  // namespace discon::deck
