/*
 * Gives the localisation tests a common base over the global gLocTable: a reset around each test,
 * a helper that appends rows, and a printer that shows a row's filled columns when an expectation
 * fails.
 */
#pragma once
// Every localisation test starts from an empty global table and leaves one behind.
#include "localisation/LocTable.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

inline void PrintTo(const TLocEntry& e, std::ostream* os)
{
    *os << "{";
    for (size_t i = 0; i < e.columns.size(); ++i)
        if (!e[i].empty())
            *os << " [" << i << "]=\"" << e[i] << "\"";
    *os << " }";
}

class LocFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        gLocTable.entries.clear();
        gLocTable.sections.clear();
        gLocTable.language = 0;
        gLocTable.editorMode = false;
        gLocTable.workbookFormat = 1;
        gLocTable.Touch();
    }
    // key, section, then columns 1.. in order.
    static TLocEntry& Add(const std::string& key, const std::string& section,
                          std::initializer_list<std::string> languages = {})
    {
        TLocEntry e;
        e[kLocColKey] = key;
        e[kLocColSection] = section;
        // Column 0 is the key, so {"Door", "Tuer"} fills columns 1 and 2.
        size_t col = 1;
        for (const std::string& s : languages)
            e[col++] = s;
        gLocTable.entries.push_back(e);
        gLocTable.Touch();
        // The reference points into the entries vector, so a later Add may leave it dangling.
        return gLocTable.entries.back();
    }
};
