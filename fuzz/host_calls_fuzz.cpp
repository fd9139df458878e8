// A host call sequence taken from the fuzz input, run through the core's entry point from the state the library has
// at load. The parameter file is held in memory, so that no input touches the file system but for a missing file.
// The input is laid out as
//   byte 0      bits 0-1: the path handed over (0 the input's file, 1 null, 2 a missing file, 3 empty);
//               bit 2: record 48 takes the float at the end of the header instead of the buffer's size;
//               bit 3: records 2 (the interval) and 27 (the pitch control) take the two floats after it, else the
//               0.0125 and 0 that a host which fits the controller writes
//   bytes 1-2   size of the host's message buffer (little endian, 1 to 8197)
//   bytes 3-4   length N of the parameter file that follows (little endian, cut to what is there)
//   N bytes     the parameter file
//   4 bytes     record 48 when bit 2 is set
//   8 bytes     records 2 and 27 when bit 3 is set
//   then calls of 13 bytes each (at most 256): a kind byte and three floats (status, generator speed, blade pitch).
//   Kind bits 0-1: status 0, 1, -1 or the float as given, where status 0 needs bits 4-5 clear as well (else it is
//   1); bit 2: the speed float as given, else mapped onto 50 to 150 rad/s; bit 3: the pitch float as given, else
//   mapped onto -0.1 to 1.9 rad. Every set-up of an input reads the same bytes again: one call in sixteen, not one
//   in four, repeats it, and the time goes to new sequences instead.
// Checked after every call: no record but 44 and 46 changed, the failure flag is untouched or -1, the message
// buffer holds a NUL within its size when it was written, the output name is untouched.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_file.h"
#include "interface/controller_entry.h"
#include "model/model_records.h"
#include "parameters/controller_parameters.h"
#include "parameters/law_extensions.h"
#include "parameters/parameter_file.h"
#include "parameters/parameter_lookup.h"

namespace {

constexpr std::size_t kSwapSize = 160;
constexpr std::size_t kMaxMessageSize = 8197;
constexpr std::size_t kCallBytes = 13;
constexpr std::size_t kMaxCalls = 256;
constexpr char kUnwritten = '#';
constexpr int kFailSentinel = 7;
constexpr const char* kInputPath = "discon-fuzz-input.in";
// Under /dev/null, so that it can never exist.
constexpr const char* kMissingPath = "/dev/null/discon-fuzz-missing.in";

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - position_; }
    std::uint8_t byte() { return left() > 0 ? data_[position_++] : 0; }
    std::uint16_t u16()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            value |= static_cast<std::uint32_t>(byte()) << shift;
        }
        return value;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    const std::uint8_t* take(std::size_t count)
    {
        const std::uint8_t* at = data_ + position_;
        position_ += std::min(count, left());
        return at;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

float mapped(std::uint32_t bits, float low, float span)
{
    return low + static_cast<float>(bits % 100000U) * (span / 100000.0F);
}

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// Everything the library holds, back to what it is at load (the logging context stays: nothing releases it). Done
// after each input as well, so that an input frees what it allocated and libFuzzer has no leak to look for.
void resetToLoadState()
{
    discon::parameterStore.clear();
    discon::controllerParameters = discon::ControllerParameters{};
    discon::lawExtensions = discon::LawExtensions{};
    discon::bannerText = std::string();
    discon::modelInputs = discon::ModelInputs{};
    discon::modelOutputs = discon::ModelOutputs{};
    discon::modelStates = discon::ModelStates{};
    discon::modelMemory = discon::ModelMemory{};
    discon::demandMemory = discon::DemandMemory{};
    discon::modelRecord = discon::ModelRecord{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const std::uint8_t flags = input.byte();
    const std::size_t messageSize = std::clamp<std::size_t>(input.u16(), 1, kMaxMessageSize);
    const std::size_t fileLength = std::min<std::size_t>(input.u16(), input.left());
    const std::uint8_t* file = input.take(fileLength);
    const float rawMessageRecord = (flags & 4U) != 0 ? input.f32() : 0.0F;
    const bool hostRecordsGiven = (flags & 8U) != 0;
    const float intervalRecord = hostRecordsGiven ? input.f32() : 0.0125F;
    const float pitchControlRecord = hostRecordsGiven ? input.f32() : 0.0F;

    const discon::InMemoryParameterFile inMemory{kInputPath,
                                                 std::string_view(reinterpret_cast<const char*>(file), fileLength)};
    discon::inMemoryParameterFile = &inMemory;
    const char* paths[] = {kInputPath, nullptr, kMissingPath, ""};
    const char* infile = paths[flags & 3U];

    // The record never claims more room than the buffer has: a host that lies about its buffer is not our fault.
    float messageRecord = static_cast<float>(messageSize);
    if ((flags & 4U) != 0) {
        const bool usable = std::isfinite(rawMessageRecord) && rawMessageRecord >= 1.0F;
        messageRecord = usable && rawMessageRecord > static_cast<float>(messageSize) ? static_cast<float>(messageSize)
                                                                                     : rawMessageRecord;
    }

    std::vector<float> swap(kSwapSize, 0.0F);
    std::vector<char> message(messageSize, kUnwritten);
    std::vector<char> outname(64, kUnwritten);
    int fail = kFailSentinel;
    resetToLoadState();

    for (std::size_t call = 0; call < kMaxCalls && input.left() >= kCallBytes; ++call) {
        const std::uint8_t kind = input.byte();
        const float status = input.f32();
        const std::uint32_t speedBits = input.u32();
        const std::uint32_t pitchBits = input.u32();
        const float statuses[] = {(kind & 0x30U) == 0 ? 0.0F : 1.0F, 1.0F, -1.0F, status};
        swap[0] = statuses[kind & 3U];
        swap[19] = (kind & 4U) != 0 ? std::bit_cast<float>(speedBits) : mapped(speedBits, 50.0F, 100.0F);
        swap[3] = (kind & 8U) != 0 ? std::bit_cast<float>(pitchBits) : mapped(pitchBits, -0.1F, 2.0F);
        swap[48] = messageRecord;
        swap[2] = intervalRecord;
        swap[27] = pitchControlRecord;
        std::array<float, kSwapSize> before{};
        std::copy(swap.begin(), swap.end(), before.begin());

        discon::disconEntry(swap.data(), &fail, infile, outname.data(), message.data());

        for (std::size_t index = 0; index < kSwapSize; ++index) {
            if (index != 44 && index != 46 && bitsOf(swap[index]) != bitsOf(before[index])) {
                discon_fuzz::invariantBroken("a record other than 44 and 46 changed");
            }
        }
        if (fail != kFailSentinel && fail != -1) {
            discon_fuzz::invariantBroken("the failure flag holds neither its old value nor -1");
        }
        if (message[0] != kUnwritten && std::memchr(message.data(), '\0', message.size()) == nullptr) {
            discon_fuzz::invariantBroken("the message has no NUL within the host's buffer");
        }
        if (std::any_of(outname.begin(), outname.end(), [](char c) { return c != kUnwritten; })) {
            discon_fuzz::invariantBroken("the output name was written");
        }
    }
    discon::inMemoryParameterFile = nullptr;
    resetToLoadState();
    return 0;
}
