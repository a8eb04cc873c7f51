#include <gtest/gtest.h>

#include "files/FileIndex.h"
#include "platform/Log.h"
#include "studio/hxXml.h"
#include "tests/files/GrpTestSupport.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class XmlAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.Path() / "screen");
    }
    void TearDown() override { FreeFileIndex(); }
    void Index() { BuildFileIndex(dir.Path().string()); }
    std::string Base() { return GetFileIndexBaseFolder(); }

    gvtest::TempDir dir;
};

TEST_F(XmlAccess, LayoutInsideAGroupArchiveLoads)
{
    grptest::Put(dir / "data.grp",
                 grptest::ArchiveBytes({{"SCREEN\\PACKED\\LAYOUT.XML",
                                         "<?xml version=\"1.0\" ?>\r\n<WidgetLayout version=\"1\">\r\n</WidgetLayout>\r\n",
                                         0x10000}}));
    Index();
    TiXmlDocument doc;
    ASSERT_TRUE(LoadXmlFile(doc, "screen\\packed\\layout.xml"));
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Value(), "WidgetLayout");
    EXPECT_EQ(doc.ValueStr(), "screen\\packed\\layout.xml");
}

TEST_F(XmlAccess, SavedFileIsSeenByTheNextLoad)
{
    grptest::Put(dir / "screen" / "state.xml", "<Old />");
    Index();
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("New");
    root->SetAttribute("value", 7);
    doc.LinkEndChild(root);
    const std::string absolute = Base() + "screen/state.xml";
    ASSERT_TRUE(SaveXmlFile(doc, absolute));

    for (const std::string& name : {std::string("screen\\state.xml"), absolute}) {
        TiXmlDocument back;
        ASSERT_TRUE(LoadXmlFile(back, name)) << name;
        ASSERT_NE(back.RootElement(), nullptr);
        EXPECT_STREQ(back.RootElement()->Value(), "New") << name;
    }
    // A file that did not exist before is entered in the index too.
    ASSERT_TRUE(SaveXmlFile(doc, "screen\\fresh.xml"));
    EXPECT_GE(FindFileIndexEntry("screen\\fresh.xml"), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "screen" / "fresh.xml.tmp"));
}

TEST_F(XmlAccess, MissingEmptyAndBrokenFilesGiveFalse)
{
    grptest::Put(dir / "empty.xml", "");
    grptest::Put(dir / "broken.xml", "<a><b></a>");
    Index();
    platform::ScopedLogCapture log;
    TiXmlDocument doc;
    EXPECT_FALSE(LoadXmlFile(doc, "empty.xml"));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_FALSE(LoadXmlFile(doc, "broken.xml"));
    EXPECT_FALSE(LoadXmlFile(doc, "missing.xml"));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_NE(log.Text().find("missing.xml"), std::string::npos);
}

TEST(XmlText, DamagedTextEndingInALeadByteFailsCleanly)
{
    // Names and attribute names cut off inside a UTF-8 sequence.
    for (const char* text : {"<a \xF0", "<a b\xF4", "<\xEF", "<a><b \xC3"}) {
        TiXmlDocument doc;
        EXPECT_FALSE(ParseXmlText(doc, text)) << text;
    }
    TiXmlDocument doc;
    EXPECT_TRUE(ParseXmlText(doc, "<a>\r\n<b/>\r</a>"));
}

TEST(XmlAttributes, ShortcutsAndHelpers)
{
    TiXmlElement e("E");
    e.SetAttribute("i", "42x");
    e.SetAttribute("b", "2");
    e.SetAttribute("f", "1.25");
    e.SetAttribute("s", std::string(5000, 'q'));
    int i = -1;
    bool b = false;
    float f = -1;
    std::string s;
    ReadXmlIntAttribute(&e, "i", &i);
    ReadXmlBoolAttribute(&e, "b", &b);
    ReadXmlFloatAttribute(&e, "f", &f);
    ReadXmlStringAttribute(&e, &s, "s");
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(b);
    EXPECT_FLOAT_EQ(f, 1.25f);
    EXPECT_EQ(s.size(), 4096u);
    ReadXmlIntAttribute(&e, "none", &i);
    ReadXmlFloatAttribute(&e, "none", &f);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);

    TiXmlElement parent("P");
    parent.LinkEndChild(new TiXmlElement("State"));
    parent.LinkEndChild(new TiXmlElement("State"));
    RemoveXmlChildElement("State", &parent);
    RemoveXmlChildElement("Other", &parent);
    int n = 0;
    for (TiXmlElement* c = parent.FirstChildElement("State"); c; c = c->NextSiblingElement("State"))
        ++n;
    EXPECT_EQ(n, 1);

    EXPECT_FALSE(EndsWith("xml", "xml"));
    EXPECT_TRUE(EndsWith("xml", "a.xml"));
    char* copy = DuplicateString("abc");
    EXPECT_STREQ(copy, "abc");
    delete[] copy;
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    EXPECT_EQ(GetModuleFolder().back(), '/');
}

} // namespace
