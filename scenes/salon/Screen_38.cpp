// TScreen_38: the beauty salon in Prague, where the poisoned cocktail is made.
#include "scenes/salon/Screen_38.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/salon/Screen_29.h"

namespace {

const TSceneInfo kInfo38 = {.number = "38",
                          .stateId = STATE_SCREEN_38,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_38\\",
                          .outerElement = "Screen_38State",
                          .innerElement = "Screen_38State",
                          .sceneKey = 138,
                          .musicTrack = 1,
                          .ambientTrack = 1};

// These names are compared with CarriedItem and passed to HasItem, so a spelling such as the
// hyphen in inventory_sugar-basin must stay the same wherever the item is named.
constexpr const char* kWineGlass = "inventory_wine_glass";
constexpr const char* kSugarBasin = "inventory_sugar-basin";
constexpr const char* kLemon = "inventory_lemon";
constexpr const char* kKnife38 = "inventory_manicure_knife";
constexpr const char* kGin = "inventory_gin_bottle";
constexpr const char* kChampagne = "inventory_champagne";
constexpr const char* kPoison = "inventory_poison";
constexpr const char* kDye = "inventory_dye_stuff";

// The pieces the shaker takes from the scene itself.
struct TPiece {
    const char* widget;
    bool TScreen_38::*flag;
    const char* animation;
};
constexpr TPiece kPieces38[] = {
    {"u_lemon_use", &TScreen_38::m_bLvlLemonUsed, "use_lemon"},
    {"u_shugar", &TScreen_38::m_bSugarUsed, "use_shugar"},
    {"u_ice", &TScreen_38::m_bIceUsed, "use_ice"},
};

} // namespace

TScreen_38::TScreen_38() : TSalonLocation(kInfo38)
{
    // The flags are registered in the order the header declares them, so a new one belongs at the
    // same place in both lists.
    SaveBool("m_bS38Clicked", m_bS38Clicked);
    SaveBool("m_bPostBoxKeyTaken", m_bPostBoxKeyTaken);
    SaveBool("m_bWineGlassUsed", m_bWineGlassUsed);
    SaveBool("m_bSugarBasinUsed", m_bSugarBasinUsed);
    SaveBool("m_bLemonUsed", m_bLemonUsed);
    SaveBool("m_bManicureKnifeUsed", m_bManicureKnifeUsed);
    SaveBool("m_bGinBottleUsed", m_bGinBottleUsed);
    SaveBool("m_bChampagneUsed", m_bChampagneUsed);
    SaveBool("m_bSugarUsed", m_bSugarUsed);
    SaveBool("m_bIceUsed", m_bIceUsed);
    SaveBool("m_bShakerClicked", m_bShakerClicked);
    SaveBool("m_bLvlLemonUsed", m_bLvlLemonUsed);
    SaveBool("m_bPoisonUsed", m_bPoisonUsed);
    SaveBool("m_bDyeStuffUsed", m_bDyeStuffUsed);
    SaveBool("m_bGlassPoisonessCocktailTaken", m_bGlassPoisonessCocktailTaken);

    // The explosion alone has an end handler, since leaving the scene waits for it; the other
    // animations need none because their flags are set as they start.
    SaveAnimation("boom.xml", [this] { OnBoomEnd(); });
    for (const char* a : {"use_wine_glass", "put_sugar-basin", "put_lemon", "cut_lemon", "click_shaker",
                          "use_gin_bottle", "use_champagne", "use_lemon", "use_shugar", "use_ice", "use_poison",
                          "use_dye_stuff"})
        SaveAnimation(std::string(a) + ".xml", nullptr);

    DealsIn(kWineGlass, "Wine Glass");
    DealsIn(kSugarBasin, "Sugar Basin");
    DealsIn(kLemon, "Lemon");
    DealsIn(kKnife38, "Manicure Knife");
    DealsIn(kGin, "Gin Bottle");
    DealsIn(kChampagne, "Champagne");
    DealsIn(kPoison, "Poison");
    DealsIn(kDye, "Dye Stuff");
}

// ---- entering ----

void TScreen_38::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    for (const char* spot : {"Target_click", "Target_note", "Target_recipe", "Target_use_wine_glass",
                             "Target_use_sugar-basin", "Target_use_lemon", "Target_shaker"})
        AddTargetObject(spot, kCursorUse);
    for (const TPiece& piece : kPieces38)
        AddTargetObject(piece.widget, kCursorHand);
    AddPickableObject("post_box_key", "inventory_post_box_key", LocGetInventory("Post Box Key"),
                      "Particle_post_box_key", true, false);
    RecordDeveloperLens(false, false);
}

void TScreen_38::OnSceneEnterComplete()
{
    const TScreen_29* bar = SceneAt<TScreen_29>(STATE_SCREEN_29);
    if (bar && bar->m_bBoomAniPlayed)
        Say(Line("Now all I have to do is pour a cocktail in appropriate glass."));
}

// ---- the frame and the view ----

void TScreen_38::UpdateScene()
{
    // Recomputed on each call, so the spot appears while the basin is carried and goes when it is
    // dropped or used.
    SetWidgetVisible("Target_use_sugar-basin", CarriedItem() == kSugarBasin);
}

void TScreen_38::UpdateSceneParticles()
{
    // Only hides, never shows: a piece lifted but not yet dropped in the shaker keeps its flag
    // false, and its widget is left alone.
    for (const TPiece& piece : kPieces38)
        if (this->*piece.flag)
            SetWidgetVisible(piece.widget, false);
}

// ---- hot spots ----

void TScreen_38::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_29, "", false, true}};
    if (ClickExits(kExits, name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_click") {
        PlaySound("SE_s38_boom");
        // Set at the click, not at the end of the animation, so hints and pending work treat the
        // explosion as done while it still plays; OnBoomEnd then does only the move to the bar.
        m_bS38Clicked = true;
        PlaySavedAnimation("boom");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "Target_note") {
        Say(Line("Mrs. Black? Is that a Black Widow passenger from train was talking about? Poisoness. And she is in "
                 "beauty salon now?!"));
    } else if (name == "Target_recipe") {
        Say(Line("Ingredients needed for Golden French cocktail."));
    } else if (name == "Target_use_wine_glass") {
        if (carried.empty()) {
            Say(Line("When I'll make a cocktail it should be poured to fine wine glass put in here."));
        } else if (carried == kWineGlass) {
            m_bWineGlassUsed = true;
            PlaySavedAnimation("use_wine_glass");
            ConsumeCarriedItem(kWineGlass);
            RemoveTargetObject(name);
            // The cocktail spot is added only once the glass is in place, so ClickCocktail has a
            // glass to work with.
            AddTargetObject("Target_cocktail", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "Target_use_sugar-basin") {
        UseSpot({.spot = "Target_use_sugar-basin",
                 .item = kSugarBasin,
                 .animation = "put_sugar-basin",
                 .flag = &m_bSugarBasinUsed,
                 .lineWhenNothing = "Sugar basin should be put here."},
                name);
    } else if (name == "Target_use_lemon") {
        if (carried.empty()) {
            // With empty hands the line follows the stage: before the lemon is laid it says that
            // one belongs here, afterwards that it needs cutting.
            Say(Line(m_bLemonUsed ? "I'd better cut it to pieces to squeeze juice from it." : "A lemon lay here."));
        } else if (carried == kLemon) {
            m_bLemonUsed = true;
            PlaySavedAnimation("put_lemon");
            ConsumeCarriedItem(kLemon);
            UpdateParticles();
        } else if (carried == kKnife38) {
            // The knife works only on a lemon already laid down; returning here keeps the knife in
            // hand and the spot in use.
            if (!m_bLemonUsed) {
                Say(Line("Nothing to cut."));
                return;
            }
            m_bManicureKnifeUsed = true;
            PlaySavedAnimation("cut_lemon");
            ConsumeCarriedItem(kKnife38);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "Target_shaker") {
        ClickShaker();
    } else if (name == "u_lemon_use" || name == "u_shugar" || name == "u_ice") {
        // Lifting a piece only hangs its widget on the cursor; its flag changes in ClickShaker, so
        // a piece dropped elsewhere is not counted as used.
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(widget, 2, false);
    } else if (name == "Target_cocktail") {
        ClickCocktail();
    }
}

bool TScreen_38::AllInTheShaker() const
{
    return m_bChampagneUsed && m_bLvlLemonUsed && m_bGinBottleUsed && m_bSugarUsed && m_bIceUsed && m_bWineGlassUsed;
}

// With empty hands this either names what is missing or shakes; with something carried it tries to
// pour that in. Items that do not fit, including a second helping of gin or champagne, change
// nothing.
void TScreen_38::ClickShaker()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // The first thing missing is named.
        const std::pair<bool, const char*> tests[] = {
            {m_bChampagneUsed, "To make a French cocktail champagne have to be poured in this shaker."},
            {m_bLvlLemonUsed, "To make a French cocktail lemon juice have to be poured in this shaker."},
            {m_bGinBottleUsed, "To make a French cocktail a little bit of gin have to be poured in this shaker."},
            {m_bSugarUsed, "To make a French cocktail sugar have to be poured in this shaker."},
            {m_bIceUsed, "To make a French cocktail some ice have to be poured in this shaker."},
            {m_bWineGlassUsed, "I have to find a fine shampagne glass to pour golden cocktail to it."},
        };
        // Stops at the first false entry: with champagne and gin in but no lemon juice, the second
        // row gives the lemon line, and missing sugar or ice is not mentioned until the juice is
        // in.
        for (const auto& [present, line] : tests) {
            if (!present) {
                Say(Line(line));
                return;
            }
        }
        // Reached only with all five ingredients in and the glass in place; removing the spot
        // makes shaking a single event.
        m_bShakerClicked = true;
        PlaySavedAnimation("click_shaker");
        RemoveTargetObject("Target_shaker");
        UpdateParticles();
        return;
    }
    if ((carried == kGin && !m_bGinBottleUsed) || (carried == kChampagne && !m_bChampagneUsed)) {
        const bool gin = carried == kGin;
        (gin ? m_bGinBottleUsed : m_bChampagneUsed) = true;
        PlaySavedAnimation(gin ? "use_gin_bottle" : "use_champagne");
        ConsumeCarriedItem(carried);
        UpdateParticles();
        return;
    }
    // A lifted piece is recognised by its widget name. The names differ, so at most one row
    // matches, and carried is a copy that stays valid after the item is let go.
    for (const TPiece& piece : kPieces38) {
        if (carried != piece.widget)
            continue;
        this->*piece.flag = true;
        PlaySavedAnimation(piece.animation);
        LetGoOfCarriedItem();
        UpdateParticles();
    }
}

// Keeps the order shaken, poisoned, dyed: poison needs m_bShakerClicked and dye needs
// m_bPoisonUsed, and either one offered too early is ignored without a line.
void TScreen_38::ClickCocktail()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // No line for the dyed glass is needed, since dyeing removes this spot.
        if (!m_bShakerClicked)
            Say(Line("I have to make a French golden cocktail in shaker before pouring it to this fine glass."));
        else if (!m_bPoisonUsed)
            Say(Line("Now all I have to do is add a poison to this cocktail. Black Widow will drink it and need an "
                     "antidote. This is the only way to lure her to Ostrevan's train."));
        else
            Say(Line("Real cocktail has to be golden - I have to make some dye stuff to mask the color of cocktail."));
    } else if (carried == kChampagne) {
        Say(Line("I'd better mix it with other ingredients in shaker."));
    } else if (carried == kPoison && m_bShakerClicked) {
        m_bPoisonUsed = true;
        Say(Line("Green?! Oh no! The poisoness will notice the substitution. I'd better find a way to color it back to "
                 "normal with dye stuff."));
        PlaySavedAnimation("use_poison");
        ConsumeCarriedItem(kPoison);
        UpdateParticles();
    } else if (carried == kDye && m_bPoisonUsed) {
        m_bDyeStuffUsed = true;
        Say(Line("Golden again. Nobody would tell it from a real French cocktail now."));
        PlaySavedAnimation("use_dye_stuff");
        ConsumeCarriedItem(kDye);
        // The spot gives way to a pickable object, so the next click takes the finished glass
        // instead of coming back to ClickCocktail.
        RemoveTargetObject("Target_cocktail");
        AddPickableObject("glass_poisoness_cocktail", "inventory_poisoness_cocktail",
                          LocGetInventory("Poisoness Cocktail"), "Particle_glass_poisoness_cocktail", true, false);
        UpdateParticles();
    }
}

void TScreen_38::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "post_box_key") {
        m_bPostBoxKeyTaken = true;
        UpdateParticles();
    } else if (name == "glass_poisoness_cocktail") {
        m_bGlassPoisonessCocktailTaken = true;
        // Taking the glass finishes the work here, so the return to the bar starts at once; taking
        // the key, by contrast, leaves the player in the salon.
        StartReturn(STATE_SCREEN_29);
        UpdateParticles();
    }
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

void TScreen_38::OnBoomEnd()
{
    ExitTo(STATE_SCREEN_29, "", "");
}

// ---- hints and pending work ----

TScreen_38::TCocktailStep TScreen_38::NextCocktailStep() const
{
    // The first match wins, and steps that need an item are passed over while it is not held. For
    // example, with champagne, lemon, basin and gin neither held nor used, the answer is the ice
    // step, because ice needs no inventory item.
    if (!m_bChampagneUsed && HasItem(kChampagne))
        return {true, "Target_shaker"};
    // Two stages share the spot: with both lemon and knife held, the lemon comes first, as the
    // knife case needs the lemon already laid.
    if ((!m_bLemonUsed && HasItem(kLemon)) || (m_bLemonUsed && !m_bManicureKnifeUsed && HasItem(kKnife38)))
        return {true, "Target_use_lemon"};
    if (!m_bSugarBasinUsed && HasItem(kSugarBasin))
        return {true, "Target_use_sugar-basin"};
    if (!m_bGinBottleUsed && HasItem(kGin))
        return {true, "Target_shaker"};
    // Two spots are given where a piece must be carried: first its source, then the shaker.
    if (!m_bIceUsed)
        return {true, "u_ice", "Target_shaker"};
    if (m_bSugarBasinUsed && !m_bSugarUsed)
        return {true, "u_shugar", "Target_shaker"};
    if (m_bManicureKnifeUsed && !m_bLvlLemonUsed)
        return {true, "u_lemon_use", "Target_shaker"};
    if (!m_bWineGlassUsed && HasItem(kWineGlass))
        return {true, "Target_use_wine_glass"};
    if (m_bChampagneUsed && m_bLemonUsed && m_bGinBottleUsed && m_bSugarUsed && m_bIceUsed && m_bWineGlassUsed &&
        !m_bShakerClicked)
        return {true, "Target_shaker"};
    if (m_bShakerClicked && !m_bPoisonUsed && HasItem(kPoison))
        return {true, "Target_cocktail"};
    if (m_bPoisonUsed && !m_bDyeStuffUsed && HasItem(kDye))
        return {true, "Target_cocktail"};
    // No spot is given here: between dyeing and picking up, work is left, but the glass is a
    // pickable object, which MakeHint tries first. Otherwise, as with a shaken cocktail and no
    // poison held, the answer is false.
    return {m_bDyeStuffUsed && !m_bGlassPoisonessCocktailTaken};
}

bool TScreen_38::HintCocktailStep()
{
    const TCocktailStep step = NextCocktailStep();
    if (step.spot) {
        HintToWidget(step.spot);
        if (step.second)
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName(step.second);
    }
    // Reports the remaining work, not whether a hint was shown; a step without a spot can still
    // answer true.
    return step.work;
}

bool TScreen_38::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bS38Clicked)
        return HintToWidget("Target_click");
    // While the key has not been taken, the short circuit answers true without pointing at a
    // cocktail step.
    if (!m_bPostBoxKeyTaken || HintCocktailStep())
        return true;
    HintNothingToDo();
    return false;
}

bool TScreen_38::HasOwnPendingActions()
{
    // Asks NextCocktailStep rather than HintCocktailStep, so a question about pending work moves
    // no hint.
    return !m_bS38Clicked || !m_bPostBoxKeyTaken || NextCocktailStep().work;
}

void TScreen_38::CollectScreens(std::vector<int>& visited)
{
    // A false answer from Visit ends the walk here, which keeps scenes that lead to each other
    // from calling back and forth without end.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* bar = SceneObject(STATE_SCREEN_29))
        bar->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_38()
{
    return new TScreen_38();
}
