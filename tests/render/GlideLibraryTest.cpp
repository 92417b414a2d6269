// Our Glide 3 library, loaded by absolute path and called through its plain export names: clear, depth, triangles,
// textures keyed by address and the 565 read-back of the back buffer.
#include "platform/Window.h"
#include "platform/glide/Glide3.h"
#include "platform/glide/GlideLoader.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Drives a dynamically loaded Glide library in a real window and judges it by the 16-bit pixels it
// hands back. Setup resolves each entry point into a table of function pointers, opens the window
// and a context on it, and fixes the vertex layout and depth rule. Tests then set a combine mode,
// draw through Quad and check through Pixel. The pointers work only while the library stays
// loaded, so shutdown comes before the unload, and the window is destroyed last.
struct CGlideLibraryCalls
{
	GlideLibraryHandle Library = nullptr;
	void (*Configure)(const GlideLibraryConfig*) = nullptr;
	void (*Init)() = nullptr;
	void (*Shutdown)() = nullptr;
	GrContext_t (*WinOpen)(WindowHandle, u32, u32, i32, i32, i32, i32) = nullptr;
	void (*Layout)(u32, i32, u32) = nullptr;
	void (*Clear)(u32, u8, u32) = nullptr;
	void (*DepthMode)(i32) = nullptr;
	void (*DepthFunction)(i32) = nullptr;
	void (*ColorCombine)(i32, i32, i32, i32, i32) = nullptr;
	void (*Triangle)(const void*, const void*, const void*) = nullptr;
	void (*Download)(i32, u32, u32, const GrTexInfo*) = nullptr;
	void (*Source)(i32, u32, u32, const GrTexInfo*) = nullptr;
	i32 (*Read)(i32, u32, u32, u32, u32, u32, void*) = nullptr;
	i32 (*Get)(u32, u32, i32*) = nullptr;

	template <typename T>
	void Bind(T& target, const char* name)
	{
		// T comes from the field passed in, and the cast checks nothing, so each field's signature
		// must match the export it is bound to. An unknown name yields null.
		target = reinterpret_cast<T>(GlideGetProcAddress(Library, name));
	}
};

// Field order is a contract with the Layout calls in SetUp, which give byte offsets: x and y at 0,
// Color at 8, z at 12, q at 16, s and t from 20.
struct CGlideTestVertex
{
	float x, y;
	u32 Color;
	float z, q, s, t;
};

class GlideLibraryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Must precede the load, because the DLL name is resolved to a file in this folder.
		SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
		c.Library = GlideLoadLibrary("glide3x.dll");
		ASSERT_NE(c.Library, nullptr);
		c.Bind(c.Configure, "glideConfigure");
		c.Bind(c.Init, "_grGlideInit@0");
		c.Bind(c.Shutdown, "_grGlideShutdown@0");
		c.Bind(c.WinOpen, "_grSstWinOpen@28");
		c.Bind(c.Layout, "_grVertexLayout@12");
		c.Bind(c.Clear, "_grBufferClear@12");
		c.Bind(c.DepthMode, "_grDepthBufferMode@4");
		c.Bind(c.DepthFunction, "_grDepthBufferFunction@4");
		c.Bind(c.ColorCombine, "_grColorCombine@20");
		c.Bind(c.Triangle, "_grDrawTriangle@12");
		c.Bind(c.Download, "_grTexDownloadMipMap@16");
		c.Bind(c.Source, "_grTexSource@16");
		c.Bind(c.Read, "_grLfbReadRegion@28");
		c.Bind(c.Get, "_grGet@12");
		window = CreateMainWindow("Glide test", 320, 240);
		ASSERT_NE(window, nullptr);
		GlideLibraryConfig config;
		c.Configure(&config);
		c.Init();
		// The upper-left origin makes row 0 the top row. The colour format governs Clear, where
		// red is the highest byte; vertex colours are packed ARGB instead.
		ASSERT_NE(c.WinOpen(window, 1, 0, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1), 0u);
		c.Layout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
		c.Layout(GR_PARAM_PARGB, 8, GR_PARAM_ENABLE);
		c.Layout(GR_PARAM_Z, 12, GR_PARAM_ENABLE);
		c.Layout(GR_PARAM_Q, 16, GR_PARAM_ENABLE);
		c.Layout(GR_PARAM_ST0, 20, GR_PARAM_ENABLE);
		c.DepthMode(GR_DEPTHBUFFER_ZBUFFER);
		c.DepthFunction(GR_CMP_GEQUAL);
	}
	void TearDown() override
	{
		// TearDown also runs after a failed assertion in SetUp, when this pointer may still be
		// null.
		if (c.Shutdown != nullptr)
		{
			c.Shutdown();
		}
		GlideFreeLibrary(c.Library);
		SetGlideLibraryFolder("");
		if (window != nullptr)
		{
			DestroyMainWindow(window);
		}
	}

	u16 Pixel(u32 x, u32 y)
	{
		u16 pixel = 0;
		// The stride of 2 bytes is one 565 pixel. A failed read is reported, and the test goes on
		// with 0.
		EXPECT_EQ(c.Read(GR_BUFFER_BACKBUFFER, x, y, 1, 1, 2, &pixel), 1);
		return pixel;
	}

	// Both triangles share the b-d edge and have the same winding. Texture coordinates run to 256,
	// Glide's full span whatever the texture size.
	void Quad(float x0, float y0, float x1, float y1, u32 colour, float z)
	{
		const CGlideTestVertex a = {x0, y0, colour, z, 1, 0, 0};
		const CGlideTestVertex b = {x1, y0, colour, z, 1, 256, 0};
		const CGlideTestVertex d = {x0, y1, colour, z, 1, 0, 256};
		const CGlideTestVertex e = {x1, y1, colour, z, 1, 256, 256};
		c.Triangle(&a, &b, &d);
		c.Triangle(&d, &b, &e);
	}

	CGlideLibraryCalls c;
	WindowHandle window = nullptr;
};
} // namespace

TEST_F(GlideLibraryTest, DecoratedNamesAndPaths)
{
	EXPECT_EQ(GlidePlainName("_grDrawTriangle@12"), "grDrawTriangle");
	EXPECT_EQ(GlidePlainName("grGet"), "grGet");
	// The name is stripped only when digits alone follow the @; otherwise it comes back whole.
	EXPECT_EQ(GlidePlainName("_grGet@"), "_grGet@");
	EXPECT_EQ(GlidePlainName("_grGet@1x"), "_grGet@1x");
	EXPECT_EQ(GlideLibraryPath("opengl32.dll"), "");
	EXPECT_EQ(GlideLibraryPath("GLIDE3X.DLL"), std::string(ORVALE_GLIDE_LIBRARY_DIR) + "/libglide3x.so");
	EXPECT_EQ(GlideGetProcAddress(c.Library, "_grNoSuchCall@4"), nullptr);
	i32 boards = 0;
	EXPECT_EQ(c.Get(GR_NUM_BOARDS, 4, &boards), 4);
	EXPECT_EQ(boards, 1);
}

TEST_F(GlideLibraryTest, ClearDepthAndReadBack)
{
	c.ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_CONSTANT, 0);
	c.Clear(0xFF000000u, 0, 0); // red
	EXPECT_EQ(Pixel(5, 5), 0xF800);
	// The near quad (large Z) wins over a farther one drawn after it; Z 0 still passes against the cleared buffer.
	Quad(10, 10, 30, 30, 0xFFFFFFFFu, 60000.0f);
	Quad(10, 10, 30, 30, 0xFF0000FFu, 100.0f);
	EXPECT_EQ(Pixel(20, 20), 0xFFFF);
	Quad(40, 10, 60, 30, 0xFF00FF00u, 0.0f);
	EXPECT_EQ(Pixel(50, 20), 0x07E0);
	// Rows run from the top: the quad at y 100..120 is read at row 110, not at the mirrored row.
	Quad(10, 100, 30, 120, 0xFF0000FFu, 100.0f);
	EXPECT_EQ(Pixel(20, 110), 0x001F);
	// 240 - 110 = 130 lies below the quad, so the clear colour must remain.
	EXPECT_EQ(Pixel(20, 240 - 110), 0xF800);
	// A region read outside the window is refused.
	u16 pixel = 0;
	// Columns 319 and 320 are asked for, but the last is 319.
	EXPECT_EQ(c.Read(GR_BUFFER_BACKBUFFER, 319, 0, 2, 1, 4, &pixel), 0);
}

TEST_F(GlideLibraryTest, TexturesByAddressAndOverlap)
{
	// Two 32 x 32 texture chains (2,730 bytes each) placed at different addresses, one green, one blue.
	std::vector<u16> green(1365, 0x07E0);
	std::vector<u16> blue(1365, 0x001F);
	// Levels are log2 sizes, 1 to 32 texels: 1024 + 256 + 64 + 16 + 4 + 1 = 1365.
	GrTexInfo info = {0, 5, 0, GR_TEXFMT_RGB_565, green.data()};
	c.Download(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
	info.data = blue.data();
	c.Download(GR_TMU0, 2736, GR_MIPMAPLEVELMASK_BOTH, &info);
	c.Clear(0, 0, 0);
	c.ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
				   GR_COMBINE_OTHER_TEXTURE, 0);
	// info still points at the blue texels; green is expected because the address alone picks the
	// texture.
	c.Source(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
	Quad(0, 0, 32, 32, 0xFFFFFFFFu, 100.0f);
	EXPECT_EQ(Pixel(16, 16), 0x07E0);
	c.Source(GR_TMU0, 2736, GR_MIPMAPLEVELMASK_BOTH, &info);
	Quad(40, 0, 72, 32, 0xFFFFFFFFu, 100.0f);
	EXPECT_EQ(Pixel(56, 16), 0x001F);
	// A download over the second one's bytes drops it: the address then has no texture and draws untextured.
	info.data = green.data();
	// Bytes 2000 to 4729 are written, running into the chain that starts at 2736.
	c.Download(GR_TMU0, 2000, GR_MIPMAPLEVELMASK_BOTH, &info);
	c.Source(GR_TMU0, 2736, GR_MIPMAPLEVELMASK_BOTH, &info);
	Quad(80, 0, 112, 32, 0xFFFF0000u, 100.0f);
	EXPECT_EQ(Pixel(96, 16), 0xF800);
}
