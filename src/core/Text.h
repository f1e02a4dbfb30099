#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The text of a text pane as read from a file: every line break made CR LF (CR LF, a lone
// CR and a lone LF each count as one), and the text cut at its first NUL byte.
namespace core::text {

std::string normalise(std::string_view bytes);
// The same, decoded from Windows-1251 into the UTF-8 the editor panes hold, in one pass.
std::string normaliseToUtf8(std::string_view bytes);
// How many characters the normalised text holds, without building it.
std::size_t normalisedLength(std::string_view bytes);

// The size of the normalised text in characters and in bytes of its UTF-8, in one pass.
struct Sizes {
    std::size_t bytes = 0; // of the file, up to its first NUL
    std::size_t characters = 0;
    std::size_t utf8 = 0;
};
Sizes measure(std::string_view bytes);

// The UTF-8 of the normalised text, a piece at a time, so that a destination that takes text
// in pieces never needs a whole decoded copy beside it. A piece ends between characters and
// never between the CR and the LF of a break.
class Utf8Pieces {
public:
    // Every piece needs this much room beyond its text: the wide stores run ahead of it.
    static constexpr std::size_t kSlack = 64;

    explicit Utf8Pieces(std::string_view bytes);
    // For bytes already known to hold no NUL, which are not searched for one again.
    struct NoNul {};
    Utf8Pieces(std::string_view bytes, NoNul);

    bool done() const { return p_ == end_; }
    // Writes the next piece at out, which has room bytes (more than kSlack); returns its size.
    std::size_t next(char* out, std::size_t room);

private:
    const char* begin_;
    const char* p_;
    const char* end_;
};

// A file's bytes a piece at a time: fills out with up to room bytes, and gives 0 at the end.
using ReadPiece = std::function<std::size_t(char* out, std::size_t room)>;

// The same two, for text read a piece at a time, so that the bytes need not be in memory
// whole either: the sizes of the normalised text, and its UTF-8 handed to take in pieces,
// which stops early when take returns false. Both stop at the first NUL.
// Pieces of text gather up to about room bytes before they go to take, for a destination
// whose every call costs something of its own. Where the bytes before the NUL are known (as
// measured), decode reads no further and looks for no NUL.
Sizes measure(const ReadPiece& read);
void decode(const ReadPiece& read, const std::function<bool(std::string_view utf8)>& take,
            std::size_t room = 0, std::size_t bytes = std::string::npos);

} // namespace core::text
