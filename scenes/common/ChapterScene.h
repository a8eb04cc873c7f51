#pragma once
// The skeleton every scene of every chapter shares: entering and leaving, the frame update,
// the save element written from a table of the scene's saved members and animations, zooms,
// sparkles, hot-spot and dialogue helpers, the second-sight spot, hints, cut-scenes, the
// tutorial step, the return timer and the walk over pending work and reachable scenes.
//
// A scene class derives from one of the three layers (TLocationScene, THiddenObjectScene,
// TPuzzleScene), describes itself with a TSceneInfo row, and in its constructor lists its
// saved members (SaveBool/SaveInt/SaveFloat/SaveWholeNumber, in save order), its saved
// animations (SaveAnimation), its zooms (DefineZoom) and its cut-scenes (CreateTrailer). It
// fills in the hooks below; the default Enter runs the standard sequence and calls them in
// place. docs/architecture.md tells how a chapter scene is written on it.
#include "game/GameScreen.h"
#include "game/HiddenObjectGame.h"
#include "scenes/common/SceneText.h"
#include "sound/RandomSoundGroups.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameApp;
class TTrailer;
class TZoomScreenFrame;
class ThxFunctorBase;
class TiXmlElement;
class hxWidget;
struct hxCallbackArgs;

enum class TSceneKind { Location, HiddenObject, Puzzle };

// Which zoom frame's clip drives layer 10 (the other frame drives layer 11).
enum class TLayer10Frame {
    ByKind, // the main frame, in puzzles the mini frame
    Main,
    Mini,
};

// How a puzzle writes the skip time it keeps across visits.
enum class TSkipTimeUnit {
    Fraction,     // "%f"
    WholeSeconds, // "%d", truncated
};

// How far the chapter map's walk (CollectScreens) goes from a scene.
enum class TMapWalk {
    OpenExits, // on to the scenes behind the exits open now
    SceneOnly, // the scene's own key and no further
};

// What a scene is: the fixed facts of its row in the chapter's table. Rows of later
// chapters name the fields they set: {.number = "31", .stateId = STATE_SCREEN_31, ...}.
struct TSceneInfo {
    const char* number;       // as the class writes it: "01", "02H1", "04P1"
    int stateId;              // STATE_SCREEN_NN
    TSceneKind kind;
    const char* folder;       // layout folder with its trailing backslash: "screen\\Screen_01\\"
    const char* outerElement; // save element in the document root: "Screen_01State"
    const char* innerElement; // record inside it: "Screen_01State"
    int sceneKey;             // 101, 1021 ...: the key of the pending-work walk
    int musicTrack = 1;       // music track chosen on entry (1 is silence)
    int ambientTrack = 1;     // ambience while the train stands (1 is silence)
    // Hidden-object scenes and puzzles: the scene "Target_Back" and the return lead to.
    int parentState = 0;
    // Puzzles: the scene the return 2 s after the win leads to (0: no return).
    int afterWinState = 0;
    // Puzzles: the named callback the HUD's skip runs ("s_04P1_skip"); null for none.
    const char* skipCallback = nullptr;
    TSkipTimeUnit skipTimeUnit = TSkipTimeUnit::Fraction;
    int flyOutX = 410; // found objects fly to (flyOutX, 766)
    TLayer10Frame layer10Frame = TLayer10Frame::ByKind;
    // The colour of the lines of characters other than the heroine.
    const char* otherLineColour = "0xffffc30d";
    TMapWalk mapWalk = TMapWalk::OpenExits;
    // The tester and cheat profiles own the second-sight lens from the entry on (given with
    // the tester's items).
    bool developerLens = false;
};

// One step of a tutorial table: the widget the arrow points at, then the text. A step
// without a widget or text is a pause: it closes the tutorial window.
enum class TTutorialStepKind { Pointer, Pause };
struct TTutorialStep {
    std::string widget;
    std::string text;
    TTutorialStepKind Kind() const
    {
        return widget.empty() || text.empty() ? TTutorialStepKind::Pause : TTutorialStepKind::Pointer;
    }
};

// How a scene shows its tutorial steps.
enum class TTutorialSkip {
    Offered,        // the window's skip control shows
    Hidden,         // never
    HiddenFirstTwo, // hidden on steps 0 and 1
};
struct TTutorialDisplay {
    TTutorialSkip skip = TTutorialSkip::Offered;
    // Shown only while tutorials are enabled (one scene shows its steps regardless).
    bool onlyWhenEnabled = true;
};

// One "use an item on a spot" row: the spot, the item it takes and what the use does, in
// this order unless the row says otherwise: sound, flag, animation (a saved animation's
// element name), the item leaves the inventory, the spot is removed, the row's own steps,
// the sparkles refresh, then what the use opens. Texts
// are fields named line... (the export scan keeps them so): English keys of the scene's
// section; "" says nothing.
struct TUseSpot {
    const char* spot;
    const char* item;
    const char* sound = "";
    const char* animation = "";
    bool* flag = nullptr;
    const char* lineWhenNothing = "";
    const char* lineWhenOther = "";
    bool removeSpot = true;
    // With nothing carried, after the line: an animation of the scene's folder played once
    // ("zoom_1\\click_flower.xml") and a sound.
    const char* animationWhenNothing = "";
    const char* soundWhenNothing = "";
    // The sound comes once the spot is removed, before the row's own steps (scenes whose
    // use reads "flag; play; item; spot; sound").
    bool soundAfterSpot = false;
    // A sound that stops before anything else (a hiss the use ends).
    const char* stopFirst = "";
    // The row's own steps after the spot is removed, before the sparkles refresh (a found
    // item to pick, the next spot).
    std::function<void()> beforeRefresh = nullptr;
    // What the use opens, after the refresh (the next spot, an exit).
    std::function<void()> then = nullptr;
    // The line the use itself says, just before its animation.
    const char* lineOnUse = "";
    // The animation starts before the flag is set (scenes whose use reads "play; flag").
    bool animationBeforeFlag = false;
    // A tool with a second use: the flag of that other use. Set, this use is the last and
    // the item leaves; not yet, it goes back to its slot.
    const bool* otherUseMade = nullptr;
    // Off: the use leaves the sparkles as they are (the opening chapter's steam pipe).
    bool refresh = true;
};

// One use of a tool that serves several times: the scene of a state and the saved flag (by
// its name in that scene's save table) the use sets.
struct TToolUse {
    int state;
    const char* flag;
};
// A tool and every use it serves, in any scenes: it leaves the inventory at the last of them.
struct TLastUse {
    const char* item;
    std::vector<TToolUse> uses;
};

class TChapterScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    static constexpr int kMaxZooms = 7;
    // The cursor kinds hot spots are registered with (the game cursor's numbers).
    enum TCursorKind : int {
        kCursorNone = 0,
        kCursorArrow = 1,
        kCursorUse = 2, // action
        kCursorScrollLeft = 3,
        kCursorScrollRight = 4,
        kCursorBack = 5,
        kCursorForward = 6,
        kCursorLeft = 7,
        kCursorRight = 8,
        kCursorForwardRight = 9,
        kCursorForwardLeft = 10,
        kCursorBackRight = 11,
        kCursorBackLeft = 12,
        kCursorZoom = 13,
        kCursorHand = 14,
    };
    // The colour of the heroine's lines.
    static constexpr const char* kTextColour = "0xFFFFFFFF";
    // The lens widget the player carries for a second-sight spot.
    static constexpr const char* kLensWidget = "GAMEMENU_L_SS_glow_ani";
    static constexpr const char* kFadeLayout = "screen\\fadeinfadeout\\layout.xml";
    static constexpr const char* kFadeIn = "screen\\fadeinfadeout\\fadein_animation.xml";
    static constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
    // The zoom frame's close control, where a hint goes when an open zoom holds nothing more.
    static constexpr int kZoomCloseX = 112, kZoomCloseY = 273;
    // Game-time seconds between a finished scene's last step and its return.
    static constexpr float kReturnDelay = 2.0f;

    explicit TChapterScene(const TSceneInfo& info);
    ~TChapterScene() override;

    const TSceneInfo& Info() const { return m_info; }

    // ---- TGameScreen ----
    void Init() override {}
    // The standard entering sequence; see the hooks below.
    void Enter() override;
    // Base update, random sounds, cut-scenes, then UpdateScene.
    void Update() override;
    void FlushState() override { SaveState(); }
    // Replaces the scene's outer element in the save document with its present record.
    void SaveState() override;
    // Locations: a miss click may be swallowed, else the inventory's hit test answers.
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    THiddenObjectGame* GetGame() override { return this; }
    // Every kind but a location leads back (to its parent, or a scene not built to the hub).
    bool CanGoBack() override { return m_info.kind != TSceneKind::Location; }
    // Locations: the scene's own first-visit work then the base.
    void OnEnterComplete(hxCallbackArgs* sender) override;
    // The table's state id; puzzles answer 0.
    int GetStateId() override;
    void RequestHint() override;

    // ---- TInGameMenuListener ----
    void OnExitToMenu() override;

    // ---- THiddenObjectGame ----
    // A click on a registered hot spot: "Target_Back" of a scene with a parent, then the
    // scene's own OnSpotClick.
    void OnTargetObjectClick(hxWidget* widget) override;
    virtual void OnSpotClick(hxWidget* widget, const std::string& name) {}
    void OnHintAvailable() override;
    // Restores the record from the save document; flagsOnly reads just the members.
    void LoadState(bool flagsOnly) override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;
    // Hides the hidden-object widgets and clears the object lists (puzzles detach their
    // widgets first and refresh their sparkles after).
    virtual void RefreshObjects();

    // ---- zooms ----
    // Opens or closes zoom k (1..kMaxZooms); animated operations wait for the frame.
    virtual void ShowZoom(int k, bool open, bool animated);
    // Whether zoom k's frame plays its open or close animation or the particle tail before a
    // close: animated zoom requests are ignored meanwhile.
    bool IsZoomFrameBusy(int k) const;
    // The zoom frame's close control: ShowZoom(k, false, true) unless a scene says more.
    virtual void OnZoomClose(int k);
    // Closes zoom k through the frame's particle tail (the last thing in it was done).
    void CloseZoomWithTail(int k);
    // An end callback scenes of several chapters share: the main frame closes through its
    // particle tail and the first zoom's opener goes (its last work was done).
    void CloseZoomAndDropZoom1Target();
    bool IsZoomOpen(int k) const;
    // The open zoom's picture covers the scene under it: a click there reaches the zoom's
    // own widgets, its frame and the interface (the layers from the zoom's up), never a
    // hot spot of the scene below, though the framework finds that one on top.
    bool CoversWidgetAt(Fw::Widget* widget, int x, int y) override;
    // A pickable the open zoom covers is not hinted: its click would never reach it.
    bool CanHintPickableObject(std::string widgetName) override;
    // The first open zoom (1..n), 0 when none is open.
    int OpenZoom() const;
    int ZoomCount() const { return int(m_zooms.size()); }
    // "screen\\Screen_01\\zoom_2\\layout.xml"
    std::string ZoomLayout(int k) const;
    // "S01_ZOOM2_CLOSE"
    std::string ZoomCloseCallback(int k) const;

    // ---- sparkles and widget state ----
    // Refreshes the object widgets, then every hot spot, sparkle and decoration from the
    // state members (UpdateSceneParticles), then the view behind the window.
    void UpdateParticles();

    // ---- walking on ----
    // The functor that switches to a state when run (one body per target state).
    static ThxFunctorBase* SwitchToScreen(int state);
    // Leaves through an exit: the screen change with its fade, then the footstep sound.
    void ExitTo(int state, const std::string& widgetName, const std::string& footstepSound);

    // ---- the save table ----
    // What a value of a save outside its field's range becomes.
    enum class TOutOfRange {
        Fallback, // the value the member had when the scene was made
        Clamp,    // the nearer end (a count past its last step is done)
        Wrap,     // brought round onto the range (a wheel's position)
    };
    // A save is outside input: a value read back is put into [lo, hi] as the field's policy
    // says; nan always falls back.
    struct TSavedField {
        enum Type { Bool, Int, Float, WholeNumber };
        std::string name;
        Type type;
        void* member;
        double lo = 0.0, hi = 1.0;
        double fallback = 0.0; // the constructor's value
        TOutOfRange policy = TOutOfRange::Fallback;
        // The member's present value as a number (flags as 0 or 1).
        double Value() const;
        bool InRange(double v) const { return v >= lo && v <= hi; }
    };
    // Ranges of saved fields that name none of their own: wide enough for any count or
    // position a game reaches, narrow enough that sums and small products stay in an int and
    // a float converts to one.
    static constexpr int kSavedIntLimit = 1 << 24;
    static constexpr float kSavedFloatLimit = 1.0e6f;
    struct TSavedAnimation {
        std::string name; // the element name: the file's short name
        std::string file;
        std::function<void()> onEnd; // the end callback; may be empty
        bool restoreOnLoad = true;
    };
    const std::vector<TSavedField>& SavedFields() const { return m_fields; }
    const std::vector<TSavedAnimation>& SavedAnimations() const { return m_animations; }
    // Plays one of the saved animations with its end callback.
    bool PlaySavedAnimation(const std::string& name, bool loop = false);
    // The functor of a saved animation's end callback (null when it has none).
    ThxFunctorBase* AnimationEndFunctor(const std::string& name) const;

    // ---- helpers a scene uses ----
    static GameApp* App();
    // The scene's record in the save document in memory (null when it has none).
    TiXmlElement* SavedRecord() const;
    // A line in the message window; the text comes already looked up (Line).
    static void Say(const std::string& text);
    static void PlaySound(const std::string& key, bool loop = false);
    // The four fear sounds, one every minSeconds to maxSeconds, replace the scene's random
    // sounds.
    void StartFearSounds(float minSeconds = 10, float maxSeconds = 30);
    static void StopSound(const std::string& key);
    // Plays an animation of the scene's folder ("use_SS1.xml"); end may be null.
    bool PlaySceneAnimation(const std::string& shortFile, ThxFunctorBase* end, bool loop);
    std::string SceneFile(const std::string& shortFile) const { return std::string(m_info.folder) + shortFile; }
    // The inventory widget name of what the cursor carries, "" when nothing.
    std::string CarriedItem() const;
    // Takes the item off the cursor and out of the inventory.
    void ConsumeCarriedItem(const std::string& inventoryWidgetName);
    // The cursor lets go of what it carries (the lens, a tool that serves again, a piece of a
    // board): it goes back to its slot, and the drop check that would say "it doesn't work
    // here" is called off. resizeMark: the cursor's saved resize mark, which the opening
    // chapter's scenes leave set when they let go.
    static void LetGoOfCarriedItem(bool resizeMark = false);
    // An item used that stays in hand for its next use: only the drop check is called off.
    static void KeepCarriedItem();
    // After a use of a tool that serves again: at its last use it leaves the inventory, before
    // that it goes back to its slot.
    void ReleaseAfterUse(const std::string& item, bool lastUse);
    void ReleaseAfterUse(const TLastUse& tool) { ReleaseAfterUse(tool.item, LastUseMade(tool)); }
    // Whether every use of the tool's list is made.
    static bool LastUseMade(const TLastUse& tool);
    // A saved flag of the scene of a state, found by its name in that scene's save table;
    // false when the scene or the flag is missing.
    static bool SavedFlag(int state, const std::string& flag);
    bool HasItem(const std::string& inventoryWidgetName) const;
    static int Difficulty();
    static void SelectMusicTrack(int track);
    static void SelectAmbientTrack(int track);
    static void AddJournalTask(const std::string& task);
    static void ShowHud();
    // The plain arrow, as a cut-scene starts and a zoom opens or closes.
    static void SetArrowCursor();
    static void HideHud();
    // Whether an animation of the game is playing now (full file name).
    static bool IsAnimationPlaying(const std::string& file);
    static void SetWidgetProperty(const std::string& widget, const char* property, const std::string& value);
    static void SetWidgetVisible(const std::string& widget, bool visible);
    // A sparkle of a zoom or a use spot: shows only at difficulty 1, while its action is open.
    static void ShowActionSparkle(const std::string& widget, bool open);
    // A second-sight sparkle: shows at every difficulty while its spot is open.
    static void ShowSecondSightSparkle(const std::string& widget, bool open);
    // "back_CITY": shown only while the train stands, with the town of the story's point.
    void UpdateCityBackground();
    // The scene folder whose town pictures "back_CITY" shows ("screen_25"): the scene's own
    // unless its window looks out of another's.
    virtual std::string CityBackgroundFolder() const { return SceneLowerName(); }

    // ---- the second-sight spot ----
    enum class TLensClick { NothingCarried, OtherItem, Lens };
    // What a click on a second-sight spot carries; with nothing, the random prompt shows.
    TLensClick ClickSecondSight();
    // Whether the lens is owned (the HUD holds it).
    static bool LensOwned();

    // ---- hints ----
    // The hint manager the scene is bound to (the game's before the first entry).
    THintInterface* Hints() const;
    bool HintToWidget(const std::string& widget);
    // The hint to an open second-sight spot: the spot, then the HUD lens; with showLensHint
    // the lens message too.
    bool HintSecondSight(const std::string& spot, bool showLensHint);
    // A zoom with nothing more to do: the hint flies to its close control; answers false.
    bool HintToZoomClose();
    void HintNothingToDo();
    // Whether work is left behind the exit to a state (the walk starts at this scene).
    bool HasPendingBehind(int state);

    // ---- cut-scenes ----
    // An owned cut-scene: id 1000 + 10 x scene number + ordinal, no end state, not stand-alone.
    // fadeOutSound plays as the cut-scene fades out at its end ("" none).
    TTrailer* CreateTrailer(const std::string& folder, int ordinal, const std::string& fadeOutSound = "");
    const std::vector<std::unique_ptr<TTrailer>>& Trailers() const { return m_trailers; }
    // The cut-scene of that ordinal (1..n), null when the scene has none.
    TTrailer* Trailer(int ordinal) const;
    // Starts a cut-scene: the music track (kKeepMusic leaves the music alone), Init, Start,
    // the HUD hidden. The scene keeps the end: the cut-scene player only borrows it.
    static constexpr int kKeepMusic = -1;
    void StartCutScene(TTrailer* trailer, std::function<void()> onEnd, int musicTrack = 1);

    // ---- other scenes ----
    // The running game's scene object of a state, as its class (null when it is another).
    template <class Scene>
    static Scene* SceneAt(int state)
    {
        return dynamic_cast<Scene*>(SceneObject(state));
    }
    static THiddenObjectGame* SceneObject(int state);
    // Whether the puzzle of a state is solved: a puzzle's state word is 2 or more from its win.
    static bool PuzzleSolved(int puzzleState);

    // ---- lines ----
    // A line of the scene's own section ("screen_16_msg"), looked up by its English text; the
    // heroine says one as Say(Line("...")), the form the text export finds.
    std::string Line(const std::string& english) const;
    // A line of another character, in the row's colour for them.
    void SayOther(const std::string& text) const;
    // A translated line with one "%d", filled with the number.
    static void SayNumber(const std::string& text, int number) { Say(FillNumber(text, number)); }

    // ---- use spots ----
    // A click on a use spot by its row; false when the click is not on the row's spot.
    bool UseSpot(const TUseSpot& row, const std::string& clicked);
    // The row's item, carried, is used on its spot: the use's steps in the row's order.
    void UseCarriedItem(const TUseSpot& row);
    // A click step with no item (a lid opened, a handle turned): the row's steps in its order,
    // its item ignored.
    void ClickStep(const TUseSpot& row);
    // The first row whose spot was clicked answers; false when none was.
    bool UseSpots(const std::vector<TUseSpot>& rows, const std::string& clicked);

    // ---- the tutorial step ----
    // Step index of steps in the tutorial window; a pause, or an index outside the table,
    // closes the window. Answers whether a step was shown.
    static bool ShowTutorialStep(const std::vector<TTutorialStep>& steps, int index, TTutorialDisplay display = {});
    // The entry's tutorial step of a scene without steps of its own: a tutorial message still
    // showing is closed.
    static void CloseShowingTutorialMessage();

    // ---- the way back and the return ----
    // "Target_Back": answers whether the click was on it; while an item is carried nothing
    // happens, else the scene changes to the row's parent.
    virtual bool ClickBack(const std::string& clicked);
    // The HUD back control: nothing while the fade-out plays, else the click sound and the
    // change to the parent.
    void GoBackToParent();
    // The HUD back control's click alone: false (and no sound) while the fade-out plays.
    static bool BackControlClick();
    // A sub-scene adds no key of its own: the walk goes on from its parent.
    void CollectThroughParent(std::vector<int>& visited);
    // Adds the scene's key to the walk's list; false when it was there already.
    bool Visit(std::vector<int>& visited) const;
    // The change to the parent (no text, no footsteps).
    void LeaveToParent();
    // The scene changes to state kReturnDelay seconds of game time from now (paused time
    // does not count); the frame update makes the change.
    void StartReturn(int state);
    // The game time: the frozen pause time while the game is paused, else the clock.
    static float GameNow();
    float m_fReturnTime = 0.0f; // game time of the pending return, 0 none (not saved)
    // The state a finished scene returns to when it is entered finished, 0 when it stays. The
    // return's timer is not saved: a game saved while it ran comes back on the finished scene,
    // which then leaves as it would have.
    virtual int ReturnStateWhenEnteredFinished() const { return 0; }
    // Starts that return on entry (the layers' Enter, after the restore).
    void ResumeReturnOfFinishedScene();

    TRandomSoundGroups m_randomSounds;

protected:
    // ---- describing the scene (constructor) ----
    // Each member is listed with the range a save may set it to (a value indexing a table gets
    // the table's); the value it holds now is the one a value out of range falls back to.
    void SaveBool(const std::string& name, bool& member)
    {
        m_fields.push_back({name, TSavedField::Bool, &member, 0.0, 1.0, member ? 1.0 : 0.0});
    }
    void SaveInt(const std::string& name, int& member, int lo = -kSavedIntLimit, int hi = kSavedIntLimit,
                 TOutOfRange policy = TOutOfRange::Fallback)
    {
        m_fields.push_back({name, TSavedField::Int, &member, double(lo), double(hi), double(member), policy});
    }
    // Floats are clamped into their range unless the scene says otherwise.
    void SaveFloat(const std::string& name, float& member, float lo = -kSavedFloatLimit, float hi = kSavedFloatLimit,
                   TOutOfRange policy = TOutOfRange::Clamp)
    {
        m_fields.push_back({name, TSavedField::Float, &member, double(lo), double(hi), double(member), policy});
    }
    // A float written as a whole number ("%d", truncated): a skip time in seconds, a pixel
    // position, an angle.
    void SaveWholeNumber(const std::string& name, float& member, float lo = -kSavedFloatLimit,
                         float hi = kSavedFloatLimit, TOutOfRange policy = TOutOfRange::Clamp)
    {
        m_fields.push_back({name, TSavedField::WholeNumber, &member, double(lo), double(hi), double(member), policy});
    }
    // A saved animation of the scene's folder ("use_compartment_key.xml" or
    // "zoom_3\\use_oiler.xml"), with the operation its end calls.
    void SaveAnimation(const std::string& shortFile, std::function<void()> onEnd);
    // The same under an element name of its own, for a short name that is no XML name
    // ("02_dog_run.xml" is saved as "x02_dog_run").
    void SaveAnimation(const std::string& shortFile, const std::string& elementName, std::function<void()> onEnd)
    {
        m_animations.push_back({elementName, SceneFile(shortFile), std::move(onEnd), true});
    }
    // Any file under any element name; restoreOnLoad false writes its state but never reads
    // it back.
    void SaveAnimationFile(const std::string& elementName, const std::string& fullPath, bool restoreOnLoad,
                           std::function<void()> onEnd)
    {
        m_animations.push_back({elementName, fullPath, std::move(onEnd), restoreOnLoad});
    }
    // Zoom k with its open flag, the frame's origin point and its frame (false: the first
    // zoom frame, layer 10; true: the second, layer 11). The close callback is registered.
    void DefineZoom(int k, bool& flag, int originX, int originY, bool secondFrame = false);
    // Pickable objects of the room that zoom k's picture covers: the hint passes over them
    // while the zoom is open.
    void ZoomHidesFromHint(int k, std::vector<std::string> pickables);
    // An item the scene deals in, given to the tester profile on entry.
    void DealsIn(const std::string& inventoryWidgetName, const std::string& displayName);

    // ---- hooks of the standard sequence ----
    // Step 14: hot spots, pickable and usable objects (before FillObjectsList).
    virtual void RegisterObjects() {}
    // Step 16: loops that run before the restore.
    virtual void StartPreRestoreLoops() {}
    // Step 20: the scene's own restores and its always-looping animations.
    virtual void RestoreScene() {}
    // Step 25: the last steps of the scene.
    virtual void FinishEnter() {}
    // Sets every hot spot's, sparkle's and decoration's properties from the members.
    virtual void UpdateSceneParticles() {}
    // The music track chosen on entry (the table's unless the scene decides by its state).
    virtual int MusicTrack() const { return m_info.musicTrack; }
    // The standard entry chooses the ambience, then the music, and fades in; a scene of the
    // opening chapter chooses the music, fades in and chooses the ambience last.
    virtual bool MusicBeforeAmbience() const { return false; }
    // Each frame after the shared work.
    virtual void UpdateScene() {}
    // First-visit work at the end of the fade-in (before the base's).
    virtual void OnSceneEnterComplete() {}
    // The scene's own open actions now (HasPendingActions, before the exits are asked).
    virtual bool HasOwnPendingActions() { return false; }
    // The states behind the exits that are open now, in the order they are asked.
    virtual std::vector<int> OpenExits() { return {}; }

    // ---- steps of the standard sequence, for scenes that order them their own way ----
    void EnterCommonSteps();  // steps 1 to 13
    void RegisterAndFill();   // step 14
    void CloseAllZooms();     // step 15
    void ReopenSavedZoom();   // step 18
    void GiveTesterItems();   // step 19, with the developer profiles' lens
    // The tester (the cheat profile too when bothProfiles) owns the lens, and with mapToo the
    // chapter map.
    static void RecordDeveloperLens(bool mapToo, bool bothProfiles);
    void SelectMusic();       // MusicTrack
    void PlayFadeIn();
    void SelectAmbience();    // the row's track, or the moving train's

    TZoomScreenFrame* ZoomFrame(int k) const;
    // One zoom is open at a time: a zoom opened over another (its opener lies beside the
    // frame) takes its place, so the other's flag, which a save reopens, its items and its
    // frame go with it.
    void CloseOtherZooms(TZoomScreenFrame* frame, int k);
    // For a row whose texts the scene object itself holds.
    void SetInfo(const TSceneInfo& info) { m_info = info; }

private:
    struct TZoom {
        bool* flag = nullptr;
        int originX = 0, originY = 0;
        bool secondFrame = false;
        std::unique_ptr<ThxFunctorBase> close;
        std::vector<std::string> hiddenFromHint;
    };
    void PlayUseSteps(const TUseSpot& row, bool withItem);
    void WriteFields(TiXmlElement* outer) const;
    // Shows or hides the pickable objects of zoom k ("z<k>_...").
    void ShowZoomPickables(int k, bool open);
    // Whether the member is the flag of an open zoom of this scene, the current one, whose
    // frame plays the particle tail that closes it.
    bool IsZoomClosingWithTail(const void* flag) const;
    void ReadFields(TiXmlElement* outer, bool flagsOnly);
    // Stores a value read from the save into the field, or its fallback when out of range.
    void StoreField(const TSavedField& f, double v) const;
    // What a value outside the field's range becomes.
    static double OutOfRange(const TSavedField& f, double v);
    // Logs a value of the save set aside: the scene, the field, the text and what it reads as.
    void LogRefused(const char* field, const char* text, double readAs) const;
    std::string SceneLowerName() const;

    TSceneInfo m_info;
    std::vector<TSavedField> m_fields;
    std::vector<TSavedAnimation> m_animations;
    std::vector<TZoom> m_zooms;
    std::vector<std::pair<std::string, std::string>> m_testerItems;
    std::vector<std::unique_ptr<TTrailer>> m_trailers;
    // The end each cut-scene borrows, and the one it last ran (it may be running still).
    struct TCutSceneEnd {
        const TTrailer* trailer;
        std::unique_ptr<ThxFunctorBase> current, retired;
    };
    std::vector<TCutSceneEnd> m_cutSceneEnds;
    int m_returnState = 0;
};
