#pragma once
// Layout files ("WidgetLayout"): the process-wide cache of parsed layout documents. The
// loading and saving operations are members of hxManager.
#include <map>
#include <memory>
#include <string>

class TiXmlDocument;

class hxLayoutCache {
public:
    // Made by hxInit, ended by hxShutdown; null in between.
    static hxLayoutCache* Get();
    static void Create();
    static void Destroy();

    // The document of a file name exactly as written (letter case and separators
    // matter), loaded on first use. A file that cannot be read is cached as an empty
    // document, which has no root.
    TiXmlDocument* GetDocument(const std::string& name);
    size_t Size() const { return m_documents.size(); }

private:
    std::map<std::string, std::unique_ptr<TiXmlDocument>> m_documents;
};

// Where particle presets come from.
constexpr const char* kParticleTailLayout = "screen\\particles\\tail\\layout.xml";
// The layout path given to widgets loaded one by one.
constexpr const char* kInventoryLayout = "screen\\inventory\\layout.xml";
