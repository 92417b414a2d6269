/*
 * Checks when a texture image is sent to the graphics card, evicted from it or drawn untextured.
 * The driver's function pointers are replaced by small functions that keep a texel budget and
 * record each call in the SSmallCard behind Card. The tests call Use on images under chosen values
 * of FrameNumber and compare the records with ResidentImages and each image's ResidentDetail.
 * Every test sets the card's capacity before the first Use, because it starts at 0 and then
 * nothing fits.
 */
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
/** A driver whose card holds a fixed number of texels and records what it was asked to do. */
struct SSmallCard
{
	u32 capacity = 0;
	u32 used = 0;
	std::vector<CTextureImage*> freed;
	std::vector<CTextureImage*> bound;
	int untextured = 0;
	int uploads = 0;
};
SSmallCard* Card = nullptr;

i32 SmallCardUpload(CTextureImage* image)
{
	// Refused attempts count too, so a test can see whether an upload was tried again.
	++Card->uploads;
	const u32 size = image->Width * image->Height;
	if (Card->used + size > Card->capacity)
	{
		// Answering 0 is how the card says it is full; used and ResidentDetail stay as they were.
		return 0;
	}
	Card->used += size;
	image->ResidentDetail = image->UploadDetail;
	return 1;
}

void SmallCardFree(CTextureImage* image)
{
	// Must be called only for an image that was uploaded: used is unsigned and would wrap below
	// zero.
	Card->used -= image->Width * image->Height;
	Card->freed.push_back(image);
	image->ResidentDetail = 0;
}

void SmallCardBind(CTextureImage* image)
{
	Card->bound.push_back(image);
}

void SmallCardEnable(CTextureImage* image)
{
	// A null image means that drawing goes on without a texture; other calls are not recorded.
	if (image == nullptr)
	{
		++Card->untextured;
	}
}

class TextureResidencyTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Card = &card;
		CRenderDriver::UploadTexture = SmallCardUpload;
		CRenderDriver::FreeTexture = SmallCardFree;
		CRenderDriver::BindTexture = SmallCardBind;
		CRenderDriver::EnableTextures = SmallCardEnable;
		FrameNumber = 100;
		TexelsUsedThisFrame = 0;
	}
	void TearDown() override
	{
		if (texture != nullptr)
		{
			// Released while the fake functions and Card are still in place, since images may
			// still be on the card and SmallCardFree uses Card.
			ReleaseTexture(texture);
		}
		EXPECT_EQ(ResidentImages.count, 0) << "destroyed images leave the resident list";
		CRenderDriver::UploadTexture = nullptr;
		CRenderDriver::FreeTexture = nullptr;
		CRenderDriver::BindTexture = nullptr;
		CRenderDriver::EnableTextures = nullptr;
		Card = nullptr;
	}

	SSmallCard card;
	CTexture* texture = nullptr;
};
} // namespace

TEST_F(TextureResidencyTest, FullCardEvictsTheLeastRecentlyUsedFirst)
{
	// Each 4 x 4 image takes 16 texels, so three of the four fit.
	card.capacity = 3 * 16;
	texture = CreateTexture(4, 4, 4, 0, "residency");
	// Images 0, 1, 2 used in frames 100, 110, 120: the card is full.
	for (i32 i = 0; i < 3; ++i)
	{
		FrameNumber = 100 + 10 * static_cast<u32>(i);
		texture->Images[i].Use(FullDetail);
	}
	ASSERT_EQ(ResidentImages.count, 3);
	// Image 0 used again, latest: image 1 is now the oldest and goes first.
	FrameNumber = 130;
	texture->Images[0].Use(FullDetail);
	FrameNumber = 140;
	// The upload is refused at 48 + 16 > 48 texels. Last uses are now 130 for image 0, 110 for
	// image 1 and 120 for image 2, so image 1 makes room.
	texture->Images[3].Use(FullDetail);
	ASSERT_EQ(card.freed.size(), 1u);
	EXPECT_EQ(card.freed[0], &texture->Images[1]);
	EXPECT_EQ(texture->Images[1].ResidentDetail, 0u);
	EXPECT_EQ(texture->Images[3].ResidentDetail, FullDetail);
	EXPECT_EQ(ResidentImages.count, 3);
	EXPECT_EQ(card.bound.back(), &texture->Images[3]);
	// An evicted image is uploaded again on its next use.
	FrameNumber = 150;
	texture->Images[1].Use(FullDetail);
	// Image 2, last used in frame 120, is older than image 0 (130) and image 3 (140).
	EXPECT_EQ(card.freed.back(), &texture->Images[2]);
	EXPECT_EQ(texture->Images[1].ResidentDetail, FullDetail);
}

TEST_F(TextureResidencyTest, ImageLargerThanTheCardDrawsUntexturedWithoutLooping)
{
	card.capacity = 8;
	texture = CreateTexture(4, 4, 1, 0, "too large");
	texture->Images[0].Use(FullDetail);
	// With no resident image left to evict, the refused upload is not repeated; 16 texels can
	// never fit into 8.
	EXPECT_EQ(card.uploads, 1);
	EXPECT_EQ(card.untextured, 1);
	EXPECT_TRUE(card.bound.empty()) << "nothing is bound for an image that is not on the card";
	EXPECT_EQ(ResidentImages.count, 0);
}

TEST_F(TextureResidencyTest, TexelsCountOncePerFrameNumber)
{
	card.capacity = 1000;
	texture = CreateTexture(4, 2, 1, 0, "counted");
	texture->Images[0].Use(FullDetail);
	texture->Images[0].Use(FullDetail);
	// 4 x 2 = 8 texels, added once although the image was used twice in this frame.
	EXPECT_EQ(TexelsUsedThisFrame, 8u);
	++FrameNumber;
	texture->Images[0].Use(FullDetail);
	// A new frame number lets the image count again, but does not reset the sum: 8 + 8 = 16.
	EXPECT_EQ(TexelsUsedThisFrame, 16u);
	EXPECT_EQ(card.uploads, 1);
}

TEST_F(TextureResidencyTest, ByteImagesAndTexturesOffDrawUntextured)
{
	card.capacity = 1000;
	texture = CreateTexture(2, 2, 2, 0, "byte");
	texture->Images[1].Format = TexelFormatByte;
	texture->Images[1].Use(FullDetail);
	EXPECT_EQ(card.uploads, 0);
	GraphTextures = 0;
	texture->Images[0].Use(FullDetail);
	// Put back at once, as the setting is global and later tests need textures on.
	GraphTextures = 1;
	EXPECT_EQ(card.uploads, 0);
	// One for the byte image and one for the ordinary image used with textures off.
	EXPECT_EQ(card.untextured, 2);
}

TEST_F(TextureResidencyTest, FillAndUnloadDropTheCardCopyAndKeepThePixels)
{
	card.capacity = 1000;
	texture = CreateTexture(2, 2, 1, 0, "fill");
	CTextureImage& image = texture->Images[0];
	image.Use(FullDetail);
	image.Fill(0xFF112233);
	EXPECT_EQ(image.ResidentDetail, 0u);
	EXPECT_EQ(ResidentImages.count, 0);
	EXPECT_EQ(image.Pixels[3], 0xFF112233u);
	image.Use(FullDetail);
	// Fill changed the pixels, so the copy on the card was stale and the next use had to send the
	// image again.
	EXPECT_EQ(card.uploads, 2);
}

// The terrain detail option sends every texture to the card again, but only when its state changes.
TEST_F(TextureResidencyTest, TerrainDetailOptionUnloadsEveryTextureWhenItChanges)
{
	card.capacity = 1000;
	texture = CreateTexture(2, 2, 2, 0, "detail");
	// The first step counts as a change only if the option starts off; the last step leaves it off
	// again for later tests.
	ASSERT_EQ(IsRenderOptionOn(RenderOptionTerrainDetail), 0);
	struct
	{
		bool enable;
		bool unloaded;
	} const steps[] = {{true, true}, {true, false}, {false, true}, {false, false}};
	for (const auto& step : steps)
	{
		// Brings both images back to the card after a step that unloaded them, so every step
		// starts with two resident.
		texture->Images[0].Use(FullDetail);
		texture->Images[1].Use(FullDetail);
		ASSERT_EQ(ResidentImages.count, 2);
		if (step.enable)
		{
			EnableRenderOption(RenderOptionTerrainDetail);
		}
		else
		{
			DisableRenderOption(RenderOptionTerrainDetail);
		}
		EXPECT_EQ(IsRenderOptionOn(RenderOptionTerrainDetail), step.enable ? 1 : 0);
		EXPECT_EQ(ResidentImages.count, step.unloaded ? 0 : 2) << step.enable;
		EXPECT_EQ(texture->Images[1].ResidentDetail, step.unloaded ? 0u : FullDetail) << step.enable;
	}
	// Another option leaves the card as it is.
	EnableRenderOption(RenderOptionSunShadows);
	DisableRenderOption(RenderOptionSunShadows);
	EXPECT_EQ(ResidentImages.count, 2);
}
