#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The entries of a list file: one per line, in file order, empty and repeated lines kept.
// The entries are views into the file's own bytes, so a list of 100,000 entries costs one
// buffer and one table of offsets.
class LineList {
public:
    // 32-bit offsets halve the table; a list file of 4 GiB or more is refused.
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };

    LineList() = default;
    // The most content a list holds before its first NUL: offsets are 32 bits.
    static constexpr std::size_t kMaxBytes = 0xFFFFFFFEu;

    // Splits the content at CR LF, lone CR and lone LF; a NUL byte ends the list. More than
    // kMaxBytes before the first NUL fails with EOutOfResources "Unable to insert a line".
    static LineList parse(std::string content);

    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes_).substr(spans_[i].offset, spans_[i].length);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::vector<Span> spans_;
};

} // namespace core
