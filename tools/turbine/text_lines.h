#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace discon::turbine {

// A text's lines in order, each without its line end (LF, CR LF or CR), numbered from 1.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next()
    {
        if (position_ >= text_.size()) {
            return std::nullopt;
        }
        const std::size_t end = std::min(text_.find_first_of("\r\n", position_), text_.size());
        const std::string_view line = text_.substr(position_, end - position_);
        position_ = end + 1;
        if (end < text_.size() && text_[end] == '\r' && position_ < text_.size() && text_[position_] == '\n') {
            ++position_;
        }
        ++number_;
        return line;
    }
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t number_ = 0;
};

}  // namespace discon::turbine
