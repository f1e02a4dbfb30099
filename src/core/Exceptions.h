#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace core {

// Every failure of the program is one of these. The message is UTF-8 text, shown as it
// stands by the error box (which only adds the full stop).
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#define TEGOPLET_EXCEPTION(Name)                                                                   \
    class Name : public Exception {                                                                \
    public:                                                                                        \
        using Exception::Exception;                                                                \
    }

TEGOPLET_EXCEPTION(EFOpenError);
TEGOPLET_EXCEPTION(EFCreateError);
TEGOPLET_EXCEPTION(EWriteError);
TEGOPLET_EXCEPTION(EReadError);
TEGOPLET_EXCEPTION(EInvalidOperation);
TEGOPLET_EXCEPTION(EOutOfResources);
TEGOPLET_EXCEPTION(EOutOfMemory);
TEGOPLET_EXCEPTION(EListError);
TEGOPLET_EXCEPTION(ERegistryException);

#undef TEGOPLET_EXCEPTION

// A failed append, with the Windows error code the message is chosen by.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// "File not found" for 2, ..., "I/O error %d" for codes without a text of their own.
std::string inOutErrorMessage(int code);

EFOpenError cannotOpen(std::string_view path);
EFCreateError cannotCreate(std::string_view path);
EWriteError streamWriteError();
EReadError streamReadError();
EOutOfMemory outOfMemory();
EInvalidOperation memoCapacityExceeded();
EOutOfResources unableToInsertLine();
EListError listIndexOutOfBounds(long long index);

} // namespace core
