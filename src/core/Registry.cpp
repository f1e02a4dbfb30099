#include "Registry.h"

#include "Cp1251.h"
#include "Exceptions.h"

#include <cerrno>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace core {
namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(cp1251::toUpper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimSeparators(const std::string& path) {
    const auto first = path.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    return path.substr(first, path.find_last_not_of('\\') - first + 1);
}

std::string quotedName(const std::string& name) { return "'" + cp1251::decodeToUtf8(name) + "'"; }

#ifdef _WIN32

class WindowsRegistry : public RegistryBackend {
public:
    Handle openKey(HKEY parent, Handle parentKey, const std::string& path, REGSAM access,
                   bool create) override {
        const HKEY base = parentKey ? reinterpret_cast<HKEY>(parentKey) : parent;
        HKEY key = nullptr;
        const LONG rc = create ? RegCreateKeyExA(base, path.c_str(), 0, nullptr, 0, access, nullptr,
                                                 &key, nullptr)
                               : RegOpenKeyExA(base, path.c_str(), 0, access, &key);
        return rc == ERROR_SUCCESS ? reinterpret_cast<Handle>(key) : 0;
    }
    bool queryValueInfo(Handle key, const std::string& name, std::uint32_t& type,
                        std::uint32_t& size) override {
        DWORD t = 0, s = 0;
        if (RegQueryValueExA(reinterpret_cast<HKEY>(key), name.c_str(), nullptr, &t, nullptr, &s) !=
            ERROR_SUCCESS)
            return false;
        type = t;
        size = s;
        return true;
    }
    bool queryValue(Handle key, const std::string& name, std::uint32_t& type, std::string& data,
                    std::uint32_t maxSize) override {
        std::vector<BYTE> buffer(maxSize);
        DWORD t = 0, s = maxSize;
        if (RegQueryValueExA(reinterpret_cast<HKEY>(key), name.c_str(), nullptr, &t, buffer.data(),
                             &s) != ERROR_SUCCESS)
            return false;
        type = t;
        data.assign(reinterpret_cast<const char*>(buffer.data()), s);
        return true;
    }
    void closeKey(Handle key) override { RegCloseKey(reinterpret_cast<HKEY>(key)); }
};

#endif

} // namespace

Seam<RegistryBackendFactory> registryBackendSeam{systemRegistryBackend};

std::string passwordDatabaseFullName() {
#ifdef _WIN32
    return {};
#else
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_gecos)
        return {};
    std::string gecos = found->pw_gecos;
    return gecos.substr(0, gecos.find(','));
#endif
}

std::shared_ptr<RegistryBackend> systemRegistryBackend() {
#ifdef _WIN32
    return std::make_shared<WindowsRegistry>();
#else
    // Linux has no registry: the owner's name is the one thing it can honestly answer.
    auto registry = std::make_shared<MemoryRegistry>();
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    registry->addKey(HKEY_LOCAL_MACHINE, key);
    const std::string owner = passwordDatabaseFullName();
    if (!owner.empty())
        // As the ANSI registry call gives it: best fit, never a character reference, which a
        // label would take for an accelerator mark.
        registry->setString(HKEY_LOCAL_MACHINE, key, "RegisteredOwner",
                            cp1251::encodeBestFit(owner));
    return registry;
#endif
}

// ---- MemoryRegistry

MemoryRegistry::KeyId MemoryRegistry::keyId(HKEY root, const std::string& path) {
    return {reinterpret_cast<std::uintptr_t>(root), upper(trimSeparators(path))};
}

void MemoryRegistry::addKey(HKEY root, const std::string& path, bool fullAccess) {
    keys_[keyId(root, path)].fullAccess = fullAccess;
}

void MemoryRegistry::setValue(HKEY root, const std::string& path, const std::string& name,
                              std::uint32_t type, std::string data) {
    keys_[keyId(root, path)].values[upper(name)] = Value{type, std::move(data)};
}

void MemoryRegistry::setString(HKEY root, const std::string& path, const std::string& name,
                               const std::string& text) {
    setValue(root, path, name, REG_SZ, text + '\0');
}

void MemoryRegistry::setExpandString(HKEY root, const std::string& path, const std::string& name,
                                     const std::string& text) {
    setValue(root, path, name, REG_EXPAND_SZ, text + '\0');
}

void MemoryRegistry::setDword(HKEY root, const std::string& path, const std::string& name,
                              std::uint32_t number) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    setValue(root, path, name, REG_DWORD, std::move(data));
}

RegistryBackend::Handle MemoryRegistry::openKey(HKEY parent, Handle parentKey,
                                                const std::string& path, REGSAM access,
                                                bool create) {
    KeyId id = keyId(parent, path);
    if (parentKey) {
        const auto base = open_.find(parentKey);
        if (base == open_.end())
            return 0;
        const std::string& basePath = std::get<1>(base->second);
        std::string& full = std::get<1>(id);
        full = basePath.empty() ? full : full.empty() ? basePath : basePath + "\\" + full;
        std::get<0>(id) = std::get<0>(base->second);
    }
    auto key = keys_.find(id);
    if (key == keys_.end()) {
        if (!create && !std::get<1>(id).empty())
            return 0;
        key = keys_.emplace(id, Key{}).first;
    }
    if ((access & ~KEY_READ) != 0 && !key->second.fullAccess)
        return 0;
    const Handle handle = next_++;
    open_.emplace(handle, id);
    return handle;
}

const MemoryRegistry::Value* MemoryRegistry::find(Handle key, const std::string& name) const {
    const auto open = open_.find(key);
    if (open == open_.end())
        return nullptr;
    const auto k = keys_.find(open->second);
    if (k == keys_.end())
        return nullptr;
    const auto v = k->second.values.find(upper(name));
    return v == k->second.values.end() ? nullptr : &v->second;
}

bool MemoryRegistry::queryValueInfo(Handle key, const std::string& name, std::uint32_t& type,
                                    std::uint32_t& size) {
    const Value* value = find(key, name);
    if (!value)
        return false;
    type = value->type;
    size = static_cast<std::uint32_t>(value->data.size());
    return true;
}

bool MemoryRegistry::queryValue(Handle key, const std::string& name, std::uint32_t& type,
                                std::string& data, std::uint32_t maxSize) {
    const Value* value = find(key, name);
    if (!value || value->data.size() > maxSize)
        return false;
    type = value->type;
    data = value->data;
    return true;
}

void MemoryRegistry::closeKey(Handle key) { open_.erase(key); }

// ---- TRegistry

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(REGSAM access) : backend_(registryBackendSeam()), access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::RootKey(HKEY root) {
    if (root == root_)
        return;
    root_ = root;
    CloseKey();
}

void TRegistry::CloseKey() {
    if (current_ != 0)
        backend_->closeKey(std::exchange(current_, 0));
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const bool fromRoot = !key.empty() && key.front() == '\\';
    const std::string path = fromRoot ? key.substr(1) : key;
    const RegistryBackend::Handle opened =
        backend_->openKey(root_, fromRoot ? 0 : current_, path, access_, canCreate);
    if (opened == 0)
        return false;
    CloseKey();
    current_ = opened;
    return true;
}

std::string TRegistry::ReadString(const std::string& name) {
    std::uint32_t type = REG_NONE;
    std::uint32_t size = 0;
    if (current_ == 0 || !backend_->queryValueInfo(current_, name, type, size) || size == 0)
        return {};
    std::string data;
    if (!backend_->queryValue(current_, name, type, data, size))
        throw ERegistryException("Failed to get data for " + quotedName(name));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for " + quotedName(name));
    return data.substr(0, data.find('\0'));
}

} // namespace core
