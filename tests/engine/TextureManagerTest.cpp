/*
 * Checks how textures are loaded by name, shared, created, reloaded, held and released. Each test
 * runs on a folder of texture files written in SetUp, takes textures with GetTexture or
 * CreateTexture and gives every reference back with ReleaseTexture. In between it reads the
 * reference counts and the global TextureTable and TextureHoldList. Those lists outlive a single
 * test, so TearDown checks that the table is empty again.
 */
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"

#include <cstring>
#include <string>

namespace
{
/** A data folder holding the sample textures and a few of the test's own. */
class TextureManagerTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		// The counts 4, 2 and 8 make 4 * 2 * 8 = 64 images; the frame code test relies on exactly
		// these.
		WriteTex("Textures\\Frames.tex", FrameSamples(4, 2, 8), 4, 2, 8);
		WriteTex("Textures\\Red.tex", FrameSamples(1, 1, 1), 1, 1, 1);
		// Three bytes only: the file is found but does not load as a texture, unlike a name with
		// no file at all.
		WriteRaw("Textures\\Broken.tex", "TEX");
		BuildDefault();
	}
	void TearDown() override
	{
		// The hold list owns references of its own, so it has to let go before the table can be
		// expected empty.
		ReleaseTextureHoldList();
		EXPECT_EQ(TextureTable.count, 0) << "every texture of the test was released";
		CFileSystemFixture::TearDown();
	}

	static std::vector<STexSample> FrameSamples(u32 a, u32 b, u32 c)
	{
		std::vector<STexSample> images(a * b * c);
		for (u32 i = 0; i < images.size(); ++i)
		{
			// One texel per image, with the image's index in its low bits: a test can tell from
			// the pixel which image it got.
			images[i].texels.assign(1, 0xFF000000 + i);
		}
		return images;
	}
	void WriteTex(const std::string& name, const std::vector<STexSample>& images, u32 a, u32 b, u32 c)
	{
		// ASSERT_EQ returns from the function it stands in, which is why this helper returns void;
		// the caller itself carries on after a failure.
		ASSERT_EQ(WriteFileBytes(DataFile(name), EncodeTexFile(images, a, b, c)), 1);
	}
	void WriteRaw(const std::string& name, const std::string& bytes)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), std::vector<u8>(bytes.begin(), bytes.end())), 1);
	}
	/** The name of the texture that GetTexture answers for @p name, released again. */
	static std::string LoadedName(const char* name)
	{
		CTexture* texture = GetTexture(name);
		// The text is copied before the release, which may destroy the texture and its name with
		// it.
		const std::string result = texture->Name.Text();
		ReleaseTexture(texture);
		return result;
	}
};
} // namespace

TEST_F(TextureManagerTest, EverySampleTextureLoads)
{
	for (const char* name : {"Textures\\Default.tex", "Textures\\SideColor.tex", "Textures\\Select.tex",
							 "Interface\\CursorsLC.tex", "Textures\\Arrows.tex", "Textures\\Symbolic.tex",
							 "Terrains\\Water.tex", "Terrains\\Lava.tex", "Textures\\TunnelWall.tex"})
	{
		CTexture* texture = GetTexture(name);
		EXPECT_STREQ(texture->Name.Text(), name);
		EXPECT_GE(texture->Images.count, 1) << name;
		EXPECT_EQ(texture->Status & 1u, 1u) << name;
		ReleaseTexture(texture);
	}
}

TEST_F(TextureManagerTest, NamesDifferingInCaseShareOneTextureWithTheFirstSpelling)
{
	CTexture* first = GetTexture("Textures\\Red.tex");
	CTexture* second = GetTexture("TEXTURES\\red.TEX");
	EXPECT_EQ(first, second);
	// Each GetTexture adds a reference, even when it finds the texture already in the table;
	// ReleaseTexture answers how many are left, here 1 and then 0.
	EXPECT_EQ(first->RefCount, 2);
	EXPECT_STREQ(second->Name.Text(), "Textures\\Red.tex");
	EXPECT_EQ(ReleaseTexture(second), 1);
	EXPECT_EQ(TextureTable.count, 1);
	EXPECT_EQ(ReleaseTexture(first), 0);
}

TEST_F(TextureManagerTest, MissingAndBrokenFilesFallBackToTheDefault)
{
	EXPECT_EQ(LoadedName("Textures\\Nowhere.tex"), "Textures\\Default.tex");
	EXPECT_EQ(LoadedName("Textures\\Broken.tex"), "Textures\\Default.tex");
}

TEST_F(TextureManagerTest, MissingDefaultGivesAnEmptyTextureInsteadOfRecursing)
{
	ASSERT_TRUE(std::filesystem::remove(DataFile("Textures\\Default.tex")));
	BuildDefault();
	CTexture* texture = GetTexture("Textures\\Nowhere.tex");
	EXPECT_STREQ(texture->Name.Text(), "Textures\\Default.tex");
	EXPECT_EQ(texture->Images.count, 0);
	EXPECT_EQ(texture->Status, TextureNoImages);
	CTexture* again = GetTexture("Textures\\Default.tex");
	EXPECT_EQ(again, texture) << "the stand-in is shared like a loaded texture";
	ReleaseTexture(again);
	ReleaseTexture(texture);
}

TEST_F(TextureManagerTest, FrameCodesChooseImagesOfAFile)
{
	CTexture* texture = GetTexture("Textures\\Frames.tex");
	ASSERT_EQ(texture->Images.count, 64);
	EXPECT_EQ(texture->MaskA, 3u);
	EXPECT_EQ(texture->ShiftA, 3u);
	EXPECT_EQ(texture->MaskB, 1u);
	EXPECT_EQ(texture->ShiftB, 5u);
	EXPECT_EQ(texture->CRightShift, 1u);
	// The code's low bits give A = 3, bit 12 gives B = 1, and the top byte 0x0A shifted right by
	// CRightShift gives C = 5. The index is 5 + (3 << 3) + (1 << 5) = 61.
	EXPECT_EQ(texture->ImageIndex(0x0A001003), 61u);
	EXPECT_EQ(texture->Images[61].Pixels[0], 0xFF00003Du);
	ReleaseTexture(texture);

	// A = 3 rounds up to two bits, B = 3 down to one, C = 3 counts as one bit.
	CTexture rounded;
	rounded.SetFrameCounts(3, 3, 3);
	EXPECT_EQ(rounded.MaskA, 3u);
	EXPECT_EQ(rounded.MaskB, 1u);
	// The shift is 4 less the number of bits C takes: 8 images take three bits and give 1 above,
	// one bit gives 3 here.
	EXPECT_EQ(rounded.CRightShift, 3u);
}

TEST_F(TextureManagerTest, CreatedTexturesOfOneNameAreRemovedByTheirOwnEntry)
{
	// Two textures created under one name: releasing the older must not take the newer one's entry with it.
	CTexture* older = CreateTexture(2, 2, 1, 0, "Shared");
	CTexture* newer = CreateTexture(2, 2, 1, 0, "Shared");
	ASSERT_EQ(TextureTable.count, 2);
	EXPECT_EQ(TextureTable[0], newer) << "the newest goes in front of its namesakes";
	// The older texture is the second entry now, so a removal that took the first entry of that
	// name would drop the wrong one.
	ReleaseTexture(older);
	ASSERT_EQ(TextureTable.count, 1);
	EXPECT_EQ(TextureTable[0], newer);
	CTexture* found = GetTexture("shared");
	EXPECT_EQ(found, newer);
	ReleaseTexture(found);
	ReleaseTexture(newer);
}

TEST_F(TextureManagerTest, UnnamedTexturesAreNumberedAndNeverReloaded)
{
	CTexture* first = CreateTexture(1, 1, 1, 0, nullptr);
	CTexture* second = CreateTexture(1, 1, 1, 0x80, nullptr);
	int n = -1;
	ASSERT_EQ(std::sscanf(first->Name.Text(), "#%d#", &n), 1);
	// The second number is compared with the first, not with a constant, as the numbering need not
	// start afresh for each test.
	EXPECT_EQ(std::string(second->Name.Text()), "#" + std::to_string(n + 1) + "#");
	// The creation flag 0x80 reaches the image as its flag 0x20.
	EXPECT_EQ(second->Images[0].Flags, 0x20u);
	first->Images[0].Pixels[0] = 0x12345678;
	CTexture* red = GetTexture("Textures\\Red.tex");
	// Overwritten in memory only, so the value 0xFF000000 can come back only from the file.
	red->Images[0].Pixels[0] = 0;
	EXPECT_EQ(ReloadAllTextures(), 1);
	EXPECT_EQ(first->Images[0].Pixels[0], 0x12345678u) << "created pixels stay";
	EXPECT_EQ(red->Images[0].Pixels[0], 0xFF000000u) << "file pixels are read again";
	// A file that no longer reads ends the command.
	WriteRaw("Textures\\Red.tex", "TEX\0");
	EXPECT_EQ(ReloadAllTextures(), 0);
	ReleaseTexture(red);
	ReleaseTexture(second);
	ReleaseTexture(first);
}

TEST_F(TextureManagerTest, HoldListKeepsATextureUntilTheNextSweep)
{
	CTexture* texture = GetTexture("Textures\\Red.tex");
	HoldTexture(texture);
	HoldTexture(texture);
	EXPECT_EQ(texture->RefCount, 2) << "a texture is held once";
	// The one reference left is the hold list's own.
	EXPECT_EQ(ReleaseTexture(texture), 1);
	CTexture* other = GetTexture("Textures\\Select.tex");
	HoldTexture(other);
	// The sweep drops textures that only the list still refers to. Red.tex goes; Select.tex stays
	// because the test has not released its own reference yet.
	SweepTextureHoldList();
	EXPECT_EQ(TextureHoldList.count, 1);
	EXPECT_EQ(TextureHoldList[0], other);
	EXPECT_EQ(TextureTable.count, 1);
	ReleaseTexture(other);
	SweepTextureHoldList();
	EXPECT_EQ(TextureHoldList.count, 0);
}
