/*
 * StartScreen stores the window handle and frame size that the other methods work from: Draw sizes
 * its buffer by them, and StopScreen clears the handle, so a second stop does nothing.
 */
#include "ScreenDrawing.h"

#include "engine/settings/GraphicsSettings.h"
#include "gui/WindowManager.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <gtest/gtest.h>

void CScreenDrawing::StartScreen(i32 frameWidth, i32 frameHeight, i32 windowWidth, i32 windowHeight)
{
	width = frameWidth;
	height = frameHeight;
	window = CreateMainWindow("Drawing test", windowWidth > 0 ? windowWidth : frameWidth,
							  windowHeight > 0 ? windowHeight : frameHeight);
	ASSERT_NE(window, nullptr);
	// The engine's textures, text overlay and terrain walk, as its start of a driver installs them.
	InstallRenderServices();
	// Pixel format 3: 32-bit colour with alpha, 24-bit depth.
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, frameWidth, frameHeight, 32, 3), 1);
	AllocateRenderBuffers();
}

void CScreenDrawing::StopScreen()
{
	if (window == nullptr)
	{
		return;
	}
	// Teardown runs in the reverse order of StartScreen: buffers, then the driver, then the window
	// it was started on.
	FreeRenderBuffers();
	StopOpenGL();
	DestroyMainWindow(window);
	window = nullptr;
}

std::vector<u32> CScreenDrawing::Draw() const
{
	// 0.25 x 255 = 63.75, which rounds to 64 (0x40) per channel: the ScreenBackground value.
	const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
	EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
	CRenderDriver::SetDepthTest(0);
	CRenderDriver::SetBlendAlpha();
	DrawAllWindows();
	std::vector<u32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
	// The corners are inclusive, so width - 1 and height - 1 fill the buffer exactly.
	CRenderDriver::ReadScreenRect(0, 0, width - 1, height - 1, pixels.data());
	(void)CRenderDriver::EndFrame(0);
	for (u32& pixel : pixels)
	{
		pixel &= 0xFFFFFF;
	}
	return pixels;
}
