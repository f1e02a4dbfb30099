#pragma once

#include "Seam.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
// The registry's own names, so that code reading the registry is spelled the same everywhere.
struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = std::uint32_t;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
#endif

namespace core {

// What the wrapper needs of a registry. Key paths, value names and data are Windows-1251
// bytes, as the ANSI registry calls take and give them.
class RegistryBackend {
public:
    using Handle = std::uintptr_t; // 0 stands for no key

    virtual ~RegistryBackend() = default;
    // The key path under parent (a root or an open key); 0 when it cannot be opened with that
    // access, or created when create is set.
    virtual Handle openKey(HKEY parent, Handle parentKey, const std::string& path, REGSAM access,
                           bool create) = 0;
    // Type and size of a value's data; false when the key is not open or the value is missing.
    virtual bool queryValueInfo(Handle key, const std::string& name, std::uint32_t& type,
                                std::uint32_t& size) = 0;
    // The data itself, at most maxSize bytes; false when that fails (or the data grew).
    virtual bool queryValue(Handle key, const std::string& name, std::uint32_t& type,
                            std::string& data, std::uint32_t maxSize) = 0;
    virtual void closeKey(Handle key) = 0;
};

// Makes the backend of every TRegistry: the system's own, or a test's.
using RegistryBackendFactory = std::function<std::shared_ptr<RegistryBackend>()>;
extern Seam<RegistryBackendFactory> registryBackendSeam;

// The system's registry: the Windows one, or on Linux a read-only stand-in in which
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion holds "RegisteredOwner", the
// user's full name from the password database, and no "RegisteredOrganization".
std::shared_ptr<RegistryBackend> systemRegistryBackend();

// The user's full name from the password database (the GECOS field up to its first comma),
// as UTF-8; empty when there is none.
std::string passwordDatabaseFullName();

// An in-memory registry with typed values.
class MemoryRegistry : public RegistryBackend {
public:
    // fullAccess false: the key opens only for reading, as for a user without write rights.
    void addKey(HKEY root, const std::string& path, bool fullAccess = true);
    // Adds the key too when it is missing. data is stored as given: a string value's trailing
    // NUL is up to the caller (setString adds one, as the system would).
    void setValue(HKEY root, const std::string& path, const std::string& name, std::uint32_t type,
                  std::string data);
    void setString(HKEY root, const std::string& path, const std::string& name,
                   const std::string& text);
    void setExpandString(HKEY root, const std::string& path, const std::string& name,
                         const std::string& text);
    void setDword(HKEY root, const std::string& path, const std::string& name,
                  std::uint32_t number);

    int openKeyCount() const { return static_cast<int>(open_.size()); }

    Handle openKey(HKEY parent, Handle parentKey, const std::string& path, REGSAM access,
                   bool create) override;
    bool queryValueInfo(Handle key, const std::string& name, std::uint32_t& type,
                        std::uint32_t& size) override;
    bool queryValue(Handle key, const std::string& name, std::uint32_t& type, std::string& data,
                    std::uint32_t maxSize) override;
    void closeKey(Handle key) override;

private:
    struct Value {
        std::uint32_t type;
        std::string data;
    };
    struct Key {
        bool fullAccess = true;
        std::map<std::string, Value> values; // by upper-case name
    };
    using KeyId = std::tuple<std::uintptr_t, std::string>; // root, upper-case normalised path

    static KeyId keyId(HKEY root, const std::string& path);
    const Value* find(Handle key, const std::string& name) const;

    std::map<KeyId, Key> keys_;
    std::map<Handle, KeyId> open_;
    Handle next_ = 1;
};

// The registry wrapper: one key open at a time under a root key.
class TRegistry {
public:
    TRegistry();
    explicit TRegistry(REGSAM access);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    // Changing the root closes the open key.
    void RootKey(HKEY root);
    REGSAM Access() const { return access_; }
    bool HasOpenKey() const { return current_ != 0; }

    // A path starting with "\" is taken from the root, any other from the open key if there
    // is one. On success the new key replaces the open one; on failure the open key, if any,
    // stays open.
    bool OpenKey(const std::string& key, bool canCreate = false);
    void CloseKey();

    // The text of a string value, up to its first NUL, variables left unexpanded; "" when no
    // key is open, the value is missing or its data is empty. Throws ERegistryException when
    // the value is not a string.
    std::string ReadString(const std::string& name);

private:
    std::shared_ptr<RegistryBackend> backend_;
    HKEY root_ = HKEY_CURRENT_USER;
    REGSAM access_ = KEY_ALL_ACCESS;
    RegistryBackend::Handle current_ = 0;
};

} // namespace core
