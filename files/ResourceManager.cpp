/*
 * Holds the application pointer it is given, without owning it.
 */
#include "files/ResourceManager.h"

namespace Fw {

ResourceManager::ResourceManager(AppBase* app) : m_app(app) {}

ResourceManager::~ResourceManager() = default;

} // namespace Fw
