// The interface's block in saved games: read while the loaded game is built, applied once its views exist.

#include "InterfaceFixture.h"
#include "app/Session.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"

#include <vector>

namespace
{
class InterfaceSave : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		LoadLevel(0, 0, 0);
		LoadLevel(1, 128, 64);
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
	}

	void TearDown() override
	{
		FinishInterfaceLoad(0); // drops any kept block
		CInterfaceFixture::TearDown();
	}

	/** The interface block as a save writes it. */
	static std::vector<u8> SaveBlock()
	{
		u8* data = nullptr;
		u32 size = 0;
		std::vector<u8> bytes;
		{
			CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeWrite));
			EXPECT_EQ(SaveInterfaceState(archive), 1);
			EXPECT_TRUE(archive.Close());
		}
		bytes.assign(data, data + size);
		FreeMemory(data);
		return bytes;
	}

	/** Reads @p bytes (the first @p length of them; all for -1) as a load reads the block; what the reader answered. */
	static i32 LoadBlock(std::vector<u8> bytes, i32 length = -1)
	{
		u8* data = bytes.data();
		u32 size = length < 0 ? static_cast<u32>(bytes.size()) : static_cast<u32>(length);
		CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeRead, static_cast<i32>(size)));
		const i32 read = LoadInterfaceState(archive);
		(void)archive.Close();
		return read;
	}
};
} // namespace

TEST_F(InterfaceSave, ASavedCameraComesBackOnTheLoadedGamesViews)
{
	ASSERT_EQ(SwitchViewToLevel(LevelTable[1], 0, 0), 1);
	CenterViewAt(0, 150, 100);
	const float x = ViewCamera(0)->X;
	const float y = ViewCamera(0)->Y;
	(void)SetMapVisible(0);
	const std::vector<u8> block = SaveBlock();

	// The loaded game's levels are in the table when the block is read, its views are built only afterwards.
	CenterViewAt(0, 140, 80);
	ASSERT_EQ(LoadBlock(block), 1);
	FinishInterfaceLoad(1);
	ASSERT_NE(ViewCamera(0), nullptr);
	EXPECT_EQ(GetViewLevelSlot(0), 1);
	EXPECT_FLOAT_EQ(ViewCamera(0)->X, x);
	EXPECT_FLOAT_EQ(ViewCamera(0)->Y, y);
	EXPECT_EQ(InterfaceFlags & eFlagMapShown, 0u);
}

TEST_F(InterfaceSave, ABlockCutShortIsNotApplied)
{
	CenterViewAt(0, 20, 30);
	const float saved = ViewCamera(0)->X;
	const std::vector<u8> block = SaveBlock();
	for (const i32 length : {0, 3, static_cast<i32>(block.size()) - 1})
	{
		SCOPED_TRACE(length);
		EXPECT_EQ(LoadBlock(block, length), 0);
		FinishInterfaceLoad(1);
		ASSERT_NE(ViewCamera(0), nullptr);
		EXPECT_NE(ViewCamera(0)->X, saved) << "the new views keep their start position";
	}
}
