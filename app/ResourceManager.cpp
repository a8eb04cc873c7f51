/*
 * Turns resource descriptions into records for images, sounds and fonts, and loads those records
 * group by group. ReadResourceSection pulls elements from the parser and passes each to a reader,
 * which enters a resource in the map of its kind and in the list of the current group. LoadGroup
 * then walks that list through LoadPendingResource, and the OrThrow getters hand out what has been
 * loaded. Failures go through SetError, which keeps the first message and stops further loading
 * until ClearError. The maps own the records, while the group lists only point to them.
 */
#include "app/ResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/AppBase.h"
#include "base/Utils.h"
#include "files/ImageLib.h"
#include "files/XmlItem.h"
#include "files/XmlPullParser.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"

namespace Fw {

namespace {

// The blue byte of each alpha pixel becomes the alpha of the target pixel.
void CopyBlueToAlpha(uint32_t* dst, int dstPitch, const uint32_t* src, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The target may be wider than the source, as when one grid cell is written, so its
            // rows are stepped by dstPitch and those of the source by w.
            uint32_t& d = dst[static_cast<size_t>(y) * dstPitch + x];
            // The shift pushes out all but the lowest byte: 0x00112233 becomes an alpha of 0x33.
            d = (d & 0x00FFFFFFu) | (src[static_cast<size_t>(y) * w + x] << 24);
        }
}

bool Has(const XmlItem& item, const char* name)
{
    return item.attributes.count(name) != 0;
}

std::string Get(const XmlItem& item, const char* name)
{
    auto it = item.attributes.find(name);
    return it == item.attributes.end() ? std::string() : it->second;
}

int GetInt(const XmlItem& item, const char* name, int fallback)
{
    // The value starts as the fallback because sscanf leaves it alone when the text does not begin
    // with a number.
    int v = fallback;
    if (Has(item, name))
        std::sscanf(Get(item, name).c_str(), "%d", &v);
    return v;
}

std::vector<int> GetIntList(const XmlItem& item, const char* name)
{
    std::vector<int> out;
    const std::string text = Get(item, name);
    for (size_t pos = 0; pos < text.size();) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            comma = text.size();
        // A part that is not a number counts as 0, so later entries keep their positions: "10,,20"
        // gives 10, 0, 20. A comma at the end adds nothing.
        int v = 0;
        std::sscanf(text.substr(pos, comma - pos).c_str(), "%d", &v);
        out.push_back(v);
        pos = comma + 1;
    }
    return out;
}

std::string WithoutTrailingSlash(std::string s)
{
    if (!s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

} // namespace

ResourceManager::FontRes::~FontRes()
{
    DeleteResource();
}

void ResourceManager::FontRes::DeleteResource()
{
    // The font goes before the image because an ImageFont is built on that image. Clearing the
    // pointers allows repeated calls, which do happen: the manager calls this and then deletes the
    // record, whose destructor calls it again.
    delete font;
    font = nullptr;
    delete image;
    image = nullptr;
}

ResourceManager::ResourceManager(AppBase* app) : m_app(app) {}

ResourceManager::~ResourceManager()
{
    // Records are freed through the maps alone, since the group lists hold the same pointers and
    // would free them a second time.
    for (ResMap* map : {&m_imageMap, &m_soundMap, &m_fontMap})
        for (auto& [id, res] : *map) {
            res->DeleteResource();
            delete res;
        }
}

void ResourceManager::SetCurrentGroup(const std::string& group)
{
    m_currentGroup = group;
    // An unknown group gets an empty list here, so loading it succeeds with nothing to do.
    m_currentList = &m_groups[group];
}

void ResourceManager::ClearError()
{
    m_error.clear();
    m_hasFailed = false;
}

bool ResourceManager::SetError(const std::string& text)
{
    // Only the first error since ClearError is kept, so a later failure cannot hide its cause. The
    // result is false in either case, which lets callers write return SetError(...).
    if (m_hasFailed)
        return false;
    m_hasFailed = true;
    m_error = text;
    if (m_parser) {
        if (m_parser->GetLineNumber() > 0)
            m_error += " on Line " + std::to_string(m_parser->GetLineNumber());
        if (!m_parser->GetFileName().empty())
            m_error += " in File '" + m_parser->GetFileName() + "'";
    }
    return false;
}

bool ResourceManager::ParseResourceAttributes(XmlItem& item, BaseRes* res, ResMap& map)
{
    // The flag lets ReadEntry tell a repeated id, which may be allowed, from a missing path, which
    // is not.
    m_hadAlreadyDefinedError = false;
    std::string path = Get(item, "path");
    if (path.empty())
        return SetError("No path specified.");
    res->attributes = item.attributes;
    res->program = false;
    // A path that begins with '!' is a marker and gets no default folder. "!program" makes the
    // loader skip the record, and the forms "!sys:" and "!ref:" are handled with the fonts.
    if (path[0] == '!') {
        if (path == "!program")
            res->program = true;
    } else {
        path = m_defaultPath + path;
    }
    res->path = path;
    // The default prefix goes before an id from the attribute as well as before one taken from the
    // path.
    const std::string id = m_defaultIdPrefix + (Has(item, "id") ? Get(item, "id") : GetFileNameNoExt(path));
    res->group = m_currentGroup;
    res->id = id;
    // emplace does not replace an entry. For a repeated id the first record stays, and the new one
    // enters neither the map nor the list, so it still belongs to ReadEntry.
    if (map.emplace(id, res).second) {
        // Entries may be read before a group has been chosen, so the list is fetched on first
        // need.
        if (!m_currentList)
            SetCurrentGroup(m_currentGroup);
        m_currentList->push_back(res);
        return true;
    }
    m_hadAlreadyDefinedError = true;
    return SetError("Resource already defined.");
}

template <typename Res>
Res* ResourceManager::ReadEntry(XmlItem& item, ResMap& map)
{
    Res* res = new Res;
    if (ParseResourceAttributes(item, res, map))
        return res;
    // The new record was not registered when parsing failed, so it can be deleted here without
    // leaving a pointer behind.
    if (!(m_hadAlreadyDefinedError && allowRedefinition)) {
        delete res;
        return nullptr;
    }
    ClearError();
    // The cast relies on each map holding one kind of record only. The existing record keeps its
    // group and its place in that group's list, takes the new path and attributes, and gets the
    // remaining settings from the caller.
    auto* existing = static_cast<Res*>(map[res->id]);
    existing->path = res->path;
    existing->attributes = res->attributes;
    delete res;
    return existing;
}

bool ResourceManager::ReadSoundEntry(XmlItem& item)
{
    auto* res = ReadEntry<SoundRes>(item, m_soundMap);
    if (!res)
        return false;
    if (Has(item, "volume"))
        std::sscanf(Get(item, "volume").c_str(), "%lf", &res->volume);
    if (Has(item, "pan"))
        std::sscanf(Get(item, "pan").c_str(), "%d", &res->pan);
    return true;
}

bool ResourceManager::ReadImageEntry(XmlItem& item)
{
    auto* res = ReadEntry<ImageRes>(item, m_imageMap);
    if (!res)
        return false;
    // Only the presence of these attributes counts and their value is ignored, so nopal="false"
    // still switches the palette off. Palette and alpha search are on unless an attribute turns
    // them off; the other options are off unless named.
    res->palettise = !Has(item, "nopal");
    res->a4r4g4b4 = Has(item, "a4r4g4b4");
    res->ddSurface = Has(item, "ddsurface");
    res->a8r8g8b8 = Has(item, "a8r8g8b8");
    res->minSubdivide = Has(item, "minsubdivide");
    res->findAlpha = !Has(item, "noalpha");
    // The display mode at reading time decides between nobits3d and nobits2d. Without an
    // application or a display, the 2D attribute applies.
    const bool has3D = m_app && m_app->display && m_app->display->Is3D();
    res->purgeBits = Has(item, "nobits") || (has3D ? Has(item, "nobits3d") : Has(item, "nobits2d"));
    if (Has(item, "alphaimage"))
        res->alphaImagePath = m_defaultPath + Get(item, "alphaimage");
    if (Has(item, "alphagrid"))
        res->alphaGridPath = m_defaultPath + Get(item, "alphagrid");
    res->alphaColor = 0xFFFFFF;
    if (Has(item, "alphacolor")) {
        unsigned v = 0xFFFFFF;
        // The colour is read as hexadecimal, so "ff0000" gives 0xFF0000; text that cannot be read
        // leaves white.
        std::sscanf(Get(item, "alphacolor").c_str(), "%x", &v);
        res->alphaColor = v;
    }
    res->variant = Get(item, "variant");
    res->rows = GetInt(item, "rows", 1);
    res->cols = GetInt(item, "cols", 1);

    int type = CelAnimation::None;
    if (Has(item, "anim")) {
        const std::string anim = Get(item, "anim");
        if (strcasecmp(anim.c_str(), "none") == 0)
            type = CelAnimation::None;
        else if (strcasecmp(anim.c_str(), "once") == 0)
            type = CelAnimation::Once;
        else if (strcasecmp(anim.c_str(), "loop") == 0)
            type = CelAnimation::Loop;
        else if (strcasecmp(anim.c_str(), "pingpong") == 0)
            type = CelAnimation::PingPong;
        else
            return SetError("Invalid animation type.");
    }
    res->animation.type = type;
    if (type != CelAnimation::None) {
        // Frames are counted along the longer side: a strip of 1 row and 8 columns has 8.
        const int frames = std::max(res->rows, res->cols);
        res->animation.frameDelay = GetInt(item, "framedelay", res->animation.frameDelay);
        const int begin = GetInt(item, "begindelay", 0);
        const int end = GetInt(item, "enddelay", 0);
        if (Has(item, "perframedelay")) {
            const std::vector<int> delays = GetIntList(item, "perframedelay");
            for (size_t i = 0; i < delays.size(); ++i)
                res->animation.SetCelDelay(static_cast<int>(i), delays[i]);
        }
        if (Has(item, "framemap"))
            res->animation.frameMap = GetIntList(item, "framemap");
        res->animation.Compute(frames, begin, end);
    }
    return true;
}

bool ResourceManager::ReadFontEntry(XmlItem& item)
{
    auto* res = ReadEntry<FontRes>(item, m_fontMap);
    if (!res)
        return false;
    res->imagePath = Get(item, "image");
    res->tags = Get(item, "tags");
    // rfind from position 0 tests only the start of the path. The 5 characters are then removed,
    // so "!sys:Name" leaves "Name" as the font to ask for.
    if (res->path.rfind("!sys:", 0) == 0) {
        res->sysFont = true;
        res->path.erase(0, 5);
        res->pointSize = GetInt(item, "size", 0);
        // The fallback of 0 lets this one test also catch a size that is not a number.
        if (!Has(item, "size") || res->pointSize < 1)
            return SetError("SysFont needs point size");
        res->bold = Has(item, "bold");
        res->italic = Has(item, "italic");
        res->shadow = Has(item, "shadow");
        res->underline = Has(item, "underline");
    }
    return true;
}

bool ResourceManager::ReadDefaultsEntry(XmlItem& item)
{
    // One trailing slash is dropped and one added, so "images" and "images/" both give "images/".
    // An empty path stays empty and puts nothing before later paths. An attribute left out resets
    // its default, because both values are replaced each time.
    m_defaultPath = WithoutTrailingSlash(Get(item, "path"));
    if (!m_defaultPath.empty())
        m_defaultPath += '/';
    m_defaultIdPrefix = WithoutTrailingSlash(Get(item, "idprefix"));
    return true;
}

bool ResourceManager::ReadResourceSection()
{
    if (!m_parser)
        return false;
    XmlItem item;
    for (;;) {
        // Input that ends without a parser failure gives false with no error set, so a caller has
        // to look at the error state to tell the two apart.
        if (!m_parser->NextElement(&item)) {
            // A broken description is an error of the description, not a quiet stop.
            if (m_parser->HasFailed())
                SetError(m_parser->GetErrorText());
            return false;
        }
        // Kinds of element that match none of the branches below are passed over.
        if (item.kind == XmlItem::StartTag) {
            bool ok;
            if (item.name == "Image")
                ok = ReadImageEntry(item);
            else if (item.name == "Sound")
                ok = ReadSoundEntry(item);
            else if (item.name == "Font")
                ok = ReadFontEntry(item);
            else if (item.name == "SetDefaults")
                ok = ReadDefaultsEntry(item);
            else
                return SetError("Invalid Section '" + item.name + "'");
            if (!ok)
                return false;
            // The name is copied because the next call overwrites item. A resource element has to
            // be closed at once by its own end tag, with no text or child inside.
            const std::string name = item.name;
            if (!m_parser->NextElement(&item)) {
                if (m_parser->HasFailed())
                    return SetError(m_parser->GetErrorText());
                return SetError("Unexpected element found.");
            }
            if (item.kind != XmlItem::EndTag || item.name != name)
                return SetError("Unexpected element found.");
        } else if (item.kind == XmlItem::Text) {
            return SetError("Element Not Expected '" + item.name + "'");
        } else if (item.kind == XmlItem::EndTag) {
            return true;
        }
    }
}

void ResourceManager::UnloadMap(ResMap& map, const std::string& group)
{
    // Only the loaded data is released. The records stay registered, so the group can be loaded
    // again. An empty group name matches every record.
    for (auto& [id, res] : map)
        if (group.empty() || res->group == group)
            res->DeleteResource();
}

void ResourceManager::UnloadGroup(const std::string& group)
{
    UnloadMap(m_imageMap, group);
    UnloadMap(m_soundMap, group);
    UnloadMap(m_fontMap, group);
    m_loadedGroups.erase(group);
}

void ResourceManager::BeginGroupLoad(const std::string& group)
{
    ClearError();
    SetCurrentGroup(group);
    // The position is kept between calls of LoadPendingResource, so a caller can load one resource
    // at a time and do other work in between. This function has to run first to choose the list
    // and rewind it.
    m_nextRecord = 0;
}

bool ResourceManager::LoadPendingResource()
{
    // False means either that nothing is left or that something failed, so callers must check the
    // error state afterwards, as LoadGroup does.
    if (m_hasFailed || !m_currentList)
        return false;
    while (m_nextRecord < m_currentList->size()) {
        // The position moves on before loading, so a record that fails is not tried again in this
        // run.
        BaseRes* res = (*m_currentList)[m_nextRecord++];
        if (res->program)
            continue;
        switch (res->type) {
        case ResImage: {
            auto* r = static_cast<ImageRes*>(res);
            // In this switch, continue goes on to the next record of the while loop, so resources
            // already loaded cost no step of their own.
            if (r->HasImage())
                continue;
            return LoadImageResource(r);
        }
        case ResSound: {
            auto* r = static_cast<SoundRes*>(res);
            if (r->soundId != -1)
                continue;
            return LoadSoundResource(r);
        }
        case ResFont: {
            auto* r = static_cast<FontRes*>(res);
            if (r->font)
                continue;
            return LoadFontResource(r);
        }
        default: continue;
        }
    }
    return false;
}

bool ResourceManager::LoadGroup(const std::string& group)
{
    ClearError();
    BeginGroupLoad(group);
    while (LoadPendingResource()) {
    }
    // What was loaded before the failure is kept, and another LoadGroup skips it and tries the
    // rest. The group is marked as loaded only after a full success.
    if (m_hasFailed)
        return false;
    m_loadedGroups.insert(group);
    return true;
}

bool ResourceManager::LoadImageResource(ImageRes* res)
{
    // This colour is a setting shared by all image loading. It is set for this one load and put
    // back to white right after, before any return, so that other images are not affected.
    ImageLib::SetAlphaOnlyColor(res->alphaColor);
    bool isNew = false;
    SharedImageHandle handle;
    if (m_app)
        handle = m_app->GetSharedImage(res->path, res->variant, &isNew);
    ImageLib::SetAlphaOnlyColor(0xFFFFFF);
    DDImage* image = handle.GetImage();
    if (!image)
        return SetError("Failed to load image: " + res->path);

    // An image that was already shared got its alpha when it was first loaded, so the mask is
    // applied only to a new one.
    if (isNew && (!res->alphaImagePath.empty() || !res->alphaGridPath.empty())) {
        uint32_t* pixels = image->GetPixels();
        if (!res->alphaImagePath.empty()) {
            std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageWithAlpha(res->alphaImagePath));
            if (!alpha)
                return SetError("Failed to load image: " + res->alphaImagePath);
            // The sizes must match exactly because the copy walks the full mask and writes one
            // target pixel for each of its pixels.
            if (!pixels || alpha->width != image->width || alpha->height != image->height)
                return SetError("AlphaImage size mismatch between " + res->path + " and " + res->alphaImagePath);
            CopyBlueToAlpha(pixels, image->width, alpha->bits, alpha->width, alpha->height);
        } else {
            std::unique_ptr<ImageLib::Image> grid(ImageLib::LoadImageWithAlpha(res->alphaGridPath));
            if (!grid)
                return SetError("Failed to load image: " + res->alphaGridPath);
            // The mask covers one cell and is repeated over the grid: an image of 128 by 64 with 4
            // columns and 2 rows needs a mask of 32 by 32. The tests for zero avoid a division by
            // zero.
            const int cellW = res->cols > 0 ? image->width / res->cols : 0;
            const int cellH = res->rows > 0 ? image->height / res->rows : 0;
            if (!pixels || grid->width != cellW || grid->height != cellH)
                return SetError("GridAlphaImage size mismatch between " + res->path + " and " + res->alphaGridPath);
            // Each cell starts at its row offset plus its column offset: in that 128 by 64 image,
            // row 1 and column 2 begin at pixel 32 * 128 + 2 * 32 = 4160.
            for (int r = 0; r < res->rows; ++r)
                for (int c = 0; c < res->cols; ++c)
                    CopyBlueToAlpha(pixels + static_cast<size_t>(r) * cellH * image->width + static_cast<size_t>(c) * cellW,
                                    image->width, grid->bits, cellW, cellH);
        }
        // The pixels were written directly, so the image has to be told before its alpha is
        // analysed.
        image->OnPixelsChanged();
    }

    image->AnalyseAlpha();
    // The record now holds the reference, which keeps the raw image pointer used below valid.
    res->image = std::move(handle);
    image->purgeWanted = res->purgeBits;
    if (res->ddSurface) {
        // Images with partial alpha never get a display surface.
        image->AnalyseAlpha();
        if (!image->surfaceWanted && !image->hasPartialAlpha) {
            image->surfaceWanted = true;
            image->purgeWanted = true;
        }
    }
    if (res->palettise) {
        // With a surface present the conversion is only requested; otherwise it is done at once.
        if (image->surface)
            image->palettiseWanted = true;
        else
            image->ConvertToPalette();
    }
    if (res->a4r4g4b4)
        image->textureHints |= MemoryImage::HintA4R4G4B4;
    if (res->a8r8g8b8)
        image->textureHints |= MemoryImage::HintA8R8G8B8;
    if (res->minSubdivide)
        image->textureHints |= MemoryImage::HintMinSubdivide;
    // The image gets its own copy of the animation, and the record keeps the original for a later
    // reload.
    if (res->animation.type != CelAnimation::None)
        image->celAnimation = std::make_unique<CelAnimation>(res->animation);
    image->celRows = res->rows;
    image->celCols = res->cols;
    // The wish to purge can come from the record or from the surface step above, so it is acted on
    // only after both are settled and the palette conversion is done.
    if (image->purgeWanted)
        image->PurgePixels();
    OnResourceLoaded(res);
    return true;
}

bool ResourceManager::LoadSoundResource(SoundRes* res)
{
    // This application frame has no sound manager, so no sound id can be had.
    return SetError("Out of free sound ids");
}

bool ResourceManager::LoadFontResource(FontRes* res)
{
    std::unique_ptr<Font> font;
    if (res->sysFont) {
        // Windows 9x could not be asked for bold; the font then draws it itself.
        const bool askBold = res->bold && !IsWindows9x();
        auto* sys = new SysFont(res->path, res->pointSize, askBold, res->italic, res->underline);
        sys->doubleStrike = res->bold && !askBold;
        sys->dropShadow = res->shadow;
        font.reset(sys);
    } else if (!res->imagePath.empty()) {
        DDImage* image = m_app ? m_app->CreateImageFromFile(res->imagePath, true) : nullptr;
        if (!image)
            return SetError("Failed to load image: " + res->imagePath);
        delete res->image;
        res->image = image;
        font.reset(new ImageFont(image, res->path));
    } else if (res->path.rfind("!ref:", 0) == 0) {
        const std::string ref = res->path.substr(5);
        // The name is looked up as written, without the default id prefix. The other font must be
        // loaded already, so it has to stand earlier in the list or belong to a group loaded
        // before. Cloning gives this record a font that it can delete on its own.
        auto it = m_fontMap.find(ref);
        Font* other = it == m_fontMap.end() ? nullptr : static_cast<FontRes*>(it->second)->font;
        if (!other)
            return SetError("Ref font not found: " + ref);
        font.reset(other->Clone());
    } else {
        font.reset(new ImageFont(res->path, m_app));
    }

    // A clone can be an ImageFont too, so the type of the result is tested instead of the branch
    // taken. System fonts skip both the load check and the tags.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font.get())) {
        if (!imageFont->fontData || !imageFont->fontData->loaded)
            return SetError("Failed to load font: " + res->path);
        if (!res->tags.empty()) {
            size_t pos = 0;
            while (pos < res->tags.size()) {
                const size_t end = res->tags.find_first_of(", \r\n\t", pos);
                const std::string tag = res->tags.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
                // Separators in a row give empty pieces, which are skipped: "big, red" splits into
                // "big", an empty piece and "red".
                if (!tag.empty())
                    imageFont->AddTag(tag);
                if (end == std::string::npos)
                    break;
                pos = end + 1;
            }
            imageFont->Prepare();
        }
    }
    delete res->font;
    // Ownership passes to the record only here. On the error returns above, the unique_ptr frees
    // the new font.
    res->font = font.release();
    OnResourceLoaded(res);
    return true;
}

SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id)
{
    auto it = m_imageMap.find(id);
    auto* res = it == m_imageMap.end() ? nullptr : static_cast<ImageRes*>(it->second);
    if (res && res->HasImage()) {
        // A new handle adds a reference.
        SharedImageHandle h = res->image;
        h.ownsUnshared = false;
        return h;
    }
    // A resource marked "!program" may be absent when this is allowed, so callers must then expect
    // an empty handle.
    if (res && res->program && allowMissingProgramResources)
        return SharedImageHandle();
    // SetError keeps an earlier message if one is still standing, so the exception may carry the
    // text of that first failure.
    SetError("Image resource not found: " + id);
    throw ResourceManagerException(m_error);
}

int ResourceManager::GetSoundOrThrow(const std::string& id)
{
    auto it = m_soundMap.find(id);
    auto* res = it == m_soundMap.end() ? nullptr : static_cast<SoundRes*>(it->second);
    if (res && res->soundId != -1)
        return res->soundId;
    // Here -1 stands for a permitted missing sound, the same value that marks a record without a
    // sound id.
    if (res && res->program && allowMissingProgramResources)
        return -1;
    SetError("Sound resource not found: " + id);
    throw ResourceManagerException(m_error);
}

Font* ResourceManager::GetFontOrThrow(const std::string& id)
{
    auto it = m_fontMap.find(id);
    auto* res = it == m_fontMap.end() ? nullptr : static_cast<FontRes*>(it->second);
    // The font still belongs to its record, so the pointer is valid only until the group is
    // unloaded, the font is replaced or the manager is destroyed.
    if (res && res->font)
        return res->font;
    if (res && res->program && allowMissingProgramResources)
        return nullptr;
    SetError("Font resource not found: " + id);
    throw ResourceManagerException(m_error);
}

} // namespace Fw
