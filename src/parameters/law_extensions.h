#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace discon {

// Optional keys that extend the control law; without them the law is the one of the 23 bound keys alone.
inline constexpr std::string_view kScheduleThetaKey = "Parameter.CPC.GS.theta";
inline constexpr std::string_view kScheduleKpKey = "Parameter.CPC.GS.kp";
inline constexpr std::string_view kScheduleTiKey = "Parameter.CPC.GS.Ti";
inline constexpr std::string_view kTorqueRateKey = "Parameter.VSC.M_g_rate_max";
inline constexpr std::string_view kPitchRateKey = "Parameter.CPC.theta_rate_max";
inline constexpr std::array<std::string_view, 5> lawExtensionKeys{kScheduleThetaKey, kScheduleKpKey, kScheduleTiKey,
                                                                  kTorqueRateKey, kPitchRateKey};

// A fixed bound, so that the table lives in a record of fixed size and the step allocates nothing.
inline constexpr std::size_t kMaxScheduleBreakpoints = 32;

// The pitch controller's gains over the measured blade-1 pitch, in place of kp, Ti and the gain factor. count 0: no
// table. When count is not 0 the breakpoints rise strictly and every gain is finite and positive.
struct GainSchedule {
    std::size_t count;
    double theta[kMaxScheduleBreakpoints];  // rad
    double kp[kMaxScheduleBreakpoints];     // s
    double Ti[kMaxScheduleBreakpoints];     // s
};

struct LawExtensions {
    GainSchedule schedule;
    double M_g_rate_max;    // N m/s; not above 0 (an absent key binds -1): no torque-rate limit
    double theta_rate_max;  // rad/s; not above 0: no pitch-rate limit
};

// Zero at load: no table, no limits.
extern LawExtensions lawExtensions;

// Why a table cannot be used. key is the key it is about; text names it and says what is wrong.
struct ScheduleProblem {
    std::string_view key;
    std::string text;
};

// Every reason the store's table cannot be used, at most one for each key; empty when the store holds no table (none
// of its three keys with a value) or a usable one. A table with only some of its keys is refused.
std::vector<ScheduleProblem> gainScheduleProblems(const ParameterStore& store);

// The rate limits that the controller refuses: a value that is NaN or infinite. A value not above 0 means no limit.
std::vector<RangeProblem> outOfRangeRateLimits(const ParameterStore& store, const LawExtensions& extensions);

// Binds the two rate limits (-1 for an absent key) and the table; a table that cannot be used binds as no table.
void bindLawExtensions(const ParameterStore& store, LawExtensions& extensions);

}  // namespace discon
