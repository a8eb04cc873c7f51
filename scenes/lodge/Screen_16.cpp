// TScreen_16: the chapel. The first click on the curtain only opens it; behind it zoom 1 has
// the stone book and the empty candlestick place that gives the X key. Zoom 2's statues take
// the sword, the spear and (once the column shard is taken) the stone book; the third of their
// animations to end turns them and releases the amber sphere.
#include "scenes/lodge/Screen_16.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo16 = {"16", STATE_SCREEN_16, TSceneKind::Location, "screen\\Screen_16\\", "Screen_16State",
                          "Screen_16State", 116, 1, 6};

// These names join several places: the DealsIn list, the use spots and the HasItem questions of
// the hints compare the same strings. A name changed in only one of them would leave an item that
// a spot refuses or a hint overlooks.
constexpr const char* kScraper = "inventory_scraper";
constexpr const char* kMonkCandlestick = "inventory_monk_candlestick";
constexpr const char* kSword = "inventory_sword";
constexpr const char* kSpear = "inventory_spear";
constexpr const char* kStoneBook = "inventory_stone_book";
// This is the upper bound of the saved m_iAnglesDone and also the count at which the statues turn.
// It has to equal the number of animations that call OnAttributeGiven, now the sword, the spear
// and the stone book.
constexpr int kStatues = 3;

} // namespace

// The constructor only declares what the scene saves, its zooms and its items; the objects
// themselves come in RegisterObjects. The saved members follow the order in which the header lists
// them.
TScreen_16::TScreen_16() : TLocationScene(kInfo16)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bStoneBookTaken", m_bStoneBookTaken);
    SaveBool("m_bXKeyTaken", m_bXKeyTaken);
    SaveBool("m_bMonkCandlestickUsed", m_bMonkCandlestickUsed);
    SaveBool("m_bColumnShardTaken", m_bColumnShardTaken);
    SaveBool("m_bSwordUsed", m_bSwordUsed);
    SaveBool("m_bSpearUsed", m_bSpearUsed);
    SaveBool("m_bStoneBookUsed", m_bStoneBookUsed);
    SaveInt("m_iAnglesDone", m_iAnglesDone, 0, kStatues);
    SaveBool("m_bAmberSphereTaken", m_bAmberSphereTaken);
    SaveBool("m_bTastyFoodTaken", m_bTastyFoodTaken);
    SaveBool("m_bScraperUsed", m_bScraperUsed);
    SaveBool("m_bOpenShtorkClicked", m_bOpenShtorkClicked);

    // The files are named as the data name them, letter case and all.
    auto attributeGiven = [this] { OnAttributeGiven(); };
    SaveAnimationFile("open_shtork", "screen\\screen_16\\open_shtork.xml", true, nullptr);
    SaveAnimationFile("use_scraper", "screen\\screen_16\\use_scraper.xml", true, [this] { OnScraperUsed(); });
    SaveAnimationFile("z1_use_monk_candlestick", "screen\\screen_16\\zoom_1\\z1_use_monk_candlestick.xml", true,
                      nullptr);
    // The turning of the statues has no end callback. OnAttributeGiven starts it and registers the
    // amber sphere in the same call.
    SaveAnimationFile("angel_rotate", "screen\\Screen_16\\zoom_2\\angel_rotate.xml", true, nullptr);
    // The sword, the spear and the book share one callback, so they may be given in any order and
    // m_iAnglesDone grows as their animations end, not when the spots are clicked.
    SaveAnimationFile("use_sword", "screen\\screen_16\\zoom_2\\use_sword.xml", true, attributeGiven);
    SaveAnimationFile("use_spear", "screen\\screen_16\\zoom_2\\use_spear.xml", true, attributeGiven);
    SaveAnimationFile("use_stone_book", "screen\\screen_16\\zoom_2\\use_stone_book.xml", true, attributeGiven);

    // The first argument is the zoom number that ShowZoom, IsZoomOpen and CloseZoomWithTail take
    // elsewhere in the class.
    DefineZoom(1, m_bZoom1, 83, 426);
    DefineZoom(2, m_bZoom2, 837, 323);

    // The first six items have no spot in this class. The five after them are the ones that the
    // clicks in OnTargetObjectClick accept.
    DealsIn("inventory_rune_mould", "Rune Mould");
    DealsIn("inventory_scissors", "Scissors");
    DealsIn("inventory_liquid_nitrogen", "Liquid Nitrogen");
    DealsIn("inventory_hook", "Hook");
    DealsIn("inventory_noose", "Noose");
    DealsIn("inventory_wooden_handle", "Wooden Handle");
    DealsIn(kMonkCandlestick, "Monk Candlestick");
    DealsIn(kSword, "Sword");
    DealsIn(kSpear, "Spear");
    DealsIn(kStoneBook, "Stone Book");
    DealsIn(kScraper, "Scraper");
}

// ---- entering ----

void TScreen_16::RegisterObjects()
{
    // The stone book's spot in zoom 2 is left out on purpose: it is added only when the column
    // shard is picked.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorUse},
        {"Target_zoom_2", kCursorZoom},
        {"Target_use_scraper", kCursorUse},
        {"z1_Target_use_monk_candlestick", kCursorUse},
        {"z2_Target_use_sword", kCursorUse},
        {"z2_Target_use_spear", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // Only items that can be picked from the start are listed. The wax, the X key and the amber
    // sphere are registered by the step that releases each of them.
    AddPickableObject("z1_stone_book", kStoneBook, LocGetInventory("Stone Book"), "", true, false);
    AddPickableObject("z2_column_shard", "inventory_column_shard", LocGetInventory("Column Shard"), "", true, false);
    AddPickableObject("tasty_food", "inventory_tasty_food", LocGetInventory("Tasty Food"), "Particle_tasty_food", true,
                      false);
}

void TScreen_16::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_after_start.xml", nullptr, true);
}

void TScreen_16::FinishEnter()
{
    RecordDeveloperLens(false, false);
}

void TScreen_16::AddZoomItem(int zoom, const char* widget, const char* inventoryWidget, const char* name)
{
    AddPickableObject(widget, inventoryWidget, LocGetInventory(name), "", true, false);
    // An animation may end after its zoom was closed: the item waits for the zoom.
    if (!IsZoomOpen(zoom))
        HidePickableObject(widget);
}

// ---- the look ----

void TScreen_16::UpdateSceneParticles()
{
    SetWidgetVisible("Particle_zoom_1", false);
    SetWidgetVisible("Particle_zoom_2", false);
    // The book and the candlestick place take turns in zoom 1: until the book is taken its widget
    // shows, and afterwards the spot does. MakeHint asks for them in the same order.
    SetWidgetVisible("z1_Target_use_monk_candlestick", m_bZoom1 && m_bStoneBookTaken);
    SetWidgetVisible("z1_stone_book_sh", m_bZoom1 && !m_bStoneBookTaken);
    // The turned statues and the sphere are worked out from the saved count, so a restored game
    // shows them without playing the animation. At a count of 2 both are hidden; at 3 the statues
    // show turned, and the sphere shows until it is taken.
    SetWidgetVisible("statues_rotated", m_iAnglesDone >= kStatues);
    SetWidgetVisible("amber_sphere", m_iAnglesDone >= kStatues && !m_bAmberSphereTaken);
}

// ---- hot spots ----

void TScreen_16::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    // The exits can be static because they hold nothing of this object. The use spots below
    // cannot, since they point at members of the current scene object and a static list would keep
    // the pointers of the first one.
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_15, "", false, true}};
    if (ClickExits(kExits, name))
        return;
    const std::vector<TUseSpot> kUses = {
        {.spot = "Target_use_scraper",
         .item = kScraper,
         .sound = "SE_s16_scraper",
         .animation = "use_scraper",
         .flag = &m_bScraperUsed,
         .lineWhenNothing = "I'd better find a tool to scrape this wax if I need it."},
        {.spot = "z2_Target_use_sword",
         .item = kSword,
         .sound = "SE_s16z2_insert",
         .animation = "use_sword",
         .flag = &m_bSwordUsed,
         .lineWhenNothing = "This is archangel Michael - the Defender. But where is his sword?"},
        {.spot = "z2_Target_use_spear",
         .item = kSpear,
         .sound = "SE_s16z2_insert",
         .animation = "use_spear",
         .flag = &m_bSpearUsed,
         .lineWhenNothing = "This is archangel Raphael - patron of healing. His atribbute is staff or spear."},
        {.spot = "z2_Target_use_stone_book",
         .item = kStoneBook,
         .sound = "SE_s16z2_insert",
         .animation = "use_stone_book",
         .flag = &m_bStoneBookUsed,
         .lineWhenNothing = "This is archangel Malthael - patron of knowledge. But he is missing correct attribute in his hands."},
    };
    // One spot does two jobs. The first click finds m_bOpenShtorkClicked false, plays the curtain
    // and registers the same name again with the zoom cursor; the second click finds the flag true
    // and opens zoom 1.
    if (name == "Target_zoom_1") {
        if (m_bOpenShtorkClicked) {
            ShowZoom(1, true, true);
            return;
        }
        // The first click only draws the curtain aside.
        PlaySound("SE_s16_curtain");
        PlaySavedAnimation("open_shtork");
        m_bOpenShtorkClicked = true;
        RemoveTargetObject(name);
        AddTargetObject(name, kCursorZoom);
    } else if (name == "Target_zoom_2") {
        ShowZoom(2, true, true);
    } else if (UseSpots(kUses, name)) {
    } else if (name == "z1_Target_use_monk_candlestick") {
        // This spot is not in the use list because it does more than a plain use: an empty hand
        // also plays an animation, and the right item releases the X key at once. Any other
        // carried item gets no answer from this branch.
        if (carried.empty()) {
            Say(Line("Something was standing here, but was taken. Maybe a pair to the monk-shaped candlestick on the right?"));
            PlaySceneAnimation("zoom_1\\z1_click.xml", nullptr, false);
        } else if (carried == kMonkCandlestick) {
            PlaySound("SE_s16z1_usemonk");
            m_bMonkCandlestickUsed = true;
            PlaySavedAnimation("z1_use_monk_candlestick");
            ConsumeCarriedItem(kMonkCandlestick);
            RemoveTargetObject(name);
            AddZoomItem(1, "z1_X_key", "inventory_X_key", "X Key");
            UpdateParticles();
        }
    }
}

// Called when the scraping animation ends. The wax is registered and picked in the same call, so
// the player doesn't have to click it; registration has to come first, as PickObject finds it by
// name.
void TScreen_16::OnScraperUsed()
{
    AddPickableObject("wax", "inventory_wax", LocGetInventory("Wax"), "Particle_use_trowel", true, false);
    PickObject("wax");
}

void TScreen_16::OnAttributeGiven()
{
    ++m_iAnglesDone;
    // The test is for equality after the increment: counts 1 and 2 return here, and 3 goes on to
    // turn the statues. As the count only grows, the sphere is registered just once.
    if (m_iAnglesDone != kStatues)
        return;
    PlaySound("SE_s16z2_angledone");
    PlaySavedAnimation("angel_rotate");
    // The third animation may end with zoom 2 already closed, so the sphere goes through
    // AddZoomItem, which then hides it from picking.
    AddZoomItem(2, "z2_amber_sphere", "inventory_amber_sphere", "Amber Sphere");
    UpdateParticles();
}

// ---- picking ----

void TScreen_16::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // Each branch sets its flag before UpdateParticles below, which works out from those flags
    // what is visible. Picking the stone book, for instance, brings up the candlestick place in
    // the same call.
    const std::string& name = object.widgetName;
    if (name == "tasty_food") {
        m_bTastyFoodTaken = true;
    } else if (name == "z1_stone_book") {
        m_bStoneBookTaken = true;
    } else if (name == "z1_X_key") {
        m_bXKeyTaken = true;
        // The X key is the last thing in zoom 1: it needs the candlestick placed, and that spot
        // shows only after the book is taken. So the zoom can close and lose its spot.
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "z2_column_shard") {
        m_bColumnShardTaken = true;
        // Taking the shard makes room for the book. If this step were dropped, the third attribute
        // could not be given and the count would stop at 2.
        AddTargetObject("z2_Target_use_stone_book", kCursorUse);
    } else if (name == "z2_amber_sphere") {
        m_bAmberSphereTaken = true;
        // The sphere comes only after all three attributes, and the book's spot only after the
        // shard, so nothing is left in zoom 2 and its spot can go.
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_16::BookNicheOpen() const
{
    // Three stages count as open work: the book to take, the candlestick in hand to place, and the
    // key to take. With the book taken and the candlestick not yet found the result is false, so
    // the hint doesn't send the player to a place where nothing can be done.
    return !m_bStoneBookTaken || (!m_bMonkCandlestickUsed && HasItem(kMonkCandlestick)) ||
           (m_bMonkCandlestickUsed && !m_bXKeyTaken);
}

bool TScreen_16::StatuesOpen() const
{
    // An attribute counts only while the player holds it, but the shard and the released sphere
    // count until taken, since they already lie in the zoom.
    return (!m_bSpearUsed && HasItem(kSpear)) || (!m_bSwordUsed && HasItem(kSword)) || !m_bColumnShardTaken ||
           (!m_bStoneBookUsed && HasItem(kStoneBook)) || (m_iAnglesDone >= kStatues && !m_bAmberSphereTaken);
}

// Items that can be picked come first, then the open zoom, then the room. Inside a zoom the order
// follows what is possible: the shard is asked for before the stone book, because the book's spot
// exists only after it. Where a branch returns true with no hint call, what remains is an item to
// pick.
bool TScreen_16::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bStoneBookTaken)
            return true;
        if (!m_bMonkCandlestickUsed && HasItem(kMonkCandlestick))
            return HintToWidget("z1_Target_use_monk_candlestick");
        if (m_bMonkCandlestickUsed && !m_bXKeyTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bSpearUsed && HasItem(kSpear))
            return HintToWidget("z2_Target_use_spear");
        if (!m_bSwordUsed && HasItem(kSword))
            return HintToWidget("z2_Target_use_sword");
        if (!m_bColumnShardTaken)
            return true;
        if (!m_bStoneBookUsed && HasItem(kStoneBook))
            return HintToWidget("z2_Target_use_stone_book");
        if (m_iAnglesDone >= kStatues && !m_bAmberSphereTaken)
            return true;
        return HintToZoomClose();
    }
    // From here down the questions match HasOwnPendingActions one for one. Keep the two in step,
    // or the scene may count as unfinished while its hint finds nothing to do.
    if (!m_bTastyFoodTaken)
        return true;
    if (!m_bScraperUsed && HasItem(kScraper))
        return HintToWidget("Target_use_scraper");
    if (!m_bOpenShtorkClicked)
        return HintToWidget("Target_zoom_1");
    if (BookNicheOpen())
        HintToWidget("Target_zoom_1");
    else if (StatuesOpen())
        HintToWidget("Target_zoom_2");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_16::HasOwnPendingActions()
{
    return !m_bTastyFoodTaken || (!m_bScraperUsed && HasItem(kScraper)) || !m_bOpenShtorkClicked ||
           BookNicheOpen() || StatuesOpen();
}

void TScreen_16::CollectScreens(std::vector<int>& visited)
{
    // Visit stops the walk at a scene already seen; without it, scenes that name each other as
    // neighbours would call back and forth endlessly.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* street = SceneObject(STATE_SCREEN_15))
        street->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_16()
{
    return new TScreen_16();
}
