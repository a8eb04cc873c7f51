/*
 * Pins how a picture is cut into texture pieces: the size table, the grid built from it and the
 * lookup from picture pixels to texture coordinates. The limits live in the shared
 * TextureSettings, so the tests that depend on them first replace them through a scoped object.
 * BuildPieceGrid has to run before the pieces, maxU and maxV are read or GetPiece is called.
 */
#include "graphics/ImageTextureSet.h"

#include <gtest/gtest.h>

using namespace Fw;

namespace {
// Replaces the global texture limits for one scope. The destructor puts the saved ones back, also
// when an ASSERT leaves the test early, so later tests see the old limits.
struct ScopedSettings {
    ScopedSettings(int maxSize, int aspect)
    {
        saved = TextureSettings();
        TextureSettings().minWidth = TextureSettings().minHeight = 1;
        TextureSettings().maxWidth = TextureSettings().maxHeight = maxSize;
        TextureSettings().maxAspect = aspect;
    }
    ~ScopedSettings() { TextureSettings() = saved; }
    D3DTextureSettings saved;
};
} // namespace

TEST(ImageTextureSet, PieceSizeTableRuns)
{
    struct Run { int from, to, entry; };
    // The runs cover 0 to 1023 without a gap. The entries do not rise steadily: 320 gives 256, but
    // 321 gives 64.
    const Run runs[] = {{0, 1, 1},       {2, 2, 2},       {3, 4, 4},       {5, 8, 8},         {9, 16, 16},
                        {17, 32, 32},    {33, 64, 64},    {65, 191, 128},  {192, 320, 256},   {321, 383, 64},
                        {384, 384, 256}, {385, 447, 128}, {448, 576, 512}, {577, 639, 64},    {640, 640, 512},
                        {641, 704, 128}, {705, 767, 64},  {768, 768, 512}, {769, 832, 256},   {833, 895, 64},
                        {896, 896, 256}, {897, 959, 128}, {960, 1023, 1024}};
    for (const Run& r : runs)
        for (int d = r.from; d <= r.to; ++d)
            ASSERT_EQ(PieceSizeTableEntry(d), r.entry) << d;
}

TEST(ImageTextureSet, GridsOfTheWorkedExamples)
{
    ScopedSettings settings(1024, 65536);
    ImageTextureSet big;
    big.BuildPieceGrid(1024, 768, 0);
    EXPECT_EQ(big.columns, 1);
    // 768 rows take one piece of 512 and one of 256. maxV counts in heights of the first piece:
    // 768 / 512 = 1.5.
    EXPECT_EQ(big.rows, 2);
    EXPECT_EQ(big.pieces[0].width, 1024);
    EXPECT_EQ(big.pieces[0].height, 512);
    EXPECT_EQ(big.pieces[1].height, 256);
    EXPECT_FLOAT_EQ(big.maxU, 1.0f);
    EXPECT_FLOAT_EQ(big.maxV, 1.5f);

    ImageTextureSet wide;
    wide.BuildPieceGrid(300, 100, 0);
    EXPECT_EQ(wide.columns, 2);
    EXPECT_EQ(wide.rows, 1);
    EXPECT_EQ(wide.pieces[0].width, 256);
    EXPECT_EQ(wide.pieces[0].height, 128);
    EXPECT_EQ(wide.pieces[1].width, 64);
    EXPECT_EQ(wide.pieces[1].height, 128);
    EXPECT_FLOAT_EQ(wide.maxU, 300.0f / 256.0f);

    ImageTextureSet minimal;
    minimal.BuildPieceGrid(300, 100, 1);  // one piece of the next powers of two
    EXPECT_EQ(minimal.columns, 1);
    EXPECT_EQ(minimal.pieces[0].width, 512);
    EXPECT_EQ(minimal.pieces[0].height, 128);

    int w = 300, h = 100;
    GetTexturePieceSize(w, h, false, 2);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
}

TEST(ImageTextureSet, AspectRatioDoublesTheShortSide)
{
    ScopedSettings settings(1024, 2);
    int w = 1024, h = 64;
    GetTexturePieceSize(w, h, false, 0);
    // 64 is doubled three times to 512, where 1024 / 512 meets the limit of 2.
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
}

TEST(ImageTextureSet, PieceLookup)
{
    ScopedSettings settings(1024, 65536);
    ImageTextureSet set;
    set.BuildPieceGrid(300, 100, 0);
    int w = 100, h = 16;
    float l, t, r, b;
    // From column 250 only 256 - 250 = 6 columns are left in the first piece, so w shrinks from
    // 100 to 6.
    set.GetPiece(250, 10, w, h, l, t, r, b);  // crosses into the second piece
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 16);
    EXPECT_FLOAT_EQ(l, 250.0f / 256);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(t, 10.0f / 128);
    w = 50;
    h = 200;
    // Column 256 starts the second piece. The height is cut to its 128 rows, and r is measured
    // against its own width of 64.
    set.GetPiece(256, 0, w, h, l, t, r, b);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 128);
    EXPECT_FLOAT_EQ(r, 50.0f / 64);
}
