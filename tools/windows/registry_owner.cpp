// registry_owner: prints the registered owner and organisation, one a line, read from the
// Windows registry exactly as the splash window reads them.
#include "core/Cp1251.h"
#include "core/Exceptions.h"
#include "core/Registry.h"

#include <iostream>

int main() {
    try {
        core::TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false);
        std::cout << core::cp1251::decodeToUtf8(reg.ReadString("RegisteredOwner")) << '\n'
                  << core::cp1251::decodeToUtf8(reg.ReadString("RegisteredOrganization")) << '\n';
    } catch (const core::Exception& e) {
        std::cerr << "registry_owner: " << e.what() << '\n';
        return 1;
    }
}
