#include "output_capture.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace discon::python {

OutputCapture::OutputCapture(bool live) : live_(live)
{
    std::cout.flush();
    std::fflush(stdout);
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) {
        return;
    }
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        if (saved_ >= 0) {
            ::close(saved_);
        }
        saved_ = -1;
        return;
    }
    ::close(ends[1]);
    read_ = ends[0];
    // The pipe is drained as it fills, so that a long run's output never blocks the controller's writes.
    reader_ = std::thread([this] {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(read_, buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<std::size_t>(count));
            for (ssize_t written = 0; live_ && written < count;) {
                const ssize_t more = ::write(saved_, buffer + written, static_cast<std::size_t>(count - written));
                if (more <= 0) {
                    break;
                }
                written += more;
            }
        }
    });
}

OutputCapture::~OutputCapture() { finish(); }

std::string OutputCapture::finish()
{
    if (saved_ < 0) {
        return std::move(text_);
    }
    std::cout.flush();
    std::fflush(stdout);
    // Standard output's end of the pipe was its last writer: the reader sees the end once it is replaced.
    ::dup2(saved_, STDOUT_FILENO);
    reader_.join();
    ::close(read_);
    ::close(saved_);
    saved_ = -1;
    read_ = -1;
    return std::move(text_);
}

}  // namespace discon::python
