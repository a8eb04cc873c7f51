/*
 * Checks how localisation texts travel between the global gLocTable and an Excel 2003 XML
 * workbook. A test either fills the table with Add and writes it out through WorkbookText or
 * ExportWorkbook, or builds the XML by hand from the small string helpers. The text then goes back
 * through LoadLocWorkbookBytes, which makes table entries of the rows, or ImportWorkbookBytes,
 * which sets only the Russian column of entries already there. gLocTable.workbookFormat has to be
 * set before either direction, because it decides the sheet layout and whether keys are scrambled.
 * Round trips empty the table between writing and reading, so that whatever is found afterwards
 * came from the workbook.
 */
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "localisation/LocWorkbook.h"
#include "platform/Log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Callers append a bare file name to this, so the macro has to end in a path separator.
std::string DataDir() { return GV_LOC_TEST_DATA; }

// A workbook of one sheet with the given rows (each a run of raw <Cell> elements).
std::string Sheet(const std::vector<std::string>& rows, const std::string& name = "LocKit")
{
    // The ss prefix is used here without being declared, while the elements stand in the default
    // namespace. Tests built on this helper therefore also need the reader to accept attributes
    // with an undeclared ss.
    std::string s = "<?xml version=\"1.0\" ?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                    "<Worksheet ss:Name=\"" + name + "\"><Table>";
    for (const std::string& r : rows)
        s += "<Row>" + r + "</Row>";
    return s + "</Table></Worksheet></Workbook>";
}

std::string Cell(const std::string& text, const std::string& attrs = "")
{
    // The text goes in unescaped, so a caller may pass entities or markup but must keep it well
    // formed. The attributes are glued to the tag name and need a leading blank, as in "
    // ss:Index=\"18\"".
    return "<Cell" + attrs + "><Data ss:Type=\"String\">" + text + "</Data></Cell>";
}

// A data row of a single-sheet workbook: the given first cells, then the section in cell 17.
std::string Row(const std::vector<std::string>& cells, const std::string& section)
{
    // Only the cells are returned, without a Row element around them; Sheet adds that, and other
    // callers must add it themselves. Index 18 counts from 1 and so means column 17 counted from
    // 0. At most 17 cells may come before it, or the Index would point backwards.
    std::string r;
    for (const std::string& c : cells)
        r += Cell(c);
    return r + Cell(section, " ss:Index=\"18\"");
}

} // namespace

// Adds to the shared fixture a standard three-entry table and a temporary directory for the tests
// that need real files.
class LocWorkbookTest : public LocFixture {
protected:
    // The entries are added in the order screen, common, game menu, which differs from the section
    // order a workbook is written in, so a round trip shows the reordering. The section is
    // registered as Screen_01_msg but used as screen_01_msg, so the two must be matched without
    // regard to case.
    void SmallTable()
    {
        LocRegisterSection("Screen_01_msg", "Start Screen (BBT)");
        LocRegisterSection("gamemenu_layout", "Game menu");
        Add("Open the Door 2!", "screen_01_msg", {"Open the door, 2!", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC", "T\xFCr \x85"});
        // The texts after the key fill the columns from 1 on, so "Seil" lands in column 3 and the
        // Korean text in column 6. That column holds UTF-8, while the Russian, German and French
        // ones hold single-byte code pages. The literal is split after \x92 because a hex escape
        // swallows every hex digit that follows, and "a" is one.
        TLocEntry& e = Add("Rope & <knot>", "", {"", "", "Seil", "Corde \x92" "a", "", "\xEB\x81\x88 \xE2\x80\xA6"});
        e[kLocColNote] = "/data/screen/inventory/rope.png";
        e[kLocColUsage] = "C";
        // With one text given, only the English column is filled; Russian and the other languages
        // stay empty.
        Add("Menu", "gamemenu_layout", {"Menu"});
    }
    gvtest::TempDir m_dir;
};

// Compares the written text byte for byte with a stored file, then reads the same text back and
// compares whole entries, so both the writer's exact output and the reader's inverse of it are
// pinned down.
TEST_F(LocWorkbookTest, Format3MatchesTheGoldenFileAndRoundTrips)
{
    SmallTable();
    gLocTable.workbookFormat = 3;
    const std::string text = WorkbookText();
    // With GV_UPDATE_GOLDEN set, the stored file is overwritten first and the comparison below
    // then holds by construction. After such a run the difference in the file itself has to be
    // looked at.
    if (std::getenv("GV_UPDATE_GOLDEN"))
        gvtest::WriteFile(DataDir() + "golden_format3.xml", text);
    EXPECT_EQ(text, gvtest::ReadFile(DataDir() + "golden_format3.xml"));
    // A copy is needed because the table is emptied before the text is read back into it.
    const auto before = gLocTable.entries;
    gLocTable.entries.clear();
    ASSERT_TRUE(LoadLocWorkbookBytes(text));
    ASSERT_EQ(gLocTable.entries.size(), before.size());
    // Rows come back in section order: the registered sections first, then the common one.
    const size_t order[] = {0, 2, 1};
    for (size_t i = 0; i < before.size(); ++i) {
        TLocEntry want = before[order[i]];
        // The usage mark "C" set on the rope entry does not come back from the workbook, so it is
        // taken out of the expectation.
        want[kLocColUsage].clear();
        // Ellipses come back as full stops; closing quotes stay the quotes they were.
        for (std::string& c : want.columns) {
            size_t p;
            // Byte 0x85 is the ellipsis of the single-byte code pages, so "T\xFCr \x85" is
            // expected as "T\xFCr ...". The search runs over the UTF-8 column too, which works
            // only because the Korean sample has no 0x85 among its bytes; a new sample text must
            // keep to that.
            while ((p = c.find('\x85')) != std::string::npos)
                c.replace(p, 1, "...");
            // The same ellipsis in UTF-8 takes three bytes, so three are replaced here. Neither
            // loop can run on for ever, since the full stops put in contain nothing it searches
            // for.
            while ((p = c.find("\xE2\x80\xA6")) != std::string::npos)
                c.replace(p, 3, "...");
        }
        EXPECT_EQ(gLocTable.entries[i], want) << i;
    }
}

// The golden workbook opened in LibreOffice Calc, the RUSSIAN cells of its text rows filled and
// the other languages' cells emptied, saved as "Microsoft Excel 2003 XML" (calc_fill.py): its
// names prefixed, its settings added, its empty cells left out.
TEST_F(LocWorkbookTest, AWorkbookSavedByCalcIsReadAndImported)
{
    const std::string saved = gvtest::ReadFile(DataDir() + "calc_loc_rus.xml");
    // Makes sure the stored file really has prefixed element names; if it were saved again without
    // them, the test would pass without trying what it is meant to try.
    ASSERT_NE(saved.find("<ss:Worksheet ss:Name=\"LocKit\">"), std::string::npos);
    const std::string ru = "\xD0\xF3 ru "; // "Ру ru " in code page 1251
    gLocTable.workbookFormat = 3;
    std::string problem;
    ASSERT_TRUE(LoadLocWorkbookBytes(saved, &problem)) << problem;
    ASSERT_EQ(gLocTable.entries.size(), 3u);
    // The expected rows stand in section order. The Russian cells were filled with the prefix
    // followed by the English text, so the rope entry, whose English is empty, has the prefix
    // alone.
    const struct {
        const char* key;
        const char* section;
        std::string russian;
    } rows[] = {{"Open the Door 2!", "screen_01_msg", ru + "Open the door, 2!"},
                {"Menu", "gamemenu_layout", ru + "Menu"},
                {"Rope & <knot>", "", ru}};
    for (size_t i = 0; i < 3; ++i) {
        const TLocEntry& e = gLocTable.entries[i];
        EXPECT_EQ(e[kLocColKey], rows[i].key);
        EXPECT_EQ(e[kLocColRussian], rows[i].russian);
        EXPECT_EQ(e[kLocColSection], rows[i].section);
        // Columns 3 to 16 are the other languages, whose cells were emptied before saving. The
        // program left those cells out of the file, so the columns after them keep their places
        // only if the reader follows the Index jumps.
        for (int col = 3; col < kLocColSection; ++col)
            EXPECT_EQ(e[size_t(col)], "") << rows[i].key << " column " << col;
    }
    EXPECT_EQ(gLocTable.entries[2][kLocColNote], "/data/screen/inventory/rope.png");

    // The second half imports the same file into a freshly filled table, so the Russian text
    // already in the first entry has to be overwritten and not just filled in.
    gLocTable.entries.clear();
    SmallTable();
    ASSERT_TRUE(ImportWorkbookBytes(saved, &problem)) << problem;
    for (const auto& row : rows) {
        // An entry that is not found gives an index that is not below the table's size, so this
        // check has to come before the index is used.
        const size_t at = LocFindEntryNode(row.key, row.section);
        ASSERT_LT(at, gLocTable.entries.size()) << row.key;
        EXPECT_EQ(gLocTable.entries[at][kLocColRussian], row.russian);
    }
    EXPECT_EQ(gLocTable.entries[0][3], "T\xFCr \x85") << "-import takes only the Russian column";
}

// Scrambling swaps letters for letters of the same case and leaves every other byte where it is,
// so length, blanks and punctuation survive. It is its own inverse, which lets one function serve
// both writing and reading.
TEST_F(LocWorkbookTest, ScrambleKeepsTheShapeOfTheKey)
{
    const std::string s = LocScrambleKey("Open the Door 2!");
    ASSERT_EQ(s.size(), 16u);
    EXPECT_NE(s, "Open the Door 2!");
    for (size_t i = 0; i < s.size(); ++i) {
        const char o = "Open the Door 2!"[i];
        // The cast to unsigned char is required: the character functions are undefined for
        // negative values, which a plain char can hold for bytes from 0x80 up.
        EXPECT_EQ(bool(std::isupper((unsigned char)s[i])), bool(std::isupper((unsigned char)o)));
        EXPECT_EQ(bool(std::islower((unsigned char)s[i])), bool(std::islower((unsigned char)o)));
        if (!std::isalpha((unsigned char)o)) {
            EXPECT_EQ(s[i], o);
        }
    }
    EXPECT_EQ(LocScrambleKey(s), "Open the Door 2!");
    // Bytes outside ASCII and digits are not touched, so a key with accented or UTF-8 characters
    // cannot be broken by scrambling.
    EXPECT_EQ(LocScrambleKey("\xC3\xA9 9"), "\xC3\xA9 9");
}

TEST_F(LocWorkbookTest, Format2FillsEnglishAndLeavesOutTheGameMenu)
{
    SmallTable();
    gLocTable.workbookFormat = 2;
    const std::string text = WorkbookText();
    // The rope entry had no English text, so writing format 2 copies its key there. Writing in
    // this format therefore changes the table, and a caller that needs the old state must copy it
    // first.
    EXPECT_EQ(gLocTable.entries[1][kLocColEnglish], "Rope & <knot>"); // filled in the table too
    EXPECT_EQ(text.find("gamemenu_layout"), std::string::npos);
    EXPECT_EQ(text.find("Game menu"), std::string::npos);
    // The heading goes into an ordinary row of the sheet. The count of two entries after loading
    // shows that the reader does not take that row for a text.
    EXPECT_NE(text.find("<Data ss:Type=\"String\">Original (DONT EDIT!!!)</Data>"), std::string::npos);
    // Keys stand in the clear in format 2, unlike format 3, where they are scrambled.
    EXPECT_NE(text.find("<Data ss:Type=\"String\">Open the Door 2!</Data>"), std::string::npos);
    gLocTable.entries.clear();
    ASSERT_TRUE(LoadLocWorkbookBytes(text));
    // Two of the three entries come back, because the menu entry was never written.
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ(gLocTable.entries[0][kLocColKey], "Open the Door 2!");
    EXPECT_EQ(gLocTable.entries[0][kLocColSection], "screen_01_msg");
    EXPECT_EQ(gLocTable.entries[1][kLocColSection], "");
    // Column 3, the one right after Russian, holds the German text, which shows that the language
    // columns have not shifted.
    EXPECT_EQ(gLocTable.entries[1][kLocColRussian + 1], "Seil");
}

TEST_F(LocWorkbookTest, Format1SheetPerSectionLowerCased)
{
    SmallTable();
    // The entry's section is given capitals to show both halves of the rule: the sheet is named
    // with the section as it stands in the table, and reading turns the name into lower case. The
    // empty section is written as a sheet called Common and comes back empty.
    gLocTable.entries[0][kLocColSection] = "Screen_01_MSG";
    gLocTable.workbookFormat = 1;
    const std::string text = WorkbookText();
    EXPECT_NE(text.find("<Worksheet ss:Name=\"Common\">"), std::string::npos);
    EXPECT_NE(text.find("<Worksheet ss:Name=\"Screen_01_MSG\">"), std::string::npos);
    gLocTable.entries.clear();
    ASSERT_TRUE(LoadLocWorkbookBytes(text));
    ASSERT_EQ(gLocTable.entries.size(), 3u);
    // Byte order of the sheets: "" (Common) < "Screen_01_MSG" < "gamemenu_layout".
    EXPECT_EQ(gLocTable.entries[0][kLocColKey], "Rope & <knot>");
    EXPECT_EQ(gLocTable.entries[0][kLocColSection], "");
    EXPECT_EQ(gLocTable.entries[1][kLocColSection], "screen_01_msg");
    EXPECT_EQ(gLocTable.entries[2][kLocColSection], "gamemenu_layout");
}

// Each row tests one rule for finding a cell's column: a cell without an Index stands one after
// the last, an Index sets the place outright, and a merge moves the next cell along by its width.
TEST_F(LocWorkbookTest, CellWalkOfTheReaders)
{
    gLocTable.workbookFormat = 3;
    // Format 3 unscrambles keys on reading, so the key is scrambled here in order to come back as
    // "Key".
    const std::string key = LocScrambleKey("Key");
    // The third cell jumps to column 6 (ss:Index is counted from 1).
    const std::string jump = Cell(key) + Cell("English") + Cell("Fifth", " ss:Index=\"6\"") +
                             Cell("sec", " ss:Index=\"18\"");
    // A cell without Data keeps its column, Index and all; the next cell follows it.
    const std::string gap = Cell(key) + "<Cell ss:Index=\"9\"/><Cell/>" + Cell("After gap") + Cell("sec", " ss:Index=\"18\"");
    // A cell merged across two more columns moves the next one past them.
    const std::string merged = Cell(key) + Cell("Wide", " ss:MergeAcross=\"2\"") + Cell("After merge") +
                               Cell("sec", " ss:Index=\"18\"");
    // A cell far out is dropped, and with it whatever follows.
    const std::string huge = Cell(key) + Cell("sec", " ss:Index=\"18\"") + Cell("Far", " ss:Index=\"2000000000\"") +
                             Cell("Farther");
    // Forty cells are more than the sheet layout uses. The section has to sit at position 17 for
    // the row to count, and the surplus cells at the end must do no harm.
    std::string many = Cell(key);
    for (int i = 1; i < 40; ++i)
        many += Cell(i == 17 ? std::string("sec") : "c" + std::to_string(i));
    const std::string noSection = Cell(key) + Cell("No section");
    ASSERT_TRUE(LoadLocWorkbookBytes(Sheet({jump, gap, merged, huge, many, noSection})));
    // Six rows give five entries, because the last one has no section cell and so is not a text
    // row.
    ASSERT_EQ(gLocTable.entries.size(), 5u);
    const TLocEntry& a = gLocTable.entries[0];
    EXPECT_EQ(a[0], "Key");
    EXPECT_EQ(a[1], "English");
    EXPECT_EQ(a[2], "");
    EXPECT_EQ(a[3], "");
    EXPECT_EQ(a[4], "");
    // Index 6 is column 5, so columns 2 to 4 were jumped over and stay empty.
    EXPECT_EQ(a[5], "Fifth");
    EXPECT_EQ(a[17], "sec");
    EXPECT_EQ(gLocTable.entries[1][1], "");
    // The empty cell at Index 9 stands in column 8 and the bare one after it in column 9, which
    // puts this text in column 10.
    EXPECT_EQ(gLocTable.entries[1][10], "After gap");
    EXPECT_EQ(gLocTable.entries[2][1], "Wide");
    // The wide cell starts in column 1 and covers 2 and 3 as well, so the next cell falls in
    // column 4.
    EXPECT_EQ(gLocTable.entries[2][4], "After merge");
    // Neither of the far cells may wrap round or spill into a low column; the row keeps just its
    // key and section.
    EXPECT_EQ(gLocTable.entries[3][1], "");
    EXPECT_EQ(gLocTable.entries[3][17], "sec");
    EXPECT_EQ(gLocTable.entries[4][19], "c19");
}

// The format's names are known by their namespace, whatever prefix a file gives it; names of
// other namespaces, and the settings spreadsheet programs add, are passed over. Each case is
// read row by row, the last one (a processing instruction) by the parse of the whole text.
TEST_F(LocWorkbookTest, NamesAreReadByTheirNamespaceWhateverThePrefix)
{
    // Format 2 has plain keys, so the names in the XML are the one thing that varies between the
    // cases.
    gLocTable.workbookFormat = 2;
    const std::string ns = "urn:schemas-microsoft-com:office:spreadsheet";
    // A workbook whose elements are named with `p` ("" for none) and attributes with `a`.
    const auto book = [&](const std::string& root, const std::string& p, const std::string& a,
                          const std::string& inRow = "") {
        // Element names take the prefix p while attributes take a, since files do not always use
        // the same prefix for both. The prefixes are passed with their colon, as in "ss:".
        const auto cell = [&](const std::string& text, const std::string& attrs = "") {
            return "<" + p + "Cell" + attrs + "><" + p + "Data " + a + "Type=\"String\">" + text + "</" + p + "Data></" +
                   p + "Cell>";
        };
        // Worksheet and Row elements of another namespace are planted around and inside the real
        // table. A reader that looked at the local name alone would take the x:Row for a second
        // text with the key "Foreign", and the entry count would be 2.
        return "<?xml version=\"1.0\"?>\n" + root +
               "<o:DocumentProperties xmlns:o=\"urn:schemas-microsoft-com:office:office\"><o:Author>x</o:Author>"
               "</o:DocumentProperties><x:ExcelWorkbook xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
               "<x:Worksheet>not a sheet</x:Worksheet></x:ExcelWorkbook><" + p + "Styles><" + p + "Style " + a +
               "ID=\"s1\"/></" + p + "Styles><" + p + "Names><" + p + "NamedRange " + a + "Name=\"n\" " + a +
               "RefersTo=\"=LocKit!R1\"/></" + p + "Names><x:Worksheet xmlns:x=\"urn:schemas-microsoft-com:office:excel\"/><" +
               p + "Worksheet " + a + "Name=\"LocKit\"><" + p + "Table>" +
               "<" + p + "Column " + a + "Width=\"300\"/><" + p + "Row>" + cell("Door") + cell("Door") +
               cell("\xD0\x94", " " + a + "Index=\"3\"") + inRow + cell("s", " " + a + "Index=\"18\"") + "</" + p +
               "Row><x:Row xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + cell("Foreign") +
               cell("s", " " + a + "Index=\"18\"") + "</x:Row></" + p + "Table><x:WorksheetOptions "
               "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><x:Selected/></x:WorksheetOptions></" + p +
               "Worksheet></" + p + "Workbook>";
    };
    const std::string decl = "xmlns=\"" + ns + "\"";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a default namespace, the ss prefix undeclared (this program's older files)",
         book("<Workbook " + decl + ">", "", "ss:")},
        {"no namespace at all", book("<Workbook>", "", "ss:")},
        {"ss declared on the root, every name prefixed (spreadsheet programs)",
         book("<ss:Workbook xmlns:ss=\"" + ns + "\" " + decl + ">", "ss:", "ss:")},
        {"another prefix, attributes without one", book("<t:Workbook xmlns:t=\"" + ns + "\">", "t:", "")},
        {"another prefix for the attributes", book("<Workbook " + decl + " xmlns:q=\"" + ns + "\">", "", "q:")},
        {"a text of several fonts, as markup in its Data",
         book("<Workbook " + decl + " xmlns:html=\"http://www.w3.org/TR/REC-html40\">", "", "ss:",
              "<Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>Bo</B>ld <Font "
              "html:Color=\"#FF0000\">red</Font></ss:Data></Cell>")},
        {"a processing instruction in a row (the whole document parsed at once)",
         book("<ss:Workbook xmlns:ss=\"" + ns + "\">", "ss:", "ss:", "<?pi x?>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        gLocTable.entries.clear();
        ASSERT_TRUE(LoadLocWorkbookBytes(c.text, &problem)) << problem << "\n" << c.text;
        // One entry means that the real row was read and the foreign one passed over.
        ASSERT_EQ(gLocTable.entries.size(), 1u) << c.text;
        const TLocEntry& e = gLocTable.entries[0];
        EXPECT_EQ(e[kLocColKey], "Door");
        // The cell holds the Cyrillic letter D in UTF-8 and the table keeps it in code page 1251,
        // where it is the single byte 0xC4.
        EXPECT_EQ(e[kLocColRussian], "\xC4");
        EXPECT_EQ(e[kLocColSection], "s");
        // In the case with several fonts the extra cell follows the Russian one and so falls in
        // column 3. The pieces "Bo", "ld " and "red" have to be joined in order, blanks included.
        if (c.text.find("<B>") != std::string::npos) {
            EXPECT_EQ(e[3], "Bold red");
        }
        // The same text is then imported into a table holding the matching key without a
        // translation, so the import has to understand the names just as the load does.
        gLocTable.entries.clear();
        Add("Door", "s", {"Door"});
        ASSERT_TRUE(ImportWorkbookBytes(c.text, &problem)) << problem;
        EXPECT_EQ(gLocTable.entries[0][kLocColRussian], "\xC4");
    }
}

// A workbook that yields no text row is refused by every reader, with what it lacked.
TEST_F(LocWorkbookTest, AWorkbookWithoutATextRowIsRefusedSayingWhatItLacks)
{
    gLocTable.workbookFormat = 3;
    const std::string ns = "urn:schemas-microsoft-com:office:spreadsheet";
    // The key is scrambled as format 3 expects, so the row that uses it can be refused for its
    // missing section alone.
    const std::string key = LocScrambleKey("Key");
    // The cases go inwards level by level: root, sheet, table, row, cell. In the second one the
    // Worksheet stands in the default namespace urn:other and does not count. The three rows of
    // the longest case fail differently: the first has a key but no section, the second neither,
    // and the third is a heading, which is not a key.
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"<Workbook/>", "no text row: its Workbook has no Worksheet"},
        {"<ss:Workbook xmlns:ss=\"" + ns + "\" xmlns=\"urn:other\"><Worksheet/></ss:Workbook>",
         "no text row: its Workbook has no Worksheet"},
        {"<Workbook><Worksheet ss:Name=\"LocKit\"/></Workbook>", "no text row: its Worksheet \"LocKit\" has no Table"},
        {Sheet({}), "no text row: its Table has no Row"},
        {Sheet({Cell(key) + Cell("English"), Cell(""), Row({"GAME KEY (DONT EDIT)", "ENGLISH"}, "s")}),
         "no text row: none of its 3 rows has a key in column A and a section in column R"},
        {"<Other/>", "no Workbook element of the namespace urn:schemas-microsoft-com:office:spreadsheet"},
        {"<ss:Workbook xmlns:ss=\"urn:other\"/>",
         "no Workbook element of the namespace urn:schemas-microsoft-com:office:spreadsheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The earlier load was refused and left the table empty, so this is entry 0 in every pass.
        Add("Key", "s", {"Key", "old"});
        std::string problem;
        EXPECT_FALSE(ImportWorkbookBytes(c.text, &problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(gLocTable.entries[0][kLocColRussian], "old");
        gLocTable.entries.clear();
        // Clearing the message makes sure that the load writes its own and does not pass on the
        // one left by the import.
        problem.clear();
        EXPECT_FALSE(LoadLocWorkbookBytes(c.text, &problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_TRUE(gLocTable.entries.empty());
    }
}

// The same jump is read in both single-sheet formats, and the cell after the jump has to carry on
// from the new place: Index 6 is column 5, so "After" falls in 6.
TEST_F(LocWorkbookTest, IndexJumpLeavesTheSkippedColumnsEmptyInFormatsTwoAndThree)
{
    for (int format : {2, 3}) {
        gLocTable.entries.clear();
        gLocTable.workbookFormat = format;
        // Format 3 alone unscrambles keys, so the key has to be written differently for both
        // formats to give "Key".
        const std::string key = format == 3 ? LocScrambleKey("Key") : std::string("Key");
        const std::string row = Cell(key) + Cell("English") + Cell("Fifth", " ss:Index=\"6\"") + Cell("After") +
                                Cell("sec", " ss:Index=\"18\"");
        ASSERT_TRUE(LoadLocWorkbookBytes(Sheet({row}))) << format;
        ASSERT_EQ(gLocTable.entries.size(), 1u) << format;
        const TLocEntry& e = gLocTable.entries[0];
        EXPECT_EQ(e[0], "Key") << format;
        EXPECT_EQ(e[1], "English") << format;
        for (int column = 2; column <= 4; ++column)
            EXPECT_EQ(e[column], "") << format << " column " << column;
        EXPECT_EQ(e[5], "Fifth") << format;
        EXPECT_EQ(e[6], "After") << format;
        EXPECT_EQ(e[17], "sec") << format;
    }
}

TEST_F(LocWorkbookTest, CellConversions)
{
    gLocTable.workbookFormat = 2;
    // The column decides the target encoding, so each sample is placed with care: the key and
    // column 4 end up in a Western code page, column 2 in the Cyrillic one, and columns 6 and 7
    // stay UTF-8. Ellipses become three full stops in each kind.
    ASSERT_TRUE(LoadLocWorkbookBytes(Sheet({Row({"Caf\xC3\xA9", "a\xE2\x80\xA6", "\xD0\x90\xE2\x80\xA6", "", "l\xE2\x80\x99" "a",
                                                 "", "\xEB\x81\x88\xE2\x80\xA6", "\xE4\xB8\x80"},
                                                "Common")})));
    ASSERT_EQ(gLocTable.entries.size(), 1u);
    const TLocEntry& e = gLocTable.entries[0];
    EXPECT_EQ(e[0], "Caf\xE9");
    EXPECT_EQ(e[1], "a...");
    // 0xC0 is the Cyrillic capital A in code page 1251; in the Western code page the same byte
    // would be an accented Latin letter, so the column's code page matters.
    EXPECT_EQ(e[2], "\xC0...");
    EXPECT_EQ(e[4], "l\x92" "a") << "the closing quote stays curly";
    EXPECT_EQ(e[6], "\xEB\x81\x88...");
    EXPECT_EQ(e[7], "\xE4\xB8\x80");
    // The section name Common stands for the common section, which the table keeps as an empty
    // string.
    EXPECT_EQ(e[17], "");
    // Bytes that are not UTF-8: the XML parser refuses the document or the cell converts
    // to nothing; a key that converts to nothing is no row.
    for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\x80"}) {
        // The four samples are a byte that never occurs in UTF-8, a lead byte without its
        // continuation, an encoded surrogate and an overlong zero.
        gLocTable.entries.clear();
        // The first row has the bad bytes in its English cell and the second in its key. If the
        // document is accepted, the first must survive with an empty English text and the second
        // must vanish, which leaves one entry; if it is refused, there are none.
        const bool read = LoadLocWorkbookBytes(Sheet({Row({"Ok", std::string("bad ") + bad}, "s"), Row({bad}, "s")}));
        ASSERT_EQ(gLocTable.entries.size(), read ? 1u : 0u);
        if (read) {
            EXPECT_EQ(gLocTable.entries[0][1], "") << bad;
        }
    }
}

TEST_F(LocWorkbookTest, DamagedWorkbooksLeaveTheTableAlone)
{
    Add("Kept", "s", {"Kept"});
    const std::string good = Sheet({Row({"A", "B"}, "s")});
    const std::string path = (m_dir / "loc.xml").string();
    // The damage covers a file cut off half way, one with no XML, one with a foreign root element
    // and an empty one. Each must be turned down before the table is touched.
    for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("not xml at all"),
                                   std::string("<Other/>"), std::string()}) {
        gvtest::WriteFile(path, bad);
        // The capture has to be in place before the reload, which reports its refusal through the
        // log and gives the caller no result to check.
        platform::ScopedLogCapture log;
        LocReloadWorkbook(path);
        EXPECT_NE(log.Text().find("Texts: " + path + " is not read again: "), std::string::npos) << log.Text();
        ASSERT_EQ(gLocTable.entries.size(), 1u);
        EXPECT_EQ(gLocTable.entries[0][0], "Kept");
        // The entry can still be found by lookup, and with a key in another case, so the refused
        // reload has left the search working as well as the entries.
        EXPECT_EQ(LocGet("kept", "s"), "Kept");
    }
    LocReloadWorkbook((m_dir / "missing.xml").string());
    EXPECT_EQ(gLocTable.entries.size(), 1u);
    // A good one replaces the table.
    gLocTable.workbookFormat = 2;
    // The good file has its key in the clear, hence format 2 for this part. Its one entry takes
    // the place of "Kept" and is not added to it.
    gvtest::WriteFile(path, good);
    LocReloadWorkbook(path);
    ASSERT_EQ(gLocTable.entries.size(), 1u);
    EXPECT_EQ(gLocTable.entries[0][0], "A");
    // A sheet without a table is passed over; the sheets after it are read.
    gLocTable.entries.clear();
    // Row gives cells only, so the Row tags are written out here. The middle sheet has no Table,
    // and the entry from the last one shows that reading does not stop there.
    const std::string twoSheets = "<Workbook><Worksheet ss:Name=\"x\"><Table><Row>" + Row({"One"}, "s") +
                                  "</Row></Table></Worksheet><Worksheet ss:Name=\"y\"/>"
                                  "<Worksheet ss:Name=\"z\"><Table><Row>" + Row({"Two"}, "s") +
                                  "</Row></Table></Worksheet></Workbook>";
    ASSERT_TRUE(LoadLocWorkbookBytes(twoSheets));
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ(gLocTable.entries[0][0], "One");
    EXPECT_EQ(gLocTable.entries[1][0], "Two");
}

// Rows are read one at a time; markup inside them that hides or fakes a row's end, rows the
// walk does not read and markup the row reading gives up on must all read as the whole
// document does, and a document the library refuses must leave the table alone with the
// library's own error for the whole text.
TEST_F(LocWorkbookTest, RowsHidingMarkupReadAsTheWholeDocument)
{
    // Format 2 keeps keys readable, so each expected key below is just what its row says.
    gLocTable.workbookFormat = 2;
    const std::string head = "<?xml version=\"1.0\" ?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                             "<Workbook><Worksheet ss:Name=\"LocKit\"><Table>";
    const std::string tail = "</Table></Worksheet></Workbook>";
    // The section cell carries its own Index, so a row may hold any number of cells before it and
    // still count as a text.
    const std::string sec = Cell("s", " ss:Index=\"18\"");
    struct Case {
        const char* what;
        std::string rows;
        std::vector<std::string> keys; // column 0 of the entries read
        std::vector<std::string> english;
    };
    // The hard spots are places where a plain search for the row's end would cut wrongly: end tags
    // inside a comment, a CDATA block or a quoted value, a blank within the end tag, and a row
    // nested in another. The nested row gives no entry of its own and adds no cells to the outer
    // one. The last case wants blanks inside Data kept exactly, while those between elements mean
    // nothing.
    const Case cases[] = {
        {"comment and CDATA faking ends",
         "<Row>" + Cell("A") + "<!-- </Row><Row> -->" + "<Cell><Data><![CDATA[x</Row>]]></Data></Cell>" + sec +
             "</Row ><Row ss:Index=\"5\">" + Cell("B") + Cell("b") + sec + "</Row>",
         {"A", "B"}, {"x</Row>", "b"}},
        {"quoted values holding tag ends", "<Row a='/>' b=\"</Row>\">" + Cell("C", " ss:StyleID=\"x></Row>\"") + sec +
                                              "</Row>",
         {"C"}, {""}},
        {"empty rows and a row inside a row",
         "<Row/><Row />" + std::string("<Row>") + Cell("D") + "<Row>" + Cell("inner") + sec + "</Row>" + sec +
             "</Row>",
         {"D"}, {""}},
        {"a processing instruction inside a row",
         "<Row>" + Cell("E") + "<?pi x?>" + Cell("e") + sec + "</Row>", {"E"}, {"e"}},
        {"an unquoted value", "<Row>" + Cell("F", " ss:StyleID=s1") + Cell("f") + sec + "</Row>", {"F"}, {"f"}},
        {"non-ASCII text", "<Row>" + Cell("G") + Cell("\xC3\xA9t\xC3\xA9") + sec + "</Row>", {"G"}, {"\xE9t\xE9"}},
        {"blanks between and around markup",
         "<Row>\n  " + Cell("H") + "\n  <Cell>\n    <Data ss:Type=\"String\">  padded \n </Data>\n  </Cell>\n  " +
             "<Cell> <Data> </Data> </Cell> <!-- c --> " + sec + "\n</Row>",
         {"H"}, {"  padded \n "}},
    };
    for (const Case& c : cases) {
        gLocTable.entries.clear();
        // Rows outside the first table are parsed but not read.
        const std::string text = head + c.rows + tail + "<!-- after -->";
        std::string problem;
        ASSERT_TRUE(LoadLocWorkbookBytes(text, &problem)) << c.what << ": " << problem;
        // The count comes first because a row cut in the wrong place shows up as an entry too many
        // or too few, and the loop below indexes by the expected count.
        ASSERT_EQ(gLocTable.entries.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(gLocTable.entries[i][kLocColKey], c.keys[i]) << c.what;
            EXPECT_EQ(gLocTable.entries[i][kLocColEnglish], c.english[i]) << c.what;
            EXPECT_EQ(gLocTable.entries[i][kLocColSection], "s") << c.what;
        }
    }
    // Each refused text starts with this valid row, so an entry with the key Z would show that
    // rows reached the table before the whole document had been accepted.
    const std::string good = "<Row>" + Cell("Z") + sec + "</Row>";
    // The first 8 characters of the tail are the closing Table tag, so the third case puts a
    // second table between it and the end of the sheet. That table is not read for texts, yet its
    // faulty markup still has to refuse the document.
    const std::string refused[] = {
        head + good + "<Row><Cell><Data>x</Cell></Row>" + tail,                 // wrong end tag
        head + good + "<Row><Cell a=\"1\" a=\"2\"/>" + sec + "</Row>" + tail,   // a value given twice
        head + good + tail.substr(0, 8) + "<Table><Row><Cell a='1' a='2'/></Row></Table>" + tail.substr(8), // not read
        head + good + "<Row>" + Cell("Y") + sec + tail,                         // a row never closed
    };
    for (const std::string& text : refused) {
        gLocTable.entries.clear();
        Add("Kept", "s", {"Kept"});
        // The library parses the whole text here to supply the expected line and message. The
        // reader must report the same position even though it takes rows one at a time, so lines
        // are counted from the start of the file and not of the row.
        TiXmlDocument whole;
        whole.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_TRUE(whole.Error()) << text;
        std::string problem;
        EXPECT_FALSE(LoadLocWorkbookBytes(text, &problem)) << text;
        EXPECT_EQ(problem, "line " + std::to_string(whole.ErrorRow()) + ": " + whole.ErrorDesc()) << text;
        ASSERT_EQ(gLocTable.entries.size(), 1u) << text;
        EXPECT_EQ(gLocTable.entries[0][kLocColKey], "Kept");
    }
}

// Shows how an import matches rows to entries: by section and by key, with case and punctuation
// counting but white space not. Entries that no row matches exactly keep their old translation.
TEST_F(LocWorkbookTest, ImportCopiesRussianAlongRunsOfEqualKeys)
{
    gLocTable.workbookFormat = 2;
    Add("Door", "a", {"Door", "old"});
    Add("Door", "b", {"Door", "old"});
    Add("door", "a", {"door", "old"});
    Add("Window", "a", {"Window", "old"});
    Add("Lamp", "a", {"Lamp", "old"});
    // The key holds two blanks, a tab and a line break, the kinds of white space that a
    // spreadsheet program may alter when it saves.
    Add("Two  blanks,\ta tab\r\nand a line", "a", {"", "old"});
    // As LibreOffice Calc saves that key: a blank more in the run, no tab, no line break.
    const std::string calcKey = "Two   blanks,a taband a line";
    // The last row also resembles the long key but stops after "tab". With white space left out,
    // it gives "Twoblanks,atab" against "Twoblanks,atabandaline", so it must stay unmatched.
    const std::string book = Sheet({Row({"Door", "Door", "\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8C"}, "a"),
                                    Row({"Window!", "Window", "\xD0\x9E"}, "a"), Row({"Lamp", "Lamp"}, "a"),
                                    Row({calcKey, "", "\xD0\x9E"}, "a"), Row({"Two blanks, a tab", "", "\xD0\x9E"}, "a")});
    TLocImportReport report;
    ASSERT_TRUE(ImportWorkbookBytes(book, nullptr, &report));
    EXPECT_EQ(gLocTable.entries[5][2], "\xCE") << "equal but for white space";
    // Unmatched keys are listed in the order of the workbook's rows and as written there.
    EXPECT_EQ(report.unmatched, (std::vector<std::string>{"Window!", "Two blanks, a tab"}));
    EXPECT_EQ(gLocTable.entries[0][2], "\xC4\xE2\xE5\xF0\xFC");
    EXPECT_EQ(gLocTable.entries[1][2], "old"); // a row goes to the text of its own section
    EXPECT_EQ(gLocTable.entries[2][2], "old");                   // not byte-equal: the run ends
    EXPECT_EQ(gLocTable.entries[3][2], "old");                   // found only loosely
    EXPECT_EQ(gLocTable.entries[4][2], "");                      // a missing cell empties it
    // An import adds no entries: the two unmatched rows are reported and not turned into new
    // texts.
    EXPECT_EQ(gLocTable.entries.size(), 6u);
    EXPECT_EQ(gLocTable.entries[0][1], "Door");
}

// Exports to a real file and reads it back, then tries two targets that cannot be written and
// expects a plain false for each.
TEST_F(LocWorkbookTest, ExportWritesAtomically)
{
    SmallTable();
    gLocTable.workbookFormat = 3;
    const std::string path = (m_dir / "loc.xml").string();
    ASSERT_TRUE(ExportWorkbook(path));
    gLocTable.entries.clear();
    ASSERT_TRUE(LoadLocWorkbook(path));
    EXPECT_EQ(gLocTable.entries.size(), 3u);
    // A directory already has the target's name, so no file can take its place.
    std::filesystem::create_directory(m_dir / "dir.xml");
    EXPECT_FALSE(ExportWorkbook((m_dir / "dir.xml").string()));
    // Missing parent directories are not created by the export; the caller has to see to them.
    EXPECT_FALSE(ExportWorkbook((m_dir / "no" / "such" / "loc.xml").string()));
}

TEST_F(LocWorkbookTest, ControlCharactersAreDroppedWithAWarningAndOtherToolsReadTheFile)
{
    SmallTable();
    // Two columns of this entry hold a forbidden character, the key and the English text. Tab,
    // carriage return and line feed are allowed in XML 1.0 and have to survive.
    Add("Bell\x07 key", "screen_01_msg", {"Ring\x01 it", "", "Tab\there\r\nand a new line"});
    gLocTable.entries[1][kLocColNote] = "/data/pic\x1F.png";
    gLocTable.workbookFormat = 3;
    // The copy keeps the control characters, so the expectation can be worked out from it once the
    // table has been emptied.
    const std::vector<TLocEntry> before = gLocTable.entries;
    const std::string path = (m_dir / "loc.xml").string();
    std::vector<std::string> warnings;
    // The callback gathers the warnings; the export itself still succeeds, since dropping a
    // character is not a failure.
    ASSERT_TRUE(ExportWorkbook(path, [&](const std::string& w) { warnings.push_back(w); }));
    // One warning comes for each entry and not for each cell: the Bell entry has two bad cells but
    // is named once.
    ASSERT_EQ(warnings.size(), 2u);
    // The warnings are joined so that their order does not matter. The Bell key is quoted with its
    // control character already removed.
    const std::string said = warnings[0] + warnings[1];
    EXPECT_NE(said.find("\"Rope & <knot>\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"Bell key\""), std::string::npos) << said;

    // The tool must be installed: without it the test fails with this hint and is not skipped.
    ASSERT_EQ(std::system("command -v xmllint >/dev/null"), 0) << "xmllint (libxml2-utils) is needed";
    // xmllint ends 0 on a namespace error too: it must say nothing at all.
    const std::string xmllintSaid = path + ".xmllint";
    // The paths are in single quotes for the shell, and the tool's error output goes to a file in
    // the temporary directory so that it can be checked to be empty.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>'" + xmllintSaid + "'").c_str()), 0);
    EXPECT_EQ(gvtest::ReadFile(xmllintSaid), "");

    gLocTable.entries.clear();
    ASSERT_TRUE(LoadLocWorkbook(path));
    ASSERT_EQ(gLocTable.entries.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        TLocEntry expected = before[i];
        // Removes the characters the export drops, those below 32 other than tab and the line
        // ends. The cast matters because char may be signed, and then every byte from 0x80 up
        // would count as below 32 and the Russian texts would be wiped out.
        for (std::string& col : expected.columns)
            col.erase(std::remove_if(col.begin(), col.end(),
                                     [](char c) { return (unsigned char)c < 32 && c != '\t' && c != '\n' && c != '\r'; }),
                      col.end());
        expected[kLocColUsage].clear();
        // The loaded order follows the section list; find the entry by its key.
        auto it = std::find_if(gLocTable.entries.begin(), gLocTable.entries.end(),
                               [&](const TLocEntry& e) { return e[kLocColKey] == expected[kLocColKey]; });
        ASSERT_NE(it, gLocTable.entries.end()) << expected[kLocColKey];
        // (Language columns other than these may hold ellipses, which come back as "...".)
        for (int col : {0, 1, 2, 17, 18})
            EXPECT_EQ((*it)[size_t(col)], expected[size_t(col)]) << expected[kLocColKey] << " column " << col;
    }
    // The entry is now found under the key without the control character, the form in which it was
    // written to the file.
    const size_t bell = LocFindEntryNode("Bell key", "screen_01_msg");
    ASSERT_LT(bell, gLocTable.entries.size());
    EXPECT_EQ(gLocTable.entries[bell][3], "Tab\there\r\nand a new line") << "tab and line ends are kept";
}

namespace {

// A row as spreadsheet programs write it, every cell from A to R: the key, its English and
// Russian, the section in R; `attrs` adds attributes to cells by column, and the columns in
// `left` are left out (covered by a merged cell).
std::string DenseRow(const std::string& key, const std::string& russian, const std::string& section,
                     const std::map<int, std::string>& attrs = {}, const std::set<int>& left = {},
                     const std::string& rowAttrs = "")
{
    std::string r = "<Row" + rowAttrs + ">";
    for (int col = 0; col <= kLocColSection; ++col) {
        // A column left out writes nothing, and the next cell gets no Index to make up for it. Its
        // place can be worked out only from the merge declared in a row above.
        if (left.count(col))
            continue;
        // The English text is made from the key, as "A en" for "A"; columns that are not key,
        // English, Russian or section get an empty cell.
        const std::string text = col == 0 ? key : col == 1 ? key + " en" : col == 2 ? russian
                                 : col == kLocColSection ? section : "";
        const auto a = attrs.find(col);
        r += Cell(text, a == attrs.end() ? "" : a->second);
    }
    return r + "</Row>";
}

std::string Book(const std::string& sheets)
{
    // The declaration line is 22 characters long with its line feed, and the DOCTYPE case below
    // cuts it off with substr(22), so the two have to change together.
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">" + sheets +
           "</Workbook>";
}

// Takes complete Row elements, as DenseRow makes them, whereas Sheet wraps bare cells itself. The
// result is one Worksheet, so several can be joined inside a Book.
std::string Rows(const std::vector<std::string>& rows, const std::string& name = "LocKit")
{
    std::string s = "<Worksheet ss:Name=\"" + name + "\"><Table>";
    for (const std::string& r : rows)
        s += r;
    return s + "</Table></Worksheet>";
}

} // namespace

// What spreadsheet programs write is read as they mean it: the cells a merge covers are left
// out of the rows below it without an Index, a sheet without a Table comes before the texts';
// what cannot be a workbook is refused in one line that names it, and nothing is logged
// besides.
TEST_F(LocWorkbookTest, ReaderTakesWhatSpreadsheetProgramsWrite)
{
    gLocTable.workbookFormat = 2;
    const std::string a = "\xD0\x90", b = "\xD0\x91", c = "\xD0\x92"; // А Б В
    // The same three letters in code page 1251, as the table holds them after a load or an import.
    const std::map<std::string, std::string> all = {{"A", "\xC0"}, {"B", "\xC1"}, {"C", "\xC2"}};
    // Take the first case: column 7 of row B is covered from above, so its next cell belongs in
    // column 8. Without that step the section would fall in column 16 and the row would be lost.
    // When column 0 is covered the row has no key and gives nothing. A row with Index 3 lies below
    // a merge that reaches only row 2, so it is read uncovered. The zip sample gives its length,
    // 16, because it contains zero bytes that would otherwise end it early.
    const struct {
        const char* what;
        std::string text;
        std::string problem; // empty: read, each key's Russian as in `russian`
        std::map<std::string, std::string> russian;
    } cases[] = {
        {"H merged down over the next row, which leaves H out",
         Book(Rows({DenseRow("A", a, "s", {{7, " ss:MergeDown=\"1\""}}), DenseRow("B", b, "s", {}, {7}),
                    DenseRow("C", c, "s")})),
         "", all},
        {"C and D merged down over two rows and across (Russian in the merge)",
         Book(Rows({DenseRow("A", a, "s", {{2, " ss:MergeAcross=\"1\" ss:MergeDown=\"2\""}}, {3}),
                    DenseRow("B", b, "s", {}, {2, 3}), DenseRow("C", c, "s", {}, {2, 3})})),
         "", {{"A", "\xC0"}, {"B", ""}, {"C", ""}}}, // a covered cell is empty
        {"A merged down: the next row starts at B",
         Book(Rows({DenseRow("A", a, "s", {{0, " ss:MergeDown=\"1\""}}), DenseRow("B", b, "s", {}, {0}),
                    DenseRow("C", c, "s")})),
         "", {{"A", "\xC0"}, {"B", "old"}, {"C", "\xC2"}}},
        {"a row's Index past the merged rows ends the cover",
         Book(Rows({DenseRow("A", a, "s", {{7, " ss:MergeDown=\"1\""}}),
                    DenseRow("B", b, "s", {}, {}, " ss:Index=\"3\""), DenseRow("C", c, "s")})),
         "", all},
        {"an Index at the column it stands at",
         Book(Rows({DenseRow("A", a, "s", {{2, " ss:Index=\"3\""}}), DenseRow("B", b, "s"), DenseRow("C", c, "s")})),
         "", all},
        {"a sheet without a Table before the texts' sheet",
         Book("<Worksheet ss:Name=\"Empty\"/>" +
              Rows({DenseRow("A", a, "s"), DenseRow("B", b, "s"), DenseRow("C", c, "s")})),
         "", all},
        {"an Index that goes back",
         Book(Rows({DenseRow("A", a, "s"), DenseRow("B", b, "s", {{3, " ss:Index=\"2\""}})})),
         "row 2 of the Worksheet \"LocKit\": a Cell's ss:Index=\"2\" goes back to column B after column C "
         "(cells go forwards)",
         {}},
        {"an Index that goes back in a file whose rows are not cut apart (read whole)",
         Book("<?pi in the book?>" +
              Rows({DenseRow("A", a, "s"), DenseRow("B", b, "s", {{3, " ss:Index=\"2\""}})})),
         "row 2 of the Worksheet \"LocKit\": a Cell's ss:Index=\"2\" goes back to column B after column C "
         "(cells go forwards)",
         {}},
        {"an Index of 0", Book(Rows({DenseRow("A", a, "s", {{0, " ss:Index=\"0\""}})})),
         "row 1 of the Worksheet \"LocKit\": a Cell's ss:Index=\"0\" is no column (they count from 1)",
         {}},
        {"a DOCTYPE with an internal subset",
         "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE Workbook [ <!ENTITY e \"x\"> ]>\n" +
             Book(Rows({DenseRow("A", a, "s")})).substr(22),
         "it has a DOCTYPE (line 3), which an Excel 2003 XML workbook has not", {}},
        {"an .ods saved under the workbook's name", std::string("PK\x03\x04\x14\0\0\0mimetype", 16),
         "it is a zip file (an .ods or .xlsx workbook), not an Excel 2003 XML one", {}},
        {"a file that does not parse", Book(Rows({DenseRow("A", a, "s")})).substr(0, 150), "", {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Each workbook goes through both ways in, starting from a fresh table, so loading and
        // importing have to agree on what is accepted and on the wording of a refusal.
        for (bool import : {true, false}) {
            Reset();
            gLocTable.workbookFormat = 2;
            if (import)
                for (const char* key : {"A", "B", "C"})
                    Add(key, "s", {"", "old"});
            platform::ScopedLogCapture log;
            std::string problem;
            const bool ok = import ? ImportWorkbookBytes(t.text, &problem) : LoadLocWorkbookBytes(t.text, &problem);
            EXPECT_EQ(log.Text(), "") << "the caller says why, once";
            // An empty map of expected texts marks a case that must be refused, whether or not an
            // exact message is given with it.
            if (t.russian.empty()) {
                EXPECT_FALSE(ok);
                if (!t.problem.empty()) {
                    EXPECT_EQ(problem, t.problem);
                } else {
                    // The cut-off file has no fixed message, so the test checks only that it
                    // begins with a line number; rfind with position 0 matches at the start alone.
                    EXPECT_EQ(problem.rfind("line ", 0), 0u) << problem;
                }
                // A refusal may come late, as with the faulty second row, but by then nothing from
                // the good first row may have been applied.
                if (import) {
                    for (const TLocEntry& e : gLocTable.entries)
                        EXPECT_EQ(e[kLocColRussian], "old");
                } else {
                    EXPECT_TRUE(gLocTable.entries.empty()) << "a refused workbook loads no row";
                }
                continue;
            }
            ASSERT_TRUE(ok) << problem;
            for (const auto& want : t.russian) {
                const std::string& key = want.first;
                const std::string& russian = want.second;
                const auto e = std::find_if(gLocTable.entries.begin(), gLocTable.entries.end(),
                                            [&](const TLocEntry& x) { return x[kLocColKey] == key; });
                // "old" marks a row that gives no text. After an import the entry still has its
                // former translation, while after a load there is no entry at all.
                if (!import && russian == "old") {
                    EXPECT_TRUE(e == gLocTable.entries.end()) << key;
                    continue;
                }
                ASSERT_TRUE(e != gLocTable.entries.end()) << key;
                EXPECT_EQ((*e)[kLocColRussian], russian) << key << (import ? " imported" : " loaded");
                EXPECT_EQ((*e)[kLocColSection], "s") << key;
            }
        }
    }
}

// A key in the common section and in another one gets each row's translation by the row's
// section, whatever the order of the sections in the table and of the rows in the workbook.
TEST_F(LocWorkbookTest, AKeyInTwoSectionsGetsEachSectionsTranslationWhateverTheOrder)
{
    // The key is the same in both rows and just the section and the translation differ, so
    // matching by key alone would give one of the entries the wrong text.
    const std::string credits = DenseRow("Gravenmoor", "\xD0\x90", "credits_layout");
    const std::string common = DenseRow("Gravenmoor", "\xD0\x91", "Common");
    // All four combinations of table order and row order are run, so a rule such as first match or
    // last match wins cannot pass by luck.
    for (bool commonFirst : {false, true}) {
        for (bool commonRowFirst : {false, true}) {
            SCOPED_TRACE(std::string(commonFirst ? "common" : "credits") + " first in the table, " +
                         (commonRowFirst ? "common" : "credits") + " first in the workbook");
            Reset();
            gLocTable.workbookFormat = 2;
            const std::vector<std::string> sections = commonFirst ? std::vector<std::string>{"", "credits_layout"}
                                                                  : std::vector<std::string>{"credits_layout", ""};
            for (const std::string& section : sections)
                Add("Gravenmoor", section, {"Gravenmoor", "old"});
            TLocImportReport report;
            ASSERT_TRUE(ImportWorkbookBytes(
                Book(Rows(commonRowFirst ? std::vector{common, credits} : std::vector{credits, common})), nullptr,
                &report));
            // The common entry has an empty section and expects the second Cyrillic letter, byte
            // 0xC1; the credits entry expects the first, 0xC0.
            for (const TLocEntry& e : gLocTable.entries)
                EXPECT_EQ(e[kLocColRussian], e[kLocColSection].empty() ? "\xC1" : "\xC0") << e[kLocColSection];
            // Each row sets exactly one entry, so two rows give two, and neither is applied to
            // both sections.
            EXPECT_EQ(report.textsSet, 2u);
        }
    }
}

// The import's account: rows read, texts set, changed and emptied, rows passed over (their
// keys in UTF-8, as the workbook wrote them).
TEST_F(LocWorkbookTest, ImportCountsWhatItDid)
{
    gLocTable.workbookFormat = 2;
    // Each entry is named for what should happen to it: its old translation is replaced, filled
    // in, emptied, set to the same value, or not mentioned in the workbook at all.
    Add("Changed", "s", {"", "old"});
    Add("Filled", "s", {"", ""});
    Add("Emptied", "s", {"", "old"});
    Add("Same", "s", {"", "\xC0"});
    Add("Untouched", "s", {"", "old"});
    const std::string cyrillicKey = "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"; // Ключ
    const std::string book = Book(Rows({DenseRow("Changed", "\xD0\x91", "s"), DenseRow("Filled", "\xD0\x91", "s"),
                                        DenseRow("Emptied", "", "s"), DenseRow("Same", "\xD0\x90", "s"),
                                        DenseRow(cyrillicKey, "\xD0\x91", "s"), DenseRow("No section", "\xD0\x91", "")}));
    TLocImportReport r;
    ASSERT_TRUE(ImportWorkbookBytes(book, nullptr, &r));
    // Six rows are written, but the one without a section is counted on its own and not as read.
    EXPECT_EQ(r.rowsRead, 5u);
    // Changed, Filled and Same received a text, even though the last already had it.
    EXPECT_EQ(r.textsSet, 3u); // the emptied one was given no text
    // Changed, Filled and Emptied now differ from before. Emptied counts here but not among the
    // texts set, and Same the other way round, so the two totals are equal only by coincidence.
    EXPECT_EQ(r.textsChanged, 3u);
    EXPECT_EQ(r.textsEmptied, 1u);
    EXPECT_EQ(r.firstEmptied, "Emptied");
    EXPECT_EQ(r.unmatched, std::vector<std::string>{cyrillicKey});
    EXPECT_EQ(r.rowsWithoutSection, 1u);
    EXPECT_EQ(r.firstWithoutSection, "No section");
    // The sum of the one unmatched row and the one without a section.
    EXPECT_EQ(r.RowsPassedOver(), 2u);
    // An entry that the workbook does not mention keeps its translation; only a row with an empty
    // Russian cell empties one.
    EXPECT_EQ(gLocTable.entries[4][kLocColRussian], "old");
}
