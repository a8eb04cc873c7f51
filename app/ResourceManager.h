#pragma once
// The framework's catalogue of named images, sounds and fonts read from XML resource
// descriptions: records grouped by name, loaded group by group (one record per step, so a
// loading screen can show progress) and handed out by id.
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/SharedImageHandle.h"
#include "graphics/CelAnimation.h"

namespace Fw {

class AppBase;
class DDImage;
class Font;
class XmlItem;
class XmlPullParser;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string what) : m_what(std::move(what)) {}
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

class ResourceManager {
public:
    enum ResType { ResImage = 0, ResSound = 1, ResFont = 2 };

    class BaseRes {
    public:
        virtual ~BaseRes() = default;
        virtual void DeleteResource() {}

        int type = ResImage;
        std::string id;
        std::string group;
        std::string path;
        std::map<std::string, std::string> attributes;
        bool program = false; // "!program": supplied by the program, not loaded from a file
    };

    class ImageRes : public BaseRes {
    public:
        ImageRes() { type = ResImage; }
        void DeleteResource() override { image.Release(); }
        bool HasImage() const { return image.GetImage() != nullptr; }

        SharedImageHandle image;
        std::string alphaImagePath;
        std::string alphaGridPath;
        std::string variant;
        bool findAlpha = true;
        bool palettise = true;
        bool a4r4g4b4 = false;
        bool ddSurface = false;
        bool a8r8g8b8 = false;
        bool purgeBits = false;
        bool minSubdivide = false;
        int rows = 1;
        int cols = 1;
        uint32_t alphaColor = 0xFFFFFF;
        CelAnimation animation;
    };

    class SoundRes : public BaseRes {
    public:
        SoundRes() { type = ResSound; }
        void DeleteResource() override { soundId = -1; }

        int soundId = -1;
        double volume = -1.0;
        int pan = 0;
    };

    class FontRes : public BaseRes {
    public:
        FontRes() { type = ResFont; }
        ~FontRes() override;
        void DeleteResource() override;

        Font* font = nullptr;     // owned
        DDImage* image = nullptr; // owned; the strip of an image font given an "image"
        std::string imagePath;
        std::string tags;
        bool sysFont = false;
        int pointSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool shadow = false;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::vector<BaseRes*>;

    explicit ResourceManager(AppBase* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Where the description is read from and which group its resource elements belong to.
    void SetParser(XmlPullParser* parser) { m_parser = parser; }
    void SetCurrentGroup(const std::string& group);

    virtual bool ParseResourceAttributes(XmlItem& item, BaseRes* res, ResMap& map);
    virtual bool ReadSoundEntry(XmlItem& item);
    virtual bool ReadImageEntry(XmlItem& item);
    virtual bool ReadFontEntry(XmlItem& item);
    virtual bool ReadDefaultsEntry(XmlItem& item);
    // Reads resource elements up to the end item of the current section.
    virtual bool ReadResourceSection();
    virtual void UnloadGroup(const std::string& group);
    virtual void UnloadMap(ResMap& map, const std::string& group);
    virtual bool LoadImageResource(ImageRes* res);
    virtual bool LoadFontResource(FontRes* res);
    virtual bool LoadSoundResource(SoundRes* res);
    virtual bool LoadPendingResource();
    virtual void OnResourceLoaded(BaseRes*) {}
    virtual void BeginGroupLoad(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    virtual SharedImageHandle GetImageOrThrow(const std::string& id);
    virtual int GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);

    // Records the first error only (with line and file while a parser is set); always false.
    bool SetError(const std::string& text);
    const std::string& GetErrorText() const { return m_error; }
    bool HadError() const { return m_hasFailed; }
    bool IsGroupLoaded(const std::string& group) const { return m_loadedGroups.count(group) != 0; }
    const ResList& GetGroupList(const std::string& group) { return m_groups[group]; }

    bool allowMissingProgramResources = false;
    bool allowRedefinition = false;

protected:
    AppBase* m_app;
    ResMap m_imageMap;
    ResMap m_soundMap;
    ResMap m_fontMap;
    std::map<std::string, ResList> m_groups;
    std::set<std::string> m_loadedGroups;
    XmlPullParser* m_parser = nullptr;
    std::string m_error;
    bool m_hasFailed = false;
    std::string m_currentGroup;
    std::string m_defaultPath;
    std::string m_defaultIdPrefix;
    ResList* m_currentList = nullptr;
    size_t m_nextRecord = 0;
    bool m_hadAlreadyDefinedError = false;

private:
    void ClearError();
    template <typename Res>
    Res* ReadEntry(XmlItem& item, ResMap& map);
};

} // namespace Fw
