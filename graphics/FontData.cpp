/*
 * Builds a font's glyph layers by executing the commands of a descriptor, or from a plain list of
 * character widths. Load runs the inherited parser, which calls HandleCommand for each command;
 * that finds the entry in kCommands, checks the element count and runs a handler on a CommandArgs.
 * Handlers change the font directly: layers owns the glyph layers, layerIndex finds them by
 * upper-case name, and defines holds named values for later commands. Once either loader has
 * succeeded, both refuse to run again.
 */
#include "graphics/FontData.h"

#include "graphics/GraphicsServices.h"
#include "base/Numeric.h"
#include "base/Utils.h"
#include "platform/StringCase.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Fw {

namespace {

std::string Upper(const std::string& s)
{
    return StringToUpper(s);
}

bool SameNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts are needed because tolower is undefined for negative char values.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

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
    // The two leading characters are skipped without a check: "0x20AC" gives 0x20AC, and a text of
    // just two characters gives 0. Only the low 16 bits are kept.
    std::string rest = text.substr(2 < text.size() ? 2 : text.size());
    code = unsigned(std::strtol(rest.c_str(), nullptr, 16)) & 0xFFFF;
    return true;
}

} // namespace

// Each character maps to itself until SetCharMap or the legacy loader changes it.
FontData::FontData()
{
    for (int i = 0; i < 256; ++i)
        charMap[i] = uint8_t(i);
}

// The index goes before the layers, so it never holds pointers to destroyed ones.
FontData::~FontData()
{
    defines.clear();
    layerIndex.clear();
    layers.clear();
}

// Replaces the base behaviour: the message goes to the graphics services and errorText is not set.
// Line and command text are added only while a command is being gathered or run, since the parser
// clears commandText afterwards.
bool FontData::Error(const std::string& message)
{
    std::string text = errorHeader + message;
    if (!commandText.empty())
        text += " on Line " + FormatString("%d:\r\n\r\n", commandLine) + commandText;
    GetGraphicsServices().ShowFatalError(application, text);
    return false;
}

bool FontData::Load(AppBase* app, const std::string& path)
{
    if (loaded)
        return false;
    // These fields must be set before parsing: LayerSetImage resolves image paths against
    // sourcePath, and Error uses the header and the application.
    application = app;
    commandText.clear();
    errorHeader = "Font Descriptor Error in " + path + "\r\n";
    sourcePath = path;
    loaded = ParseFile(path);
    return loaded;
}

// The file holds the space width and the ascent, then pairs of a character and its width. Glyphs
// lie side by side in the image: "A 10 B 12" puts A at x 0 and B at x 10, each as tall as the
// image.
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
    // If the two numbers do not read, the ascent stays at the image height. The space gets a width
    // but no image rectangle.
    if (std::fscanf(f, "%d %d", &spaceWidth, &ascent) == 2) {
        layer->glyphs[32].width = spaceWidth;
        layer->ascent = ascent;
    }
    int x = 0;
    for (;;) {
        char ch = 0;
        int width = 0;
        // The blank in the format skips white space, so a space cannot be listed as a character;
        // its width comes from the head of the file.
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
    // A letter without a width borrows the other case if that one has a width, so a font with
    // capitals only still shows "a" as "A". Both loops test the glyph widths and not the map, so
    // two letters never point at each other.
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
    // The pointer is taken before the move and stays valid, because moving the owner does not move
    // the layer.
    layerIndex[""] = layer.get();
    layers.push_back(std::move(layer));
    std::fclose(f);
    loaded = true;
    sourcePath = path;
    return true;
}

// An unknown name is reported here, while a list returns null without a message.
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

// A list gives four reals where 1.0 is full strength: (1, 0, 0, 1) becomes 255, 0, 0, 255. A
// single must be an integer itself, as the name of a define is not looked up here.
bool FontData::ParseColor(const DataElement& element, Color& out)
{
    if (element.isList) {
        std::vector<double> v;
        if (!ElementAsRealList(element, v) || v.size() != 4)
            return false;
        // Not clamped; past the int range a channel takes its end (a descriptor is data).
        out = Color(ToIntSaturated(v[0] * 255.0), ToIntSaturated(v[1] * 255.0), ToIntSaturated(v[2] * 255.0),
                    ToIntSaturated(v[3] * 255.0));
        return true;
    }
    int value = 0;
    if (!ParseInteger(static_cast<const SingleDataElement&>(element).text, value))
        return false;
    uint32_t argb = uint32_t(value);
    out = Color::FromARGB(argb);
    // A number with an empty top byte means an opaque colour: 16711680 (0xFF0000) becomes opaque
    // red. Full transparency can therefore be given only by a list.
    if ((argb >> 24) == 0)
        out.alpha = 255;
    return true;
}

namespace {

// The arguments of one command with the readers its handler uses. A reader that fails
// marks the command bad; Finish reports that once the handler has done what it could.
class CommandArgs {
public:
    // Holds references to the font and the command's elements, so it must not outlive the command.
    // Its readers do not check the index; they rely on HandleCommand having compared the element
    // count.
    CommandArgs(FontData& font, ListDataElement& command) : f(font), a(command.children) {}

    DataElement& operator[](size_t i) { return *a[i]; }
    // Gives the text as written, without resolving defines or stripping quotes, as is needed for a
    // name about to be defined.
    std::string Word(size_t i)
    {
        if (a[i]->isList) {
            bad = true;
            return {};
        }
        return static_cast<const SingleDataElement&>(*a[i]).text;
    }
    int Integer(size_t i)
    {
        int v = 0;
        if (a[i]->isList || !ParseInteger(static_cast<const SingleDataElement&>(*a[i]).text, v))
            bad = true;
        return v;
    }
    GlyphLayer* Layer(size_t i)
    {
        GlyphLayer* l = f.FindLayer(*a[i]);
        if (!l)
            bad = true;
        return l;
    }
    std::vector<std::string> Texts(size_t i)
    {
        std::vector<std::string> v;
        if (!f.ElementAsTextList(*a[i], v))
            bad = true;
        return v;
    }
    std::vector<int> Ints(size_t i)
    {
        std::vector<int> v;
        if (!f.ElementAsIntList(*a[i], v))
            bad = true;
        return v;
    }
    Color Colour(size_t i)
    {
        Color c;
        if (!f.ParseColor(*a[i], c))
            bad = true;
        return c;
    }
    bool Finish() { return bad ? f.Error("Invalid Paramater Type") : true; }
    // Two sequences that must match: a failed argument is reported before the sizes.
    bool Mismatch(size_t x, size_t y) const { return !bad && x != y; }

    FontData& f;
    std::vector<std::unique_ptr<DataElement>>& a;
    bool bad = false;
};

bool Define(CommandArgs& a)
{
    FontData& f = a.f;
    std::string n = a.Word(1);
    // A name that starts like a number or a string could never be looked up inside a list, so it
    // is refused.
    if (!a.bad && DescParser::IsLiteral(n))
        a.bad = true;
    if (a.bad)
        return a.Finish();
    // The old value goes first, so a list that uses its own name fails: "Define a (a, 1)" cannot
    // dereference a, even if a was defined before.
    f.defines.erase(Upper(n));
    if (a[2].isList) {
        auto value = std::make_unique<ListDataElement>();
        // Returns directly, because ExpandList has already reported its error.
        if (!f.ExpandList(static_cast<const ListDataElement&>(a[2]), *value))
            return false;
        f.SetDefine(n, std::move(value));
    } else {
        // A single word that names a define takes a copy of its value; any other word is stored as
        // it stands, whereas an unknown word in a list is an error.
        const DataElement* named = f.GetDefine(static_cast<const SingleDataElement&>(a[2]).text);
        f.SetDefine(n, named ? named->Clone() : a[2].Clone());
    }
    return true;
}

// Defines a list of rectangles side by side, one per width. With rect (0, 5, 0, 12) and widths (8,
// 6) it stores ((0, 5, 8, 12), (8, 5, 6, 12)). The third number of rect must be there but is not
// used.
bool CreateHorzSpanRectList(CommandArgs& a)
{
    std::string n = a.Word(1);
    std::vector<int> rect = a.Ints(2);
    std::vector<int> widths = a.Ints(3);
    if (rect.size() != 4)
        a.bad = true;
    if (a.bad)
        return a.Finish();
    auto list = std::make_unique<ListDataElement>();
    int64_t x = rect[0];
    for (int w : widths) {
        // A span that starts outside the integer range is a bad list, not a wrapped one.
        if (x < INT32_MIN || x > INT32_MAX) {
            a.bad = true;
            return a.Finish();
        }
        auto r = std::make_unique<ListDataElement>();
        for (int64_t v : {x, int64_t(rect[1]), int64_t(w), int64_t(rect[3])})
            r->children.push_back(std::make_unique<SingleDataElement>(std::to_string(v)));
        list->children.push_back(std::move(r));
        // x is 64-bit, so adding a width cannot overflow before the range check of the next round.
        x += w;
    }
    a.f.SetDefine(n, std::move(list));
    return true;
}

bool SetDefaultPointSize(CommandArgs& a)
{
    int v = a.Integer(1);
    if (!a.bad)
        a.f.defaultPointSize = v;
    return a.Finish();
}

bool SetCharMap(CommandArgs& a)
{
    auto from = a.Texts(1);
    auto to = a.Texts(2);
    if (a.Mismatch(from.size(), to.size()))
        return a.f.Error("List Size Mismatch");
    if (a.bad)
        return a.Finish();
    for (size_t i = 0; i < from.size(); ++i) {
        // A bad pair does not stop the loop: the other pairs are still applied, and Finish reports
        // the command afterwards.
        if (from[i].size() != 1 || to[i].size() != 1) {
            a.bad = true;
            continue;
        }
        a.f.charMap[static_cast<unsigned char>(from[i][0])] = static_cast<uint8_t>(to[i][0]);
    }
    return a.Finish();
}

// Serves both creating commands. With a source the new layer starts as a copy of it, otherwise it
// is an empty layer of this font; a name already in use is refused and never replaced.
bool MakeLayer(CommandArgs& a, bool fromSource)
{
    FontData& f = a.f;
    std::string n = a.Word(1);
    GlyphLayer* source = fromSource ? a.Layer(2) : nullptr;
    if (a.bad)
        return a.Finish();
    std::string key = Upper(n);
    if (f.layerIndex.count(key))
        return f.Error("Layer Already Exists");
    auto layer = source ? std::make_unique<GlyphLayer>(*source) : std::make_unique<GlyphLayer>(&f);
    f.layerIndex[key] = layer.get();
    f.layers.push_back(std::move(layer));
    return true;
}

bool CreateLayer(CommandArgs& a) { return MakeLayer(a, false); }
bool CreateLayerFrom(CommandArgs& a) { return MakeLayer(a, true); }

template <std::vector<std::string> GlyphLayer::*Tags>
bool AddLayerTags(CommandArgs& a)
{
    // Tags names the list to extend. Repeated commands add to it, and the tags are stored in upper
    // case.
    GlyphLayer* l = a.Layer(1);
    auto tags = a.Texts(2);
    if (a.bad)
        return a.Finish();
    for (const std::string& t : tags)
        (l->*Tags).push_back(Upper(t));
    return true;
}

bool LayerPointRange(CommandArgs& a)
{
    GlyphLayer* l = a.Layer(1);
    int lo = a.Integer(2), hi = a.Integer(3);
    if (a.bad)
        return a.Finish();
    l->minPointSize = lo;
    l->maxPointSize = hi;
    return true;
}

template <int GlyphLayer::*Field>
bool SetLayerInteger(CommandArgs& a)
{
    // Field names the member to set, so another integer setting of a layer needs only a row in
    // kCommands.
    GlyphLayer* l = a.Layer(1);
    int v = a.Integer(2);
    if (a.bad)
        return a.Finish();
    l->*Field = v;
    return true;
}

bool LayerSetDrawMode(CommandArgs& a)
{
    GlyphLayer* l = a.Layer(1);
    int v = a.Integer(2);
    if (v != 0 && v != 1)
        a.bad = true;
    if (a.bad)
        return a.Finish();
    l->drawMode = v;
    return true;
}

bool LayerSetImage(CommandArgs& a)
{
    FontData& f = a.f;
    GlyphLayer* l = a.Layer(1);
    std::string file;
    // The file name may be a word, a quoted string or a define holding one of these.
    if (!f.ElementAsText(a[2], file))
        a.bad = true;
    if (a.bad)
        return a.Finish();
    // A relative name is resolved from the folder of the descriptor, not from the working
    // directory.
    std::string path = ResolveRelativePath(GetFileFolder(f.sourcePath), file);
    SharedImageHandle handle;
    GetGraphicsServices().LoadFontImage(f.application, path, handle);
    // The old image is given up even if the new one did not load, so after a failure the layer has
    // no image.
    l->image.Release();
    l->image = std::move(handle);
    if (!l->GetImage())
        return f.Error("Failed to Load Image");
    return true;
}

template <Color GlyphLayer::*Field>
bool SetLayerColour(CommandArgs& a)
{
    GlyphLayer* l = a.Layer(1);
    Color c = a.Colour(2);
    if (a.bad)
        return a.Finish();
    l->*Field = c;
    return true;
}

bool LayerSetOffset(CommandArgs& a)
{
    GlyphLayer* l = a.Layer(1);
    auto v = a.Ints(2);
    if (v.size() != 2)
        a.bad = true;
    if (a.bad)
        return a.Finish();
    l->offsetX = v[0];
    l->offsetY = v[1];
    return true;
}

// Per-character values: widths and draw orders by character, kerning by character pair.
enum class CharValue { Width, Order, Kerning };

template <CharValue What>
bool SetCharValues(CommandArgs& a)
{
    GlyphLayer* l = a.Layer(1);
    auto chars = a.Texts(2);
    auto values = a.Ints(3);
    // The lists are paired by position, so a difference in length is refused before anything is
    // changed.
    if (a.Mismatch(chars.size(), values.size()))
        return a.f.Error("List Size Mismatch");
    if (a.bad)
        return a.Finish();
    for (size_t i = 0; i < chars.size(); ++i) {
        if constexpr (What == CharValue::Kerning) {
            // A kerning entry names two characters: for "AV" the value goes into the glyph of A at
            // the index of V. It is stored in 8 bits, so it must lie between -128 and 127.
            if (chars[i].size() != 2) {
                a.bad = true;
                continue;
            }
            l->glyphs[static_cast<unsigned char>(chars[i][0])].kerning[static_cast<unsigned char>(chars[i][1])] =
                int8_t(values[i]);
        } else {
            unsigned code = 0;
            // Widths accept 16-bit codes in hexadecimal form; draw orders accept single characters
            // only.
            if (!CharCode(chars[i], What == CharValue::Width, code)) {
                a.bad = true;
                continue;
            }
            GlyphInfo* g = l->Glyph(code, true);
            if (What == CharValue::Width)
                g->width = values[i];
            else
                g->order = values[i];
        }
    }
    return a.Finish();
}

// Per-character rectangles: the glyph's place in the layer image (a map) or its offset.
template <bool Map>
bool SetCharRects(CommandArgs& a)
{
    // As a map, each character takes a rectangle (x, y, width, height) and may be a 16-bit code;
    // as an offset it takes (x, y) and must be a single character.
    FontData& f = a.f;
    GlyphLayer* l = a.Layer(1);
    auto chars = a.Texts(2);
    ListDataElement rects;
    if (!f.ElementAsList(a[3], rects))
        a.bad = true;
    if (a.Mismatch(chars.size(), rects.children.size()))
        return f.Error("List Size Mismatch");
    if (a.bad)
        return a.Finish();
    Image* image = l->GetImage();
    // Rectangles are checked against the image size, so LayerSetImage must come before
    // LayerSetImageMap in a descriptor.
    if (Map && !image)
        return f.Error("Layer image not set");
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> v;
        unsigned code = 0;
        if (!f.ElementAsIntList(*rects.children[i], v) || !CharCode(chars[i], Map, code)) {
            a.bad = true;
            continue;
        }
        const size_t want = Map ? 4 : 2;
        const bool one = chars[i].size() == 1;
        // A single character needs exactly the wanted count of numbers; an entry in hexadecimal
        // form may carry more, and the extra ones are ignored.
        if ((one && v.size() != want) || (!one && v.size() < want)) {
            a.bad = true;
            continue;
        }
        if (!Map) {
            GlyphInfo* g = l->Glyph(code, true);
            g->offsetX = v[0];
            g->offsetY = v[1];
            continue;
        }
        // The sums are 64-bit so that large values cannot wrap past the test. In an image 100
        // wide, x 90 with width 10 just fits and width 11 is refused.
        int64_t right = int64_t(v[0]) + v[2], bottom = int64_t(v[1]) + v[3];
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || right > image->GetWidth() || bottom > image->GetHeight())
            return f.Error("Image rectangle out of bounds");
        l->Glyph(code, true)->imageRect = Rect(v[0], v[1], v[2], v[3]);
    }
    // The default height is the largest rectangle height plus vertical offset: 20 with offset 3
    // counts as 23. Offsets set by a later LayerSetCharOffsets do not update it, so the order of
    // the two commands matters.
    if (Map) {
        int h = 0;
        for (const GlyphInfo& g : l->glyphs)
            h = std::max(h, g.imageRect.height + g.offsetY);
        l->defaultHeight = h;
    }
    return a.Finish();
}

// The count must match exactly, since handlers index their arguments without a check: "Define name
// value" has 3 elements.
struct CommandInfo {
    const char* name;
    size_t elements; // including the name
    bool (*handler)(CommandArgs& args);
};

// Matched in this order, without regard to case.
const CommandInfo kCommands[] = {
    {"Define", 3, &Define},
    {"CreateHorzSpanRectList", 4, &CreateHorzSpanRectList},
    {"SetDefaultPointSize", 2, &SetDefaultPointSize},
    {"SetCharMap", 3, &SetCharMap},
    {"CreateLayer", 2, &CreateLayer},
    {"CreateLayerFrom", 3, &CreateLayerFrom},
    {"LayerRequireTags", 3, &AddLayerTags<&GlyphLayer::requiredTags>},
    {"LayerExcludeTags", 3, &AddLayerTags<&GlyphLayer::excludedTags>},
    {"LayerPointRange", 4, &LayerPointRange},
    {"LayerSetPointSize", 3, &SetLayerInteger<&GlyphLayer::pointSize>},
    {"LayerSetHeight", 3, &SetLayerInteger<&GlyphLayer::height>},
    {"LayerSetImage", 3, &LayerSetImage},
    {"LayerSetDrawMode", 3, &LayerSetDrawMode},
    {"LayerSetColorMult", 3, &SetLayerColour<&GlyphLayer::colorMult>},
    {"LayerSetColorAdd", 3, &SetLayerColour<&GlyphLayer::colorAdd>},
    {"LayerSetAscent", 3, &SetLayerInteger<&GlyphLayer::ascent>},
    {"LayerSetAscentPadding", 3, &SetLayerInteger<&GlyphLayer::ascentPadding>},
    {"LayerSetLineSpacingOffset", 3, &SetLayerInteger<&GlyphLayer::lineSpacingOffset>},
    {"LayerSetOffset", 3, &LayerSetOffset},
    {"LayerSetCharWidths", 4, &SetCharValues<CharValue::Width>},
    {"LayerSetSpacing", 3, &SetLayerInteger<&GlyphLayer::spacing>},
    {"LayerSetImageMap", 4, &SetCharRects<true>},
    {"LayerSetCharOffsets", 4, &SetCharRects<false>},
    {"LayerSetKerningPairs", 4, &SetCharValues<CharValue::Kerning>},
    {"LayerSetBaseOrder", 3, &SetLayerInteger<&GlyphLayer::baseOrder>},
    {"LayerSetCharOrders", 4, &SetCharValues<CharValue::Order>},
};

} // namespace

// Relies on ParseCommandText having refused an empty command and one that starts with a list;
// otherwise the cast of the first element would be wrong. A false result ends the whole parse.
bool FontData::HandleCommand(ListDataElement& command)
{
    const std::string& name = static_cast<const SingleDataElement&>(*command.children[0]).text;
    for (const CommandInfo& c : kCommands) {
        if (!SameNoCase(name, c.name))
            continue;
        if (command.children.size() != c.elements)
            return Error("Invalid Number of Parameters");
        CommandArgs args(*this, command);
        return c.handler(args);
    }
    return Error("Unknown Command");
}

} // namespace Fw
