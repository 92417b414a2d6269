// The OpenGL back end's triangle batch: a frame of many triangles with state changes between them gives the same
// pixels drawn in vertex arrays as drawn one triangle at a time, in one array draw per run of unchanged state.
#include "OpenGLFixture.h"
#include "base/Memory.h"
#include "engine/texture/Texture.h"
#include "render/ScreenVertex.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

#include <vector>

namespace
{
// A 2 x 2 texture of four colours, with alpha where @p alpha is set.
void MakeImage(CTextureImage& image, u32 seed, bool alpha)
{
	FreeMemory(image.Pixels);
	image.Pixels = static_cast<u32*>(AllocZeroed(4 * sizeof(u32)));
	image.Format = TexelFormatRgba;
	image.Width = 2;
	image.Height = 2;
	image.LevelCount = 1;
	image.TexelCount = 4;
	image.Flags = alpha ? ImageAlphaMask : 0;
	for (u32 i = 0; i < 4; ++i)
	{
		image.Pixels[i] = (alpha ? 0x80000000u : 0xFF000000u) | ((seed * (i + 3) * 0x2F5A19u) & 0xFFFFFFu);
	}
}

// Triangles of one kind at places and in colours from the sequence, over the whole target and overlapping.
enum ETriangleKind
{
	ePlain,
	eRgba,
	eFogged,
	eFoggedCulled,
	eAlphaGiven,
};

void DrawTriangles(CSceneNumbers& numbers, ETriangleKind kind, i32 count, float size)
{
	for (i32 i = 0; i < count; ++i)
	{
		float p[3][3];
		float c[3][4];
		float f[3];
		float uv[3][2];
		const float x = numbers.Next(0.0f, OpenGLFixture::Width - size);
		const float y = numbers.Next(0.0f, OpenGLFixture::Height - size);
		const float z = numbers.Next(0.1f, 0.9f);
		const float corners[3][2] = {{0.0f, 0.0f}, {size, 0.0f}, {0.0f, size}};
		for (i32 k = 0; k < 3; ++k)
		{
			p[k][0] = x + corners[k][0];
			p[k][1] = y + corners[k][1];
			p[k][2] = z;
			for (float& channel : c[k])
			{
				channel = numbers.Next(0.0f, 1.0f);
			}
			f[k] = numbers.Next(0.0f, 255.0f);
			uv[k][0] = corners[k][0] / size * 3.0f;
			uv[k][1] = corners[k][1] / size * 3.0f;
		}
		switch (kind)
		{
		case ePlain:
			CRenderDriver::DrawTriangle(p[0], c[0], uv[0][0], uv[0][1], p[1], c[1], uv[1][0], uv[1][1], p[2], c[2],
										uv[2][0], uv[2][1]);
			break;
		case eRgba:
			CRenderDriver::DrawTriangleRGBA(p[0], c[0], uv[0][0], uv[0][1], p[1], c[1], uv[1][0], uv[1][1], p[2], c[2],
											uv[2][0], uv[2][1]);
			break;
		case eFogged:
			CRenderDriver::DrawTriangleFog(p[0], c[0], uv[0][0], uv[0][1], f[0], p[1], c[1], uv[1][0], uv[1][1], f[1],
										   p[2], c[2], uv[2][0], uv[2][1], f[2]);
			break;
		case eFoggedCulled:
			// Every second one faces away and is dropped.
			CRenderDriver::DrawTriangleFogCulled(p[0], c[0], uv[0][0], uv[0][1], f[0], p[1 + i % 2], c[1], uv[1][0],
												 uv[1][1], f[1], p[2 - i % 2], c[2], uv[2][0], uv[2][1], f[2]);
			break;
		case eAlphaGiven:
			CRenderDriver::DrawTriangleAlpha(p[0], c[0], uv[0][0], uv[0][1], f[0], p[1], c[1], uv[1][0], uv[1][1], f[1],
											 p[2], c[2], uv[2][0], uv[2][1], f[2], c[0][3]);
			break;
		}
	}
}

// A face list of @p count faces over the records, each with its own fog value.
void DrawFaceList(CSceneNumbers& numbers, i32 count)
{
	COpenGLScreenVertex* records = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices);
	CFaceList faces;
	for (i32 i = 0; i < 3 * count; ++i)
	{
		COpenGLScreenVertex& r = records[i];
		r = COpenGLScreenVertex{};
		r.x = numbers.Next(0.0f, OpenGLFixture::Width);
		r.y = numbers.Next(0.0f, OpenGLFixture::Height);
		r.z = numbers.Next(0.0f, 1.0f);
		r.r = numbers.Next(0.0f, 1.0f);
		r.g = numbers.Next(0.0f, 1.0f);
		r.b = numbers.Next(0.0f, 1.0f);
		r.Fog = numbers.Next(0.0f, 255.0f);
	}
	for (i32 i = 0; i < count; ++i)
	{
		// Both windings, so that about half of the faces are seen.
		const u16 a = static_cast<u16>(3 * i);
		faces.Add(i % 2 == 0 ? CFace{a, static_cast<u16>(a + 1), static_cast<u16>(a + 2), 1}
							 : CFace{a, static_cast<u16>(a + 2), static_cast<u16>(a + 1), 1});
	}
	CRenderDriver::DrawPolygonList(nullptr, &faces, 1);
}

// Triangles in one run of this size need two array draws: the batch fills and draws itself once in between.
constexpr i32 LongRun = CGlBatch::Capacity / 3 + 200;

// Draws the scene and reads the whole target back. Returns the runs of triangles drawn under one state.
i32 DrawScene(std::vector<u32>& pixels)
{
	CSceneNumbers numbers;
	CTextureImage first;
	CTextureImage second;
	MakeImage(first, 1, false);
	MakeImage(second, 2, true);
	i32 runs = 0;

	OpenGLFixture::ClearFrame(10, 20, 30);
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::SetDepthWrite(1);
	DrawTriangles(numbers, ePlain, 60, 24.0f);
	++runs;
	// Uploads and binds between the runs, and triangles under an alpha texture.
	EXPECT_EQ(CRenderDriver::UploadTexture(&first), 1);
	EXPECT_EQ(CRenderDriver::UploadTexture(&second), 1);
	CRenderDriver::BindTexture(&first);
	DrawTriangles(numbers, eRgba, 40, 30.0f);
	++runs;
	CRenderDriver::BindTexture(&second);
	DrawTriangles(numbers, eRgba, 40, 30.0f);
	++runs;
	CRenderDriver::BindTexture(&first);
	CRenderDriver::SetTextureWrap(0);
	DrawTriangles(numbers, ePlain, 30, 30.0f);
	++runs;
	CRenderDriver::SetTextureWrap(1);
	CRenderDriver::SetBilinearFilter(0);
	DrawTriangles(numbers, ePlain, 30, 30.0f);
	++runs;
	// The texels change under triangles already gathered: those keep the old ones.
	MakeImage(first, 3, false);
	EXPECT_EQ(CRenderDriver::UpdateTexturePixels(&first, first.Pixels), 1);
	DrawTriangles(numbers, ePlain, 30, 30.0f);
	++runs;
	// Blending, depth and fog.
	CRenderDriver::SetBlendAlpha();
	DrawTriangles(numbers, eAlphaGiven, 40, 28.0f);
	++runs;
	CRenderDriver::SetDepthWrite(0);
	DrawTriangles(numbers, eRgba, 40, 28.0f);
	++runs;
	CRenderDriver::SetBlendAdditive();
	DrawTriangles(numbers, ePlain, 20, 20.0f);
	++runs;
	CRenderDriver::SetBlendNone();
	CRenderDriver::SetDepthWrite(1);
	const float fogColour[3] = {0.9f, 0.1f, 0.5f};
	CRenderDriver::SetFogColor(fogColour);
	CRenderDriver::SetFog(1);
	DrawTriangles(numbers, eFogged, 40, 26.0f);
	DrawTriangles(numbers, eFoggedCulled, 40, 26.0f);
	++runs;
	const float otherFog[3] = {0.0f, 0.8f, 0.2f};
	CRenderDriver::SetFogColor(otherFog);
	DrawFaceList(numbers, 40);
	++runs;
	CRenderDriver::SetFog(0);
	CRenderDriver::SetDither(0);
	DrawTriangles(numbers, eFogged, 20, 26.0f);
	++runs;
	CRenderDriver::SetDepthTest(0);
	CRenderDriver::EnableTextures(nullptr);
	DrawTriangles(numbers, ePlain, LongRun, 6.0f);
	++runs;
	// A texture freed after its triangles were gathered: they are drawn with it.
	CRenderDriver::BindTexture(&second);
	for (i32 i = 0; i < 8; ++i)
	{
		const float y = static_cast<float>(i) * 8.0f;
		CRenderDriver::DrawScreenQuad(4.0f + y, 40.0f + y, y, y + 30.0f, 0, 1, 0, 1, 0xC0FFFFFFu - 0x10u * i, 0.5f);
	}
	++runs;
	CRenderDriver::FreeTexture(&second);
	CRenderDriver::SetDither(1);
	DrawTriangles(numbers, ePlain, 10, 20.0f);
	++runs;
	CRenderDriver::FreeTexture(&first);

	pixels.assign(static_cast<std::size_t>(OpenGLFixture::Width) * OpenGLFixture::Height, 0);
	CRenderDriver::ReadScreenRect(0, 0, OpenGLFixture::Width - 1, OpenGLFixture::Height - 1, pixels.data());
	return runs;
}
} // namespace

class OpenGLBatchTest : public OpenGLFixture
{
};

TEST_F(OpenGLBatchTest, ArraysDrawTheSamePixelsAsOneTriangleAtATime)
{
	ASSERT_FALSE(OpenGLBatch.IsImmediate()) << "Mesa has vertex arrays and fog coordinate arrays";

	OpenGLBatch.SetImmediate(true);
	OpenGLBatch.ResetDrawCount();
	std::vector<u32> single;
	(void)DrawScene(single);
	EXPECT_EQ(OpenGLBatch.DrawCount(), 0u);
	const i32 singleDrawn = TrianglesDrawn;

	OpenGLBatch.SetImmediate(false);
	OpenGLBatch.ResetDrawCount();
	TrianglesDrawn = 0;
	std::vector<u32> batched;
	const i32 runs = DrawScene(batched);
	EXPECT_EQ(TrianglesDrawn, singleDrawn);
	EXPECT_EQ(OpenGLBatch.Pending(), 0) << "the read-back draws what is gathered";
	// One array draw per run, and one more where the long run fills the batch.
	EXPECT_EQ(OpenGLBatch.DrawCount(), static_cast<u64>(runs + 1));

	ASSERT_EQ(batched.size(), single.size());
	i32 different = 0;
	i32 first = -1;
	for (std::size_t i = 0; i < single.size(); ++i)
	{
		if (batched[i] != single[i])
		{
			first = first < 0 ? static_cast<i32>(i) : first;
			++different;
		}
	}
	EXPECT_EQ(different, 0) << "first at x " << first % Width << ", row " << first / Width << std::hex << ": "
							<< single[static_cast<std::size_t>(first < 0 ? 0 : first)] << " one at a time, "
							<< batched[static_cast<std::size_t>(first < 0 ? 0 : first)] << " batched";
	// The frame is not a blank one: the scene covers most of the target.
	i32 background = 0;
	for (const u32 p : single)
	{
		background += (p & 0xFFFFFF) == Rgb(10, 20, 30) ? 1 : 0;
	}
	EXPECT_LT(background, Width * Height / 10);
}

// Each of these calls is the first driver call after a triangle: where it changes the state (or reads or ends the
// frame) the triangle must reach OpenGL before it acts; asking for the state held already changes nothing, and the
// triangle stays gathered for the same draw as the next ones.
TEST_F(OpenGLBatchTest, StateChangesAndReadsDrawWhatIsGathered)
{
	const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	const float a[3] = {0.0f, 0.0f, 0.5f};
	const float b[3] = {40.0f, 0.0f, 0.5f};
	const float c[3] = {0.0f, 40.0f, 0.5f};
	CTextureImage image;
	MakeImage(image, 7, false);
	ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
	static CTextureImage* const bound = &image;
	// The call, and one that sets another value of the same state before it (null: the call always draws).
	struct CCase
	{
		const char* name;
		void (*call)();
		void (*other)();
	} const cases[] = {
		{"SetBlendNone", [] { CRenderDriver::SetBlendNone(); }, [] { CRenderDriver::SetBlendAlpha(); }},
		{"SetBlendAlpha", [] { CRenderDriver::SetBlendAlpha(); }, [] { CRenderDriver::SetBlendAdditive(); }},
		{"SetBlendAdditive", [] { CRenderDriver::SetBlendAdditive(); }, [] { CRenderDriver::SetBlendNone(); }},
		{"SetDepthWrite", [] { CRenderDriver::SetDepthWrite(1); }, [] { CRenderDriver::SetDepthWrite(0); }},
		{"SetDepthTest", [] { CRenderDriver::SetDepthTest(1); }, [] { CRenderDriver::SetDepthTest(0); }},
		{"SetTextureWrap", [] { CRenderDriver::SetTextureWrap(1); }, [] { CRenderDriver::SetTextureWrap(0); }},
		{"SetBilinearFilter", [] { CRenderDriver::SetBilinearFilter(1); }, [] { CRenderDriver::SetBilinearFilter(0); }},
		{"EnableTextures", [] { CRenderDriver::EnableTextures(nullptr); },
		 [] { CRenderDriver::EnableTextures(bound); }},
		{"BindTexture", [] { CRenderDriver::BindTexture(bound); }, [] { CRenderDriver::SetBlendAdditive(); }},
		{"SetDither", [] { CRenderDriver::SetDither(1); }, nullptr},
		{"SetFog", [] { CRenderDriver::SetFog(0); }, nullptr},
		{"SetFogColor",
		 []
		 {
			 const float black[3] = {};
			 CRenderDriver::SetFogColor(black);
		 },
		 nullptr},
		{"EndFrame", [] { (void)CRenderDriver::EndFrame(0); }, nullptr},
	};
	for (const CCase& k : cases)
	{
		ClearFrame(0, 0, 0);
		CRenderDriver::BindTexture(&image);
		if (k.other != nullptr)
		{
			k.other();
		}
		CRenderDriver::DrawTriangle(a, white, 0, 0, b, white, 0, 0, c, white, 0, 0);
		EXPECT_EQ(OpenGLBatch.Pending(), 3) << k.name;
		OpenGLBatch.ResetDrawCount();
		k.call();
		EXPECT_EQ(OpenGLBatch.Pending(), 0) << k.name;
		EXPECT_EQ(OpenGLBatch.DrawCount(), 1u) << k.name;
		if (k.other != nullptr)
		{
			// The same again: the state is held, the next triangle stays gathered.
			CRenderDriver::DrawTriangle(a, white, 0, 0, b, white, 0, 0, c, white, 0, 0);
			k.call();
			EXPECT_EQ(OpenGLBatch.Pending(), 3) << k.name << " again";
		}
	}
	CRenderDriver::FreeTexture(&image);
}

namespace
{
// Cells as the terrain walk draws them: the tile selected and the wrap mode asked for around every cell, most of the
// calls changing nothing. Answers the runs of triangles under one real state.
i32 DrawCells(std::vector<u32>& pixels)
{
	CSceneNumbers numbers;
	CTextureImage first;
	CTextureImage second;
	CTextureImage third;
	MakeImage(first, 4, false);
	MakeImage(second, 5, false);
	MakeImage(third, 6, false);
	OpenGLFixture::ClearFrame(10, 20, 30);
	EXPECT_EQ(CRenderDriver::UploadTexture(&first), 1);
	EXPECT_EQ(CRenderDriver::UploadTexture(&second), 1);
	i32 runs = 0;
	// One tile over many cells, the wrap mode it holds asked for after each: one run.
	for (i32 i = 0; i < 30; ++i)
	{
		CRenderDriver::BindTexture(&first);
		DrawTriangles(numbers, ePlain, 2, 20.0f);
		CRenderDriver::SetTextureWrap(1);
	}
	++runs;
	// A real change of the bound texture's mode.
	CRenderDriver::SetTextureWrap(0);
	DrawTriangles(numbers, ePlain, 10, 30.0f);
	++runs;
	// Another texture keeps its own mode (repeat since its upload); the first keeps clamping.
	CRenderDriver::BindTexture(&second);
	CRenderDriver::SetTextureWrap(1);
	DrawTriangles(numbers, ePlain, 10, 30.0f);
	++runs;
	CRenderDriver::BindTexture(&first);
	CRenderDriver::SetTextureWrap(0);
	DrawTriangles(numbers, ePlain, 10, 30.0f);
	++runs;
	// A freed name may come back for a new image, which repeats.
	CRenderDriver::FreeTexture(&second);
	EXPECT_EQ(CRenderDriver::UploadTexture(&third), 1);
	CRenderDriver::BindTexture(&third);
	CRenderDriver::SetTextureWrap(1);
	DrawTriangles(numbers, ePlain, 10, 30.0f);
	++runs;
	CRenderDriver::FreeTexture(&first);
	CRenderDriver::FreeTexture(&third);
	pixels.assign(static_cast<std::size_t>(OpenGLFixture::Width) * OpenGLFixture::Height, 0);
	CRenderDriver::ReadScreenRect(0, 0, OpenGLFixture::Width - 1, OpenGLFixture::Height - 1, pixels.data());
	return runs;
}
} // namespace

// Selecting the bound texture again, or asking for the wrap mode the bound texture holds, changes nothing: the
// gathered triangles go on in the same array draw, and the frame is the one drawn a triangle at a time.
TEST_F(OpenGLBatchTest, RepeatedBindsAndHeldWrapModesKeepTheBatch)
{
	OpenGLBatch.SetImmediate(true);
	std::vector<u32> single;
	(void)DrawCells(single);

	OpenGLBatch.SetImmediate(false);
	OpenGLBatch.ResetDrawCount();
	std::vector<u32> batched;
	const i32 runs = DrawCells(batched);
	EXPECT_EQ(OpenGLBatch.DrawCount(), static_cast<u64>(runs));
	ASSERT_EQ(batched.size(), single.size());
	i32 different = 0;
	for (std::size_t i = 0; i < single.size(); ++i)
	{
		different += batched[i] != single[i] ? 1 : 0;
	}
	EXPECT_EQ(different, 0);
}
