#include "graphics/FontData.h"

#include "app/AppBase.h"
#include "app/Utils.h"
#include "files/StringToUpper.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Fw {

namespace {

std::mutex gHookMutex;
FontData::ErrorHandler gErrorHandler;
FontData::ImageLoader gImageLoader;

std::string Upper(const std::string& s)
{
    return StringToUpper(s);
}

bool SameNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void DefaultErrorHandler(AppBase* app, const std::string& message)
{
    if (app)
        app->ShowFatalError(message);
}

void DefaultImageLoader(FontData& data, const std::string& path, SharedImageHandle& handle)
{
    if (!data.application)
        return;
    bool isNew = false;
    SharedImageHandle h = data.application->GetSharedImage(path, "", &isNew);
    if (isNew && h.GetImage())
        h.GetImage()->ConvertToPalette();
    handle.Release();
    handle = std::move(h);
}

enum class Cmd {
    Define,
    CreateHorzSpanRectList,
    SetDefaultPointSize,
    SetCharMap,
    CreateLayer,
    CreateLayerFrom,
    LayerRequireTags,
    LayerExcludeTags,
    LayerPointRange,
    LayerSetPointSize,
    LayerSetHeight,
    LayerSetImage,
    LayerSetDrawMode,
    LayerSetColorMult,
    LayerSetColorAdd,
    LayerSetAscent,
    LayerSetAscentPadding,
    LayerSetLineSpacingOffset,
    LayerSetOffset,
    LayerSetCharWidths,
    LayerSetSpacing,
    LayerSetImageMap,
    LayerSetCharOffsets,
    LayerSetKerningPairs,
    LayerSetBaseOrder,
    LayerSetCharOrders,
};

struct CommandInfo {
    const char* name;
    Cmd cmd;
    size_t elements;
};

// Matched in this order, without regard to case; the element count includes the name.
const CommandInfo kCommands[] = {
    {"Define", Cmd::Define, 3},
    {"CreateHorzSpanRectList", Cmd::CreateHorzSpanRectList, 4},
    {"SetDefaultPointSize", Cmd::SetDefaultPointSize, 2},
    {"SetCharMap", Cmd::SetCharMap, 3},
    {"CreateLayer", Cmd::CreateLayer, 2},
    {"CreateLayerFrom", Cmd::CreateLayerFrom, 3},
    {"LayerRequireTags", Cmd::LayerRequireTags, 3},
    {"LayerExcludeTags", Cmd::LayerExcludeTags, 3},
    {"LayerPointRange", Cmd::LayerPointRange, 4},
    {"LayerSetPointSize", Cmd::LayerSetPointSize, 3},
    {"LayerSetHeight", Cmd::LayerSetHeight, 3},
    {"LayerSetImage", Cmd::LayerSetImage, 3},
    {"LayerSetDrawMode", Cmd::LayerSetDrawMode, 3},
    {"LayerSetColorMult", Cmd::LayerSetColorMult, 3},
    {"LayerSetColorAdd", Cmd::LayerSetColorAdd, 3},
    {"LayerSetAscent", Cmd::LayerSetAscent, 3},
    {"LayerSetAscentPadding", Cmd::LayerSetAscentPadding, 3},
    {"LayerSetLineSpacingOffset", Cmd::LayerSetLineSpacingOffset, 3},
    {"LayerSetOffset", Cmd::LayerSetOffset, 3},
    {"LayerSetCharWidths", Cmd::LayerSetCharWidths, 4},
    {"LayerSetSpacing", Cmd::LayerSetSpacing, 3},
    {"LayerSetImageMap", Cmd::LayerSetImageMap, 4},
    {"LayerSetCharOffsets", Cmd::LayerSetCharOffsets, 4},
    {"LayerSetKerningPairs", Cmd::LayerSetKerningPairs, 4},
    {"LayerSetBaseOrder", Cmd::LayerSetBaseOrder, 3},
    {"LayerSetCharOrders", Cmd::LayerSetCharOrders, 4},
};

// A character entry: one character is its byte; a longer text is a 16-bit code written
// in hexadecimal after two leading characters. An empty entry has no code.
bool CharCode(const std::string& text, bool allowWide, unsigned& code)
{
    if (text.size() == 1) {
        code = static_cast<unsigned char>(text[0]);
        return true;
    }
    if (!allowWide || text.empty())
        return false;
    std::string rest = text.substr(2 < text.size() ? 2 : text.size());
    code = unsigned(std::strtol(rest.c_str(), nullptr, 16)) & 0xFFFF;
    return true;
}

} // namespace

FontData::ErrorHandler FontData::SetErrorHandler(ErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    ErrorHandler prev = std::move(gErrorHandler);
    gErrorHandler = std::move(handler);
    return prev;
}

FontData::ImageLoader FontData::SetImageLoader(ImageLoader loader)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    ImageLoader prev = std::move(gImageLoader);
    gImageLoader = std::move(loader);
    return prev;
}

FontData::FontData()
{
    for (int i = 0; i < 256; ++i)
        charMap[i] = uint8_t(i);
}

FontData::~FontData()
{
    defines.clear();
    layerIndex.clear();
    layers.clear();
}

bool FontData::Error(const std::string& message)
{
    std::string text = errorHeader + message;
    if (!commandText.empty())
        text += " on Line " + FormatString("%d:\r\n\r\n", commandLine) + commandText;
    ErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        handler = gErrorHandler;
    }
    if (handler)
        handler(application, text);
    else
        DefaultErrorHandler(application, text);
    return false;
}

bool FontData::Load(AppBase* app, const std::string& path)
{
    if (loaded)
        return false;
    application = app;
    commandText.clear();
    errorHeader = "Font Descriptor Error in " + path + "\r\n";
    sourcePath = path;
    loaded = ParseFile(path);
    return loaded;
}

bool FontData::LoadLegacyWidths(DDImage* image, const std::string& path)
{
    if (loaded)
        return false;
    std::FILE* f = std::fopen(NativePath(path).c_str(), "r");
    if (!f)
        return false;
    auto layer = std::make_unique<GlyphLayer>(this);
    layer->image.ownsUnshared = false;
    layer->image.SetUnsharedImage(image);
    int imageHeight = image ? image->GetHeight() : 0;
    layer->defaultHeight = imageHeight;
    layer->ascent = imageHeight;
    int spaceWidth = 0, ascent = 0;
    if (std::fscanf(f, "%d %d", &spaceWidth, &ascent) == 2) {
        layer->glyphs[32].width = spaceWidth;
        layer->ascent = ascent;
    }
    int x = 0;
    for (;;) {
        char ch = 0;
        int width = 0;
        if (std::fscanf(f, " %c", &ch) != 1)
            break;
        // A width that does not read, or a negative one, ends the list: glyphs must
        // stay inside the strip.
        if (std::fscanf(f, "%d", &width) != 1 || width < 0)
            break;
        GlyphInfo& g = layer->glyphs[static_cast<unsigned char>(ch)];
        g.imageRect = Rect(x, 0, width, imageHeight);
        g.width = width;
        x += width;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        int lower = c - 'A' + 'a';
        if (layer->glyphs[size_t(c)].width == 0 && layer->glyphs[size_t(lower)].width != 0)
            charMap[c] = uint8_t(lower);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        int upper = c - 'a' + 'A';
        if (layer->glyphs[size_t(c)].width == 0 && layer->glyphs[size_t(upper)].width != 0)
            charMap[c] = uint8_t(upper);
    }
    layerIndex[""] = layer.get();
    layers.push_back(std::move(layer));
    std::fclose(f);
    loaded = true;
    sourcePath = path;
    return true;
}

GlyphLayer* FontData::FindLayer(const DataElement& element)
{
    if (element.isList)
        return nullptr;
    auto it = layerIndex.find(Upper(static_cast<const SingleDataElement&>(element).text));
    if (it == layerIndex.end()) {
        Error("Undefined Layer");
        return nullptr;
    }
    return it->second;
}

bool FontData::ParseColor(const DataElement& element, Color& out)
{
    if (element.isList) {
        std::vector<double> v;
        if (!ElementAsRealList(element, v) || v.size() != 4)
            return false;
        out = Color(int(v[0] * 255.0), int(v[1] * 255.0), int(v[2] * 255.0), int(v[3] * 255.0));
        return true;
    }
    int value = 0;
    if (!ParseInteger(static_cast<const SingleDataElement&>(element).text, value))
        return false;
    uint32_t argb = uint32_t(value);
    out = Color::FromARGB(argb);
    if ((argb >> 24) == 0)
        out.alpha = 255;
    return true;
}

bool FontData::HandleCommand(ListDataElement& command)
{
    auto& a = command.children;
    const std::string& name = static_cast<const SingleDataElement&>(*a[0]).text;
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (SameNoCase(name, c.name)) {
            info = &c;
            break;
        }
    if (!info)
        return Error("Unknown Command");
    if (a.size() != info->elements)
        return Error("Invalid Number of Parameters");

    bool bad = false;
    auto word = [&](size_t i) -> std::string {
        if (a[i]->isList) {
            bad = true;
            return {};
        }
        return static_cast<const SingleDataElement&>(*a[i]).text;
    };
    auto integer = [&](size_t i) -> int {
        int v = 0;
        if (a[i]->isList || !ParseInteger(static_cast<const SingleDataElement&>(*a[i]).text, v))
            bad = true;
        return v;
    };
    auto layerArg = [&](size_t i) -> GlyphLayer* {
        GlyphLayer* l = FindLayer(*a[i]);
        if (!l)
            bad = true;
        return l;
    };
    auto texts = [&](size_t i) {
        std::vector<std::string> v;
        if (!ElementAsTextList(*a[i], v))
            bad = true;
        return v;
    };
    auto ints = [&](size_t i) {
        std::vector<int> v;
        if (!ElementAsIntList(*a[i], v))
            bad = true;
        return v;
    };
    auto colour = [&](size_t i) {
        Color c;
        if (!ParseColor(*a[i], c))
            bad = true;
        return c;
    };
    auto finish = [&]() { return bad ? Error("Invalid Paramater Type") : true; };
    // Two sequences that must match: a failed argument is reported before the sizes.
    auto mismatch = [&](size_t x, size_t y) { return !bad && x != y; };

    switch (info->cmd) {
    case Cmd::Define: {
        std::string n = word(1);
        if (!bad && IsLiteral(n))
            bad = true;
        if (bad)
            return finish();
        defines.erase(Upper(n));
        if (a[2]->isList) {
            auto value = std::make_unique<ListDataElement>();
            if (!ExpandList(static_cast<const ListDataElement&>(*a[2]), *value))
                return false;
            SetDefine(n, std::move(value));
        } else {
            const DataElement* named = GetDefine(static_cast<const SingleDataElement&>(*a[2]).text);
            SetDefine(n, named ? named->Clone() : a[2]->Clone());
        }
        return true;
    }
    case Cmd::CreateHorzSpanRectList: {
        std::string n = word(1);
        std::vector<int> rect = ints(2);
        std::vector<int> widths = ints(3);
        if (rect.size() != 4)
            bad = true;
        if (bad)
            return finish();
        auto list = std::make_unique<ListDataElement>();
        int64_t x = rect[0];
        for (int w : widths) {
            // A span that starts outside the integer range is a bad list, not a wrapped one.
            if (x < INT32_MIN || x > INT32_MAX) {
                bad = true;
                return finish();
            }
            auto r = std::make_unique<ListDataElement>();
            for (int64_t v : {x, int64_t(rect[1]), int64_t(w), int64_t(rect[3])})
                r->children.push_back(std::make_unique<SingleDataElement>(std::to_string(v)));
            list->children.push_back(std::move(r));
            x += w;
        }
        SetDefine(n, std::move(list));
        return true;
    }
    case Cmd::SetDefaultPointSize: {
        int v = integer(1);
        if (!bad)
            defaultPointSize = v;
        return finish();
    }
    case Cmd::SetCharMap: {
        auto from = texts(1);
        auto to = texts(2);
        if (mismatch(from.size(), to.size()))
            return Error("List Size Mismatch");
        if (bad)
            return finish();
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i].size() != 1 || to[i].size() != 1) {
                bad = true;
                continue;
            }
            charMap[static_cast<unsigned char>(from[i][0])] = static_cast<uint8_t>(to[i][0]);
        }
        return finish();
    }
    case Cmd::CreateLayer:
    case Cmd::CreateLayerFrom: {
        std::string n = word(1);
        GlyphLayer* source = info->cmd == Cmd::CreateLayerFrom ? layerArg(2) : nullptr;
        if (bad)
            return finish();
        std::string key = Upper(n);
        if (layerIndex.count(key))
            return Error("Layer Already Exists");
        auto layer = source ? std::make_unique<GlyphLayer>(*source) : std::make_unique<GlyphLayer>(this);
        layerIndex[key] = layer.get();
        layers.push_back(std::move(layer));
        return true;
    }
    case Cmd::LayerRequireTags:
    case Cmd::LayerExcludeTags: {
        GlyphLayer* l = layerArg(1);
        auto tags = texts(2);
        if (bad)
            return finish();
        auto& target = info->cmd == Cmd::LayerRequireTags ? l->requiredTags : l->excludedTags;
        for (const std::string& t : tags)
            target.push_back(Upper(t));
        return true;
    }
    case Cmd::LayerPointRange: {
        GlyphLayer* l = layerArg(1);
        int lo = integer(2), hi = integer(3);
        if (bad)
            return finish();
        l->minPointSize = lo;
        l->maxPointSize = hi;
        return true;
    }
    case Cmd::LayerSetPointSize:
    case Cmd::LayerSetHeight:
    case Cmd::LayerSetAscent:
    case Cmd::LayerSetAscentPadding:
    case Cmd::LayerSetLineSpacingOffset:
    case Cmd::LayerSetSpacing:
    case Cmd::LayerSetBaseOrder:
    case Cmd::LayerSetDrawMode: {
        GlyphLayer* l = layerArg(1);
        int v = integer(2);
        if (info->cmd == Cmd::LayerSetDrawMode && v != 0 && v != 1)
            bad = true;
        if (bad)
            return finish();
        switch (info->cmd) {
        case Cmd::LayerSetPointSize: l->pointSize = v; break;
        case Cmd::LayerSetHeight: l->height = v; break;
        case Cmd::LayerSetAscent: l->ascent = v; break;
        case Cmd::LayerSetAscentPadding: l->ascentPadding = v; break;
        case Cmd::LayerSetLineSpacingOffset: l->lineSpacingOffset = v; break;
        case Cmd::LayerSetSpacing: l->spacing = v; break;
        case Cmd::LayerSetBaseOrder: l->baseOrder = v; break;
        default: l->drawMode = v; break;
        }
        return true;
    }
    case Cmd::LayerSetImage: {
        GlyphLayer* l = layerArg(1);
        std::string file;
        if (!ElementAsText(*a[2], file))
            bad = true;
        if (bad)
            return finish();
        std::string path = ResolveRelativePath(GetFileFolder(sourcePath), file);
        ImageLoader loader;
        {
            std::lock_guard<std::mutex> lock(gHookMutex);
            loader = gImageLoader;
        }
        SharedImageHandle handle;
        if (loader)
            loader(*this, path, handle);
        else
            DefaultImageLoader(*this, path, handle);
        l->image.Release();
        l->image = std::move(handle);
        if (!l->GetImage())
            return Error("Failed to Load Image");
        return true;
    }
    case Cmd::LayerSetColorMult:
    case Cmd::LayerSetColorAdd: {
        GlyphLayer* l = layerArg(1);
        Color c = colour(2);
        if (bad)
            return finish();
        (info->cmd == Cmd::LayerSetColorMult ? l->colorMult : l->colorAdd) = c;
        return true;
    }
    case Cmd::LayerSetOffset: {
        GlyphLayer* l = layerArg(1);
        auto v = ints(2);
        if (v.size() != 2)
            bad = true;
        if (bad)
            return finish();
        l->offsetX = v[0];
        l->offsetY = v[1];
        return true;
    }
    case Cmd::LayerSetCharWidths:
    case Cmd::LayerSetCharOrders:
    case Cmd::LayerSetKerningPairs: {
        GlyphLayer* l = layerArg(1);
        auto chars = texts(2);
        auto values = ints(3);
        if (mismatch(chars.size(), values.size()))
            return Error("List Size Mismatch");
        if (bad)
            return finish();
        for (size_t i = 0; i < chars.size(); ++i) {
            if (info->cmd == Cmd::LayerSetKerningPairs) {
                if (chars[i].size() != 2) {
                    bad = true;
                    continue;
                }
                l->glyphs[static_cast<unsigned char>(chars[i][0])].kerning[static_cast<unsigned char>(chars[i][1])] =
                    int8_t(values[i]);
                continue;
            }
            unsigned code = 0;
            if (!CharCode(chars[i], info->cmd == Cmd::LayerSetCharWidths, code)) {
                bad = true;
                continue;
            }
            GlyphInfo* g = l->Glyph(code, true);
            if (info->cmd == Cmd::LayerSetCharWidths)
                g->width = values[i];
            else
                g->order = values[i];
        }
        return finish();
    }
    case Cmd::LayerSetImageMap:
    case Cmd::LayerSetCharOffsets: {
        bool map = info->cmd == Cmd::LayerSetImageMap;
        GlyphLayer* l = layerArg(1);
        auto chars = texts(2);
        ListDataElement rects;
        if (!ElementAsList(*a[3], rects))
            bad = true;
        if (mismatch(chars.size(), rects.children.size()))
            return Error("List Size Mismatch");
        if (bad)
            return finish();
        Image* image = l->GetImage();
        if (map && !image)
            return Error("Layer image not set");
        for (size_t i = 0; i < chars.size(); ++i) {
            std::vector<int> v;
            unsigned code = 0;
            if (!ElementAsIntList(*rects.children[i], v) || !CharCode(chars[i], map, code)) {
                bad = true;
                continue;
            }
            size_t want = map ? 4 : 2;
            bool one = chars[i].size() == 1;
            if ((one && v.size() != want) || (!one && v.size() < want)) {
                bad = true;
                continue;
            }
            if (!map) {
                GlyphInfo* g = l->Glyph(code, true);
                g->offsetX = v[0];
                g->offsetY = v[1];
                continue;
            }
            int64_t right = int64_t(v[0]) + v[2], bottom = int64_t(v[1]) + v[3];
            if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || right > image->GetWidth() ||
                bottom > image->GetHeight())
                return Error("Image rectangle out of bounds");
            l->Glyph(code, true)->imageRect = Rect(v[0], v[1], v[2], v[3]);
        }
        if (map) {
            int h = 0;
            for (const GlyphInfo& g : l->glyphs)
                h = std::max(h, g.imageRect.height + g.offsetY);
            l->defaultHeight = h;
        }
        return finish();
    }
    }
    return Error("Unknown Command");
}

} // namespace Fw
