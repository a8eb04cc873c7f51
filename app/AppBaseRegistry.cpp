// Registry settings of the application object: placeholders until the settings store is
// in; nothing is read or written, and every operation reports that.
#include "app/AppBase.h"

namespace Fw {

void AppBase::LoadRegistrySettings() {}
void AppBase::SaveRegistrySettings() {}

bool AppBase::WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length)
{
    return false;
}

bool AppBase::ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length)
{
    return false;
}

bool AppBase::ReadRegistryBool(const std::string& name, bool* value)
{
    return false;
}

void AppBase::DeleteRegistryValue(const std::string& name) {}

} // namespace Fw
