#pragma once
// Layout files ("WidgetLayout"): the process-wide cache of parsed layout documents. The
// loading and saving operations are members of hxManager.
#include <cstddef>
#include <cstdint>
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
    // document, which has no root. The caller's reference keeps the document alive while
    // it walks it, even when the cache lets it go meanwhile.
    std::shared_ptr<const TiXmlDocument> GetDocument(const std::string& name);
    size_t Size() const { return m_documents.size(); }
    // Bytes of layout text the kept documents were parsed from.
    size_t TextBytes() const { return m_textBytes; }

    // A story's layouts parse to some tens of megabytes: only the recently used ones are
    // kept, within this much of their text (a scene's layout is read again on its next
    // visit when it has been let go).
    static constexpr size_t kBudgetTextBytes = 2u << 20;

private:
    struct Entry {
        std::shared_ptr<const TiXmlDocument> document;
        size_t textBytes = 0;
        uint64_t lastUse = 0;
    };
    void Trim(const std::string& keep);

    std::map<std::string, Entry> m_documents;
    size_t m_textBytes = 0;
    uint64_t m_useCounter = 0;
};

// Where particle presets come from.
constexpr const char* kParticleTailLayout = "screen\\particles\\tail\\layout.xml";
// The layout path given to widgets loaded one by one.
constexpr const char* kInventoryLayout = "screen\\inventory\\layout.xml";
