/*
 * Reads an input file whole into memory, or says in words why it could not. readInputFile checks
 * what kind of thing the path names and, for a regular file, its size, then reads in pieces under
 * a byte bound and reports failure through the result's problem text instead of throwing for it.
 * inputFileText calls it with streams taken and turns a problem into a DescriptionError that names
 * the path and the kind of file.
 */
#include "input_file.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <system_error>

#include "description_error.h"

namespace discon::turbine {

InputFile readInputFile(const std::string& path, bool takeStreams)
{
    InputFile file;
    std::error_code error;
    // The error_code overload does not throw. When the status cannot be had for a reason other
    // than a missing file, the type is neither regular nor directory, so with streams taken the
    // attempt to open below decides.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        file.problem = "cannot open";
        return file;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        file.problem = "a folder, not a file";
        return file;
    }
    const bool regular = status.type() == std::filesystem::file_type::regular;
    if (!regular && !takeStreams) {
        file.problem = "not a regular file (a device, FIFO or socket)";
        return file;
    }
    const std::string tooLarge = "larger than the " + std::to_string(kLargestFileBytes) +
                                 " bytes an input file may hold";
    if (regular) {
        // Refuses an oversized regular file before any of it is read; the loop's own bound covers
        // streams and files that grow.
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error) {
            file.problem = "cannot read";
            return file;
        }
        if (size > kLargestFileBytes) {
            file.problem = tooLarge;
            return file;
        }
    }
    try {
        std::ifstream stream(path, std::ios::binary);
        if (!stream) {
            file.problem = "cannot open";
            return file;
        }
        // In pieces to the end, not by the size taken: a stream has none, and a file may grow meanwhile.
        constexpr std::size_t kPiece = 1U << 16U;
        // The bound is tested before each piece, so the text can pass it by at most one piece.
        // That excess is what the size test after the loop detects: 1024 full pieces make exactly
        // 67108864 bytes, which is still allowed, and a 1025th takes it over.
        while (stream && file.text.size() <= kLargestFileBytes) {
            const std::size_t before = file.text.size();
            file.text.resize(before + kPiece);
            stream.read(file.text.data() + before, static_cast<std::streamsize>(kPiece));
            // Cuts the text back to the bytes that arrived. A file of 100000 bytes gives 65536,
            // then 34464; the short read sets the fail state, which ends the loop without counting
            // as an error.
            file.text.resize(before + static_cast<std::size_t>(stream.gcount()));
        }
        if (stream.bad()) {
            file.problem = "cannot read";
        }
    } catch (const std::ios_base::failure&) {
        file.problem = "cannot read";
    }
    if (file.problem.empty() && file.text.size() > kLargestFileBytes) {
        file.problem = tooLarge;
    }
    // Text read before a failure is dropped, so a result with a problem never carries partial
    // text.
    if (!file.problem.empty()) {
        file.text.clear();
    }
    return file;
}

std::string inputFileText(const std::string& path, std::string_view kind)
{
    InputFile file = readInputFile(path, true);
    // These two problems read on into the kind; the others are explanations and go after a colon.
    if (file.problem == "cannot open" || file.problem == "cannot read") {
        throw DescriptionError(path + ": " + file.problem + " the " + std::string(kind));
    }
    if (!file.problem.empty()) {
        throw DescriptionError(path + ": cannot read the " + std::string(kind) + ": " + file.problem);
    }
    // A member of a local is not moved implicitly on return, so without the move the whole text
    // would be copied.
    return std::move(file.text);
}

}  // namespace discon::turbine
