#pragma once
// The play-through's look at the picture: a drawn frame that one colour covers, or in which
// a flat fill (a picture widget without an image, say) shows a block a player notices, fails
// the run unless a fade, a black screen or a cut-scene explains it. The picture is read where
// the game drew it, without a copy; the widget tree names the fills.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GameApp;

namespace playthrough {

// A picture's pixels, 0x..RRGGBB (the top byte is not read), `pitch` pixels a row.
struct PictureView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

struct OneColour {
    uint32_t colour = 0; // 0x00RRGGBB
    double share = 0.0;
};

// The most common colour of a grid of samples of the picture, and its share of the samples.
OneColour SampleOneColour(const PictureView& picture);
// The share of the picture's pixels in the colour.
double ColourShare(const PictureView& picture, uint32_t colour);

class FrameCoverCheck {
public:
    // A picture this much or more in one colour is covered, whatever drew it. The placeholder
    // data's pictures are flat and lie within the layout's 1024 of the 1280 columns: the
    // frames of the main story and the bonus chapter hold at most 79 % of one colour.
    static constexpr double kCoverShare = 0.9;
    // A flat fill (an opaque picture without an image, a layout root's overlay) showing this
    // many pixels of the picture a side or more is seen: a cleared picture's white panel of
    // 120 x 90 is. What the player sees of it is counted: the pixels of its rectangle in its
    // colour, which the HUD, the bar or a close button above it keep out, as many as a block
    // of this size; its rectangle is at least that wide and high.
    static constexpr int kFillBlock = 64;
    // ... when its colour holds at least this share of what the fill could show (its
    // rectangle less the widgets drawn over it): a colour of the scene's own that happens to
    // match is no fill showing.
    static constexpr double kFillShowing = 0.5;

    // Looks at the frame the game drew last (`frameNumber` counts the updates of the run).
    // Answers "" when the frame passes, else what covers it: the scene, the frame, the
    // colour and its share, the widget.
    std::string CheckDrawn(GameApp& app, long frameNumber, double gameTime);
    std::string Check(GameApp& app, const PictureView& picture, long frameNumber, double gameTime);

    // The frames that one colour covered and something explained, by what explained them
    // ("a fade", "a black screen", "a cut-scene").
    const std::map<std::string, int>& Explained() const { return m_explained; }

private:
    std::map<std::string, int> m_explained;
    std::vector<uint32_t> m_copy; // a drawn picture in another pixel format, converted
};

// What explains a one-colour frame now ("" when nothing does): black, unless a close-up is
// open (a black field over it is no black screen), a fade, or a cut-scene (one that plays
// over a fill of another layout than its own explains nothing).
std::string CoverExplanation(GameApp& app, uint32_t colour, const std::string& coverLayout);

// A flat fill (an opaque picture widget without an image, a layout root's overlay) as the
// picture shows it.
struct CoverWidget {
    std::string name;
    std::string layout;
    std::string what;     // "a picture without an image at 0,0 1280x768" (the widget manager's space)
    bool seen = false;    // a block a player notices, showing (FrameCoverCheck's limits)
    uint32_t colour = 0;  // 0x00RRGGBB
    double cover = 0.0;   // its pixels in its colour, a share of the picture
    long pixels = 0;      // the same pixels, counted
    double showing = 0.0; // the same pixels, a share of its rectangle less what is drawn over it
};
// The fill that covers the most of the picture, one that is seen (a block of kFillBlock a side,
// showing) before one that is not; with `colour` only fills in about that colour.
CoverWidget FindCoverWidget(GameApp& app, const PictureView& picture, const uint32_t* colour = nullptr);

} // namespace playthrough
