#pragma once
// A scratch program folder with its file index and an application for the resource cache
// tests.
#include "app/AppBase.h"
#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "platform/ddraw/DDAdapter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gvtest {

class CacheApp : public Fw::AppBase {
public:
    CacheApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

class StudioCacheFixture : public ::testing::Test {
protected:
    ~StudioCacheFixture() override { FreeFileIndex(); }

    // Writes a width x height PNG of one colour under the data name (backslashes) and
    // rebuilds the index.
    void WritePng(const std::string& name, int width, int height, uint32_t color, bool reindex = true)
    {
        ImageLib::Image img(width, height);
        for (int i = 0; i < width * height; ++i)
            img.bits[i] = color;
        const std::filesystem::path path = DiskPath(name);
        std::filesystem::create_directories(path.parent_path());
        // Through a temporary name: the writers rename over the target.
        EXPECT_TRUE(ImageLib::WritePNGImage(path.string(), &img));
        if (reindex)
            BuildFileIndex(dir.Path().string());
    }
    void WriteData(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = DiskPath(name);
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, bytes);
        BuildFileIndex(dir.Path().string());
    }
    std::filesystem::path DiskPath(std::string name) const
    {
        for (char& c : name)
            if (c == '\\')
                c = '/';
        return dir.Path() / name;
    }

    platform::ScopedDDAdapter adapter;
    CacheApp app;
    TempDir dir;
};

} // namespace gvtest
