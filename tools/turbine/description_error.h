#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace discon::turbine {

// A turbine description or performance table that cannot be used. The text names the file, the line where there is
// one, the key path or table section, and what is wrong: "turbine.yaml:9: drivetrain.gearbox_ratio: ...".
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text from the file as it may stand in such a message: a control character (a CR or LF inside a word or a quoted
// YAML text) would break the message's one line, so it is written as an escape ("\r", "\n", "\x01").
inline std::string messageText(std::string_view text)
{
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            escaped += "\\x";
            escaped += kHexDigits[byte >> 4U];
            escaped += kHexDigits[byte & 0xfU];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace discon::turbine
