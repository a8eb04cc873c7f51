// The lines the game layer itself shows in the message window and in its dialogs have their
// rows in the generated text table, so a translation can reach them; its stand-alone
// cut-scenes show theirs.
#include "app/Screenshot.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "localisation/LocTable.h"
#include "scenes/castle/Screen_31.h"
#include "studio/hxWidgetResources.h"
#include "tests/scenes/SceneTest.h"
#include "tools/contentkit/ContentKit.h"

#include <filesystem>
#include <set>

namespace gvtest {
namespace {

class GameTexts : public SceneTest {};

TEST_F(GameTexts, EveryLineTheGameLayerShowsHasARow)
{
    ASSERT_FALSE(gLocTable.entries.empty()) << "the data folder's text table is not loaded";
    // The section of a line, the one its lookup uses: "" is the common one, which every lookup
    // may fall back on.
    const struct {
        const char* section;
        const char* text;
    } rows[] = {
        {"hintmanager_msg", "Hint and skip function is blocked in professional mode..."},
        {"", "Nothing to do here now..."},
        {"", "I feel something strange here... I'd better look on it through lens."},
        {"gamecursor_msg", "It doesn't work here..."},
        {"gamecursor_msg", "Nothing mistical here..."},
        {"gamecursor_msg", "See no mysterious things in here..."},
        {"gamecursor_msg", "Second sight reveals nothing here..."},
        {"", "Find %d differences in the pictures"},
        {"", "Congratulations! You've completed the main game. The bonus game play has been unlocked. "
             "Select \x91play\x92 and explore the bonus chapter!"},
        {"", "Congratulations! You've completed the Bonus Chapter. Thank you for playing the game! Hope "
             "you've enjoyed it."},
        {"", "Gravenmoor: Velmorath"},
        {"", "Collector's Edition"},
    };
    for (const auto& row : rows)
        EXPECT_LT(LocFindEntryNode(row.text, row.section), gLocTable.entries.size())
            << "[" << row.section << "] " << row.text;
}

// The sources' curly quotes and dashes (code page 1252's 0x91 to 0x96) reach the screen as
// written: the table shows them (no straight apostrophe in their place), and the game's font
// draws each as a glyph of its own.
TEST_F(GameTexts, CurlyQuotesShowAsTheSourcesWriteThem)
{
    const std::string congratulation = "Congratulations! You've completed the main game. The bonus game play has been "
                                       "unlocked. Select \x91play\x92 and explore the bonus chapter!";
    NewGame();
    app->Menu()->m_bMainStoryCompleted = true;
    SwitchTo(STATE_MAIN_MENU);
    Seconds(3);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    EXPECT_FALSE(app->Menu()->m_bMainStoryCompleted) << "the notice showed";
    EXPECT_EQ(Prop("OK_Text", "Text"), congratulation);

    const std::string mechanism = "I\x92ve seen in advertisement poster how this manequins should be positioned \x96 "
                                  "one hiding it's face with a FAN and other raising it's BONNET.";
    const size_t row = LocFindEntryNode(mechanism, "screen_08p1_msg");
    ASSERT_LT(row, gLocTable.entries.size());
    EXPECT_EQ(gLocTable.Shown(row), mechanism);

    const std::string fontName = Prop("OK_Text", "FontName");
    ASSERT_NE(fontName, "");
    Fw::Font* font = hxGetWidgetResources().GetFont(fontName);
    ASSERT_NE(font, nullptr);
    // Each drawn alone: a glyph of some width whose pixels are not the apostrophe's.
    auto drawn = [font](char c) {
        Fw::MemoryImage image;
        image.Allocate(40, 40);
        std::fill(image.GetPixels(), image.GetPixels() + 40 * 40, 0xFF000000u);
        Fw::Graphics g(&image);
        g.font = font;
        g.color = Fw::Color(255, 255, 255, 255);
        g.DrawText(std::string(1, c), 4, 30);
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + 40 * 40);
    };
    const std::vector<uint32_t> apostrophe = drawn('\'');
    for (char c : {'\x91', '\x92', '\x93', '\x94', '\x96'}) {
        SCOPED_TRACE(int((unsigned char)c));
        EXPECT_GT(font->MeasureChar((unsigned char)c), 0);
        const std::vector<uint32_t> glyph = drawn(c);
        EXPECT_NE(glyph, apostrophe);
        EXPECT_NE(glyph, drawn(' ')) << "drawn as nothing";
    }
}

// A scene's own line comes from the scene's own section, as its LOC_GET_STRING texts do,
// also where an earlier section of the table translates the same text otherwise.
TEST_F(GameTexts, ASceneLineComesFromTheScenesOwnSection)
{
    const std::string text = "Now when horse is calm let's look what bothered it and harness an animal.";
    const size_t own = LocFindEntryNode(text, "screen_31_msg");
    ASSERT_LT(own, gLocTable.entries.size()) << "the scan files the line under its scene";
    const std::vector<TLocEntry> kept = gLocTable.entries;
    TLocEntry other = gLocTable.entries[own];
    other[kLocColSection] = "screen_30_msg";
    other[kLocColEnglish] = "another scene's translation";
    gLocTable.entries[own][kLocColEnglish] = "the stall's translation";
    gLocTable.entries.insert(gLocTable.entries.begin(), other);
    gLocTable.Touch();

    const std::string shown = Scene<TScreen_31>(STATE_SCREEN_31).Line(text);

    gLocTable.entries = kept;
    gLocTable.Touch();
    EXPECT_EQ(shown, "the stall's translation");
}

// The game's three stand-alone cut-scenes show their phrase while its voice runs, then go on
// to their end state by themselves.
TEST_F(GameTexts, TheStandAloneCutScenesShowTheirPhraseAndEndInTheirState)
{
    const struct {
        int state, end;
        const char* text;
    } rows[] = {
        {STATE_TRAILER1, STATE_SCREEN_01, "The night train sets off, and my journey to Gravenmoor begins."},
        {STATE_TRAILER2, STATE_MAIN_MENU, "The villains are caught, yet Gravenmoor keeps a secret or two."},
        {STATE_TRAILER3, STATE_MAIN_MENU, "The last secret of Gravenmoor is told."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        NewGame();
        SwitchTo(row.state);
        Seconds(1.2); // the start animation
        EXPECT_EQ(app->State(), row.state);
        EXPECT_TRUE(Visible("Phrase1"));
        EXPECT_EQ(Prop("Phrase1", "Text"), row.text);
        Seconds(4); // the voice, the pause, the fade-out
        EXPECT_EQ(app->State(), row.end);
    }
    EXPECT_EQ(MissingData(), "");
}

// The build's data with the kit's Russian fonts made from a face without Cyrillic letters
// (Cabin, as a font line may ask for), in a Russian start.
class RussianMenuInCabin : public SceneTest {
protected:
    RussianMenuInCabin()
    {
        namespace fs = std::filesystem;
        const fs::path data = GV_DATA_DIR;
        contentkit::Manifests m;
        std::string error;
        m.layouts.push_back({});
        EXPECT_TRUE(contentkit::ParseManifest("font fonts\\DaisyRegular12.txt 12 Cabin\n", "cabin.kit", m, error))
            << error;
        EXPECT_TRUE(contentkit::WriteDataFolder(m, m_kit.Path().string(), error)) << error;
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename() != "fonts" && e.path().filename() != "game.ini")
                fs::create_symlink(e.path(), m_data / e.path().filename().string());
        fs::create_directories(m_data / "fonts");
        for (const auto& e : fs::directory_iterator(data / "fonts"))
            if (e.path().filename() != "LANG1")
                fs::create_symlink(e.path(), m_data.Path() / "fonts" / e.path().filename());
        fs::rename(m_kit.Path() / "fonts" / "LANG1", m_data.Path() / "fonts" / "LANG1");
        WriteFile(m_data / "game.ini", "[Game]\r\nLanguage=1\r\n");
        dataFolder = m_data.Path().string();
    }
    TempDir m_kit, m_data;
};

// The main menu reads the player's Cyrillic name as its letters: each is drawn (by the face
// fontconfig gives for it), six different letters are six different pictures with ink, not a
// row of alike placeholder cells.
TEST_F(RussianMenuInCabin, ThePlayersCyrillicNameReadsAsItsLetters)
{
    ASSERT_EQ(gLocTable.language, 1);
    const std::string name = "\xC6 \xDF \xD9 \xD4 \xCB \xFE"; // Ж Я Щ Ф Л ю
    NewGame(1, name);
    SwitchTo(STATE_MAIN_MENU);
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    ASSERT_EQ(Prop("MENU_playername", "Text"), name);
    hxWidget* label = Widget("MENU_playername");
    ASSERT_NE(label, nullptr);
    // The text's ink: the pixels the label changes in the frame.
    int stride = 0;
    const auto frame = [this, &stride] {
        std::vector<uint32_t> px;
        int h = 0;
        app->widgetManager->InvalidateAll(); // a draw skips what has not changed
        app->DrawFrame();
        EXPECT_TRUE(Fw::ReadFramePixels(*app, px, stride, h)) << "no frame was drawn";
        return px;
    };
    const std::vector<uint32_t> with = frame();
    label->SetPropertyTextByName("Visible", "0", 0);
    const std::vector<uint32_t> without = frame();
    label->SetPropertyTextByName("Visible", "1", 0);
    ASSERT_EQ(with.size(), without.size());
    const int left = int(label->GetLeft()) + (hxManager::Get() ? hxManager::Get()->GetScreenMarginX() : 0),
              top = int(label->GetTop()), width = label->GetWidth(), height = label->GetHeight();
    const auto ink = [&](int x, int y) {
        const size_t at = size_t(top + y) * size_t(stride) + size_t(left + x);
        return at < with.size() && with[at] != without[at];
    };
    // The letters, each a run of columns with ink between blank columns (the blanks between
    // them), as their pixels.
    std::vector<std::vector<bool>> letters;
    std::vector<bool> current;
    for (int x = 0; x <= width; ++x) {
        bool any = false;
        std::vector<bool> column(size_t(height), false);
        for (int y = 0; x < width && y < height; ++y)
            any |= (column[size_t(y)] = ink(x, y));
        if (any)
            current.insert(current.end(), column.begin(), column.end());
        else if (!current.empty())
            letters.push_back(std::move(current)), current.clear();
    }
    ASSERT_EQ(letters.size(), 6u) << "the name does not read as six letters";
    EXPECT_EQ(std::set<std::vector<bool>>(letters.begin(), letters.end()).size(), 6u) << "letters drawn alike";
}

} // namespace
} // namespace gvtest
