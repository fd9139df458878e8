#include "interface/controller_entry.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "interface/swap_array.h"
#include "model/model.h"
#include "model/model_records.h"
#include "parameters/law_extensions.h"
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

// A 32-bit record in its shortest round-trip form, in the caller's buffer; every NaN reads "nan".
std::string_view shortestForm(float value, std::array<char, 32>& digits)
{
    if (std::isnan(value)) {
        return "nan";
    }
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

// Starts a further reason of a set-up's message.
std::string& startReason(std::string& text) { return text.append(text.empty() ? "" : "; "); }

}  // namespace

std::string setUpProblem(const char* infile, const ReadReport& report, const ParameterStore& store,
                         const ControllerParameters& parameters)
{
    const std::string path = infile != nullptr ? infile : "";
    if (!report.opened) {
        return oneLine("Preferences file not found: " + path);
    }
    std::string text;
    if (report.stopped) {
        std::string line = report.stopLine;
        if (line.size() > kShownLineLength) {
            line.resize(kShownLineLength);
            line.append("...");
        }
        startReason(text).append("Badly formatted parameter line found: ").append(line);
        text.append(" (line ").append(std::to_string(report.stopLineNumber)).append(" of ").append(path).append(")");
    }
    const std::vector<std::string_view> missing = missingControlLawParameters(store);
    if (!missing.empty()) {
        startReason(text).append("Parameters missing or empty in ").append(path).append(":");
        for (std::size_t i = 0; i < missing.size(); ++i) {
            text.append(i == 0 ? " " : ", ").append(missing[i]);
        }
    }
    std::vector<RangeProblem> outOfRange = outOfRangeParameters(store, parameters);
    LawExtensions extensions{};
    bindLawExtensions(store, extensions);
    for (const RangeProblem& problem : outOfRangeRateLimits(store, extensions)) {
        outOfRange.push_back(problem);
    }
    if (!outOfRange.empty()) {
        startReason(text).append("Parameters out of range in ").append(path).append(":");
        for (std::size_t i = 0; i < outOfRange.size(); ++i) {
            text.append(i == 0 ? " " : ", ").append(describeRangeProblem(outOfRange[i]));
        }
    }
    const std::vector<ScheduleProblem> schedule = gainScheduleProblems(store);
    if (!schedule.empty()) {
        startReason(text).append("Gain schedule refused in ").append(path).append(":");
        for (std::size_t i = 0; i < schedule.size(); ++i) {
            text.append(i == 0 ? " " : ", ").append(schedule[i].text);
        }
    }
    return oneLine(std::move(text));
}

namespace {

// What the host states that this controller cannot serve, appended to the set-up's reasons. An interval that is
// zero, negative or not finite says nothing, and is taken as the host not saying.
void appendHostProblems(const float* swap, std::string& text)
{
    constexpr double kIntervalTolerance = 1e-6;  // s
    const double interval = getCommunicationInterval(swap);
    if (std::isfinite(interval) && interval > 0.0 && std::abs(interval - modelRecord.stepSize) > kIntervalTolerance) {
        std::array<char, 32> digits{};
        startReason(text)
            .append("The host calls every ")
            .append(shortestForm(static_cast<float>(interval), digits))
            .append(" s, but this controller steps 0.0125 s per call: call it every 0.0125 s (OpenFAST: DLL_DT = "
                    "0.0125 in ServoDyn)");
    }
    if (std::round(getPitchControl(swap)) == 1.0) {
        startReason(text).append("The host expects individual pitch demands (swap record 28 = 1), but this controller "
                                 "gives a collective pitch demand only: set Ptch_Cntrl = 0 (OpenFAST) or collective "
                                 "pitch in the host");
    }
}

std::string setUpController(const float* swap, const char* infile)
{
    ReadReport report;
    readParameterFile(infile, parameterStore, &report);
    bindParameters();
    modelInitialize();
    std::fwrite(bannerText.data(), 1, bannerText.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::string problem = setUpProblem(infile, report, parameterStore, controllerParameters);
    appendHostProblems(swap, problem);
    return problem;
}

// Sets the failure flag and writes the text as far as record 48 allows; the text goes out only when record 48
// gives a usable size: a positive whole number.
void reportToHost(const float* swap, int* fail, char* message, std::string_view text)
{
    if (fail != nullptr) {
        *fail = -1;
    }
    const double size = getMessageSize(swap);
    if (message == nullptr || !std::isfinite(size) || size < 1.0 || size != std::floor(size)) {
        return;
    }
    const std::size_t capacity = size > static_cast<double>(text.size()) ? text.size() + 1
                                                                         : static_cast<std::size_t>(size);
    const std::size_t length = capacity - 1;
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
}

// A one-line text built in place: the demand report is written without touching the heap.
class FixedText {
public:
    FixedText& operator<<(std::string_view part)
    {
        const std::size_t room = buffer_.size() - length_;
        const std::size_t count = part.size() < room ? part.size() : room;
        std::memcpy(buffer_.data() + length_, part.data(), count);
        length_ += count;
        return *this;
    }
    FixedText& operator<<(float value)
    {
        std::array<char, 32> digits{};
        return *this << shortestForm(value, digits);
    }
    // A model time: a whole number of 0.0125 s steps has at most four decimals; trailing zeros are dropped.
    FixedText& appendTime(double seconds)
    {
        std::array<char, 48> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), seconds,
                                          std::chars_format::fixed, 4);
        std::string_view text(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
        if (result.ec == std::errc() && text.find('.') != std::string_view::npos) {
            text.remove_suffix(text.size() - 1 - text.find_last_not_of('0'));
            if (text.back() == '.') {
                text.remove_suffix(1);
            }
        }
        return *this << text;
    }
    std::string_view view() const { return {buffer_.data(), length_}; }

private:
    std::array<char, 256> buffer_{};
    std::size_t length_ = 0;
};

// The time is that of the step's start, the model's time when the call came in: n times 0.0125 s on the call
// after n steps since the set-up, the host's own time when it calls every 0.0125 s from 0.
void reportNonFiniteDemand(const float* swap, int* fail, char* message, float pitch, float torque)
{
    FixedText text;
    text << "Non-finite demand at t = ";
    text.appendTime(modelRecord.time - modelRecord.stepSize);
    text << " s: pitch " << pitch << " rad, torque " << torque << " N m (measured generator speed "
         << static_cast<float>(getGeneratorSpeed(swap)) << " rad/s, blade-1 pitch "
         << static_cast<float>(getBladePitch(swap, 0)) << " rad)";
    reportToHost(swap, fail, message, text.view());
}

void hostCall(float* swap, int* fail, const char* infile, char* message)
{
    const std::int32_t status = getStatus(swap);

    // A first call with another status (a restart from a checkpoint in a fresh process) is set up the same way:
    // the model is never stepped uninitialised.
    std::string problem;
    const bool setUp = status == 0 || !modelIsInitialised();
    if (setUp) {
        problem = setUpController(swap, infile);
    }

    modelInputs.generatorSpeed = getGeneratorSpeed(swap);
    modelInputs.bladePitch = getBladePitch(swap, 0);
    modelStep();
    const float torque = static_cast<float>(modelOutputs.torqueDemand);
    const float pitch = static_cast<float>(modelOutputs.pitchDemand);
    setTorqueDemand(swap, torque);
    setPitchDemand(swap, pitch);

    if (status == -1) {
        modelTerminate();
    }

    if (setUp && !problem.empty()) {
        reportToHost(swap, fail, message, problem);
    } else if (!std::isfinite(pitch) || !std::isfinite(torque)) [[unlikely]] {
        reportNonFiniteDemand(swap, fail, message, pitch, torque);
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
