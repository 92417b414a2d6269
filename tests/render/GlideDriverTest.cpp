// The Glide driver over our Glide library: binding, start with its choices, frame and state, texture memory, and the
// same scenes as the OpenGL driver's, read back and compared.
#include "render/glide/GlideDriver.h"

#include "Direct3DFixture.h"
#include "base/Console.h"
#include "engine/texture/Texture.h"
#include "platform/glide/GlideLoader.h"
#include "render/ScreenVertex.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/glide/GlideEnumeration.h"
#include "render/glide/GlideFog.h"
#include "render/glide/GlideSlots.h"

#include <cstring>

namespace
{
constexpr i32 GlideTestWidth = 320;
constexpr i32 GlideTestHeight = 240;

// The Glide driver on the render tests' window, with the library configured through a handle of the test's own that
// keeps it loaded across the driver's loads and frees.
class GlideDriverTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
		library = GlideLoadLibrary("glide3x.dll");
		ASSERT_NE(library, nullptr);
		configure =
			reinterpret_cast<void (*)(const GlideLibraryConfig*)>(GlideGetProcAddress(library, "glideConfigure"));
		ASSERT_NE(configure, nullptr);
		Configure(GlideLibraryConfig());
	}
	void TearDown() override
	{
		StopGlideTest();
		Direct3DFixture::TearDown();
		GlideFreeLibrary(library);
		SetGlideLibraryFolder("");
	}

	void Configure(const GlideLibraryConfig& config) { configure(&config); }

	static void StopGlideTest() { StopDriver(); }

	static void ExpectSameAsOpenGL(const std::function<void()>& scene) { EXPECT_EQ(CompareWithGlide(scene), ""); }

	GlideLibraryHandle library = nullptr;
	void (*configure)(const GlideLibraryConfig*) = nullptr;
};

// A rectangle of two triangles with texture coordinates over the whole texture, in the running driver's units.
void GlideTestRect(float x0, float y0, float x1, float y1, const float* rgb)
{
	const float k = TexCoordScale;
	const float a[3] = {x0, Direct3DFixture::Y(y0), 0.5f};
	const float b[3] = {x1, Direct3DFixture::Y(y0), 0.5f};
	const float c[3] = {x0, Direct3DFixture::Y(y1), 0.5f};
	const float d[3] = {x1, Direct3DFixture::Y(y1), 0.5f};
	const float colour[3] = {Direct3DFixture::C(rgb[0]), Direct3DFixture::C(rgb[1]), Direct3DFixture::C(rgb[2])};
	CRenderDriver::DrawTriangle(a, colour, 0, 0, b, colour, k, 0, c, colour, 0, k);
	CRenderDriver::DrawTriangle(c, colour, 0, k, b, colour, k, 0, d, colour, k, k);
}

CTexture* GlideQuadrantTexture(bool alpha)
{
	CTexture* texture = CreateTexture(32, 32, 1, alpha ? 0x80 : 0, alpha ? "glide-alpha" : "glide-opaque");
	CTextureImage& image = texture->Images[0];
	const u32 a = alpha ? 0x80000000u : 0xFF000000u;
	for (u32 y = 0; y < 32; ++y)
	{
		for (u32 x = 0; x < 32; ++x)
		{
			const u32 colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
			image.Pixels[y * 32 + x] = a | colours[(y / 16) * 2 + x / 16];
		}
	}
	texture->UpdateStatus();
	return texture;
}
} // namespace

TEST_F(GlideDriverTest, BindingLeavesMissingExportsNullAndStartsWithout)
{
	ASSERT_EQ(LoadGlideLibrary("glide3x.dll"), 1);
	EXPECT_EQ(GlideEntryPointCount, 84);
	EXPECT_NE(grDrawTriangle, nullptr);
	// Our library does not export the calls the driver never makes: they stay null and the library still loads.
	i32 missing = 0;
	for (i32 i = 0; i < GlideEntryPointCount; ++i)
	{
		missing += *GlideEntryPoints[i].Address == nullptr ? 1 : 0;
		if (GlideEntryPoints[i].Called != 0)
		{
			EXPECT_NE(*GlideEntryPoints[i].Address, nullptr) << GlideEntryPoints[i].Name;
		}
	}
	EXPECT_GT(missing, 0);
	FreeGlideLibrary();
	EXPECT_EQ(grDrawTriangle, nullptr);
	EXPECT_EQ(LoadGlideLibrary("glide2x.dll"), 0) << "no Glide 2 library is built";
	EXPECT_EQ(LoadGlideLibrary("opengl32.dll"), 0);
}

TEST_F(GlideDriverTest, FogCoordTokens)
{
	const struct
	{
		const char* text;
		i32 expected;
	} cases[] = {{"FOGCOORD", 1},
				 {"fogcoord", 1},
				 {"CHROMARANGE FOGCOORD", 1},
				 {"FOGCOORD TEXMIRROR", 1},
				 {"A FOGCOORD B", 1},
				 {"FOGCOORDS", 0},
				 {"XFOGCOORD", 0},
				 {"", 0},
				 {"FOGCOORD\t", 0},
				 {nullptr, 0},
				 {"FOG COORD", 0}};
	for (const auto& c : cases)
	{
		EXPECT_EQ(HasFogCoordToken(c.text), c.expected) << (c.text != nullptr ? c.text : "(null)");
	}
}

TEST_F(GlideDriverTest, StartChoosesTheFunctionSetAndSizes)
{
	SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
	EXPECT_EQ(StartGlide("glide3x.dll", window, 0, 128, 96), 0) << "a size outside the resolution table";
	StopGlide();
	ASSERT_EQ(StartGlideTest(), 1);
	EXPECT_EQ(DriverRunning, 1);
	EXPECT_EQ(CRenderDriver::HasFogCoordinates(), 1);
	EXPECT_EQ(TexCoordScale, 256.0f);
	EXPECT_EQ(ColorScale, 255.0f);
	EXPECT_EQ(PickWinding, 1);
	EXPECT_EQ(ScreenScaleX, 160.0f);
	EXPECT_EQ(ScreenHalfHeight, 120.0f);
	EXPECT_EQ(FogCoordinateTable[255], 1.0f);
	EXPECT_EQ(MainTextureMemory.Owners.count, static_cast<i32>(0x400000 / GlideBlockBytes));
	EXPECT_EQ(CRenderDriver::UploadTextureUnit1(nullptr), 1) << "one texture unit";
	StopGlideTest();
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(CRenderDriver::BeginFrame, nullptr);

	// Without the extension token, or with "ForceVooDoo1Fog", the set without fog coordinates.
	GlideLibraryConfig config;
	config.ExtensionString = "CHROMARANGE";
	config.TextureUnits = 2;
	Configure(config);
	ASSERT_EQ(StartGlideTest(), 1);
	EXPECT_EQ(CRenderDriver::HasFogCoordinates(), 0);
	EXPECT_NE(CRenderDriver::BindTextureUnit1, nullptr);
	StopGlideTest();
	Configure(GlideLibraryConfig());
	SetUserNumber("Graphics\\Glide", "ForceVooDoo1Fog", 1);
	SetUserNumber("Graphics\\Glide", "MemoryFixed2Megs", 1);
	ASSERT_EQ(StartGlideTest(), 1);
	EXPECT_EQ(CRenderDriver::HasFogCoordinates(), 0);
	EXPECT_EQ(MainTextureMemory.Owners.count, 766);
	StopGlideTest();
	SetUserNumber("Graphics\\Glide", "ForceVooDoo1Fog", 0);
	SetUserNumber("Graphics\\Glide", "MemoryFixed2Megs", 0);
}

TEST_F(GlideDriverTest, PassThroughAndLostContext)
{
	ASSERT_EQ(StartGlideTest(), 1);
	const float black[3] = {0, 0, 0};
	CRenderDriver::DisablePassThrough();
	EXPECT_EQ(CRenderDriver::BeginFrame(black, 1), 0) << "no frame while switched away";
	CRenderDriver::SetPassThrough(1);
	EXPECT_EQ(CRenderDriver::BeginFrame(black, 1), 1);

	// The same switching, and the flip wait, by hand through the console.
	CreateConsole();
	(void)GetConsole()->SetOutput([](const char*) { return 1; }, nullptr);
	RegisterGlideConsoleEntries();
	GetConsole()->ExecuteConsoleLine("Glide.WakeUp(0)");
	EXPECT_EQ(GlideActive, 0);
	EXPECT_EQ(CRenderDriver::BeginFrame(black, 1), 0);
	GetConsole()->ExecuteConsoleLine("glide.wakeup(1)");
	EXPECT_EQ(GlideActive, 1);
	GetConsole()->ExecuteConsoleLine("Glide.FlipWait = 1");
	EXPECT_EQ(GlideFlipWait, 1);
	EXPECT_EQ(CRenderDriver::BeginFrame(black, 1), 1) << "a frame waits for the pending swaps, which end";
	GlideFlipWait = 0;
	DestroyConsole();

	// A lost context unloads the resident textures and restores the saved state: drawing goes on as before.
	CTexture* texture = GlideQuadrantTexture(false);
	SelectTexture(texture, 0, FullDetail);
	EXPECT_GT(ResidentImages.count, 0);
	EXPECT_EQ(MainTextureMemory.Used, 1);
	GlideLibraryConfig config;
	config.LoseContext = 1;
	Configure(config);
	const float grey[3] = {128, 128, 128};
	EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
	EXPECT_EQ(ResidentImages.count, 0);
	EXPECT_EQ(MainTextureMemory.Used, 0);
	u32 pixel = 0;
	CRenderDriver::ReadScreenRect(3, 3, 3, 3, &pixel);
	EXPECT_EQ(pixel, 0xFF808080u);
	ReleaseTexture(texture);
}

TEST_F(GlideDriverTest, ColoursDepthAndReadBack)
{
	ASSERT_EQ(StartGlideTest(), 1);
	// The clear colour is truncated: 127.9 clears as 127, read back through 565 as 0x7C / 0x7C.
	const float clear[3] = {127.9f, 0, 255};
	ASSERT_EQ(CRenderDriver::BeginFrame(clear, 1), 1);
	CRenderDriver::EnableTextures(nullptr);
	u32 pixel = 0;
	CRenderDriver::ReadScreenRect(0, 0, 0, 0, &pixel);
	EXPECT_EQ(pixel, 0xFFF80078u);
	// Pure white reads 0xFFF8FCF8.
	const float white[3] = {255, 255, 255};
	const float p1[3] = {10, 10, 1.0f};
	const float p2[3] = {60, 10, 1.0f};
	const float p3[3] = {10, 60, 1.0f};
	CRenderDriver::DrawTriangle(p1, white, 0, 0, p2, white, 0, 0, p3, white, 0, 0);
	CRenderDriver::ReadScreenRect(15, 15, 15, 15, &pixel);
	EXPECT_EQ(pixel, 0xFFF8FCF8u) << "z = 1 lands at depth 0 and still passes against the cleared buffer";
	// A nearer red triangle covers it; a farther one does not.
	const float red[3] = {255, 0, 0};
	const float n1[3] = {10, 10, 0.25f};
	const float n2[3] = {60, 10, 0.25f};
	const float n3[3] = {10, 60, 0.25f};
	CRenderDriver::DrawTriangle(n1, red, 0, 0, n2, red, 0, 0, n3, red, 0, 0);
	const float green[3] = {0, 255, 0};
	const float f1[3] = {10, 10, 0.5f};
	const float f2[3] = {60, 10, 0.5f};
	const float f3[3] = {10, 60, 0.5f};
	CRenderDriver::DrawTriangle(f1, green, 0, 0, f2, green, 0, 0, f3, green, 0, 0);
	CRenderDriver::ReadScreenRect(15, 15, 15, 15, &pixel);
	EXPECT_EQ(pixel, 0xFF0000F8u);
	// A frame without clearing keeps its colours but clears depth: the farther green one now covers.
	ASSERT_EQ(CRenderDriver::BeginFrame(clear, 0), 1);
	CRenderDriver::ReadScreenRect(15, 15, 15, 15, &pixel);
	EXPECT_EQ(pixel, 0xFF0000F8u);
	CRenderDriver::DrawTriangle(f1, green, 0, 0, f2, green, 0, 0, f3, green, 0, 0);
	CRenderDriver::ReadScreenRect(15, 15, 15, 15, &pixel);
	EXPECT_EQ(pixel, 0xFF00FC00u);
	// A screen quad: red at half alpha (blue in bits 16-23 of the word), two triangles counted.
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
	CRenderDriver::SetBlendAlpha();
	CRenderDriver::DrawScreenQuad(100, 140, 100, 140, 0, 1, 0, 1, 0x800000FFu, 0.1f);
	EXPECT_EQ(TrianglesSubmitted, 2);
	EXPECT_EQ(TrianglesDrawn, 2);
	CRenderDriver::ReadScreenRect(120, 120, 120, 120, &pixel);
	EXPECT_NEAR(static_cast<double>(pixel & 0xFF), 0xFF * 0.5 + 0x78 * 0.5, 9.0);
	EXPECT_NEAR(static_cast<double>((pixel >> 16) & 0xFF), 0xF8 * 0.5, 9.0);
}

TEST_F(GlideDriverTest, TextureAllocatorEdges)
{
	CGlideTextureMemory memory;
	memory.Owners.SetSize(1533, -1, 1);
	for (i32 i = 0; i < memory.Owners.count; ++i)
	{
		memory.Owners[i] = nullptr;
	}
	CTextureImage* taken = reinterpret_cast<CTextureImage*>(&memory);
	// Fill everything below block 704 with 64-block runs: the next candidate 704 crosses the 2 MB line, 768 does not.
	for (i32 i = 0; i < 704; ++i)
	{
		memory.Owners[i] = taken;
	}
	EXPECT_EQ(FindTextureBlocks(memory, 64), 768);
	// A 1-block texture never gets the last block.
	for (i32 i = 0; i < memory.Owners.count; ++i)
	{
		memory.Owners[i] = i == 1532 ? nullptr : taken;
	}
	EXPECT_EQ(FindTextureBlocks(memory, 1), -1);
	memory.Owners[1531] = nullptr;
	EXPECT_EQ(FindTextureBlocks(memory, 1), 1531);
	for (i32 i = 0; i < memory.Owners.count; ++i)
	{
		memory.Owners[i] = nullptr;
	}
	EXPECT_EQ(GlideBlocksForWidth(32), 1);
	EXPECT_EQ(GlideBlocksForWidth(16), 1);
	EXPECT_EQ(GlideBlocksForWidth(64), 4);
	EXPECT_EQ(GlideBlocksForWidth(128), 16);
	EXPECT_EQ(GlideBlocksForWidth(256), 64);
	EXPECT_EQ(GlideBlocksForWidth(512), 0);
	memory.Owners.SetSize(0, -1, 1);
	EXPECT_EQ(FindTextureBlocks(memory, 1), -1) << "an empty range gives no blocks";
}

TEST_F(GlideDriverTest, UploadSkipsLevelsByDetailAndFreesItsBlocks)
{
	ASSERT_EQ(StartGlideTest(), 1);
	CTexture* texture = CreateTexture(256, 256, 1, 0, "glide-levels");
	CTextureImage& image = texture->Images[0];
	u32 texels = 0;
	for (u32 level = 0, size = 256; level < 9; ++level, size /= 2)
	{
		texels += size * size;
	}
	FreeMemory(image.Pixels);
	image.Pixels = static_cast<u32*>(AllocZeroed(texels * sizeof(u32)));
	image.TexelCount = texels;
	image.LevelCount = 9;
	image.UploadDetail = FullDetail;
	ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
	EXPECT_EQ(MainTextureMemory.Used, 64);
	CRenderDriver::FreeTexture(&image);
	EXPECT_EQ(MainTextureMemory.Used, 0);
	image.UploadDetail = FullDetail - 1;
	ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
	EXPECT_EQ(MainTextureMemory.Used, 16) << "downloaded from 128 x 128";
	EXPECT_EQ(image.DriverWords[GlideWordLargeLod], 7u);
	EXPECT_EQ(image.DriverWords[GlideWordSmallLod], 0u);
	const u32 start = image.DriverWords[GlideWordStart];
	CRenderDriver::FreeTexture(&image);
	EXPECT_EQ(MainTextureMemory.Used, 0);
	EXPECT_EQ(image.ResidentDetail, 0u);
	ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1);
	EXPECT_EQ(image.DriverWords[GlideWordStart], start) << "the freed place is taken again";
	CRenderDriver::FreeTexture(&image);
	ReleaseTexture(texture);
}

TEST_F(GlideDriverTest, ScenesMatchOpenGL)
{
	ExpectSameAsOpenGL([] { ClearFrame(51, 102, 204); });
	ExpectSameAsOpenGL(
		[]
		{
			ClearFrame(0, 0, 0);
			const float p1[3] = {0.0f, Y(0.0f), 0.5f};
			const float p2[3] = {127.0f, Y(0.0f), 0.5f};
			const float p3[3] = {0.0f, Y(94.0f), 0.5f};
			const float red[3] = {C(160), 0, 0};
			const float green[3] = {0, C(160), 0};
			const float blue[3] = {0, 0, C(160)};
			CRenderDriver::DrawTriangle(p1, red, 0, 0, p2, green, 0, 0, p3, blue, 0, 0);
		});
	CTexture* opaque = GlideQuadrantTexture(false);
	CTexture* blended = GlideQuadrantTexture(true);
	ExpectSameAsOpenGL(
		[&]
		{
			ClearFrame(40, 40, 40);
			const float white[3] = {255, 255, 255};
			SelectTexture(opaque, 0, FullDetail);
			GlideTestRect(8, 8, 72, 72, white);
			const float yellow[3] = {255, 255, 0};
			SelectTexture(blended, 0, FullDetail);
			GlideTestRect(60, 20, 124, 84, yellow);
		});
	ReleaseTexture(opaque);
	ReleaseTexture(blended);
}

// The library gathers triangles in vertex arrays until the state changes and fogs unblended triangles with OpenGL's
// fog in the same pass: the frame is the one it drew call by call with a second pass of fog colour, within the
// rounding of the two mixes and one step of the 5-6-5 read-back.
TEST_F(GlideDriverTest, GatheredTrianglesDrawTheFrameOfOneCallAtATime)
{
	GlideLibraryConfig immediate;
	immediate.ImmediateDrawing = 1;
	Configure(immediate);
	ASSERT_EQ(StartGlideTest(), 1);
	i32 singleDrawn = 0;
	const CFrame single = DrawStateRuns(singleDrawn);
	(void)CRenderDriver::EndFrame(0);
	StopGlideTest();

	Configure(GlideLibraryConfig());
	ASSERT_EQ(StartGlideTest(), 1);
	i32 batchedDrawn = 0;
	const CFrame batched = DrawStateRuns(batchedDrawn);
	(void)CRenderDriver::EndFrame(0);

	EXPECT_EQ(batchedDrawn, singleDrawn);
	EXPECT_GT(batchedDrawn, 1000);
	EXPECT_EQ(CountDifferentPixels(single, batched, 8 + 2), 0);
}

TEST_F(GlideDriverTest, EnumerationListsBoardsAheadOfTheOthers)
{
	ClearRenderDevices();
	GlideLibraryConfig config;
	config.Boards = 0;
	Configure(config);
	EnumerateGlide(window);
	EXPECT_EQ(RenderDevices.count, 0);
	config.Boards = 2;
	Configure(config);
	EnumerateGlide(window);
	ASSERT_EQ(RenderDevices.count, 2);
	EXPECT_STREQ(RenderDevices[1]->Name.Text(), "Glide 1");
	EXPECT_EQ(RenderDevices[0]->Kind, eDeviceGlide);
	EXPECT_EQ(RenderDevices[0]->GetModeCount(), 5);
	ASSERT_NE(RenderDevices[0]->SelectedMode, nullptr);
	EXPECT_EQ(RenderDevices[0]->SelectedMode->Width, 640);
	EXPECT_EQ(RenderDevices[0]->SelectedMode->BitsPerPixel, 16);
	ClearRenderDevices();
	// A board that offers nothing above 512 x 384 is not listed.
	config.Boards = 1;
	config.MaxResolution = 6;
	Configure(config);
	EnumerateGlide(window);
	EXPECT_EQ(RenderDevices.count, 0);
	// Only 640 x 480 and 800 x 600.
	config.MaxResolution = 8;
	Configure(config);
	EnumerateGlide(window);
	ASSERT_EQ(RenderDevices.count, 1);
	EXPECT_EQ(RenderDevices[0]->GetModeCount(), 2);
	// The device starts in its selected mode.
	RenderDevices[0]->SelectedMode->Width = GlideTestWidth;
	RenderDevices[0]->SelectedMode->Height = GlideTestHeight;
	SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
	ASSERT_NE(StartGlideDriver(RenderDevices[0], window), 0);
	ClearRenderDevices();
	StopGlide();
}

TEST_F(GlideDriverTest, FogFromTheFogTableOnlyWithTheExtension)
{
	// Three triangles side by side: no fog (255), fog 128 and full fog (0), fog colour white over black.
	const auto draw = []
	{
		const float black[3] = {0, 0, 0};
		ASSERT_EQ(CRenderDriver::BeginFrame(black, 1), 1);
		CRenderDriver::EnableTextures(nullptr);
		const float white[3] = {255, 255, 255};
		CRenderDriver::SetFogColor(white);
		CRenderDriver::SetFog(1);
		const float fogs[3] = {255.0f, 128.0f, 0.0f};
		for (i32 i = 0; i < 3; ++i)
		{
			const float x = 10.0f + 50.0f * static_cast<float>(i);
			const float a[3] = {x, 10, 0.5f};
			const float b[3] = {x + 40, 10, 0.5f};
			const float c[3] = {x, 50, 0.5f};
			CRenderDriver::DrawTriangleFog(a, black, 0, 0, fogs[i], b, black, 0, 0, fogs[i], c, black, 0, 0, fogs[i]);
		}
	};
	const auto red = [](i32 x)
	{
		u32 pixel = 0;
		CRenderDriver::ReadScreenRect(x, 20, x, 20, &pixel);
		return pixel & 0xFF;
	};
	ASSERT_EQ(StartGlideTest(), 1);
	draw();
	EXPECT_EQ(red(15), 0u) << "entry 255 means no fog";
	EXPECT_GT(red(65), 0u);
	EXPECT_LT(red(65), red(115));
	EXPECT_GE(red(115), 0xF0u) << "the fog table's last entry is almost all fog";
	StopGlideTest();
	GlideLibraryConfig config;
	config.ExtensionString = "";
	Configure(config);
	ASSERT_EQ(StartGlideTest(), 1);
	draw();
	EXPECT_EQ(red(65), 0u) << "without the extension fog is never drawn";
	EXPECT_EQ(red(115), 0u);
}
