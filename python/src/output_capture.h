#pragma once

#include <string>
#include <thread>

namespace discon::python {

// What the controller and the readers write to the process's standard output while a call works, taken at the
// file-descriptor level: a library's printf never passes through Python's sys.stdout, so nothing else can keep it out
// of a notebook cell. The text is kept for the result; with live, it is also passed on to the standard output as it
// comes. Set up and finished with the process-wide lock held, since standard output is the process's.
class OutputCapture {
public:
    explicit OutputCapture(bool live);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Puts standard output back and returns what was written to it; empty when it could not be redirected.
    std::string finish();

private:
    bool live_;
    int saved_ = -1;  // the standard output as it was
    int read_ = -1;   // the pipe's end the reader drains
    std::string text_;
    std::thread reader_;
};

}  // namespace discon::python
