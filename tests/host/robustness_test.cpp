// Bad input through the built module, as a host would hand it over: non-finite and extreme measurements and
// parameter values, odd status sequences, bad parameter paths and hostile file contents. Every case states its
// outcome; none may crash, write outside the two demand records, or overrun the host's message buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/allocation_counter.h"
#include "host/loaded_controller.h"

namespace {

namespace fs = std::filesystem;
using discon_test::HostBuffers;
using discon_test::LoadedController;

const std::string kExampleFile = DISCON_EXAMPLES_DIR "/vorn5mw.in";
constexpr std::string_view kBannerLine = "* Baseline controller for the VORN 5MW reference wind turbine *";
// A signalling-NaN pattern that no arithmetic produces: a demand record still holding it was not written.
constexpr std::uint32_t kUnwrittenBits = 0x7fa5a5a5U;
constexpr float kMessageSize = 8197.0F;

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float fromBits(std::uint32_t bits)
{
    float value = 0.0F;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct Call {
    float status;
    float speed;
    float pitch;
};

// Measurements that walk through every torque region, the pitch going above and below fine pitch.
Call ordinaryCall(int index, float status = 1.0F)
{
    return Call{status, 60.0F + static_cast<float>(index % 150) * 0.5F, static_cast<float>((index % 70) - 10) * 0.003F};
}

std::vector<Call> ordinaryRun(int count)
{
    std::vector<Call> calls;
    calls.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        calls.push_back(ordinaryCall(i, i == 0 ? 0.0F : 1.0F));
    }
    return calls;
}

struct RunResult {
    std::vector<std::uint32_t> torque;  // bit patterns, one per call
    std::vector<std::uint32_t> pitch;
    bool allWritten = true;                   // every call wrote both demands
    bool recordsIntact = true;                // no record but 44 and 46 changed, nor outname
    int fail = 0;                             // as a host that never resets it sees it after the run
    std::vector<std::size_t> reportingCalls;  // the calls that set fail to -1
    std::string setUpMessage;                 // the message after the first call, empty when it wrote none
    std::string message;                      // up to its NUL; messageTerminated tells whether there was one
    bool messageTerminated = false;
    bool messageTailIntact = true;   // nothing written past the size the host gave in record 48
    std::string output;              // standard output of the whole run
    std::size_t setUpPeakBytes = 0;  // heap growth at its peak during the first call (0 when not counted)
};

RunResult runCalls(const char* infile, const std::vector<Call>& calls, float messageSize = kMessageSize)
{
    LoadedController controller;
    HostBuffers host;
    host.swap[48] = messageSize;
    RunResult result;
    ::testing::internal::CaptureStdout();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        host.swap[0] = calls[i].status;
        host.swap[19] = calls[i].speed;
        host.swap[3] = calls[i].pitch;
        host.swap[44] = fromBits(kUnwrittenBits);
        host.swap[46] = fromBits(kUnwrittenBits);
        const bool counted = i == 0 && discon_test::allocationCountingAvailable();
        if (counted) {
            discon_test::startCountingAllocations();
        }
        const int failBefore = host.fail;
        host.fail = HostBuffers{}.fail;
        controller.call(host.swap.data(), &host.fail, infile, host.outname.data(), host.message.data());
        if (counted) {
            result.setUpPeakBytes = discon_test::stopCountingAllocations().peakBytes;
        }
        if (host.fail == -1) {
            result.reportingCalls.push_back(i);
        } else {
            host.fail = failBefore;
        }
        if (i == 0 && host.fail == -1) {
            const auto end = std::find(host.message.begin(), host.message.end(), '\0');
            result.setUpMessage.assign(host.message.begin(), end);
        }
        result.torque.push_back(bitsOf(host.swap[46]));
        result.pitch.push_back(bitsOf(host.swap[44]));
        result.allWritten = result.allWritten && result.torque.back() != kUnwrittenBits &&
                            result.pitch.back() != kUnwrittenBits;
    }
    std::fflush(stdout);
    result.output = ::testing::internal::GetCapturedStdout();

    for (std::size_t index = 0; index < host.swap.size(); ++index) {
        const bool ours = index == 0 || index == 3 || index == 19 || index == 44 || index == 46 || index == 48;
        if (!ours && bitsOf(host.swap[index]) != bitsOf(HostBuffers::hostRecord(index))) {
            result.recordsIntact = false;
        }
    }
    for (const char c : host.outname) {
        result.recordsIntact = result.recordsIntact && c == HostBuffers::kTextSentinel;
    }
    result.fail = host.fail;
    const auto end = std::find(host.message.begin(), host.message.end(), '\0');
    result.messageTerminated = end != host.message.end();
    result.message.assign(host.message.begin(), end);
    const std::size_t given = messageSize >= 1.0F ? static_cast<std::size_t>(messageSize) : 0;
    for (std::size_t i = std::min(given, host.message.size()); i < host.message.size(); ++i) {
        result.messageTailIntact = result.messageTailIntact && host.message[i] == HostBuffers::kTextSentinel;
    }
    return result;
}

std::size_t countOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The example file with the value of one key (every key when key is empty) replaced; replaced counts the lines.
std::string exampleWithValue(std::string_view key, std::string_view value, int* replaced = nullptr)
{
    std::istringstream example(readFile(kExampleFile));
    std::string text;
    std::string line;
    int count = 0;
    while (std::getline(example, line)) {
        const std::size_t equals = line.find('=');
        if (line.rfind("Parameter.", 0) == 0 && equals != std::string::npos) {
            std::string lineKey = line.substr(0, equals);
            lineKey.erase(lineKey.find_last_not_of(' ') + 1);
            if (key.empty() || lineKey == key) {
                line = lineKey + " = " + std::string(value);
                ++count;
            }
        }
        text.append(line).append("\n");
    }
    if (replaced != nullptr) {
        *replaced = count;
    }
    return text;
}

// Test names from the cases' own (the parameter's name is taken by the macro's own lambda).
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

// A private directory for the files a test generates, removed with everything in it at the end of the suite.
class BadInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory_ = fs::temp_directory_path() / ("discon-bad-input-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        example_ = new RunResult(runCalls(kExampleFile.c_str(), ordinaryRun(kCalls)));
    }
    static void TearDownTestSuite()
    {
        delete example_;
        example_ = nullptr;
        std::error_code ignored;
        fs::permissions(directory_ / "unreadable.in", fs::perms::owner_all, ignored);
        fs::remove_all(directory_, ignored);
    }

    static constexpr int kCalls = 200;
    static fs::path directory_;
    static RunResult* example_;  // the example file's run, for the cases that must bind exactly the same
};

fs::path BadInputTest::directory_;
RunResult* BadInputTest::example_ = nullptr;

void expectSameDemands(const RunResult& run, const RunResult& reference)
{
    EXPECT_EQ(run.torque, reference.torque);
    EXPECT_EQ(run.pitch, reference.pitch);
}

// Records 3 and 19.
struct MeasurementCase {
    const char* name;
    int record;
    float value;
    bool pitchDemandNaN;  // the documented outcome: NaN in the integrator or the filter, until the next set-up,
                          // reported on every call that hands it over
};
void PrintTo(const MeasurementCase& c, std::ostream* out) { *out << c.name; }

class BadMeasurement : public BadInputTest, public ::testing::WithParamInterface<MeasurementCase> {};

TEST_P(BadMeasurement, DemandsStayWrittenAndASetUpRecovers)
{
    const MeasurementCase& c = GetParam();
    std::vector<Call> calls = ordinaryRun(50);
    for (int i = 0; i < 20; ++i) {
        Call call = ordinaryCall(50 + i);
        (c.record == 3 ? call.pitch : call.speed) = c.value;
        calls.push_back(call);
    }
    const std::size_t setUp = calls.size();
    const std::vector<Call> fresh = ordinaryRun(20);
    calls.insert(calls.end(), fresh.begin(), fresh.end());

    const RunResult run = runCalls(kExampleFile.c_str(), calls);
    EXPECT_TRUE(run.allWritten);
    EXPECT_TRUE(run.recordsIntact);
    std::vector<std::size_t> reporting;
    if (c.pitchDemandNaN) {
        for (std::size_t i = 50; i < setUp; ++i) {
            reporting.push_back(i);
        }
        // The last bad call's report, with its step's start time.
        EXPECT_EQ(run.message.rfind("Non-finite demand at t = 0.8625 s: pitch nan rad, torque ", 0), 0U) << run.message;
        EXPECT_TRUE(run.messageTerminated);
    }
    EXPECT_EQ(run.reportingCalls, reporting);
    for (std::size_t i = 50; i < setUp; ++i) {
        // The torque law compares and clamps: whatever the speed, the demand stays within the torque limits.
        const float torque = fromBits(run.torque[i]);
        EXPECT_TRUE(torque >= 0.0F && torque <= 47402.91F) << "call " << i << " torque " << torque;
        const float pitch = fromBits(run.pitch[i]);
        if (c.pitchDemandNaN) {
            EXPECT_TRUE(std::isnan(pitch)) << "call " << i;
        } else {
            EXPECT_TRUE(pitch >= 0.0F && pitch <= 1.570796F) << "call " << i << " pitch " << pitch;
        }
    }
    // A set-up starts the states afresh from the measurements: nothing of the bad values is left.
    const RunResult reference = runCalls(kExampleFile.c_str(), fresh);
    EXPECT_EQ(std::vector<std::uint32_t>(run.torque.begin() + static_cast<long>(setUp), run.torque.end()),
              reference.torque);
    EXPECT_EQ(std::vector<std::uint32_t>(run.pitch.begin() + static_cast<long>(setUp), run.pitch.end()),
              reference.pitch);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Records3And19, BadMeasurement,
                         ::testing::Values(MeasurementCase{"PitchNaN", 3, kNaN, true},
                                           MeasurementCase{"PitchPlusInfinity", 3, kInf, false},
                                           MeasurementCase{"PitchMinusInfinity", 3, -kInf, false},
                                           MeasurementCase{"PitchPlus1e38", 3, 1e38F, false},
                                           MeasurementCase{"PitchMinus1e38", 3, -1e38F, false},
                                           MeasurementCase{"SpeedNaN", 19, kNaN, true},
                                           MeasurementCase{"SpeedPlusInfinity", 19, kInf, true},
                                           MeasurementCase{"SpeedMinusInfinity", 19, -kInf, true},
                                           MeasurementCase{"SpeedPlus1e38", 19, 1e38F, false},
                                           MeasurementCase{"SpeedMinus1e38", 19, -1e38F, false}),
                         caseName<MeasurementCase>);

// Every parameter in turn, and all of them at once, given a non-finite or extreme value.
struct ParameterValueCase {
    const char* name;
    const char* text;
    bool bindsAsZero;   // a word is no number: it binds 0.0, exactly as "0" would
    const char* shown;  // the value as the set-up's report shows it
};
void PrintTo(const ParameterValueCase& c, std::ostream* out) { *out << c.name; }

class BadParameterValue : public BadInputTest, public ::testing::WithParamInterface<ParameterValueCase> {};

// The controller's parameters in the order the set-up reports them.
constexpr const char* kParameterKeys[] = {"Parameter.CPC.kp",
                                          "Parameter.CPC.Ti",
                                          "Parameter.CPC.theta_K",
                                          "Parameter.CPC.Omega_g_rated",
                                          "Parameter.CPC.theta_max",
                                          "Parameter.CPC.theta_min",
                                          "Parameter.VSC.k",
                                          "Parameter.VSC.theta_fine",
                                          "Parameter.VSC.Mode",
                                          "Parameter.VSC.M_g_rated",
                                          "Parameter.VSC.M_g_max",
                                          "Parameter.VSC.M_g_min",
                                          "Parameter.VSC.P_a_rated",
                                          "Parameter.VSC.Omega_g_1To1_5",
                                          "Parameter.VSC.Omega_g_1_5To2",
                                          "Parameter.VSC.Omega_g_2_5To3",
                                          "Parameter.VSC.a_1_5",
                                          "Parameter.VSC.b_1_5",
                                          "Parameter.VSC.a_2_5",
                                          "Parameter.VSC.b_2_5",
                                          "Parameter.VSC.Omega_g_2To2_5",
                                          "Parameter.Filter.FilterGenSpeed.Omega_g.Enable",
                                          "Parameter.Filter.FilterGenSpeed.T63"};

// What the set-up refuses when key (every key when empty) of the example is given the case's value: a value that
// is not finite anywhere but in theta_K; a Ti that is not positive; a T63 that is not positive while the example's
// filter is on (giving Enable the same value turns the filter off, unless the value is above 0.5).
std::string refusal(std::string_view key, const ParameterValueCase& c, const std::string& path)
{
    const double value = std::strtod(c.shown, nullptr);
    const bool filterOn = !key.empty() || value > 0.5;
    std::string refused;
    for (const std::string_view each : kParameterKeys) {
        if ((!key.empty() && key != each) || each == "Parameter.CPC.theta_K") {
            continue;
        }
        std::string why;
        if (!std::isfinite(value)) {
            why = "not finite";
        } else if (each == "Parameter.CPC.Ti" && value <= 0.0) {
            why = "must be positive";
        } else if (each == "Parameter.Filter.FilterGenSpeed.T63" && value <= 0.0 && filterOn) {
            why = "must be positive while the filter is enabled";
        } else {
            continue;
        }
        refused.append(refused.empty() ? "" : ", ").append(each).append(" = ").append(c.shown);
        refused.append(" (").append(why).append(")");
    }
    return refused.empty() ? std::string() : "Parameters out of range in " + path + ": " + refused;
}

TEST_P(BadParameterValue, EveryParameterRunsAndWordsBindZero)
{
    const ParameterValueCase& c = GetParam();
    const fs::path file = directory_ / (std::string(c.name) + ".in");
    const fs::path zero = directory_ / (std::string(c.name) + "-zero.in");
    std::vector<const char*> keys(std::begin(kParameterKeys), std::end(kParameterKeys));
    keys.push_back("");  // every parameter at once
    for (const char* key : keys) {
        SCOPED_TRACE(*key != '\0' ? key : "every parameter");
        int replaced = 0;
        const std::string text = exampleWithValue(key, c.text, &replaced);
        ASSERT_EQ(replaced, *key != '\0' ? 1 : 23);
        writeFile(file, text);
        const RunResult run = runCalls(file.c_str(), ordinaryRun(kCalls));
        EXPECT_TRUE(run.allWritten);
        EXPECT_TRUE(run.recordsIntact);
        EXPECT_TRUE(run.messageTailIntact);
        EXPECT_EQ(run.setUpMessage, refusal(key, c, file.string()));
        if (c.bindsAsZero) {
            writeFile(zero, exampleWithValue(key, "0"));
            expectSameDemands(run, runCalls(zero.c_str(), ordinaryRun(kCalls)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AsEveryParameter, BadParameterValue,
                         ::testing::Values(ParameterValueCase{"WordNaN", "NaN", true, "0"},
                                           ParameterValueCase{"WordInfinity", "inf", true, "0"},
                                           ParameterValueCase{"WordMinusInfinity", "-Infinity", true, "0"},
                                           ParameterValueCase{"PlusInfinity", "1e999", false, "inf"},
                                           ParameterValueCase{"MinusInfinity", "-1e999", false, "-inf"},
                                           ParameterValueCase{"Plus1e38", "1e38", false, "1e+38"},
                                           ParameterValueCase{"Minus1e38", "-1e38", false, "-1e+38"}),
                         caseName<ParameterValueCase>);

// Status sequences: each call's demands are those of a reference run's call, given by index.
struct StatusCase {
    const char* name;
    std::vector<float> statuses;
    std::vector<int> sameAsReferenceCall;  // the reference run is a set-up followed by ordinary calls
    std::size_t banners;
};
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusSequence : public BadInputTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusSequence, FollowsTheDocumentedCycle)
{
    const StatusCase& c = GetParam();
    // Steady measurements above rated speed: the pitch integrator winds up call by call, so every call of the
    // reference run has demands of its own.
    std::vector<Call> calls;
    std::vector<Call> reference;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
        calls.push_back(Call{c.statuses[i], 125.0F, 0.05F});
        reference.push_back(Call{i == 0 ? 0.0F : 1.0F, 125.0F, 0.05F});
    }
    const RunResult run = runCalls(kExampleFile.c_str(), calls);
    const RunResult expected = runCalls(kExampleFile.c_str(), reference);
    ASSERT_NE(expected.pitch[0], expected.pitch[1]);
    EXPECT_TRUE(run.allWritten);
    EXPECT_TRUE(run.recordsIntact);
    EXPECT_EQ(countOf(run.output, kBannerLine), c.banners);
    EXPECT_EQ(countOf(run.output, "Reading parameter file:"), c.banners);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto same = static_cast<std::size_t>(c.sameAsReferenceCall[i]);
        EXPECT_EQ(run.torque[i], expected.torque[same]) << "call " << i;
        EXPECT_EQ(run.pitch[i], expected.pitch[same]) << "call " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StatusSequence,
    ::testing::Values(
        // A first call without status 0 (a restart in a fresh process) sets the controller up all the same.
        StatusCase{"SkipsZero", {1, 1, 1, 1}, {0, 1, 2, 3}, 1}, StatusCase{"StartsWithLast", {-1, 1, 1}, {0, 1, 2}, 1},
        // Every status-0 call is a complete new set-up, also right after another.
        StatusCase{"RepeatsZero", {0, 0, 0, 1, 1}, {0, 0, 0, 1, 2}, 3},
        // The last call releases nothing: the model goes on where it stood, or starts again at status 0.
        StatusCase{"GoesOnAfterLast", {0, 1, -1, 1, 1}, {0, 1, 2, 3, 4}, 1},
        StatusCase{"LastRepeated", {0, -1, -1, -1}, {0, 1, 2, 3}, 1},
        StatusCase{"SetUpAfterLast", {0, 1, -1, 0, 1}, {0, 1, 2, 0, 1}, 2}),
    caseName<StatusCase>);

// Parameter paths. Made at test time in the suite's directory; "opens" tells whether the example's content is read.
struct PathCase {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // returns the path to hand over
    bool null;                                         // hand over a null pointer instead
    bool opens;
    float messageSize;
};
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class ParameterPath : public BadInputTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ParameterPath, IsReadOrReportedAsNotFound)
{
    const PathCase& c = GetParam();
    const std::string path = c.make(directory_);
    if (c.name == std::string_view("Unreadable") && std::ifstream(path).is_open()) {
        GTEST_SKIP() << "this user can read a file without read permission (root)";
    }
    const RunResult run = runCalls(c.null ? nullptr : path.c_str(), ordinaryRun(kCalls), c.messageSize);
    EXPECT_TRUE(run.allWritten);
    EXPECT_TRUE(run.recordsIntact);
    EXPECT_TRUE(run.messageTailIntact);
    EXPECT_EQ(run.output.rfind("Reading parameter file:" + path + "\n", 0), 0U);
    if (c.opens) {
        EXPECT_EQ(run.fail, HostBuffers{}.fail);
        EXPECT_EQ(run.output.find("Preferences file not found: "), std::string::npos);
        expectSameDemands(run, *example_);
        return;
    }
    const std::string notFound = "Preferences file not found: " + path;
    EXPECT_NE(run.output.find(notFound + "\n"), std::string::npos);
    EXPECT_EQ(run.fail, -1);
    ASSERT_TRUE(run.messageTerminated);
    // The reason, cut to the host's buffer with room for its NUL.
    const std::size_t room = static_cast<std::size_t>(c.messageSize) - 1;
    EXPECT_EQ(run.message, notFound.substr(0, room));
}

std::string copyOfExample(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    fs::copy_file(kExampleFile, path, fs::copy_options::overwrite_existing);
    return path.string();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ParameterPath,
    ::testing::Values(
        PathCase{"Missing", [](const fs::path& d) { return (d / "missing.in").string(); }, false, false, kMessageSize},
        PathCase{"MissingWithSmallMessageBuffer", [](const fs::path& d) { return (d / "missing.in").string(); }, false,
                 false, 24.0F},
        PathCase{"Empty", [](const fs::path&) { return std::string(); }, false, false, kMessageSize},
        PathCase{"Null", [](const fs::path&) { return std::string(); }, true, false, kMessageSize},
        PathCase{"VeryLong", [](const fs::path& d) { return (d / std::string(100000, 'a')).string() + "/x.in"; }, false,
                 false, kMessageSize},
        PathCase{"Unreadable",
                 [](const fs::path& d) {
                     std::string path = copyOfExample(d / "unreadable.in");
                     fs::permissions(path, fs::perms::none);
                     return path;
                 },
                 false, false, kMessageSize},
        PathCase{"WithSpaces", [](const fs::path& d) { return copyOfExample(d / "with spaces" / " a file .in"); },
                 false, true, kMessageSize},
        PathCase{"NonAsciiBytes",
                 [](const fs::path& d) { return copyOfExample(d / "param\xc3\xa8tres-\xff\xfe\x80.in"); }, false, true,
                 kMessageSize}),
    caseName<PathCase>);

// A directory opens but reads as a file without lines: the set-up reports the parameters it found missing.
TEST_F(BadInputTest, DirectoryAsParameterPathReportsMissingParameters)
{
    const std::string path = directory_.string();
    const RunResult run = runCalls(path.c_str(), ordinaryRun(kCalls));
    EXPECT_TRUE(run.allWritten);
    EXPECT_TRUE(run.recordsIntact);
    EXPECT_EQ(run.output.rfind("Reading parameter file:" + path + "\n", 0), 0U);
    EXPECT_EQ(run.fail, -1);
    EXPECT_NE(run.message.find(path), std::string::npos) << run.message;
}

// File contents that bind exactly what the example binds. peakPerFileByte bounds the heap growth while the file is
// read and bound, as a multiple of its size (0: not checked).
struct ContentCase {
    const char* name;
    std::function<void(std::ofstream&)> writeAfterExample;
    double peakPerFileByte;
};
void PrintTo(const ContentCase& c, std::ostream* out) { *out << c.name; }

class HostileContent : public BadInputTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(HostileContent, BindsLikeTheExampleInBoundedMemory)
{
    const ContentCase& c = GetParam();
    const fs::path path = directory_ / (std::string(c.name) + ".in");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::string example = readFile(kExampleFile);
        file.write(example.data(), static_cast<std::streamsize>(example.size()));
        c.writeAfterExample(file);
    }
    const auto size = static_cast<double>(fs::file_size(path));
    const RunResult run = runCalls(path.c_str(), ordinaryRun(kCalls));
    fs::remove(path);
    EXPECT_TRUE(run.allWritten);
    EXPECT_TRUE(run.recordsIntact);
    EXPECT_EQ(run.fail, HostBuffers{}.fail) << run.message;
    EXPECT_EQ(run.output.find("Badly formatted"), std::string::npos);
    expectSameDemands(run, *example_);
    if (c.peakPerFileByte > 0.0 && discon_test::allocationCountingAvailable()) {
        const double perByte = static_cast<double>(run.setUpPeakBytes) / size;
        RecordProperty("PeakHeapPerFileByte", std::to_string(perByte));
        EXPECT_LE(perByte, c.peakPerFileByte)
            << "peak heap growth " << run.setUpPeakBytes << " bytes for a file of " << size << " bytes";
    }
}

void writeRepeated(std::ofstream& file, std::string_view text, std::size_t times)
{
    for (std::size_t i = 0; i < times; ++i) {
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, HostileContent,
    ::testing::Values(
        // Bytes, not C strings: a NUL neither ends a line nor a key; the number rule stops at it.
        ContentCase{"NulBytes",
                    [](std::ofstream& f) {
                        using namespace std::string_literals;
                        const std::string lines[] = {"* a comment \0 with a NUL\n"s, "Parameter.CPC.kp\0hidden = 99\n"s,
                                                     "Parameter.Extra = 1\0 2\n"s,
                                                     "Parameter.CPC.Ti = 2.333333\0 99\n"s, "\0\0\0 = \0\n"s};
                        for (const std::string& line : lines) {
                            f.write(line.data(), static_cast<std::streamsize>(line.size()));
                        }
                    },
                    0.0},
        // One value of 100 MB: the line, its value part and the stored element are each held once at most.
        ContentCase{"HundredMegabyteLine",
                    [](std::ofstream& f) {
                        f << "Parameter.Huge = ";
                        writeRepeated(f, std::string(1 << 20, 'x'), 100);
                        f << "\n";
                    },
                    4.0},
        // A million lines that name the same few keys over and over: reading streams, the store stays small.
        ContentCase{"MillionLines",
                    [](std::ofstream& f) {
                        writeRepeated(f, "* comment\nParameter.CPC.Ti = 2.333333\r\nParameter.X.y = [1 2; 3 4]\n",
                                      1000000 / 3 + 1);
                    },
                    0.01},
        // A million distinct keys: the store grows by one entry per line, a map node and two strings each.
        ContentCase{"MillionKeys",
                    [](std::ofstream& f) {
                        for (int i = 0; i < 1000000; ++i) {
                            f << "Parameter.Generated.k" << i << " = " << i << "\n";
                        }
                    },
                    6.0},
        ContentCase{"MegabyteKey",
                    [](std::ofstream& f) {
                        f << "Parameter." << std::string(1 << 20, 'k') << " = 1\n";
                        f << "* " << std::string(1 << 20, 'K') << "\n";
                    },
                    4.0},
        // No decoding: invalid UTF-8 in comments, keys and values is carried as bytes.
        ContentCase{"InvalidUtf8",
                    [](std::ofstream& f) {
                        f << "* \xff\xfe comment \xc0\x80\n"
                          << "Parameter.\xed\xa0\x80.x = \x80\x81 '\xf5\xff'\n"
                          << "Parameter.CPC.kp = 0.01882681\xff\xfe\n"
                          << "Parameter.\xc3\x28 = [\xe2\x82 1; 2 \xf0\x28\x8c\xbc]\n";
                    },
                    0.0}),
    caseName<ContentCase>);

}  // namespace
