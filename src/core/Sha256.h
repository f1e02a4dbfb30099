#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256, fed a piece at a time: the launcher's manifest names each file of the library by
// it, in the lowercase hexadecimal that sha256sum prints, so that copies made by the earlier
// shell launcher compare with it.
namespace core {

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The 64 hexadecimal digits of the bytes given so far; the object is spent after it.
    std::string hex();

private:
    void block(const unsigned char* p);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace core
