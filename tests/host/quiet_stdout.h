#pragma once

// Sends the process's standard output to /dev/null for the lifetime of the object, at the file-descriptor level so
// that both the C++ streams and stdio of a loaded module are silenced.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace discon_test {

class QuietStdout {
public:
    QuietStdout()
    {
        flush();
        saved_ = ::dup(STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    ~QuietStdout()
    {
        flush();
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    static void flush()
    {
        std::cout.flush();
        std::fflush(stdout);
    }
    int saved_ = -1;
};

}  // namespace discon_test
