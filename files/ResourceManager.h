#pragma once
// The framework's catalogue of named images, sounds and fonts read from XML resource
// descriptions, loaded group by group and handed out by id.
#include <exception>
#include <string>

namespace Fw {

class AppBase;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string what) : m_what(std::move(what)) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

class ResourceManager {
public:
    explicit ResourceManager(AppBase* app);
    virtual ~ResourceManager();

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

private:
    AppBase* m_app;
};

} // namespace Fw
