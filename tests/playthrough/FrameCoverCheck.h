#pragma once
// The play-through's look at the picture: a drawn frame that one colour covers (a picture
// widget without an image filling the screen over the scene, say) fails the run unless a
// fade, a black screen or a cut-scene explains it. The picture is read where the game drew
// it, without a copy; a grid of samples decides most frames, and only a nearly uniform
// sample asks the widget tree or counts the whole picture.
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
    // From this share on, one colour is a cover when a flat fill in it (a picture without an
    // image, a layout root's overlay) lies over half the screen or more: an opaque white field
    // under the pause menu leaves 81 to 84 % of the picture white, under a close-up 88 to 99.7 %.
    static constexpr double kFillShare = 0.5;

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

// What explains a one-colour frame now ("" when nothing does): black, a fade, or a cut-scene
// (one that plays over a fill of another layout than its own explains nothing).
std::string CoverExplanation(GameApp& app, uint32_t colour, const std::string& coverLayout);

// The topmost shown widget that draws a flat fill (a picture widget without an image, a
// layout root's overlay) in about the colour over at least half the screen; with the layout
// it belongs to. Empty name when none does.
struct CoverWidget {
    std::string name;
    std::string layout;
    std::string what; // "a picture without an image at 0,0 1280x768" (the widget manager's space)
};
CoverWidget FindCoverWidget(GameApp& app, uint32_t colour);

} // namespace playthrough
