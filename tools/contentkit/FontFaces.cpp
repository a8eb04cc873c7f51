/*
 * Finds which characters of a font's code pages its face cannot draw itself, and turns that into
 * warning lines. For each font of the manifests the face is matched first, then each code page the
 * font is written for is tried byte by byte against the installed faces. The resulting table of
 * bytes and faces is condensed into one line per font and page, or none when nothing is lacking.
 * No state is kept between calls.
 */
#include "tools/contentkit/ContentKit.h"

#include <algorithm>
#include <cstdio>

namespace contentkit {

platform::gdi::PatternFace KitFontFace(const KitFont& font)
{
    return platform::gdi::MatchFacePattern(font.face);
}

std::string FaceName(const platform::gdi::PatternFace& face)
{
    return "\"" + face.family + "\"" + (face.style.empty() ? "" : " " + face.style);
}

// Language 0 takes every font; any other language takes only paths that start with "fonts/",
// compared case-sensitively once backslashes are turned into slashes. So "fonts\a" passes for
// language 2, but "ui/fonts/a" does not.
bool WrittenForLanguage(const KitFont& font, int language)
{
    std::string rel = font.path;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return language == 0 || rel.rfind("fonts/", 0) == 0;
}

PageFaces FacesOfPage(const KitFont& font, platform::CodePage page)
{
    PageFaces out;
    out.face = KitFontFace(font);
    std::u32string chars;
    for (int c = 32; c < 256; ++c) {
        // 127 and the bytes a code page leaves unassigned (they stand for C1 controls).
        const std::u16string wide = platform::AnsiToWide(std::string(1, char(c)), page);
        if (wide.size() != 1 || (wide[0] >= 0x7F && wide[0] <= 0x9F))
            continue;
        // Bytes and chars grow together, so one index means the same character in both, and later
        // in faces and drawnBy; skipping a byte in only one would shift every later answer.
        out.bytes += char(c);
        chars += char32_t(wide[0]);
    }
    const std::vector<platform::gdi::PatternFace> faces = platform::gdi::FacesForCharacters(font.face, chars);
    for (size_t i = 0; i < chars.size(); ++i) {
        const platform::gdi::PatternFace& by = faces[i];
        // The same face means the same file and index, whatever the family name says. -1 marks
        // both a character of the font's own face and one no face has; only the latter also goes
        // into missing.
        if (!by.matched || (by.file == out.face.file && by.index == out.face.index)) {
            out.drawnBy.push_back(-1);
            if (!by.matched)
                out.missing += out.bytes[i];
            continue;
        }
        // Other faces are numbered in order of first use: the first gets 0, the next new one 1,
        // and a repeat finds its old number.
        int at = 0;
        while (at < int(out.others.size()) &&
               (out.others[size_t(at)].file != by.file || out.others[size_t(at)].index != by.index))
            ++at;
        if (at == int(out.others.size()))
            out.others.push_back(by);
        out.drawnBy.push_back(at);
    }
    return out;
}

std::string LackedCharactersLine(const KitFont& font, const KitFontLanguage& lang, const PageFaces& faces)
{
    // A blank or invisible character by its code, the others as themselves.
    const auto utf8 = [&lang](const std::string& bytes) {
        std::string out;
        for (char b : bytes) {
            const std::u16string wide = platform::AnsiToWide(std::string(1, b), lang.codePage);
            if (!wide.empty() && (wide[0] == 0x20 || wide[0] == 0xA0 || wide[0] == 0xAD)) {
                char code[16];
                std::snprintf(code, sizeof code, " U+%04X ", unsigned(wide[0]));
                out += code;
            } else {
                out += platform::AnsiToUtf8(std::string(1, b), lang.codePage);
            }
        }
        return out;
    };
    std::vector<std::string> drawn(faces.others.size());
    for (size_t i = 0; i < faces.bytes.size(); ++i)
        if (faces.drawnBy[i] >= 0)
            drawn[size_t(faces.drawnBy[i])] += faces.bytes[i];
    // Missing bytes carry -1 and so are in no drawn group, which keeps them from being counted
    // twice: 2 missing and groups of 3 and 1 give 6.
    size_t lacked = faces.missing.size();
    std::string parts;
    for (size_t k = 0; k < drawn.size(); ++k) {
        lacked += drawn[k].size();
        parts += (parts.empty() ? "" : "; ") + utf8(drawn[k]) + " drawn from " + FaceName(faces.others[k]);
    }
    if (!faces.missing.empty())
        parts += (parts.empty() ? "" : "; ") + utf8(faces.missing) + " in no installed face, drawn as " +
                 FaceName(faces.face) + " draws a character it lacks";
    if (lacked == 0)
        return {};
    return "font " + font.path + ", code page " + std::to_string(int(lang.codePage)) + ": " + FaceName(faces.face) +
           " lacks " + std::to_string(lacked) + " of the page's characters: " + parts;
}

std::vector<std::string> FontFaceWarnings(const Manifests& m)
{
    std::vector<std::string> lines;
    for (const KitFont& f : m.fonts) {
        const platform::gdi::PatternFace used = KitFontFace(f);
        if (used.matched && !used.asAsked)
            lines.push_back("font " + f.path + ": the face \"" + used.asked + "\" is not installed; " + FaceName(used) +
                            " is used");
        // Without a matched face there is nothing to compare with; a substituted face goes on and
        // has its characters checked too.
        if (!used.matched)
            continue;
        for (const KitFontLanguage& lang : kFontLanguages)
            if (WrittenForLanguage(f, lang.language))
                if (std::string line = LackedCharactersLine(f, lang, FacesOfPage(f, lang.codePage)); !line.empty())
                    lines.push_back(line);
    }
    return lines;
}

} // namespace contentkit
