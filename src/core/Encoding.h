#pragma once

#include "Text.h"

#include <cstddef>
#include <string>
#include <string_view>

// The encoding a document is written in, decided from its bytes, and the text the editor pane
// holds for it. Library files are never read this way: they are always Windows-1251.
//
// The pane holds UTF-8. What a file holds that is no character of its encoding is kept there
// as bytes that are no UTF-8 either, which the pane shows as such and a save writes back as
// they were: a broken sequence of a UTF-8 file as its own bytes; in UTF-16 an unpaired
// surrogate as the three bytes that would encode it (ED A0 80 to ED BF BF), and the odd last
// byte of a file of odd length as an overlong form of its value (E0 80 80 to E0 83 BF).
namespace core::encoding {

enum class Encoding { Windows1251, Utf8, Utf8Bom, Utf16Le, Utf16Be };
inline constexpr Encoding kEncodings[] = {Encoding::Windows1251, Encoding::Utf8, Encoding::Utf8Bom,
                                          Encoding::Utf16Le, Encoding::Utf16Be};

// As the user sees it named: "Windows-1251", "UTF-8", "UTF-8 с BOM", "UTF-16 LE", "UTF-16 BE".
std::string_view name(Encoding encoding);
// The byte-order mark a file of the encoding starts with; empty for none.
std::string_view byteOrderMark(Encoding encoding);

// UTF-8 checked as it streams past, sixteen or thirty-two bytes a step: every sequence well
// formed (no overlong form, surrogate or value past U+10FFFF) and whole.
class Utf8Check {
public:
    Utf8Check();
    // With at most this many bytes a step (32, 16, or 1 for the byte-by-byte check), so that
    // a test reaches the narrower checks on a processor that has the wider ones.
    explicit Utf8Check(int widest);
    void feed(std::string_view bytes);
    // Whether everything fed was valid UTF-8 with no sequence cut at its end; feeds no more.
    bool finish();
    // Already known to be invalid: feeding more cannot change that.
    bool failed() const;
    // Whether any byte fed so far was outside ASCII.
    bool sawNonAscii() const { return high_ != 0; }

private:
    void step(const unsigned char* block);
    void scalar(std::string_view bytes);

    int width_;
    alignas(32) unsigned char previous_[32]{};
    alignas(32) unsigned char error_[32]{};
    alignas(32) unsigned char incomplete_[32]{};
    alignas(32) unsigned char pending_[32]{};
    std::size_t pendingSize_ = 0;
    unsigned char high_ = 0;
    // The scalar check, where the processor has no byte shuffle.
    int need_ = 0;
    unsigned char low_ = 0x80, highest_ = 0xBF;
    bool bad_ = false;
    bool finished_ = false;
};

bool isValidUtf8(std::string_view bytes);

// Whether an HTML document declares itself UTF-8 within its first 1024 bytes: the first
// <meta charset> or <meta http-equiv="Content-Type" content="...; charset=..."> there names
// UTF-8 (comments and other tags' attributes are stepped over, as a browser's prescan does).
bool declaresUtf8(std::string_view start);
inline constexpr std::size_t kDeclarationWindow = 1024;

// In this order: a byte-order mark (UTF-8, UTF-16 LE or BE); else a declaration of UTF-8
// (above) and bytes that are valid UTF-8; else valid UTF-8 with at least one character
// outside ASCII; else Windows-1251.
Encoding detect(std::string_view bytes);
// The same for a file read a piece at a time; reading stops as soon as the answer is known.
struct Detected {
    Encoding encoding = Encoding::Windows1251;
    std::size_t bytesRead = 0;
};
Detected detect(const text::ReadPiece& read);

// The pane's text for a file's bytes in the encoding, mark and all. Windows-1251 follows the
// rule of every text pane (see Text.h): breaks made CR LF, cut at the first NUL. The others
// keep every byte, breaks and NUL included, and a mark that starts the bytes is dropped.
std::string toPane(std::string_view bytes, Encoding encoding);

// The text of UTF-16 without its mark, a piece at a time: takes up to 3 bytes for every 2
// bytes fed (and 3 for an odd last one) and some slack; see the top of this file.
class Utf16Decoder {
public:
    static constexpr std::size_t room(std::size_t bytes) { return 3 * (bytes / 2) + 16; }

    explicit Utf16Decoder(bool bigEndian) : big_(bigEndian) {}
    // Writes the text of bytes at out; returns its size. The last call says so, so that an
    // odd byte or a surrogate waiting for its partner is written.
    std::size_t decode(std::string_view bytes, bool last, char* out);
    // The characters written so far; each unit of an unpaired surrogate, and the odd byte,
    // counts as one.
    std::size_t characters() const { return characters_; }

private:
    bool big_;
    bool hasByte_ = false;
    unsigned char byte_ = 0;
    char16_t high_ = 0; // a high surrogate waiting for its low one
    std::size_t characters_ = 0;
};

// The pane's text for UTF-16 read a piece at a time, handed on to take in pieces; without
// take, only its sizes are worked out. Reading starts after the mark.
text::Sizes decodeUtf16(const text::ReadPiece& read, bool bigEndian,
                        const std::function<bool(std::string_view)>& take = {});

// A file's bytes for the pane's text. Windows-1251 writes a character that the code page
// lacks as a character reference (&#NNNN;) and counts them; UTF-16 writes a byte of the pane
// that is no character (see the top of this file) as U+FFFD and counts those. A mark goes
// first where the encoding has one.
struct Encoded {
    std::string bytes;
    std::size_t references = 0;
    std::size_t replaced = 0;
};
Encoded fromPane(std::string_view text, Encoding encoding);

// The line break a text uses first: CR LF, LF or CR; CR LF where it has none.
enum class LineBreak { CrLf, Lf, Cr };
LineBreak firstLineBreak(std::string_view text);

// What the user is told, naming the file: that a Windows-1251 text was cut at a NUL (at
// offset, with rest bytes from it on not shown); how many characters a save wrote as
// references, or bytes as U+FFFD; that the document's encoding changed for the next save.
std::string cutAtNulNote(std::string_view path, std::size_t offset, std::size_t rest);
std::string referencesNote(std::string_view path, std::size_t references);
std::string replacedNote(std::string_view path, Encoding encoding, std::size_t replaced);
std::string changedNote(Encoding encoding);

} // namespace core::encoding
