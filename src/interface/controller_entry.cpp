#include "interface/controller_entry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interface/swap_array.h"
#include "model/model.h"
#include "model/model_records.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace discon {

namespace {

bool modelIsInitialised() { return modelRecord.timePointer != nullptr; }

// A bad line is cut to this many characters in the message, so that its number and the path still fit.
constexpr std::size_t kShownLineLength = 60;

std::string oneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    return text;
}

// Why the set-up leaves the controller running on values that no file gave it; empty when it went well.
std::string setUpProblem(const char* infile, const ReadReport& report)
{
    const std::string path = infile != nullptr ? infile : "";
    if (!report.opened) {
        return oneLine("Preferences file not found: " + path);
    }
    if (report.stopped) {
        std::string line = report.stopLine;
        if (line.size() > kShownLineLength) {
            line.resize(kShownLineLength);
            line.append("...");
        }
        return oneLine("Badly formatted parameter line found: " + line + " (line " +
                       std::to_string(report.stopLineNumber) + " of " + path + ")");
    }
    const std::vector<std::string_view> missing = missingControlLawParameters(parameterStore);
    if (missing.empty()) {
        return {};
    }
    std::string text = "Parameters missing or empty in " + path + ":";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        text.append(i == 0 ? " " : ", ").append(missing[i]);
    }
    return oneLine(std::move(text));
}

std::string setUpController(const char* infile)
{
    ReadReport report;
    readParameterFile(infile, parameterStore, &report);
    bindParameters();
    modelInitialize();
    std::fwrite(bannerText.data(), 1, bannerText.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return setUpProblem(infile, report);
}

// The message goes out only when record 48 gives a usable size: a positive whole number.
void reportSetUpFailure(const float* swap, int* fail, char* message, const std::string& problem)
{
    if (fail != nullptr) {
        *fail = -1;
    }
    const double size = getMessageSize(swap);
    if (message == nullptr || !std::isfinite(size) || size < 1.0 || size != std::floor(size)) {
        return;
    }
    const std::size_t capacity = size > static_cast<double>(problem.size()) ? problem.size() + 1
                                                                            : static_cast<std::size_t>(size);
    const std::size_t length = capacity - 1;
    std::memcpy(message, problem.data(), length);
    message[length] = '\0';
}

void hostCall(float* swap, int* fail, const char* infile, char* message)
{
    const std::int32_t status = getStatus(swap);

    // A first call with another status (a restart from a checkpoint in a fresh process) is set up the same way:
    // the model is never stepped uninitialised.
    std::string problem;
    const bool setUp = status == 0 || !modelIsInitialised();
    if (setUp) {
        problem = setUpController(infile);
    }

    modelInputs.generatorSpeed = getGeneratorSpeed(swap);
    modelInputs.bladePitch = getBladePitch(swap, 0);
    modelStep();
    setTorqueDemand(swap, static_cast<float>(modelOutputs.torqueDemand));
    setPitchDemand(swap, static_cast<float>(modelOutputs.pitchDemand));

    if (status == -1) {
        modelTerminate();
    }

    if (setUp && !problem.empty()) {
        reportSetUpFailure(swap, fail, message, problem);
    }
}

}  // namespace

void disconEntry(float* swap, int* fail, const char* infile, char* /*outname*/, char* message) noexcept
{
    try {
        hostCall(swap, fail, infile, message);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "DISCON: internal error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "DISCON: internal error\n");
    }
}

}  // namespace discon
