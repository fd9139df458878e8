/*
 * Points the stdout descriptor at a temporary file while a callback runs, then reads that file
 * back as a string. Restore puts the saved descriptor back when its scope ends, before the reading
 * starts. The descriptor is process-wide, so other threads' output is captured too.
 */
#include "stdout_capture.h"

#include <cstdio>
#include <iostream>
#include <memory>

#ifdef _WIN32
#include <io.h>
#define DISCON_DUP _dup
#define DISCON_DUP2 _dup2
#define DISCON_CLOSE _close
#define DISCON_FILENO _fileno
#else
#include <unistd.h>
#define DISCON_DUP ::dup
#define DISCON_DUP2 ::dup2
#define DISCON_CLOSE ::close
#define DISCON_FILENO ::fileno
#endif

namespace discon {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Puts the original standard output back however work leaves (also by an exception).
struct Restore {
    int saved;
    ~Restore()
    {
        // Text still buffered here belongs to work and must reach the file before the descriptor
        // changes.
        std::cout.flush();
        std::fflush(stdout);
        DISCON_DUP2(saved, DISCON_FILENO(stdout));
        DISCON_CLOSE(saved);
    }
};

}  // namespace

std::string captureStandardOutput(const std::function<void()>& work)
{
    // Earlier buffered text must leave first, or it would join the capture.
    std::cout.flush();
    std::fflush(stdout);
    std::unique_ptr<std::FILE, FileCloser> sink(std::tmpfile());
    const int saved = sink ? DISCON_DUP(DISCON_FILENO(stdout)) : -1;
    if (saved < 0) {
        work();
        return {};
    }
    {
        Restore restore{saved};
        if (DISCON_DUP2(DISCON_FILENO(sink.get()), DISCON_FILENO(stdout)) < 0) {
            work();
            return {};
        }
        work();
    }
    std::string captured;
    std::rewind(sink.get());
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, sink.get())) > 0) {
        captured.append(buffer, count);
    }
    return captured;
}

}  // namespace discon
