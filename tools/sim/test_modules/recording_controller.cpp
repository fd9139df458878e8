// A controller for the host's tests: it records what the host hands over on every call and answers with fixed
// demands, so that a test can check the records the host fills.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "discon/discon.h"

namespace {

struct RecordedCall {
    std::vector<float> swap;
    int fail;
    std::string infile;
    std::string outname;
    bool messageClear;
};

std::vector<RecordedCall> calls;

}  // namespace

extern "C" {

DISCON_API void DISCON(float* swap, int* fail, const char* infile, char* outname, char* message)
{
    RecordedCall call;
    const auto size = static_cast<std::size_t>(swap[128]);
    call.swap.assign(swap, swap + std::max<std::size_t>(size, 130));
    call.fail = *fail;
    call.infile = infile;
    call.outname = outname;
    const auto messageSize = static_cast<std::size_t>(swap[48]);
    call.messageClear = std::all_of(message, message + messageSize, [](char c) { return c == '\0'; });
    calls.push_back(call);

    swap[44] = 0.05F;
    swap[46] = 20000.0F;
}

DISCON_API int recordedCallCount() { return static_cast<int>(calls.size()); }
DISCON_API float recordedRecord(int call, int index)
{
    return calls.at(static_cast<std::size_t>(call)).swap.at(static_cast<std::size_t>(index));
}
DISCON_API int recordedFail(int call) { return calls.at(static_cast<std::size_t>(call)).fail; }
DISCON_API const char* recordedInfile(int call) { return calls.at(static_cast<std::size_t>(call)).infile.c_str(); }
DISCON_API const char* recordedOutname(int call) { return calls.at(static_cast<std::size_t>(call)).outname.c_str(); }
DISCON_API int recordedMessageClear(int call) { return calls.at(static_cast<std::size_t>(call)).messageClear ? 1 : 0; }
DISCON_API void clearRecording() { calls.clear(); }
}
