// The OpenGL back end's start and stop.
#include "base/Console.h"
#include "render/RenderServices.h"
#include "render/Transform.h"
#include "render/opengl/OpenGLDriver.h"
#include "render/opengl/OpenGLSlots.h"

#include <cstdio>

// Brings an OpenGL context up on a window and takes it down again. StartOpenGL hands the device's
// selected mode to StartOpenGLContext, which works in a fixed order: library, window or display
// size, pixel format, context, shared screen values, OpenGL state, driver table. A failing step
// answers 0, and StartOpenGL then calls ShutDown, the same routine that StopOpenGL uses, to undo
// what was reached. The globals below carry the window, context and version between these steps.
WindowHandle OpenGLWindow = nullptr;
WindowHandle OpenGLDeviceContext = nullptr;
GlContext OpenGLContext = nullptr;
u32 OpenGLVersion = 0;
u32 OpenGLTextureNameCounter = 1;
float OpenGLDepthScale = 1.0f;
float OpenGLDepthOffset = 0.0f;

namespace
{
// Entry points without which the driver cannot draw: a library that lacks one is refused at the start.
void** const RequiredEntryPoints[] = {
	reinterpret_cast<void**>(&glGetString),      reinterpret_cast<void**>(&glClearColor),
	reinterpret_cast<void**>(&glClearDepth),     reinterpret_cast<void**>(&glClear),
	reinterpret_cast<void**>(&glShadeModel),     reinterpret_cast<void**>(&glEnable),
	reinterpret_cast<void**>(&glDisable),        reinterpret_cast<void**>(&glDepthFunc),
	reinterpret_cast<void**>(&glDepthMask),      reinterpret_cast<void**>(&glBlendFunc),
	reinterpret_cast<void**>(&glTexEnvf),        reinterpret_cast<void**>(&glTexParameterf),
	reinterpret_cast<void**>(&glGenTextures),    reinterpret_cast<void**>(&glBindTexture),
	reinterpret_cast<void**>(&glDeleteTextures), reinterpret_cast<void**>(&glTexImage2D),
	reinterpret_cast<void**>(&glBegin),          reinterpret_cast<void**>(&glEnd),
	reinterpret_cast<void**>(&glColor3f),        reinterpret_cast<void**>(&glColor3fv),
	reinterpret_cast<void**>(&glColor4f),        reinterpret_cast<void**>(&glColor4fv),
	reinterpret_cast<void**>(&glTexCoord2f),     reinterpret_cast<void**>(&glTexCoord2fv),
	reinterpret_cast<void**>(&glVertex3f),       reinterpret_cast<void**>(&glVertex3fv),
	reinterpret_cast<void**>(&glFogfv),          reinterpret_cast<void**>(&glMatrixMode),
	reinterpret_cast<void**>(&glLoadIdentity),   reinterpret_cast<void**>(&glOrtho),
	reinterpret_cast<void**>(&glFinish),         reinterpret_cast<void**>(&glReadPixels),
};

// The table holds the addresses of the entry point variables, not their values, so the test sees
// what the latest LoadOpenGLLibrary stored and has to run after it.
bool HasRequiredEntryPoints()
{
	for (void** const address : RequiredEntryPoints)
	{
		if (*address == nullptr)
		{
			return false;
		}
	}
	return true;
}

// The slots OpenGL serves; the others stay null. The stop clears the whole table, so nothing reaches OpenGL after it.
void FillSlots()
{
	ClearRenderDriverTable();
	CRenderDriver::BeginFrame = OpenGLBeginFrame;
	CRenderDriver::EndFrame = OpenGLEndFrame;
	CRenderDriver::DrawPolygonList = OpenGLDrawPolygonList;
	CRenderDriver::EnableTextures = OpenGLEnableTextures;
	CRenderDriver::BindTexture = OpenGLBindTexture;
	CRenderDriver::UploadTexture = OpenGLUploadTexture;
	CRenderDriver::FreeTexture = OpenGLFreeTexture;
	CRenderDriver::DrawTriangle = OpenGLDrawTriangle;
	CRenderDriver::DrawTriangleFog = OpenGLDrawTriangleFog;
	CRenderDriver::DrawTriangleFogCulled = OpenGLDrawTriangleFogCulled;
	CRenderDriver::DrawTriangleRGBA = OpenGLDrawTriangleRGBA;
	CRenderDriver::DrawTriangleRGBAFog = OpenGLDrawTriangleRGBAFog;
	CRenderDriver::DrawTriangleRGBAFogCulled = OpenGLDrawTriangleRGBAFogCulled;
	CRenderDriver::DrawTriangleAlpha = OpenGLDrawTriangleAlpha;
	CRenderDriver::TransformVerticesX87 = TransformX87OpenGL;
	CRenderDriver::TransformVerticesEx = OpenGLTransformVerticesEx;
	CRenderDriver::TransformVerticesFast = TransformBatchOpenGL;
	CRenderDriver::TransformVerticesSimple = OpenGLTransformVerticesSimple;
	CRenderDriver::HitTestFaces = OpenGLHitTestFaces;
	CRenderDriver::SetBlendAdditive = OpenGLSetBlendAdditive;
	CRenderDriver::SetBlendNone = OpenGLSetBlendNone;
	CRenderDriver::SetBlendAlpha = OpenGLSetBlendAlpha;
	CRenderDriver::SetTextureWrap = OpenGLSetTextureWrap;
	CRenderDriver::SetDepthWrite = OpenGLSetDepthWrite;
	CRenderDriver::SetDepthTest = OpenGLSetDepthTest;
	CRenderDriver::SetTextureCoordinates = OpenGLSetTextureCoordinates;
	CRenderDriver::SetBilinearFilter = OpenGLSetBilinearFilter;
	CRenderDriver::SetDither = OpenGLSetDither;
	CRenderDriver::UpdateTexturePixels = OpenGLUpdateTexturePixels;
	CRenderDriver::FlushDeferredTriangles = OpenGLFlushDeferredTriangles;
	CRenderDriver::DrawScreenQuad = OpenGLDrawScreenQuad;
	CRenderDriver::SetFogColor = OpenGLSetFogColor;
	CRenderDriver::SetFog = OpenGLSetFog;
	CRenderDriver::DrawTerrainMesh = OpenGLDrawTerrainMesh;
	CRenderDriver::ReadScreenRect = OpenGLReadScreenRect;
	CRenderDriver::SetDepthRange = OpenGLSetDepthRange;
	CRenderDriver::HasFogCoordinates = OpenGLHasFogCoordinates;
	CRenderDriver::SetGamma = OpenGLSetGamma;
	CRenderDriver::DrawTerrainDecal = OpenGLDrawTerrainDecal;
	CRenderDriver::DrawTerrainDecalColored = OpenGLDrawTerrainDecalColored;
	CRenderDriver::DrawTerrainDecalShaded = OpenGLDrawTerrainDecalShaded;
}

// The stop's work, also the undoing of a failed start: OpenGL and context calls only while the library is loaded.
void ShutDown()
{
	DriverRunning = 0;
	// Triangles gathered and not drawn go with the context.
	OpenGLBatch.Discard();
	OpenGLForgetTextureState();
	DepthFar = 1.0f;
	DepthNear = 0.0f;
	OpenGLDepthOffset = 0.0f;
	OpenGLDepthScale = 1.0f;
	if (OpenGLLibrary != nullptr)
	{
		// The context is released before it is deleted, and both calls need the library, so the
		// unload below comes after them. When the start failed at loading there is no library and
		// the block is skipped.
		GlMakeCurrent(nullptr, nullptr);
		if (OpenGLContext != nullptr)
		{
			GlDeleteContext(OpenGLContext);
		}
	}
	OpenGLContext = nullptr;
	OpenGLDeviceContext = nullptr;
	ClearRenderDriverTable();
	FreeOpenGLLibrary();
	// Give the display back its desktop mode and the window its windowed placement.
	if (OpenGLWindow != nullptr)
	{
		SetWindowWindowed(OpenGLWindow, 5, 5, 640, 480);
	}
}
} // namespace

i32 StartOpenGL(CRenderDevice* device, WindowHandle window)
{
	// The kind is tested before the cast below, which is valid only for a COpenGLDevice. A device
	// with no selected mode is refused here, before there is anything to undo.
	if (device == nullptr || device->Kind != eDeviceOpenGL || device->SelectedMode == nullptr)
	{
		return 0;
	}
	const COpenGLDevice* openGl = static_cast<const COpenGLDevice*>(device);
	const CDisplayModeInfo* mode = device->SelectedMode;
	const i32 result = StartOpenGLContext(openGl->LibraryName.Text(), window, device->FullScreen, mode->Width,
										  mode->Height, mode->BitsPerPixel, openGl->PixelFormatFor(mode->BitsPerPixel));
	if (result != 0)
	{
		return result;
	}
	// StartOpenGLContext can return 0 from the middle, with the window resized or a context
	// created; the undoing for those exits is here.
	ShutDown();
	return 0;
}

i32 StartOpenGLContext(const char* library, WindowHandle window, i32 fullScreen, i32 width, i32 height,
					   i32 bitsPerPixel, i32 format)
{
	if (LoadOpenGLLibrary(library) == 0)
	{
		return 0;
	}
	// LoadOpenGLLibrary succeeds even when names are missing, so the check is made here, before
	// the window is touched.
	if (!HasRequiredEntryPoints())
	{
		FreeOpenGLLibrary();
		return 0;
	}
	OpenGLBatch.Discard();
	OpenGLForgetTextureState();
	// The choice depends on which entry points the library has, so it follows the load.
	OpenGLBatch.ChooseMode();
	OpenGLWindow = window;
	OpenGLDeviceContext = window;
	OpenGLTextureNameCounter = 1;

	if (fullScreen != 0)
	{
		// The display mode is set ahead of the pixel format, because the formats on offer can
		// depend on the display's colour depth.
		if (SetWindowFullScreen(window, width, height, bitsPerPixel) == 0)
		{
			return 0;
		}
	}
	else if (SetWindowClientSize(window, width, height) == 0)
	{
		return 0;
	}

	// Zero counts as a given format; only a negative one leaves the choice to
	// SetOpenGLPixelFormat. The descriptor is filled from the format itself because the set call
	// takes both.
	if (format >= 0)
	{
		CPixelFormatDescriptor descriptor = {};
		descriptor.Size = sizeof(descriptor);
		if (GlDescribePixelFormat(OpenGLDeviceContext, format, sizeof(descriptor), &descriptor) == 0 ||
			GlSetPixelFormat(OpenGLDeviceContext, format, &descriptor) == 0)
		{
			return 0;
		}
	}
	else if (SetOpenGLPixelFormat(OpenGLDeviceContext, fullScreen) == 0)
	{
		return 0;
	}

	OpenGLContext = GlCreateContext(OpenGLDeviceContext);
	if (OpenGLContext == nullptr)
	{
		return 0;
	}
	if (GlMakeCurrent(OpenGLDeviceContext, OpenGLContext) == 0)
	{
		DriverRunning = 0;
		return 0;
	}

	// Both scales come from the width, so a unit covers as many pixels across as up. At 640 x 480
	// they are 320 each, with a half height of 240.
	ScreenScaleX = static_cast<float>(width) / 2.0f;
	ScreenScaleY = static_cast<float>(width) / 2.0f;
	ScreenHalfHeight = static_cast<float>(height) / 2.0f;
	ScreenWidth = width;
	ScreenHeight = height;
	ScreenWidthF = static_cast<float>(width);
	ScreenHeightF = static_cast<float>(height);
	ColorScale = 1.0f;
	TexCoordScale = 1.0f;
	PickWinding = 0;
	AdditiveBlendAvailable = 1;
	GammaAvailable = IsGammaRampAvailable(window);

	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glShadeModel(GL_SMOOTH);
	glEnable(GL_COLOR_MATERIAL);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	// Near 0 and far -1 cancel the usual sign flip of z: clip z is 2z - 1, so z = 0 gives depth 0,
	// z = 0.5 gives 0.5 and z = 1 gives 1. With far at +1, vertices at positive z would be
	// clipped.
	glOrtho(0.0, width, 0.0, height, 0.0, -1.0);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glEnable(GL_DITHER);
	OpenGLSetUpFog();

	DriverRunning = 1;

	// An implementation whose version string does not start with "major.minor" is taken to have texture objects:
	// every entry point the driver needs was found by name.
	const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
	int major = 0;
	int minor = 0;
	// The limits keep the packed number unambiguous: a minor below 65536 cannot carry into the
	// major, and a major below 32768 fits the upper half. "1.1" packs to 65536 + 1 = 65537 and
	// "2.1.5" to 131073, the rest of the text being ignored.
	if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major >= 0 && minor >= 0 &&
		major < 0x8000 && minor < 0x10000)
	{
		OpenGLVersion = static_cast<u32>(major) * 65536u + static_cast<u32>(minor);
	}
	else
	{
		OpenGLVersion = 65537;
	}
	(void)glGetString(GL_EXTENSIONS);

	// Every step that can fail is behind, so a failed start never fills the table. The lines after
	// this one use or replace slots and would be undone if they came first.
	FillSlots();
	CRenderDriver::TransformVertices = CRenderDriver::TransformVerticesX87;
	// Version 1.0, packed as 65536, falls below the limit; texture objects came with 1.1.
	if (OpenGLVersion < 65537)
	{
		CRenderDriver::UploadTexture = OpenGLUploadTexture10;
		CRenderDriver::FreeTexture = OpenGLFreeTexture10;
	}
	return 1;
}

i32 SetOpenGLPixelFormat(WindowHandle deviceContext, i32 fullScreen)
{
	CPixelFormatDescriptor descriptor = {};
	descriptor.Size = sizeof(descriptor);
	descriptor.Flags = fullScreen != 0 ? PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER
									   : PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
	descriptor.PixelType = PFD_TYPE_RGBA;
	descriptor.ColorBits = 16;
	descriptor.DepthBits = 16;
	// The call picks the nearest format, not an exact match, so 16 bits of colour and depth are a
	// wish and the format set can differ.
	const i32 index = GlChoosePixelFormat(deviceContext, &descriptor);
	if (index == 0)
	{
		ShowMessageBox(nullptr, "ChoosePixelFormat failed", "Error", eMessageBoxOk);
		return 0;
	}
	if (GlSetPixelFormat(deviceContext, index, &descriptor) == 0)
	{
		ShowMessageBox(nullptr, "SetPixelFormat failed", "Error", eMessageBoxOk);
		return 0;
	}
	return 1;
}

void StopOpenGL()
{
	ShutDown();
}

// Comparing the BeginFrame slot shows that the table belongs to this back end, as DriverRunning
// alone does not say which driver is running.
void ShowOpenGLInfo()
{
	// The strings come from the current context: without a running OpenGL driver there is none to ask.
	if (DriverRunning == 0 || OpenGLContext == nullptr || glGetString == nullptr ||
		CRenderDriver::BeginFrame != OpenGLBeginFrame)
	{
		return;
	}
	const auto text = [](GLenum name)
	{
		const GLubyte* value = glGetString(name);
		// A null string is printed as empty, since %s needs a valid pointer.
		return value != nullptr ? reinterpret_cast<const char*>(value) : "";
	};
	RenderServices.displayPrintAt(0, 15, "Vendor    ='%s'\n", text(GL_VENDOR));
	RenderServices.displayPrintAt(0, 16, "Renderer  ='%s'\n", text(GL_RENDERER));
	RenderServices.displayPrintAt(0, 17, "Version   ='%s'\n", text(GL_VERSION));
	RenderServices.displayPrintAt(0, 18, "Extensions='%s'\n", text(GL_EXTENSIONS));
}

void RegisterOpenGLConsoleCommands()
{
	CConsole* console = GetConsole();
	if (console == nullptr)
	{
		return;
	}
	CConsoleCommand entry;
	// A second registration of the same name is refused by the console; that is no error here.
	(void)console->RegisterConsoleCommand(entry.InitVoidCommand("OpenGL.ShowInfo", ShowOpenGLInfo));
}
