// Layout files ("WidgetLayout") and the layout-document cache.
#include "studio/hxManager.h"

bool hxManager::LoadLayout(const std::string&, bool)
{
    return false;
}

bool hxManager::SaveLayout(const std::string&)
{
    return false;
}
