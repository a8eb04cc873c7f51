/*
 * Keeps the list of known text sections with their display titles, and works out in which order
 * the sections in use are to be listed. A fixed array of names and titles is registered into the
 * shared gLocTable, and its order becomes the order of the registered list. When a table is to be
 * written out, its entries are reduced to their distinct section names, which are matched to the
 * registered list without regard to letter case. Registered sections in use come first, and names
 * nobody registered follow in byte order. Registration has to happen before the ordering is asked
 * for, or the names count as unregistered and lose their titles.
 */
#include "localisation/LocTable.h"

#include <set>

namespace {

// One row of the built-in list. A row's position matters as much as its content, so a new section
// belongs next to its neighbours in the wanted output order, not simply at the end.
struct SectionDef {
    // Matched to the section names of entries by ASCII letters without case, but everything else
    // must agree exactly. "screen_06p1_msg" and "Screen_06_p1_msg" differ by an underscore, so
    // they are two sections and need a row each.
    const char* name;
    // Becomes the title of the section in the ordered list. It plays no part in matching, so
    // several rows may share one text, as the two for the "Two Dolls" puzzle do.
    const char* comment;
};

// Registration order is the order of loc.ini and of the single-sheet workbooks.
const SectionDef kGameSections[] = {
    {"intro1_layout", "Intro before main menu"},
    {"intro2_layout", "Intro after 'Play' button pressed"},
    {"Screen_01_msg", "Start Screen (BBT)"},
    {"screen_01_layout", "Start Screen (texts on layout)"},
    {"Screen_02_msg", "Train corridor (BBT)"},
    {"screen_02_layout", "Train corridor (texts on layout)"},
    {"screen_02h1_msg", "Train corridor HO (BBT)"},
    {"Screen_06_msg", "Train carriage with Crying woman (BBT)"},
    {"screen_06_layout", "Train carriage with Crying woman (texts on layout)"},
    {"Screen_37_msg", "Train Picture with Evils (BBT)"},
    {"screen_37_layout", "Train Picture with Evils (texts on layout)"},
    {"screen_06p1_msg", "Train Door Puzzle (BBT)"},
    {"Screen_06_p1_msg", "Train Door Puzzle (BBT)"},
    {"screen_06_p1_layout", "Train Door Puzzle (texts on layout)"},
    {"Screen_07_msg", "Paris Railway Station (BBT)"},
    {"screen_07_layout", "Paris Railway Station (texts on layout)"},
    {"Screen_08_msg", "Paris Square with Theater (BBT)"},
    {"screen_08_layout", "Paris Square with Theater (texts on layout)"},
    {"screen_08h1_msg", "Paris Square with Theater (BBT)"},
    {"Screen_08_p1_msg", "Paris Square with Theater - Puzzle Two Dolls (BBT)"},
    {"screen_08p1_msg", "Paris Square with Theater - Puzzle Two Dolls (BBT)"},
    {"screen_08_p1_layout", "Paris Square with Theater - Puzzle Two Dolls (texts on layout)"},
    {"Screen_08_p2_msg", "Paris Square with Theater - Poster Puzzle (BBT)"},
    {"screen_08p2_msg", "Paris Square with Theater - Poster Puzzle (BBT)"},
    {"screen_08_p2_layout", "Paris Square with Theater Puzzle - Poster Puzzle (texts on layout)"},
    {"Screen_09_msg", "Paris House and Tree (BBT)"},
    {"screen_09_layout", "Paris House and Tree (texts on layout)"},
    {"Screen_10_msg", "Blue Beard House Entrance (BBT)"},
    {"screen_10_layout", "Blue Beard House Entrance (texts on layout)"},
    {"Screen_11_msg", "Blue Beard House Second Floor (BBT)"},
    {"screen_11_layout", "Blue Beard House Second Floor (texts on layout)"},
    {"Screen_11_p1_msg", "Blue Beard House Second Floor - Light Mosaic Puzzle (BBT)"},
    {"screen_11p1_msg", "Blue Beard House Second Floor - Light Mosaic Puzzle (BBT)"},
    {"screen_11_p1_layout", "Blue Beard House Second Floor - Light Mosaic Puzzle (texts on layout)"},
    {"Screen_12_msg", "Blue Beard House Dresses Room (BBT)"},
    {"screen_12_layout", "Blue Beard House Dresses Room (texts on layout)"},
    {"Screen_14_msg", "Train Between Carriages (BBT)"},
    {"screen_14_layout", "Train Between Carriages (texts on layout)"},
    {"screen_03_msg", "TRAIN: Bar (BBT)"},
    {"screen_04_layout", "TRAIN: OpenWagon (texts on layout)"},
    {"screen_04_msg", "TRAIN: OpenWagon (BBT)"},
    {"screen_04_p1_layout", "TRAIN: OpenWagon_P1 (texts on layout)"},
    {"screen_04p1_msg", "TRAIN: OpenWagon_P1 (BBT)"},
    {"screen_04p2_msg", "TRAIN: OpenWagon_P2 (BBT)"},
    {"screen_05_layout", "TRAIN: TrainCabin_05 (texts on layout)"},
    {"screen_05_msg", "TRAIN: TrainCabin_05 (BBT)"},
    {"screen_13_layout", "TRAIN: Train Furnace (texts on layout)"},
    {"screen_13_msg", "TRAIN: Train Furnace (BBT)"},
    {"screen_15_layout", "ROME: screen_15 (texts on layout)"},
    {"screen_15_msg", "ROME: screen_15 (BBT)"},
    {"screen_16_msg", "ROME: screen_16 (BBT)"},
    {"screen_17_msg", "ROME: screen_17 (BBT)"},
    {"screen_17h1_msg", "ROME: screen_17H1 (BBT)"},
    {"screen_17p1_msg", "ROME: screen_17P1 (BBT)"},
    {"screen_18_layout", "ROME: screen_18 (texts on layout)"},
    {"screen_18_msg", "ROME: screen_18 (BBT)"},
    {"screen_18_p1_layout", "ROME: screen_18P1 (texts on layout)"},
    {"screen_18p1_msg", "ROME: screen_18P1 (BBT)"},
    {"screen_19_msg", "ROME: screen_19 (BBT)"},
    {"screen_20_layout", "HAMELIN: screen_20 (texts on layout)"},
    {"screen_20_msg", "HAMELIN: screen_20 (BBT)"},
    {"screen_20_p1_layout", "HAMELIN: screen_20P1 (texts on layout)"},
    {"screen_20p1_msg", "HAMELIN: screen_20P1 (BBT)"},
    {"screen_21_layout", "HAMELIN: screen_21 (texts on layout)"},
    {"screen_21_msg", "HAMELIN: screen_21 (BBT)"},
    {"screen_21h1_msg", "HAMELIN: screen_21H1 (BBT)"},
    {"screen_22_msg", "HAMELIN: screen_22 (BBT)"},
    {"screen_23_msg", "HAMELIN: screen_23 (BBT)"},
    {"screen_23p1_msg", "HAMELIN: screen_23P1 (BBT)"},
    {"screen_24_msg", "HAMELIN: screen_24 (BBT)"},
    {"screen_25_msg", "CARRIAGE GRANDMA: screen_25 (BBT)"},
    {"screen_36_msg", "CARRIAGE GRANDMA UPSTAIRS: screen_36 (BBT)"},
    {"screen_26_layout", "PRAGUE: screen_26 (texts on layout)"},
    {"screen_26_msg", "PRAGUE: screen_26 (BBT)"},
    {"screen_26h1_msg", "PRAGUE: screen_26H1 (BBT)"},
    {"screen_27_msg", "PRAGUE: screen_27 (BBT)"},
    {"screen_27p1_msg", "PRAGUE: screen_27P1 (BBT)"},
    {"screen_28_layout", "PRAGUE: screen_28 (texts on layout)"},
    {"screen_28_msg", "PRAGUE: screen_28 (BBT)"},
    {"screen_29_msg", "PRAGUE: screen_29 (BBT)"},
    {"screen_30_msg", "PRAGUE: screen_30 (BBT)"},
    {"screen_30_p1_layout", "screen_30P1 (texts on layout)"},
    {"screen_30p1_msg", "PRAGUE: screen_30P1 (BBT)"},
    {"screen_38_layout", "PRAGUE: screen_38 (texts on layout)"},
    {"screen_38_msg", "PRAGUE: screen_38 (BBT)"},
    {"screen_31_msg", "TRANSILVANIA: screen_31 (BBT)"},
    {"screen_32_layout", "TRANSILVANIA: screen_32 (texts on layout)"},
    {"screen_32_msg", "TRANSILVANIA: screen_32 (BBT)"},
    {"screen_33_msg", "TRANSILVANIA: screen_33 (BBT)"},
    {"screen_33p1_msg", "TRANSILVANIA: screen_33P1 (BBT)"},
    {"screen_34_msg", "TRANSILVANIA: screen_34 (BBT)"},
    {"screen_34h1_msg", "TRANSILVANIA: screen_34H1 (BBT)"},
    {"screen_35_layout", "TRANSILVANIA: screen_35 (texts on layout)"},
    {"screen_35_msg", "TRANSILVANIA: screen_35 (BBT)"},
    {"screen_35p1_msg", "TRANSILVANIA: screen_35P1 (BBT)"},
    {"screen_40_msg", "CE: screen_40 (BBT)"},
    {"screen_41_layout", "CE: screen_41 (texts on layout)"},
    {"screen_41_msg", "CE: screen_41 (BBT)"},
    {"screen_41p1_msg", "CE: screen_41P1 (BBT)"},
    {"screen_46_msg", "CE: screen_46 (BBT)"},
    {"screen_42_msg", "CE: screen_42 (BBT)"},
    {"screen_42h1_msg", "CE: screen_42H1 (BBT)"},
    {"screen_47_layout", "CE: screen_47 (texts on layout)"},
    {"screen_47_msg", "CE: screen_47 (BBT)"},
    {"screen_47p1_msg", "CE: screen_47P1 (BBT)"},
    {"screen_48_msg", "CE: screen_48 (BBT)"},
    {"screen_48h1_msg", "CE: screen_48H1 (BBT)"},
    {"screen_43_msg", "CE: screen_43 (BBT)"},
    {"screen_43_p1_layout", "CE: screen_43P1 (texts on layout)"},
    {"screen_43p1_msg", "CE: screen_43P1 (BBT)"},
    {"screen_50_layout", "CE: screen_50 (texts on layout)"},
    {"screen_50_msg", "CE: screen_50 (BBT)"},
    {"screen_50h1_msg", "CE: screen_50H1 (BBT)"},
    {"screen_51_layout", "CE: screen_51 (texts on layout)"},
    {"screen_51_msg", "CE: screen_51 (BBT)"},
    {"screen_51p1_msg", "CE: screen_51P1 (BBT)"},
    {"screen_52_p1_layout", "CE: screen_52P1 (texts on layout)"},
    {"screen_52h1_msg", "CE: screen_52H1 (BBT)"},
    {"screen_52p1_msg", "CE: screen_52P1 (BBT)"},
    {"screen_44_msg", "CE: screen_44 (BBT)"},
    {"screen_54_msg", "CE: screen_54 (BBT)"},
    {"screen_45_msg", "CE: screen_45 (BBT)"},
    {"screen_45p1_msg", "CE: screen_45P1 (BBT)"},
    {"screen_02h1", "Train corridor (HO items)"},
    {"screen_08h1", "Paris Square with Theater (HO items)"},
    {"screen_17h1", "ROME: screen_17H1 (HO items)"},
    {"screen_21h1", "HAMELIN: screen_21H1 (HO items)"},
    {"screen_26h1", "PRAGUE: screen_26H1 (HO items)"},
    {"screen_34h1", "TRANSILVANIA: screen_34H1 (HO items)"},
    {"screen_42h1", "CE: screen_42H1 (HO items)"},
    {"screen_48", "CE: screen_48 (HO items)"},
    {"screen_48h1", "CE: screen_48H1 (HO items)"},
    {"screen_50h1", "CE: screen_50H1 (HO items)"},
    {"screen_52h1", "CE: screen_52H1 (HO items)"},
    {"trailer_trailer_01_1", "Start Screen - Trailer 1"},
    {"trailer_trailer_01_olivia_1_ss", "Start Screen - Trailer 2"},
    {"trailer_01_newspaper_layout", "Start Screen - 01_newspaper_layout"},
    {"trailer_trailer_02_1", "Train corridor - Trailer 1"},
    {"trailer_trailer_02_olivia_2", "Train corridor - Trailer 2"},
    {"trailer_trailer_06_1", "Train carriage with Crying woman- Trailer 1"},
    {"trailer_trailer_06_2", "Train carriage with Crying woman - Trailer 2"},
    {"trailer_trailer_06_v1_bluebeard", "Train carriage with Crying woman - Trailer 3"},
    {"trailer_trailer_12_ghosts_chanting", "Blue Beard House Dresses Room - Trailer"},
    {"trailer_trailer_14_dexter_1_ss", "Train Between Carriages - Trailer"},
    {"trailer_trailer_dexter_02_continues", "Train corridor - Trailer 3"},
    {"trailer_trailer_03_conductor_1_dontknow", "Train Bar - Trailer 1"},
    {"trailer_trailer_03_conductor_2_aboutdexter", "Train Bar - Trailer 2"},
    {"trailer_trailer_05_trainmaster_1", "Train Cabin - Trailer 1"},
    {"trailer_trailer_02_tambour_key", "TRAILER: 02_tambour_key"},
    {"trailer_trailer_03_boy_music_box", "TRAILER: 03_boy_music_box"},
    {"trailer_trailer_03_boy_talk", "TRAILER: 03_boy_talk"},
    {"trailer_trailer_05_ostrevan_n_olivia", "TRAILER: 05_ostrevan_n_olivia"},
    {"trailer_trailer_06_olivia_3", "TRAILER: 06_olivia_3"},
    {"trailer_trailer_14_ostrevan_2", "TRAILER: 14_ostrevan_2"},
    {"trailer_trailer_14_ostrevan_talk", "TRAILER: 14_ostrevan_talk"},
    {"trailer_trailer_18_philosophers'_stone", "TRAILER: 18_philosophers'_stone"},
    {"trailer_trailer_19_boy_food_2", "TRAILER: 19_boy_food_2"},
    {"trailer_trailer_19_boy_hello_1", "TRAILER: 19_boy_hello_1"},
    {"trailer_trailer_19_boy_talk_3", "TRAILER: 19_boy_talk_3"},
    {"trailer_trailer_20_piper_hello", "TRAILER: 20_piper_hello"},
    {"trailer_trailer_24_boy_1", "TRAILER: 24_boy_1"},
    {"trailer_trailer_24_boy_2", "TRAILER: 24_boy_2"},
    {"trailer_trailer_25_target_grandma_1", "TRAILER: 25_target_grandma_1"},
    {"trailer_trailer_29_boy_about_blackwidow", "TRAILER: 29_boy_about_blackwidow"},
    {"trailer_trailer_29_boy_hello", "TRAILER: 29_boy_hello"},
    {"trailer_trailer_29_boy_worried", "TRAILER: 29_boy_worried"},
    {"trailer_trailer_30_black_widow_poison", "TRAILER: 30_black_widow_poison"},
    {"trailer_trailer_31_olivia_drawn_to_castle", "TRAILER: 31_olivia_drawn_to_castle"},
    {"trailer_trailer_35_ritual_broken", "TRAILER: 35_ritual_broken"},
    {"trailer_trailer_35_final", "TRAILER: 35_final"},
    {"trailer_trailer_36_2floorprague", "TRAILER: 36_2floorprague"},
    {"trailer_trailer_37_olivia_1", "TRAILER: 37_olivia_1"},
    {"trailer_trailer_37_olivia_2", "TRAILER: 37_olivia_2"},
    {"trailer_trailer_40_ce_start", "CE TRAILER: 40_ce_start"},
    {"trailer_trailer_45_ce_katherine_1", "CE TRAILER: 45_ce_katherine_1"},
    {"trailer_trailer_45_ce_katherine_2", "CE TRAILER: 45_ce_katherine_2"},
    {"trailer_trailer_48_ce_girl_1", "CE TRAILER: 48_ce_girl_1"},
    {"trailer_trailer_48_ce_girl_2", "CE TRAILER: 48_ce_girl_2"},
    {"trailer_trailer_48_ce_girl_3", "CE TRAILER: 48_ce_girl_3"},
    {"trailer_trailer_52_ce_katherine_run", "CE TRAILER: 52_ce_katherine_run"},
    {"trailer_trailer_53_ce_final", "CE TRAILER: 53_ce_final"},
    {"journal_layout", "Journal"},
    {"inventory", "Inventory"},
};

// Folds only a to z, independent of the locale: 'a' (97) becomes 65, while digits, underscores and
// bytes from 128 up pass unchanged. Accented or other non-ASCII letters therefore match only when
// their bytes are identical.
unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Compares byte by byte after folding, so "Screen_01_msg" equals "screen_01_msg". Two empty names
// are equal as well.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Besides being a quick way out, this keeps the index into b within range in the loop below,
    // which is bounded by the length of a alone.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii((unsigned char)a[i]) != UpperAscii((unsigned char)b[i]))
            return false;
    return true;
}

} // namespace

// Appends to the global table without looking for an earlier section of the same name. The place
// in the list is decided purely by the order of calls.
void LocRegisterSection(const std::string& name, const std::string& comment)
{
    gLocTable.sections.push_back(TLocSection{name, comment});
}

// Meant to run once per filling of the list: a second call appends all rows again. Sections
// registered before this call are ordered ahead of the built-in ones, those registered later come
// after them.
void LocRegisterGameSections()
{
    // The name and title of each row are turned into std::string for the call, so neither may be a
    // null pointer.
    for (const SectionDef& s : kGameSections)
        LocRegisterSection(s.name, s.comment);
}

// Lists each distinct section name found in the entries once, paired with its title. The table is
// taken by non-const reference because the spelling of its registered names may be changed on the
// way. The registrations used are those of the table passed in, whereas registering always writes
// to gLocTable.
std::vector<TLocSectionPair> LocOrderedSections(TLocTable& table)
{
    // std::string orders byte-wise as unsigned chars; the common section's "" comes first.
    std::set<std::string> held;
    // The set drops repeats, so a thousand entries in one section give one name. It compares
    // exactly, so "Screen_01_msg" and "screen_01_msg" stay two names here.
    for (const TLocEntry& e : table.entries)
        held.insert(e[kLocColSection]);
    std::vector<TLocSectionPair> out;
    // The outer loop runs over the registrations, which is what gives the result their order. It
    // goes by reference so that the new spelling reaches the table. A registered section without
    // entries finds no match and is left out of the result.
    for (TLocSection& reg : table.sections) {
        // A linear search is needed since the set is ordered by exact bytes and cannot look up a
        // name without case. If two spellings are held, the first in byte order wins:
        // "Screen_01_msg" before "screen_01_msg", as 'S' is 83 and 's' is 115.
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (!EqualNoCase(*it, reg.name))
                continue;
            // Both this and the next line read the name through the iterator, so they must stay
            // ahead of the erase.
            reg.name = *it; // the table's spelling from now on
            out.push_back({*it, reg.comment});
            // Taking the name out keeps it from being listed again, either by a later registration
            // of the same section or by the pass over the leftovers.
            held.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on to increment it.
            // It also means one registration takes at most one spelling; a second spelling stays
            // in the set for a later matching registration or for the leftovers.
            break;
        }
    }
    // What remains has no registration left to claim it, so the name doubles as the title. An
    // unregistered common section lands here, after all registered ones but ahead of the other
    // leftovers.
    for (const std::string& name : held)
        out.push_back({name, name});
    // Done after both passes so that it covers the empty name wherever it came from. As a leftover
    // its title would be empty too, and if registered, its comment is replaced. The name itself
    // stays empty.
    for (TLocSectionPair& p : out)
        if (p.name.empty())
            p.title = "Common";
    // Empty when the table has no entries, however many sections are registered.
    return out;
}
