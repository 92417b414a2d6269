#include "OpenGLFixture.h"

#include "engine/settings/GraphicsSettings.h"
#include "render/opengl/OpenGLDriver.h"

WindowHandle OpenGLFixture::window = nullptr;

void OpenGLFixture::SetUpTestSuite()
{
	// The engine's textures, text overlay and terrain walk, as its start of a driver installs them.
	InstallRenderServices();
	window = CreateMainWindow("Render test", 640, 480);
}

void OpenGLFixture::TearDownTestSuite()
{
	DestroyMainWindow(window);
	window = nullptr;
}

void OpenGLFixture::SetUp()
{
	ASSERT_NE(window, nullptr);
	// Pixel format 3: 32-bit colour with alpha, 24-bit depth.
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, Width, Height, 32, 3), 1);
	AllocateRenderBuffers();
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
}

void OpenGLFixture::TearDown()
{
	FreeRenderBuffers();
	StopOpenGL();
}

void OpenGLFixture::ClearFrame(u32 r, u32 g, u32 b)
{
	const float colour[4] = {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
							 static_cast<float>(b) / 255.0f, 1.0f};
	ASSERT_EQ(CRenderDriver::BeginFrame(colour, 1), 1);
	CRenderDriver::EnableTextures(nullptr);
}

u32 OpenGLFixture::GlPixel(i32 x, i32 y)
{
	// Read-back rows are counted from the top, one row below OpenGL's top row: GL row y is screen row H - 2 - y.
	u32 pixel = 0;
	const i32 row = Height - 2 - y;
	CRenderDriver::ReadScreenRect(x, row, x, row, &pixel);
	return pixel & 0xFFFFFF;
}
