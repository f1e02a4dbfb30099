// Placeholder until the real file layer lands.
#include "FileOps.h"

#include "Exceptions.h"
#include "Resolver.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace core::fs {

std::string readWholeFile(std::string_view path) {
    std::ifstream in(resolve(path).native, std::ios::binary);
    if (!in)
        throw cannotOpen(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void saveFile(std::string_view path, std::string_view bytes) {
    std::ofstream out(resolve(path).native, std::ios::binary | std::ios::trunc);
    if (!out)
        throw cannotCreate(path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw streamWriteError();
}

bool isReadOnly(const std::string& nativePath) { return access(nativePath.c_str(), W_OK) != 0; }

AppendFile::~AppendFile() {
    if (fd_ >= 0)
        ::close(fd_);
}
void AppendFile::open(std::string_view) { throw EInOutError(2); }
void AppendFile::writeLine(std::string_view) {}
void AppendFile::close() {}
void AppendFile::put(std::string_view) {}
void AppendFile::flush() {}
void AppendFile::fail(int code) { throw EInOutError(code); }
int windowsErrorCode(int) { return 0; }

} // namespace core::fs
