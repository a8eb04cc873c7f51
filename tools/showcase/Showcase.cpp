// The framework showcase: opens the 1024 x 768 window and shows every stock widget, a
// modal message dialog, an image font and a system font, and tinted, additive, rotated and
// stretched images. All pictures are drawn by this program at start.
//   showcase                                   runs until the window is closed
//   showcase --frames N --screenshot out.png   draws N frames, writes the last one, ends
//   showcase --verify out.png                  checks that a screenshot is a full, non-blank frame
#include "app/AppBase.h"
#include "app/ButtonWidget.h"
#include "app/Checkbox.h"
#include "app/CheckboxListener.h"
#include "app/Dialog.h"
#include "app/DialogButton.h"
#include "app/EditListener.h"
#include "app/EditWidget.h"
#include "app/ListWidget.h"
#include "app/Slider.h"
#include "app/SliderListener.h"
#include "app/WidgetManager.h"
#include "files/ImageLib.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Verify also demands exactly this size of a screenshot. The positions in Build are plain pixel
// numbers fitted to it: the art panel runs from x 20 to 20 + 984 = 1004, leaving 20 on either
// side.
constexpr int kWidth = 1024, kHeight = 768;

// Each part must already lie in 0..255. Nothing is masked, so 256 in one channel would add a bit
// to the next, and a negative value would set the bits above it.
uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A picture made by a pixel function.
template <typename Fn>
std::unique_ptr<Fw::MemoryImage> Paint(int w, int h, Fn fn)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = fn(x, y);
    auto image = std::make_unique<Fw::MemoryImage>();
    image->SetPixels(pixels.data(), w, h, true);
    return image;
}

// A soft round sprite with a coloured ring: shows alpha, tint and additive drawing.
std::unique_ptr<Fw::MemoryImage> MakeOrb(int size)
{
    return Paint(size, size, [size](int x, int y) {
        // For size 84 this is 41.5, midway between pixels 41 and 42. The next line divides by it,
        // so size must be greater than 1.
        const double c = (size - 1) / 2.0;
        const double d = std::hypot(x - c, y - c) / c;
        // The corners lie outside the circle and stay fully transparent. The literal is 0u because
        // the deduced return type has to match the uint32_t of the other return.
        if (d >= 1.0)
            return 0u;
        // Opacity falls with the square of the distance: 255 in the middle, 191 halfway out and
        // nearly 0 at the rim, so the edge blends without a visible step.
        const int a = int(255 * (1.0 - d * d));
        const int r = int(255 * (1.0 - d * 0.5));
        const int g = int(160 + 95 * std::cos(d * 3.0));
        return Argb(a, r, std::clamp(g, 0, 255), int(80 + 175 * d));
    });
}

// A striped, framed card: its rotation and stretching are easy to see.
std::unique_ptr<Fw::MemoryImage> MakeCard(int w, int h)
{
    return Paint(w, h, [w, h](int x, int y) {
        if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
            return Argb(255, 250, 240, 200);
        // x + y is constant along a diagonal, so the bands slant and are 8 steps wide: a sum of 20
        // gives band 2 (blue), 30 gives band 3 (red).
        const bool stripe = ((x + y) / 8) % 2 == 0;
        return stripe ? Argb(255, 40, 90, 170) : Argb(255, 200, 60, 60);
    });
}

class ShowcaseApp;

// Draws the text and image samples; redrawn every update while it turns.
class ArtPanel : public Fw::Widget {
public:
    void Update() override
    {
        ++updateCount;
        angle += 0.02;
        // The angle is read only in Draw, so the panel has to ask for a redraw after each change
        // or the card would appear to stand still.
        Invalidate();
    }
    void Draw(Fw::Graphics& g) override
    {
        g.color = Fw::Color(30, 34, 48);
        // Drawing uses the panel's own coordinates: 0, 0 is its top left corner, wherever Build
        // places it in the window.
        g.FillRect(0, 0, width, height);
        g.color = Fw::Color(120, 130, 160);
        g.DrawRect(0, 0, width - 1, height - 1);

        // Either font may be null and its sample is then skipped. The orb and card get no such
        // check, so Build must set both before the panel is drawn.
        if (imageFont) {
            g.font = imageFont;
            g.color = Fw::Color::White;
            // The y passed is the baseline, so adding the ascent puts the top of the text at 16.
            // The words keep to capitals and digits, the only glyphs MakeImageFont draws.
            g.DrawText("IMAGE FONT 0123", 16, 16 + imageFont->GetAscent());
        }
        if (sysFont) {
            g.font = sysFont;
            g.color = Fw::Color(255, 220, 120);
            g.DrawTextLine("System font: the quick brown fox ^80FFFF^jumps^oldclr^ over the lazy dog", 16, 90, 0.0f,
                           width - 32, -1, true);
        }

        // Normal, tinted and additive copies of the orb, over a stripe of the card.
        g.DrawImageInRect(card, 16, 110, 330, 24);
        g.DrawImageAt(orb, 20, 140);
        g.colorizeImages = true;
        g.color = Fw::Color(80, 255, 120);
        g.DrawImageAt(orb, 110, 140);
        // Tinting is a state of the Graphics object and lasts until switched off. Left on, it
        // would colour the additive orbs and the cards below green too.
        g.colorizeImages = false;
        g.drawMode = 1;
        g.DrawImageAt(orb, 200, 140);
        // The orbs are 84 wide but only 40 apart, so the two overlap and the brighter sum shows in
        // the shared part.
        g.DrawImageAt(orb, 240, 140);
        // Back to normal drawing, or the cards that follow would be added to the background as
        // well.
        g.drawMode = 0;

        // Rotated about its centre, and stretched wide and tall.
        g.DrawImageRotated(card, 420, 110, angle, float(card->width) / 2, float(card->height) / 2);
        // The card is 120 x 80, so this copy is wider and flatter than the original, and the next
        // one is a third as wide and half as tall again.
        g.DrawImageInRect(card, 620, 20, 150, 60);
        g.DrawImageInRect(card, 620, 100, 40, 120);
    }

    // These pointers are borrowed: Build fills them from objects that ShowcaseApp owns, and the
    // panel frees none of them.
    Fw::Font* imageFont = nullptr;
    Fw::Font* sysFont = nullptr;
    Fw::Image* orb = nullptr;
    Fw::Image* card = nullptr;
    double angle = 0.0;
};

class ShowcaseApp : public Fw::AppBase,
                    public Fw::CheckboxListener,
                    public Fw::SliderListener,
                    public Fw::EditListener {
public:
    // kDialogId can share the value 1 with kPlainButton because the dialog's answers reach
    // ButtonDepress as 2001 and 3001, not as 1.
    enum : int { kPlainButton = 1, kImageButton = 2, kDialogButton = 3, kQuitButton = 4, kDialogId = 1 };

    ShowcaseApp(int frames, std::string shot) : frameLimit(frames), screenshotPath(std::move(shot))
    {
        commandLineParsed = true;
        useLoadingThread = false;
        width = kWidth;
        height = kHeight;
        windowedSetting = true;
        title = "Framework showcase";
    }
    ~ShowcaseApp() override
    {
        // The dialog borrows the frame picture, so it has to be gone before the members are
        // destroyed. That happens right after this body, hence the deferred deletes are run here
        // instead of being left waiting.
        KillDialogWithId(kDialogId);
        ProcessDeferredDeletes();
        // The widgets are members, not heap objects, so the manager must let go of them without
        // deleting them. It may be null when the window never opened.
        if (widgetManager)
            widgetManager->RemoveAllWidgets(false, false);
    }

    void Build()
    {
        // Needs widgetManager, so CreateMainWindow comes first. Pictures and fonts are made before
        // any widget is set up, because the widgets receive raw pointers to them.
        orb = MakeOrb(84);
        card = MakeCard(120, 80);
        sheet = Paint(360, 40, [](int x, int y) { // normal, over, down looks side by side
            const int look = x / 120;
            const int base[3][3] = {{70, 90, 140}, {90, 140, 210}, {40, 60, 100}};
            // Lightens the top row by 30 and darkens the last, y = 39, by 9, which gives each look
            // a vertical gradient.
            const int shade = 30 - y;
            return Argb(255, std::clamp(base[look][0] + shade, 0, 255), std::clamp(base[look][1] + shade, 0, 255),
                        std::clamp(base[look][2] + shade, 0, 255));
        });
        track = Paint(30, 8, [](int x, int y) {
            // Columns 1 to 28 are identical, so the middle of the track can be repeated or
            // stretched without a seam; only the outermost columns close the ends.
            const bool edge = y == 0 || y == 7 || (x < 10 && x == 0) || (x >= 20 && x == 29);
            return edge ? Argb(255, 200, 200, 220) : Argb(255, 60, 60, 90);
        });
        thumb = Paint(14, 24, [](int x, int y) {
            return (x == 0 || y == 0 || x == 13 || y == 23) ? Argb(255, 30, 30, 30) : Argb(255, 230, 190, 60);
        });
        frame = Paint(30, 30, [](int x, int y) { // a rounded panel cut in nine by the frame drawer
            // Distance outside the inner square 9..20, zero within it. At the corner 0, 0 both are
            // 9, so d is 12.7 and the pixel is clear; at 0, 15 d is 9, which is border; at 2, 15
            // it is 7, which is fill. The border is thus two pixels thick along the sides.
            const int dx = std::max({9 - x, x - 20, 0}), dy = std::max({9 - y, y - 20, 0});
            const double d = std::hypot(dx, dy);
            if (d > 9.5)
                return 0u;
            if (d > 7.5)
                return Argb(255, 240, 230, 200);
            return Argb(235, 50, 60, 90 + y * 2);
        });

        sysFont = std::make_unique<Fw::SysFont>(this, "Arial", 14, 0);
        labelFont = std::make_unique<Fw::SysFont>(this, "Arial", 11, 0);
        imageFont = MakeImageFont();

        auto& mgr = *widgetManager;
        art.imageFont = imageFont.get();
        art.sysFont = sysFont.get();
        art.orb = orb.get();
        art.card = card.get();
        art.Resize(20, 20, 984, 250);
        mgr.AddChild(&art);

        plain.label = "Plain button";
        plain.SetFont(labelFont.get());
        plain.Resize(40, 300, 160, 32);
        imageButton.label = "Image button";
        imageButton.SetFont(labelFont.get());
        imageButton.buttonImage = sheet.get();
        // The three rectangles must match the 120-pixel cells painted into the sheet above: normal
        // at 0, over at 120, down at 240.
        imageButton.normalRect = Fw::Rect(0, 0, 120, 40);
        imageButton.overRect = Fw::Rect(120, 0, 120, 40);
        imageButton.downRect = Fw::Rect(240, 0, 120, 40);
        imageButton.overAlphaFadeInSpeed = 0.08;
        imageButton.overAlphaFadeOutSpeed = 0.04;
        imageButton.SetColor(0, Fw::Color(255, 255, 255));
        imageButton.SetColor(1, Fw::Color(255, 240, 120));
        imageButton.Resize(220, 296, 120, 40);
        dialogButton.label = "Show dialog";
        dialogButton.componentImage = frame.get();
        dialogButton.Resize(360, 296, 160, 40);
        quitButton.label = "Quit";
        quitButton.SetFont(labelFont.get());
        quitButton.Resize(540, 300, 100, 32);

        checkbox.Resize(40, 360, 20, 20);
        checkbox.SetChecked(true, false);

        slider.trackImage = track.get();
        slider.thumbImage = thumb.get();
        slider.Resize(100, 356, 300, 28);
        slider.SetValue(0.35);

        list.font = labelFont.get();
        for (const char* name : {"Lantern", "Compass", "Brass key", "Old map", "Candle", "Pocket watch", "Rope"})
            list.AddLine(name, true);
        list.Resize(40, 410, 240, 160);
        list.SetSelect(2);
        list.SetColor(4, Fw::Color(40, 60, 140));

        edit.SetFont(labelFont.get(), nullptr);
        edit.maxChars = 24;
        edit.Resize(320, 410, 300, 28);
        edit.SetText("Type here", true);

        for (Fw::Widget* w : std::initializer_list<Fw::Widget*>{&plain, &imageButton, &dialogButton, &quitButton,
                                                                &checkbox, &slider, &list, &edit})
            mgr.AddChild(w);
        // Tab from the edit box leads back to the box itself.
        edit.tabNext = &edit;
        mgr.SetFocus(&edit);
        ShowModalDialog();
    }

    void ShowModalDialog()
    {
        // The button mode passed last has to give the dialog both a yes and a no button, since
        // both are dereferenced below. The pointer is not kept; closing finds the dialog by its
        // id.
        Fw::Dialog* d = ShowDialog(kDialogId, true, "Stock dialog",
                                   "A modal message dialog: the widgets behind it take no input until it is "
                                   "answered. Drag it by its panel.",
                                   "", 2);
        d->componentImage = frame.get();
        d->SetColor(3, Fw::Color(255, 255, 255));
        d->SetColor(4, Fw::Color(255, 240, 120));
        d->yesButton->componentImage = frame.get();
        d->noButton->componentImage = frame.get();
    }

    void ButtonDepress(int id) override
    {
        // Both answers of the dialog, 1 + 2000 and 1 + 3000, simply close it. The plain and image
        // buttons match no branch and do nothing.
        if (id == kDialogButton)
            ShowModalDialog();
        else if (id == kQuitButton)
            Shutdown();
        else if (id == kDialogId + 2000 || id == kDialogId + 3000)
            KillDialogWithId(kDialogId);
    }

    void OnFrame() override
    {
        // A limit of 0 or less means an interactive run that ends by itself never. The finished
        // flag keeps a further frame after Shutdown from writing the screenshot twice.
        if (frameLimit <= 0 || finished)
            return;
        if (drawCount < frameLimit)
            return;
        finished = true;
        exitCode = WriteScreenshot() ? 0 : 1;
        Shutdown();
    }

    bool WriteScreenshot()
    {
        // The cast gives null when the screen is some other kind of image, whose pixels could not
        // be read this way; that counts as a failed screenshot.
        auto* screen = dynamic_cast<Fw::MemoryImage*>(widgetManager->screenImage);
        if (!screen || screen->width <= 0 || screen->height <= 0) {
            std::fprintf(stderr, "showcase: no screen image to write\n");
            return false;
        }
        const uint32_t* pixels = screen->GetPixels();
        if (!pixels)
            return false;
        ImageLib::Image shot(screen->width, screen->height);
        // Forces full opacity so the PNG shows what the window showed: 0x00204060 becomes
        // 0xFF204060.
        for (size_t i = 0; i < size_t(screen->width) * size_t(screen->height); ++i)
            shot.bits[i] = pixels[i] | 0xFF000000u;
        std::error_code ec;
        const auto parent = std::filesystem::path(screenshotPath).parent_path();
        // A bare file name has no parent and needs no folder. An error here is not reported by
        // itself; the write below then fails and gives the message.
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        if (!ImageLib::WritePNGImage(screenshotPath, &shot)) {
            std::fprintf(stderr, "showcase: cannot write %s: %s\n", screenshotPath.c_str(),
                         ImageLib::LastError().c_str());
            return false;
        }
        std::printf("showcase: wrote %s (%d x %d) after %d frames\n", screenshotPath.c_str(), screen->width,
                    screen->height, int(drawCount));
        return true;
    }

    // Starts as failure, so a counted run whose window is closed before the last frame does not
    // report success.
    int exitCode = 1;

private:
    // Glyphs of the system font rendered into a strip and recoloured with a gold gradient
    // and a dark outline, with the width list the image font reads.
    std::unique_ptr<Fw::Font> MakeImageFont()
    {
        const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        Fw::SysFont big(this, "Arial", 26, 0);
        // Two spare pixels above and below each glyph, and likewise left and right in the widths,
        // leave room for the one-pixel outline added later.
        const int h = big.GetHeight() + 4;
        std::vector<int> widths;
        int total = 0;
        for (char c : chars) {
            // The cast keeps a character code from turning negative where char is signed. A glyph
            // measuring 17 gets a cell of 21, and the next cell starts 21 further on.
            widths.push_back(big.MeasureChar(static_cast<unsigned char>(c)) + 4);
            total += widths.back();
        }
        Fw::MemoryImage ink;
        ink.Allocate(total, h);
        // Alpha is read back from this strip as the glyph shape, so it must start fully
        // transparent.
        std::fill(ink.GetPixels(), ink.GetPixels() + size_t(total) * size_t(h), 0u);
        {
            Fw::Graphics g(&ink);
            g.font = &big;
            int x = 0;
            for (size_t i = 0; i < chars.size(); ++i) {
                g.color = Fw::Color::White;
                g.DrawText(std::string(1, chars[i]), x + 2, 2 + big.GetAscent());
                x += widths[i];
            }
        }
        const uint32_t* src = ink.GetPixels();
        // Positions off the strip count as transparent, which lets the neighbour scan below run
        // over the edges without checks of its own.
        auto alphaAt = [&](int x, int y) {
            return (x < 0 || y < 0 || x >= total || y >= h) ? 0 : int(src[size_t(y) * size_t(total) + size_t(x)] >> 24);
        };
        strip = std::make_unique<Fw::DDImage>(nullptr);
        std::vector<uint32_t> out(size_t(total) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < total; ++x) {
                const int a = alphaAt(x, y);
                if (a > 0) {
                    // Runs from 0 on the top row to 255 on the bottom one, taking green from 230
                    // to 145 and blue from 90 to 27. The glyph keeps its own alpha, so its smooth
                    // edges survive.
                    const int t = y * 255 / std::max(1, h - 1);
                    out[size_t(y) * size_t(total) + size_t(x)] = Argb(a, 255, 230 - t / 3, 90 - t / 4);
                } else {
                    // An empty pixel takes the strongest alpha among its eight neighbours, and
                    // stays clear if none has ink. Reading from ink and writing to out keeps the
                    // outline from growing out of itself.
                    int around = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            around = std::max(around, alphaAt(x + dx, y + dy));
                    out[size_t(y) * size_t(total) + size_t(x)] = Argb(around, 60, 20, 0);
                }
            }
        strip->SetPixels(out.data(), total, h, true);

        const std::filesystem::path folder = platform::UserDataFolder();
        const std::string widthList = (folder / "showcase_font.txt").string();
        std::ostringstream list;
        // The second number is the baseline inside the strip and must equal the y used when the
        // glyphs were drawn. The lines after it list the cells in strip order with the same
        // widths.
        list << 12 << ' ' << (2 + big.GetAscent()) << '\n';
        for (size_t i = 0; i < chars.size(); ++i)
            list << chars[i] << ' ' << widths[i] << '\n';
        // The list has to be on disk before the ImageFont is built from its path. A failure is
        // only reported, and the font is still constructed.
        const platform::UserFolderResult made = platform::MakeUserFolder(folder);
        if (!made.Usable())
            std::fprintf(stderr, "showcase: cannot write %s: %s\n", widthList.c_str(), made.why.c_str());
        else if (!platform::WriteFileAtomically(widthList, list.str()))
            std::fprintf(stderr, "showcase: cannot write %s: %s\n", widthList.c_str(),
                         platform::LastWriteError(errno).c_str());
        return std::make_unique<Fw::ImageFont>(strip.get(), widthList);
    }

    int frameLimit;
    std::string screenshotPath;
    bool finished = false;

    // Members are destroyed in reverse order, so the widgets go first, then the fonts, then the
    // strip used by imageFont, then the pictures. Keep owners declared above whatever borrows from
    // them.
    std::unique_ptr<Fw::MemoryImage> orb, card, sheet, track, thumb, frame;
    std::unique_ptr<Fw::DDImage> strip;
    std::unique_ptr<Fw::Font> sysFont, labelFont, imageFont;
    ArtPanel art;
    Fw::ButtonWidget plain{kPlainButton, this};
    Fw::ButtonWidget imageButton{kImageButton, this};
    Fw::DialogButton dialogButton{kDialogButton, this};
    Fw::ButtonWidget quitButton{kQuitButton, this};
    Fw::Checkbox checkbox{this};
    Fw::Slider slider{this};
    Fw::ListWidget list;
    Fw::EditWidget edit{this};
};

// A screenshot passes when it is a whole frame with a picture on it, not one flat colour.
int Verify(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) { // reading a folder would throw
        std::fprintf(stderr, "showcase: %s is not a readable PNG\n", path.c_str());
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file skips the decoder. The unique_ptr owns the decoded image, and null stands for
    // both cases.
    std::unique_ptr<ImageLib::Image> image(bytes.empty() ? nullptr : ImageLib::DecodePNG(bytes.data(), bytes.size()));
    if (!image) {
        std::fprintf(stderr, "showcase: %s is not a readable PNG\n", path.c_str());
        return 1;
    }
    // Counting stops at 64 different values, enough to pass, so a normal picture is settled after
    // a small part of the frame and the number printed below is never higher.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < size_t(image->width) * size_t(image->height) && colours.size() < 64; ++i)
        colours.insert(image->bits[i]);
    if (image->width != kWidth || image->height != kHeight || colours.size() < 64) {
        std::fprintf(stderr, "showcase: %s is %d x %d with %zu colours\n", path.c_str(), image->width, image->height,
                     colours.size());
        return 1;
    }
    std::printf("showcase: %s is a %d x %d picture\n", path.c_str(), image->width, image->height);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 0;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Checks the file and returns at once, without opening a window. An option lacking its
        // value falls through to the usage text and exit code 2.
        if (arg == "--verify" && i + 1 < argc)
            return Verify(argv[i + 1]);
        // Text that is not a number becomes 0, which means an interactive run.
        if (arg == "--frames" && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else {
            std::fprintf(stderr, "usage: showcase [--frames N --screenshot out.png] | --verify out.png\n");
            return 2;
        }
    }
    if (frames > 0 && screenshot.empty())
        screenshot = "showcase.png";
    ShowcaseApp app(frames, screenshot);
    app.CreateMainWindow();
    if (!app.hwnd) {
        std::fprintf(stderr, "showcase: the window did not open\n");
        return 1;
    }
    app.Build();
    app.Start();
    // An interactive run ends with 0; a counted one reports whether its screenshot was written.
    return frames > 0 ? app.exitCode : 0;
}
