#include "Exceptions.h"

namespace core {

EInOutError::EInOutError(int code) : Exception(inOutErrorMessage(code)), code_(code) {}

std::string inOutErrorMessage(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

namespace {
// Sized once: a path built from a huge list entry is copied no more often than it must be.
std::string withPath(std::string_view text, std::string_view path) {
    std::string message;
    message.reserve(text.size() + path.size());
    message.append(text).append(path);
    return message;
}
} // namespace

EFOpenError cannotOpen(std::string_view path) {
    return EFOpenError(withPath("Cannot open file ", path));
}
EFCreateError cannotCreate(std::string_view path) {
    return EFCreateError(withPath("Cannot create file ", path));
}
EWriteError streamWriteError() { return EWriteError("Stream write error"); }
EReadError streamReadError() { return EReadError("Stream read error"); }
EOutOfMemory outOfMemory() { return EOutOfMemory("Out of memory"); }
EInvalidOperation memoCapacityExceeded() { return EInvalidOperation("Text exceeds memo capacity"); }
EOutOfResources unableToInsertLine() { return EOutOfResources("Unable to insert a line"); }
EListError listIndexOutOfBounds(long long index) {
    return EListError("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace core
