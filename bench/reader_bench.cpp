// The parameter file reader on generated files of 1 MB and 10 MB: the time should grow linearly with the size, and
// the throughput (bytes_per_second) stay the same.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "parameters/parameter_file.h"

namespace {

// Lines of every form the reader knows, over a thousand keys that repeat, so that the store stays the same size
// whatever the file's size and the time measured is the reading.
std::filesystem::path generatedFile(std::size_t megabytes)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("discon-reader-bench-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(megabytes) + "MB.in");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::size_t target = megabytes * 1000 * 1000;
    std::size_t written = 0;
    for (std::size_t line = 0; written < target; ++line) {
        std::string text;
        const std::string key = "Parameter.Group" + std::to_string(line % 10) + ".key" + std::to_string(line % 1000);
        switch (line % 5) {
        case 0:
            text = "* " + key + ": a comment line that explains the next parameter [unit]\n";
            break;
        case 1:
            text = key + " = " + std::to_string(static_cast<double>(line) * 0.001) + "\n";
            break;
        case 2:
            text = key + " = 'a quoted text with blanks'\r\n";
            break;
        case 3:
            text = key + " = [1.5 2.5 3.5; 4.5 5.5 6.5]\n";
            break;
        default:
            text = key + " = 1 2 3 4 5 6 7 8\n";
            break;
        }
        file << text;
        written += text.size();
    }
    return path;
}

void BM_ReadParameterFile(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = generatedFile(megabytes);
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));

    std::cout.flush();
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
    for (auto _ : state) {
        discon::ParameterStore store;
        benchmark::DoNotOptimize(discon::readParameterFile(path.c_str(), store, nullptr));
        benchmark::DoNotOptimize(store.size());
    }
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    state.SetBytesProcessed(state.iterations() * bytes);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_ReadParameterFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
