// The first call and the memory of a fresh process, as a host meets them: every sample is a new process (fork and
// exec of this program), alternately one that loads the module and makes its status-0 call with the example file
// followed by ordinary calls, and one that does the same work by hand (the floor): read the file with stdio, pick the
// 23 values, print the two messages and the banner, make the first RK4 step of the same law, then the same number of
// further steps. Each child reports the time of its first call, the time of loading the module, and its peak resident
// memory (VmHWM). Before it, both kinds do what a host has done before its first call (heap, standard output and a
// stdio read in use). Only the C library and libm are linked, as into any host, so that neither kind of child carries a
// runtime the other does not.
//   discon_first_call_bench [SAMPLES [CALLS [MODULE [PARAMETER_FILE]]]]   (default: 41 samples of each, 1000 calls)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "discon/discon.h"

namespace {

constexpr int kResultFd = 3;
constexpr int kMaxSamples = 1001;

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// VmHWM of this process in KiB, read with the C library alone.
long peakResidentKiB()
{
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) {
        return -1;
    }
    static char text[8192];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) {
        return -1;
    }
    text[length] = '\0';
    const char* line = std::strstr(text, "VmHWM:");
    return line != nullptr ? std::strtol(line + 6, nullptr, 10) : -1;
}

void report(long long firstCallNs, long long loadNs)
{
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%lld %lld %ld\n", firstCallNs, loadNs, peakResidentKiB());
    if (write(kResultFd, line, static_cast<std::size_t>(length)) != length) {
        std::_Exit(3);
    }
}

// What a host has done before its first DISCON call, the same in both kinds of child: its heap and standard output are
// in use, and it has read a text file with stdio and converted a number.
void hostWarmUp()
{
    std::fputs("host\n", stdout);
    std::fflush(stdout);
    FILE* file = std::fopen("/proc/self/status", "rb");
    if (file != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {}
        std::fclose(file);
    }
    volatile double number = std::strtod("1.5", nullptr);
    (void)number;
    std::free(std::malloc(64));
}

// Measurements that move a little from call to call, the same in both kinds of child.
float speedAt(long call) { return 120.0F + static_cast<float>(call % 50) * 0.01F; }
constexpr float kPitch = 0.05F;

int runModule(const char* module, const char* parameterFile, long calls)
{
    const long long loadStart = nowNs();
    void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", module, dlerror());
        return 2;
    }
    auto discon = reinterpret_cast<DisconFunction>(dlsym(handle, "DISCON"));
    const long long loadNs = nowNs() - loadStart;
    if (discon == nullptr) {
        return 2;
    }

    static float swap[160];
    static char outname[64];
    static char message[1024];
    int fail = 0;
    hostWarmUp();
    swap[0] = 0.0F;
    swap[3] = kPitch;
    swap[19] = speedAt(0);
    swap[48] = static_cast<float>(sizeof message);
    const long long start = nowNs();
    discon(swap, &fail, parameterFile, outname, message);
    const long long firstCallNs = nowNs() - start;

    swap[0] = 1.0F;
    for (long call = 1; call < calls; ++call) {
        swap[19] = speedAt(call);
        discon(swap, &fail, parameterFile, outname, message);
    }
    report(firstCallNs, loadNs);
    return 0;
}

// The floor: the same first call written out by hand.
const char* const kKeys[] = {
    "Parameter.CPC.kp",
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
    "Parameter.Filter.FilterGenSpeed.T63",
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

enum Key {
    kp,
    Ti,
    theta_K,
    Omega_g_rated,
    theta_max,
    theta_min,
    k,
    theta_fine,
    Mode,
    M_g_rated,
    M_g_max,
    M_g_min,
    P_a_rated,
    Omega_g_1To1_5,
    Omega_g_1_5To2,
    Omega_g_2_5To3,
    a_1_5,
    b_1_5,
    a_2_5,
    b_2_5,
    Omega_g_2To2_5,
    Enable,
    T63
};

const char kBanner[] = "***************************************************************\r\n"
                       "* Baseline controller for the VORN 5MW reference wind turbine *\r\n"
                       "* discon - baseline DISCON controller library                 *\r\n"
                       "***************************************************************\r\n\n";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// "key = value" lines: the key without blanks, the first number of the value; comment and other lines skipped.
void readParameters(const char* path, double* p)
{
    for (int i = 0; i < kKeyCount; ++i) {
        p[i] = -1.0;
    }
    std::fputs("Reading parameter file:", stdout);
    std::fputs(path, stdout);
    std::fputc('\n', stdout);
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return;
    }
    static char text[1 << 16];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    char* line = text;
    while (*line != '\0') {
        char* end = std::strchr(line, '\n');
        if (end != nullptr) {
            *end = '\0';
        }
        char* equals = std::strchr(line, '=');
        if (*line != '*' && equals != nullptr) {
            char* keyEnd = equals;
            while (keyEnd > line && isBlank(keyEnd[-1])) {
                --keyEnd;
            }
            *keyEnd = '\0';
            for (int i = 0; i < kKeyCount; ++i) {
                if (std::strcmp(line, kKeys[i]) == 0) {
                    p[i] = std::strtod(equals + 1, nullptr);
                    break;
                }
            }
        }
        if (end == nullptr) {
            break;
        }
        line = end + 1;
    }
}

struct FloorState {
    double x0;
    double x1;
    bool started;
};

// One RK4 step of the law, evaluated four times; the first step starts the states at the measurements.
void floorStep(const double* p, FloorState& s, double omegaM, double thetaM, float& torqueOut, float& pitchOut)
{
    if (!s.started) {
        s.x0 = omegaM;
        s.x1 = thetaM;
        s.started = true;
    }
    const double h = 0.0125;
    const double halvingPitch = std::isfinite(p[theta_K]) && p[theta_K] > 0.0 ? p[theta_K] : 0.10999651376696935;
    const double aboveFine = thetaM > p[theta_fine] ? 1.0 : 0.0;
    const double gain = 1.0 / (thetaM / halvingPitch + 1.0);
    double kd[4][2];
    double s0 = s.x0;
    double s1 = s.x1;
    double torque = 0.0;
    double pitch = 0.0;
    for (int stage = 0; stage < 4; ++stage) {
        const double omega = p[Enable] > 0.5 ? s0 : omegaM;
        const double proportional = (gain * (omega - p[Omega_g_rated])) * p[kp];
        const double unclamped = s1 + proportional;
        pitch = unclamped > p[theta_max] ? p[theta_max] : (unclamped < p[theta_min] ? p[theta_min] : unclamped);
        kd[stage][1] = (proportional + (pitch - unclamped)) / p[Ti];
        kd[stage][0] = (omegaM - s0) * (1.0 / p[T63]);
        if (stage == 3) {
            const double rated = p[Mode] == 1.0 ? p[P_a_rated] / omega : p[M_g_rated];
            double region = 0.0;
            if (omega > p[Omega_g_2_5To3]) {
                region = rated;
            } else if (omega > p[Omega_g_2To2_5]) {
                region = rated * aboveFine + (p[a_2_5] * omega + p[b_2_5]) * (1.0 - aboveFine);
            } else if (omega > p[Omega_g_1_5To2]) {
                region = rated * aboveFine + ((omega * omega) * p[k]) * (1.0 - aboveFine);
            } else if (omega > p[Omega_g_1To1_5]) {
                region = p[a_1_5] * omega + p[b_1_5];
            }
            torque = region > p[M_g_max] ? p[M_g_max] : (region < p[M_g_min] ? p[M_g_min] : region);
        } else {
            const double advance = stage < 2 ? h * 0.5 : h;
            s0 = kd[stage][0] * advance + s.x0;
            s1 = kd[stage][1] * advance + s.x1;
        }
    }
    s.x0 = (((kd[1][0] * 2.0 + kd[0][0]) + kd[2][0] * 2.0) + kd[3][0]) * (h / 6.0) + s.x0;
    s.x1 = (((kd[1][1] * 2.0 + kd[0][1]) + kd[2][1] * 2.0) + kd[3][1]) * (h / 6.0) + s.x1;
    torqueOut = static_cast<float>(torque);
    pitchOut = static_cast<float>(pitch);
}

int runFloor(const char* parameterFile, long calls)
{
    static double p[kKeyCount];
    static float swap[160];
    FloorState state{};
    hostWarmUp();

    const long long start = nowNs();
    readParameters(parameterFile, p);
    std::fwrite(kBanner, 1, sizeof kBanner - 1, stdout);
    std::fflush(stdout);
    floorStep(p, state, speedAt(0), kPitch, swap[46], swap[44]);
    const long long firstCallNs = nowNs() - start;

    for (long call = 1; call < calls; ++call) {
        floorStep(p, state, speedAt(call), kPitch, swap[46], swap[44]);
    }
    // The demands leave the process as the host's would: through memory it reads.
    volatile float sink = swap[46] + swap[44];
    (void)sink;
    report(firstCallNs, 0);
    return 0;
}

struct Sample {
    long long firstCallNs;
    long long loadNs;
    long peakKiB;
};

bool runChild(const char* self, const char* kind, const char* module, const char* parameterFile, const char* calls,
              Sample& sample)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        dup2(channel[1], kResultFd);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        execl(self, self, "--child", kind, module, parameterFile, calls, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(channel[1]);
    char text[128] = {};
    std::size_t used = 0;
    ssize_t got = 0;
    while (used < sizeof text - 1 && (got = read(channel[0], text + used, sizeof text - 1 - used)) > 0) {
        used += static_cast<std::size_t>(got);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;
    }
    return std::sscanf(text, "%lld %lld %ld", &sample.firstCallNs, &sample.loadNs, &sample.peakKiB) == 3;
}

int compareDouble(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

struct Spread {
    double min;
    double median;
    double max;
};

Spread spread(double* values, int n)
{
    std::qsort(values, static_cast<std::size_t>(n), sizeof *values, compareDouble);
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {values[0], median, values[n - 1]};
}

void printRow(const char* what, Spread s, const char* unit)
{
    std::printf("  %-34s min %9.1f  median %9.1f  max %9.1f %s\n", what, s.min, s.median, s.max, unit);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0) {
        const long calls = std::strtol(argv[5], nullptr, 10);
        return std::strcmp(argv[2], "module") == 0 ? runModule(argv[3], argv[4], calls) : runFloor(argv[4], calls);
    }

    const int samples = argc > 1 ? std::atoi(argv[1]) : 41;
    const char* calls = argc > 2 ? argv[2] : "1000";
    const char* module = argc > 3 ? argv[3] : DISCON_MODULE_PATH;
    const char* parameterFile = argc > 4 ? argv[4] : DISCON_EXAMPLES_DIR "/vorn5mw.in";
    if (samples < 1 || samples > kMaxSamples || std::strtol(calls, nullptr, 10) < 1) {
        std::fprintf(stderr, "usage: %s [SAMPLES (1..%d) [CALLS [MODULE [PARAMETER_FILE]]]]\n", argv[0], kMaxSamples);
        return 2;
    }
    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        return 2;
    }
    self[selfLength] = '\0';

    static double moduleCall[kMaxSamples], floorCall[kMaxSamples], load[kMaxSamples];
    static double modulePeak[kMaxSamples], floorPeak[kMaxSamples], extraPeak[kMaxSamples];
    for (int i = 0; i < samples; ++i) {
        Sample m{};
        Sample f{};
        if (!runChild(self, "module", module, parameterFile, calls, m) ||
            !runChild(self, "floor", module, parameterFile, calls, f)) {
            std::fprintf(stderr, "a child process failed\n");
            return 1;
        }
        moduleCall[i] = static_cast<double>(m.firstCallNs) / 1000.0;
        floorCall[i] = static_cast<double>(f.firstCallNs) / 1000.0;
        load[i] = static_cast<double>(m.loadNs) / 1000.0;
        modulePeak[i] = static_cast<double>(m.peakKiB);
        floorPeak[i] = static_cast<double>(f.peakKiB);
        extraPeak[i] = static_cast<double>(m.peakKiB - f.peakKiB);
    }

    static double ratio[kMaxSamples];
    for (int i = 0; i < samples; ++i) {
        ratio[i] = moduleCall[i] / floorCall[i];
    }
    const Spread mc = spread(moduleCall, samples);
    const Spread fc = spread(floorCall, samples);
    std::printf("Fresh processes, %d of each kind, %s calls each (%s, %s):\n", samples, calls, module, parameterFile);
    printRow("status-0 call of the module", mc, "us");
    printRow("first call of the floor", fc, "us");
    printRow("ratio module / floor, per pair", spread(ratio, samples), "");
    std::printf("  %-34s min %9.2f  median %9.2f\n", "ratio of the minima and medians", mc.min / fc.min,
                mc.median / fc.median);
    printRow("loading the module (dlopen)", spread(load, samples), "us");
    printRow("peak resident, module process", spread(modulePeak, samples), "KiB");
    printRow("peak resident, floor process", spread(floorPeak, samples), "KiB");
    printRow("module over floor, per pair", spread(extraPeak, samples), "KiB");
    return 0;
}
