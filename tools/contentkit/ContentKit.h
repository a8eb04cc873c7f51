#pragma once
// The placeholder content kit: reads the manifests under content/ and writes a data folder
// the game can run on. Every layout, image, animation, font, sound, text and ini key the
// game asks for by name is described in a manifest; the kit draws each image as a labelled
// placeholder and makes every sound a short quiet tone, so the output depends on the
// manifests alone and two runs give the same bytes.
#include "platform/CodePage.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Fw {
class AppBase;
class SysFont;
} // namespace Fw

namespace contentkit {

// One key of an animation track.
struct KitKey {
    int frame = 0;
    std::string value;
};

struct KitWidget {
    std::string className;
    std::string name;
    std::string parent;
    // A button's caption, printed on its placeholder picture instead of its name (real art
    // carries it on the button).
    std::string caption;
    // "@fill": a picture without an image that means to fill its rectangle with its colour.
    bool fill = false;
    bool hasRect = false;
    int left = 0, top = 0, width = 0, height = 0;
    // In manifest order.
    std::vector<std::pair<std::string, std::string>> properties;
    std::string file; // where it was declared, for messages
    int line = 0;
};

struct KitLayout {
    std::string path;
    std::vector<KitWidget> widgets;
};

struct KitAnimation {
    std::string path;
    int start = 0, end = 30;
    std::map<std::string, std::vector<KitKey>> tracks; // "widget|Property" -> keys
    std::string file;
    int line = 0;
};

struct KitImage {
    std::string path; // without extension; written as ".png"
    int width = 0, height = 0;
    std::string label;
    // A strip: frames side by side, each a panel of width / frames.size() with its own label.
    std::vector<std::string> frames;
    // A backdrop other widgets lie on: opaque, its label small in the top-left corner so
    // that it never shows through or under the widgets' own texts.
    bool backdrop = false;
    // A button a caption label lies on: the label prints the caption, the face stays plain.
    bool plainFace = false;
    // A click mask: opaque and plain, clear inside its holes (a close field around a frame).
    bool mask = false;
    struct Hole {
        int left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<Hole> holes;
};

struct KitFont {
    std::string path; // the descriptor, e.g. fonts\DaisyRegular12.txt
    int size = 12;
    std::string face;
};

struct KitSound {
    std::string path;
    double seconds = 0.5;
};

struct KitText {
    std::string section, key, english;
};

struct KitIni {
    std::string file, section, key, value;
};

// A plain file written as it stands (a cut-scene's phrase list and the like).
struct KitFile {
    std::string path;
    std::string text; // the body lines, each ended by "\n"
    std::string file; // where it was declared, for messages
    int line = 0;
};

struct Manifests {
    std::vector<KitLayout> layouts;
    std::vector<KitAnimation> animations;
    std::vector<KitImage> images;
    std::vector<KitFont> fonts;
    std::vector<KitSound> sounds;
    std::vector<KitText> texts;
    std::vector<KitIni> inis;
    std::vector<KitFile> files;
    std::vector<std::string> archives; // empty group archives (their presence is what counts)
    // Length of every sound of the engine's sound-effect table; negative when no manifest
    // asks for the table.
    double soundTableSeconds = -1.0;
};

// Reads one manifest text; `file` names it in messages. Returns false with "file:line:
// reason" in `error` on a malformed line or an unknown widget class or property.
bool ParseManifest(const std::string& text, const std::string& file, Manifests& into, std::string& error);
// Joins the declarations of one layout path (case ignored) into the first: the shared item
// layout gets its widgets from every scene's manifest. A widget declared again with the
// same class is kept once; with another class it stays, for the writer to refuse.
void MergeLayoutsOfOnePath(Manifests& m);
// Reads every "*.kit" file below the folder, in name order; layouts of one path are merged.
bool ReadManifestFolder(const std::string& folder, Manifests& into, std::string& error);

// Whether `upper` lies on `lower` in their layout: it is the smaller of the two and at
// least half of its rectangle overlaps the other's.
bool LiesOn(const KitWidget& upper, const KitWidget& lower);

// A cut-scene's layout ("screen\Trailer..."): the kit gives it a transparent full-screen
// field below its widgets, named kCutSceneClickField, unless it declares one.
bool IsCutSceneLayout(const std::string& layoutPath);
inline constexpr const char* kCutSceneClickField = "TrailerClickField";

// One line for each picture widget without an image (`Image ""`) whose colour is opaque
// (alpha 0x80 or more, its Color times its AnimColor, as the layout or any animation's keys
// set them; the default colour is opaque white) and whose rectangle is a third of the
// 1024 x 768 screen or more, and for each layout root whose OverlayColor is so opaque,
// unless the manifest marks it "@fill": such a fill covers what lies under it with one
// colour. Each line names the layout, the widget and the animation that makes it opaque.
std::vector<std::string> CoveringFillWarnings(const Manifests& m);

// The face a font's glyphs are drawn with: the one fontconfig matches for its line's pattern
// ("DejaVu Sans", "Sans:bold", "DejaVu Serif:italic"), as fc-match picks it.
platform::gdi::PatternFace KitFontFace(const KitFont& font);
// How the font file's header and the warnings name a face: its family and style
// ("\"DejaVu Sans\" Bold").
std::string FaceName(const platform::gdi::PatternFace& face);
// The languages the kit writes fonts for, each into its own "fonts\LANG<n>" folder, with the
// code page its column of the text table is in: English and the other Latin columns 1252,
// Russian 1251. Without a language's folder the game draws no text in that language.
struct KitFontLanguage {
    int language;
    platform::CodePage codePage;
    int charSet; // the GDI character set that draws the code page's bytes
};
inline constexpr KitFontLanguage kFontLanguages[] = {
    {0, platform::CodePage::Cp1252, 0},
    {1, platform::CodePage::Cp1251, platform::gdi::RUSSIAN_CHARSET},
};
// Whether the font is written for the language: a font outside "fonts\" is read as named,
// whatever the language, and written once, for language 0.
bool WrittenForLanguage(const KitFont& font, int language);

// Which face draws each character of a font's page: the font line's match where it has the
// character, else the face fontconfig gives for it under the same pattern.
struct PageFaces {
    platform::gdi::PatternFace face;                 // the font line's match
    std::string bytes;                               // the page: its printable characters
    std::vector<platform::gdi::PatternFace> others;  // the faces that draw what it lacks
    std::vector<int> drawnBy;                        // per byte: -1 the match, else an index in others
    std::string missing;                             // bytes no installed face has
};
PageFaces FacesOfPage(const KitFont& font, platform::CodePage page);
// The line that says which characters of the page the match lacks and which face draws them,
// and names those no installed face has; "" when the match has them all.
std::string LackedCharactersLine(const KitFont& font, const KitFontLanguage& lang, const PageFaces& faces);

// One line for each font whose match is not of the family its pattern names (nor a face the
// configuration gives for a generic name such as "Serif"), naming both, and one for each of
// its pages whose characters the match lacks (LackedCharactersLine).
std::vector<std::string> FontFaceWarnings(const Manifests& m);

// Every placeholder picture the kit writes for the manifests, once each (a declared image
// wins over a widget's own of the same name), with what it prints.
std::vector<KitImage> PlaceholderImages(const Manifests& m);

// The lettering of placeholder pictures: a name, or a button's caption, in DejaVu Sans at the
// largest size up to the panel's own at which it fits (on one line when a size down to three
// quarters of that allows), else broken into lines after '_', '-',
// '\\', '.' or a blank, or before a capital that follows a small letter; within a word only
// when no size fits it whole, and a name that fits no way keeps its last pieces. A panel too
// small for one letter prints nothing.
class PanelLettering {
public:
    static constexpr int kMinPoints = 6;
    static constexpr int kBackdropPoints = 7;
    struct Text {
        int points = 0;
        int lineHeight = 0;
        std::vector<std::string> lines;
        std::vector<int> widths; // each line's drawn width
    };
    explicit PanelLettering(Fw::AppBase* app);
    ~PanelLettering();
    PanelLettering(const PanelLettering&) = delete;
    PanelLettering& operator=(const PanelLettering&) = delete;

    // The room a panel of a size leaves for its text, inside its frame.
    static int InnerWidth(int panelWidth) { return panelWidth - 8; }
    static int InnerHeight(int panelHeight) { return panelHeight - 4; }
    // The largest size a panel's text starts from: a third of its height, 7 to 14 points.
    static int PanelPoints(int panelHeight) { return std::clamp(panelHeight / 3, kBackdropPoints, 14); }

    Text Fit(const std::string& text, int panelWidth, int panelHeight, int maxPoints);
    Fw::SysFont& Font(int points);

private:
    Fw::AppBase* m_app;
    std::map<int, std::unique_ptr<Fw::SysFont>> m_fonts;
};

// Writes the data folder. Returns false with a message in `error`. Every TextLabel must
// name a declared font (its "FontName"): a label without one draws nothing.
bool WriteDataFolder(const Manifests& manifests, const std::string& outFolder, std::string& error);

// The path of a data name ("screen\a\b.xml") below a folder, with '/' separators.
std::string DataPath(const std::string& outFolder, const std::string& name);

// Sound images as the sound engine reads them.
std::vector<uint8_t> MakeWavImage(double seconds, uint32_t seed);
// Silent MPEG-1 layer III frames lasting at least `seconds` (an ".mp3" of the manifests).
std::vector<uint8_t> MakeSilentMp3(double seconds);
std::vector<uint8_t> MakeOggImage(double seconds, uint32_t seed);
// The game's Ogg form of a tone at the given rate and channel count (16 bits).
std::vector<uint8_t> MakeOggImage(double seconds, uint32_t seed, int rate, int channels);
// The rate and channels the kit writes a sound of that data name in.
struct SoundFormat {
    int rate;
    int channels;
};
SoundFormat KitSoundFormat(const std::string& name);

} // namespace contentkit
