#pragma once
// XML documents of the game (layouts, animations, save games, profiles) on TinyXML, read
// through the file index so that files packed in group archives load like loose files,
// and written so that the index sees the new contents at once. Plus the attribute
// shortcuts the scenes use and a few small platform helpers.
#include <memory>
#include <string>

#include <tinyxml.h>

struct GrpFile;

// Opens an indexed file (an absolute path under the base folder is made relative) and
// makes sure its bytes are in memory; null when it is not in the index.
GrpFile* TiXmlOpenIndexed(const std::string& name);
// Parses the document from an open indexed file. An empty file gives false with the
// library's document-empty error.
bool LoadXmlFromGrpFile(TiXmlDocument& doc, GrpFile* file);
// Parses text held in memory the way files are parsed (line ends normalised; a damaged
// text is never read past its end). False when the text is empty, not well formed or nested
// deeper than Fw::kMaxXmlDepth (logged).
bool ParseXmlText(TiXmlDocument& doc, const std::string& text);
// The deepest element nesting below a node, walked without recursion.
int XmlTreeDepth(const TiXmlNode* node);
// Loads by data name: through the file index, else as an operating-system file. The
// document's value becomes the name. False (and a logged reason) when the file is
// missing, empty or not well formed.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& name);
// The same, parsed at most twice per process for the same name and bytes: a document that
// every game start reads unchanged is kept from its second load on (a single start keeps
// nothing) and shared, never modified. A failure gives a fresh empty document carrying the
// error (logged), and is not kept.
std::shared_ptr<const TiXmlDocument> LoadKeptXmlFile(const std::string& name);
// Writes the document (through a temporary file renamed over the target) and registers
// the file with the file index when it lies under the base folder.
bool SaveXmlFile(const TiXmlDocument& doc, const std::string& name);
// The document exactly as the library prints it to a file.
std::string PrintXmlDocument(const TiXmlDocument& doc);

// Attribute shortcuts; a missing attribute leaves the target as it was (old saves keep defaults).
void ReadXmlIntAttribute(const TiXmlElement* element, const char* name, int* out);
void ReadXmlBoolAttribute(const TiXmlElement* element, const char* name, bool* out);
void ReadXmlFloatAttribute(const TiXmlElement* element, const char* name, float* out);
// At most the first 4096 bytes of the attribute, cut before a UTF-8 character, never inside one.
constexpr size_t kXmlStringAttributeMax = 4096;
void ReadXmlStringAttribute(const TiXmlElement* element, std::string* out, const char* name);
// Removes the first child element of that name; nothing when there is none.
void RemoveXmlChildElement(const char* name, TiXmlNode* node);

// Integer attribute read with decimal leading-digit semantics (0 when unreadable); false
// when the attribute is missing.
bool QueryXmlLeadingInt(const TiXmlElement* element, const char* name, int* out);

bool IsCtrlKeyDown();
// A heap copy (delete[]); null for null.
char* DuplicateString(const char* text);
// The program's folder, ending with the separator.
std::string GetModuleFolder();
// The C library's character-type locale from the user's language settings.
void SetCtypeLocaleFromUser();
// True when text is strictly longer than the suffix and ends with it.
bool EndsWith(const std::string& suffix, const std::string& text);
