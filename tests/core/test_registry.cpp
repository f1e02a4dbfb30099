#include "core/Cp1251.h"
#include "core/Exceptions.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

const std::string kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Every TRegistry made during a test reads the test's own registry.
class RegistryTest : public testing::Test {
protected:
    std::shared_ptr<core::MemoryRegistry> registry_ = std::make_shared<core::MemoryRegistry>();

private:
    core::Seam<core::RegistryBackendFactory>::Replacement standIn_ =
        core::registryBackendSeam.replace([this] { return registry_; });
};

struct ReadCase {
    const char* name;
    std::function<void(core::MemoryRegistry&)> setUp;
    // The owner's text, or nullopt when reading it fails with error.
    std::optional<std::string> owner;
    std::string organisation;
    std::string error;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadString : public RegistryTest, public testing::WithParamInterface<ReadCase> {};

// Reads the two values the way the splash window does.
TEST_P(ReadString, OwnerThenOrganisation) {
    const ReadCase& c = GetParam();
    c.setUp(*registry_);
    core::TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kKey, false);
    if (!c.owner) {
        try {
            reg.ReadString("RegisteredOwner");
            FAIL() << "no failure";
        } catch (const core::ERegistryException& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        return;
    }
    EXPECT_EQ(reg.ReadString("RegisteredOwner"), *c.owner);
    EXPECT_EQ(reg.ReadString("RegisteredOrganization"), c.organisation);
}

using R = core::MemoryRegistry;
const std::string kCyrillic = core::cp1251::encodeFromUtf8("Иван & Co");

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadString,
    testing::Values(
        ReadCase{"Both",
                 [](R& r) {
                     r.setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", kCyrillic);
                     r.setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOrganization", "Firm");
                 },
                 kCyrillic, "Firm", ""},
        ReadCase{"MissingKey", [](R&) {}, "", "", ""},
        ReadCase{"KeyUnderAnotherRoot",
                 [](R& r) { r.setString(HKEY_CURRENT_USER, kKey, "RegisteredOwner", "X"); }, "", "",
                 ""},
        ReadCase{"NoFullAccess",
                 [](R& r) {
                     r.setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", "X");
                     r.addKey(HKEY_LOCAL_MACHINE, kKey, false);
                 },
                 "", "", ""},
        ReadCase{"MissingOrganisation",
                 [](R& r) { r.setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", "Owner"); },
                 "Owner", "", ""},
        ReadCase{"NamesAndPathIgnoreCase",
                 [](R& r) {
                     r.setString(HKEY_LOCAL_MACHINE, "software\\MICROSOFT\\windows\\currentversion",
                                 "registeredowner", "Owner");
                 },
                 "Owner", "", ""},
        ReadCase{"NumericOwner",
                 [](R& r) { r.setDword(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", 7); },
                 std::nullopt, "", "Invalid data type for 'RegisteredOwner'"},
        ReadCase{"MultiStringOwner",
                 [](R& r) {
                     r.setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", REG_MULTI_SZ,
                                std::string("a\0b\0\0", 5));
                 },
                 std::nullopt, "", "Invalid data type for 'RegisteredOwner'"},
        ReadCase{"ExpandableUnexpanded",
                 [](R& r) {
                     r.setExpandString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", "%USERNAME%");
                 },
                 "%USERNAME%", "", ""},
        ReadCase{"EmbeddedNul",
                 [](R& r) {
                     r.setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", REG_SZ,
                                std::string("Ann\0Bob\0", 8));
                 },
                 "Ann", "", ""},
        ReadCase{
            "NoTerminatingNul",
            [](R& r) { r.setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", REG_SZ, "Ann"); },
            "Ann", "", ""},
        ReadCase{"EmptyData",
                 [](R& r) {
                     r.setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", REG_SZ, "");
                     r.setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOrganization", "");
                 },
                 "", "", ""},
        // Empty data is empty whatever its type: the size is looked at before the type.
        ReadCase{
            "EmptyBinary",
            [](R& r) { r.setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", REG_BINARY, ""); },
            "", "", ""}),
    [](const testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

TEST_F(RegistryTest, BadOrganisationFailsAfterTheOwner) {
    registry_->setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", "Owner");
    registry_->setValue(HKEY_LOCAL_MACHINE, kKey, "RegisteredOrganization", REG_BINARY, "\x01");
    core::TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kKey));
    EXPECT_EQ(reg.ReadString("RegisteredOwner"), "Owner");
    try {
        reg.ReadString("RegisteredOrganization");
        FAIL() << "no failure";
    } catch (const core::ERegistryException& e) {
        EXPECT_EQ(e.message(), "Invalid data type for 'RegisteredOrganization'");
    }
}

TEST_F(RegistryTest, StartsUnderCurrentUserWithFullAccessAndNoKey) {
    registry_->setString(HKEY_CURRENT_USER, "", "Top", "t");
    core::TRegistry reg;
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.Access(), KEY_ALL_ACCESS);
    EXPECT_FALSE(reg.HasOpenKey());
    EXPECT_EQ(reg.ReadString("Top"), "");
}

TEST_F(RegistryTest, FreeingTheWrapperOrChangingTheRootClosesTheKey) {
    registry_->addKey(HKEY_LOCAL_MACHINE, kKey);
    {
        core::TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kKey));
        EXPECT_EQ(registry_->openKeyCount(), 1);
        reg.RootKey(HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.HasOpenKey());
        EXPECT_EQ(registry_->openKeyCount(), 0);
        reg.RootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(kKey));
    }
    EXPECT_EQ(registry_->openKeyCount(), 0);
}

TEST_F(RegistryTest, OpenKeyIsRelativeToTheOpenKeyUnlessItStartsWithABackslash) {
    registry_->setString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", "Name", "ms");
    registry_->setString(HKEY_LOCAL_MACHINE, kKey, "Name", "cv");
    core::TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Microsoft"));
    ASSERT_TRUE(reg.OpenKey("Windows\\CurrentVersion"));
    EXPECT_EQ(reg.ReadString("Name"), "cv");
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft"));
    EXPECT_EQ(reg.ReadString("Name"), "ms");
    // A failed open keeps the key that was open.
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Nothing"));
    EXPECT_EQ(reg.ReadString("Name"), "ms");
    EXPECT_EQ(registry_->openKeyCount(), 1);
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked) {
    core::TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\New"));
    EXPECT_TRUE(reg.OpenKey("Software\\New", true));
    EXPECT_TRUE(reg.HasOpenKey());
}

TEST(SystemRegistry, OwnerIsTheUsersFullNameAndThereIsNoOrganisation) {
    core::TRegistry reg;
    reg.RootKey(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kKey, false);
    const std::string name = core::passwordDatabaseFullName();
    EXPECT_EQ(name.find(','), std::string::npos);
    EXPECT_EQ(reg.ReadString("RegisteredOwner"), core::cp1251::encodeFromUtf8(name));
    EXPECT_EQ(reg.ReadString("RegisteredOrganization"), "");
}

} // namespace
