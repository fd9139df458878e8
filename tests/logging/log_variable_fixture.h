/*
 * Lets a test state only the arguments that matter to it and builds one log variable from them.
 * create() passes the request to the logger and files the result: owned logs hang on the context's
 * list, others go into loose. TearDown frees both and expects an empty heap, so a log freed
 * earlier must first be taken off its list.
 */
#pragma once

// Creation of single log variables for tests, with the arguments named and defaulted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "logging/log_types.h"
#include "logging/log_variable.h"
#include "logging/non_finite.h"
#include "test_heap.h"

namespace discon_test {

// Designated initialisers must follow the order of declaration, so reordering these members breaks
// the tests. The defaults give 1.0 / 0.25 + 1 = 5 rows.
struct LogRequest {
    double start = 0.0;
    double stop = 1.0;
    double stepSize = 0.0125;
    std::int32_t dataType = discon::kLogDouble;
    const discon::DataTypeInfo* typeInfo = nullptr;
    std::int32_t complex = 0;
    std::int32_t frameData = 0;
    std::int32_t nCols = 1;
    std::vector<std::int32_t> dims = {1};
    std::int32_t valueDimsMode = 0;
    const void* const* currDims = nullptr;
    const std::int32_t* currDimsSize = nullptr;
    std::int32_t maxRows = 0;
    std::int32_t decimation = 1;
    double sampleTime = 0.25;
    bool owned = false;
    const char* name = "x";
};

class LogVariableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        discon::initNonFinite();
        setup.context = &context;
        setup.nameModifier = "rt_";
    }
    void TearDown() override
    {
        discon::freeLogVariables(context.variables);
        for (discon::LogVariable* log : loose) {
            discon::freeLogVariables(log);
        }
        EXPECT_EQ(heap.liveBlocks(), 0U);
    }

    discon::LogVariable* create(const LogRequest& request)
    {
        discon::LogVariable* log = discon::createLogVariable(
            &setup, request.start, request.stop, request.stepSize, &errorStatus, request.name, request.dataType, request.typeInfo,
            request.complex, request.frameData, request.nCols, static_cast<std::int32_t>(request.dims.size()), request.dims.data(),
            request.valueDimsMode, request.currDims, request.currDimsSize, request.maxRows, request.decimation, request.sampleTime,
            request.owned);
        // An owned log is already reachable through the context; filing it here too would free it
        // twice.
        if (log != nullptr && !request.owned) {
            loose.push_back(log);
        }
        return log;
    }

    // Releases a log that is not owned by the context before the end of the test.
    void release(discon::LogVariable* log)
    {
        // Without this, TearDown would free the log again.
        std::erase(loose, log);
        discon::freeLogVariables(log);
    }

    template <typename T>
    static T element(const void* buffer, std::size_t index)
    {
        // Copying the bytes works at any alignment. The index counts elements of T, not bytes.
        T value;
        std::memcpy(&value, static_cast<const unsigned char*>(buffer) + index * sizeof(T), sizeof(T));
        return value;
    }

    TestHeap heap;
    discon::LogContext context{};
    discon::LogSetup setup{};
    const char* errorStatus = nullptr;
    std::vector<discon::LogVariable*> loose;
};

}  // namespace discon_test
