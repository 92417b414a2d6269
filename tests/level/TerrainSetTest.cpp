#include "LevelFixture.h"
#include "level/LevelFiles.h"

namespace
{
constexpr u32 Code(u32 c0, u32 c1, u32 c2, u32 c3)
{
	return (c0 << 9) | (c1 << 6) | (c2 << 3) | c3;
}

/** Reads a terrain-set body from memory as the loader does. */
i32 ReadSet(std::vector<u8> body, u32 headerValue, const GUID& guid)
{
	u8* buffer = static_cast<u8*>(AllocZeroed(body.size() + 1));
	std::copy(body.begin(), body.end(), buffer);
	u32 size = static_cast<u32>(body.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead);
	const i32 result = ReadTerrainSet(stream, headerValue, "TEREN1", guid);
	stream.Close();
	FreeMemory(buffer);
	return result;
}
} // namespace

class TerrainSetTest : public CLevelFixture
{
};

TEST_F(TerrainSetTest, CanonicalCornerCodes)
{
	const struct
	{
		u32 code;
		u32 canonical;
		i32 transform;
	} cases[] = {
		{0, 0, 0},
		{Code(5, 5, 5, 5), Code(5, 5, 5, 5), 0}, // uniform: every rotation ties, k = 0 wins
		{Code(3, 3, 2, 2), Code(2, 2, 3, 3), 2}, // a rotation by two corners
		{Code(2, 3, 3, 2), Code(2, 2, 3, 3), 1}, // the mirror image ties with a rotation: unmirrored wins
		{Code(1, 2, 3, 4), Code(1, 2, 3, 4), 0}, // already smallest
		{Code(4, 3, 2, 1), Code(1, 2, 3, 4), 4}, // only the mirror image reaches the smallest
		{Code(1, 4, 3, 2), Code(1, 2, 3, 4), 5}, // mirror and one rotation
		{Code(2, 1, 4, 3), Code(1, 2, 3, 4), 6}, // mirror and two rotations
		{0x1000 | Code(3, 3, 2, 2), 0x1000 | Code(2, 2, 3, 3), 2}, // bit 12 is kept
	};
	for (const auto& c : cases)
	{
		u32 code = c.code;
		EXPECT_EQ(CanonicalCornerCode(&code), c.transform) << std::hex << c.code;
		EXPECT_EQ(code, c.canonical) << std::hex << c.code;
	}
}

TEST_F(TerrainSetTest, TilesAreFoundByTheirCornersInEveryOrientation)
{
	// The sample set: tiles 0 and 1 snow alone, then four tiles for each pair of kinds; the pair (2, 3) has tiles 68
	// (2, 2, 2, 3), 69 (2, 2, 3, 3), 70 (2, 3, 2, 3) and 71 (2, 3, 3, 3).
	ASSERT_EQ(ReadSet(EncodeTerrainSetBody(), 0x05004454, SampleTerrainSetGuid), 1);
	u16 tiles[MaxTilesPerCode];
	ASSERT_EQ(FindTerrainTiles(2, 2, 3, 3, 0, tiles, 0), 1);
	EXPECT_EQ(tiles[0], 69);
	ASSERT_EQ(FindTerrainTiles(3, 2, 2, 3, 0, tiles, 0), 1);
	EXPECT_EQ(tiles[0] & 0x1FF, 69);
	EXPECT_EQ((tiles[0] >> 9) & 3, 1) << "a quarter turn";
	EXPECT_EQ(tiles[0] & 0x800, 0);
	// (3, 2, 3, 2) fits tile 70 only, and is its own mirror image's rotation.
	ASSERT_EQ(FindTerrainTiles(3, 2, 3, 2, 0, tiles, 0), 1);
	EXPECT_EQ(tiles[0] & 0x1FF, 70);
	// Uniform cells take the caller's orientation.
	ASSERT_EQ(FindTerrainTiles(0, 0, 0, 0, 0, tiles, 6), 2);
	EXPECT_EQ(tiles[0], 0 | (6 << 9));
	EXPECT_EQ(tiles[1], 1 | (6 << 9));
	EXPECT_EQ(FindTerrainTiles(3, 3, 3, 3, 1, tiles, 0), 0) << "bit 12 keeps its own lists";
	EXPECT_EQ(FindTerrainTiles(7, 6, 5, 1, 0, tiles, 0), 0) << "no tile joins more than two kinds";
}

TEST_F(TerrainSetTest, MirroredTilesGetTheMirrorBit)
{
	// One tile (1, 2, 3, 4): its mirror image (1, 4, 3, 2) shares the list and is found mirrored.
	std::vector<u8> body = {4};
	const u16 codes[] = {static_cast<u16>(Code(1, 2, 3, 4)), 0xFFFF};
	body.insert(body.end(), reinterpret_cast<const u8*>(codes), reinterpret_cast<const u8*>(codes) + 4);
	const u8 texture[] = {1, 0, 0, 0, 'T'};
	body.insert(body.end(), texture, texture + 5);
	body.resize(body.size() + 32);
	ASSERT_EQ(ReadSet(body, 0x05004454, TestGuid(9)), 1);
	EXPECT_EQ(TerrainKind, 4);
	u16 tiles[MaxTilesPerCode];
	ASSERT_EQ(FindTerrainTiles(1, 2, 3, 4, 0, tiles, 0), 1);
	EXPECT_EQ(tiles[0], 0);
	ASSERT_EQ(FindTerrainTiles(1, 4, 3, 2, 0, tiles, 0), 1);
	EXPECT_EQ(tiles[0] & 0x800, 0x800);
}

TEST_F(TerrainSetTest, RefusedSetsLeaveTheLoadedSetCurrent)
{
	ASSERT_EQ(ReadSet(EncodeTerrainSetBody(), 0x05004454, SampleTerrainSetGuid), 1);
	std::vector<u8> noEnd = EncodeTerrainSetBody();
	noEnd.resize(9);
	std::vector<u8> tooMany = {3};
	for (i32 i = 0; i < 513; ++i)
	{
		tooMany.push_back(0);
		tooMany.push_back(0);
	}
	std::vector<u8> badKind = EncodeTerrainSetBody();
	badKind[0] = 8;
	const struct
	{
		const char* what;
		std::vector<u8> body;
		u32 value;
	} cases[] = {
		{"no end mark", noEnd, 0x05004454},
		{"more tiles than a tile word holds", tooMany, 0x05004454},
		{"terrain kind past 7", badKind, 0x05004454},
		{"wrong type", EncodeTerrainSetBody(), 0x06004454},
		{"old type without its word", EncodeTerrainSetBody(), 0},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(ReadSet(c.body, c.value, TestGuid(7)), 0) << c.what;
		EXPECT_EQ(CurrentTerrainSetGuid, SampleTerrainSetGuid) << c.what;
		EXPECT_EQ(TerrainKind, 3) << c.what;
		u16 tiles[MaxTilesPerCode];
		EXPECT_EQ(FindTerrainTiles(3, 3, 2, 2, 0, tiles, 0), 1) << c.what << ": the table is still there";
	}
	EXPECT_EQ(LoadTerrainSet(TestGuid(77)), 0) << "an unknown GUID";
	EXPECT_EQ(CurrentTerrainSetGuid, SampleTerrainSetGuid);
}

TEST_F(TerrainSetTest, SetsAreFoundByGuidAndLoadedOnce)
{
	EXPECT_EQ(LoadTerrainSet(SampleTerrainSetGuid), 1);
	EXPECT_STREQ(TerrainSetName.Text(), "TEREN1");
	EXPECT_STREQ(TerrainTextureName.Text(), "Teren1");
	// Names are compared without regard to case, as the file system does.
	GUID byName;
	EXPECT_EQ(FindLevelFileGuid(eTerrainSetFile, "TEREN1", byName), 1);
	EXPECT_EQ(byName, SampleTerrainSetGuid);
	TerrainKind = 6; // a second load of the current set reads nothing
	EXPECT_EQ(LoadTerrainSet(SampleTerrainSetGuid), 1);
	EXPECT_EQ(TerrainKind, 6);
	// The texture is handed to the engine's loader.
	static std::string loaded;
	TerrainTextureLoader = [](const char* path)
	{
		loaded = path;
		return 1;
	};
	ClearTerrainSet();
	EXPECT_EQ(LoadTerrainSet(SampleTerrainSetGuid), 1);
	EXPECT_EQ(loaded, "Terrains\\Teren1.tex");
	TerrainTextureLoader = nullptr;
	// One 32 x 32 image per tile: 16 of the kinds alone and 4 for each of the 28 pairs of kinds.
	EXPECT_EQ(Body("Terrains\\Teren1.tex").size(), 16u + 128u * (24u + 32u * 32u * 4u));
}
