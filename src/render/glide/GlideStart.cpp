// The Glide back end's library binding, start and stop, and the pass-through switching on window activation.
#include "base/Console.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "platform/glide/GlideLoader.h"
#include "render/ScreenVertex.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/glide/GlideDriver.h"
#include "render/glide/GlideEnumeration.h"
#include "render/glide/GlideFog.h"
#include "render/glide/GlideSlots.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Binds a Glide library, opens its drawing context, puts the card into the state the back end
// draws with, and takes all of it down again. StartGlideDriver picks the library and mode from the
// chosen device and calls StartGlide, which may give up with part of the work done;
// StartGlideDriver then runs TearDown, so a direct caller of StartGlide has to clean up after a 0
// itself. GlideInitCalled remembers whether the library must be shut down before it is freed.
// GlideActive follows the pass-through switch, which the console command and the driver slots
// share.
i32 GlideActive = 0;
GrContext_t GlideContext = 0;
i32 GlideTmuCount = 1;
i32 GlideFlipWait = 0;
i32 GlideCombineState = 0;

namespace
{
// Copy of the card's state taken at the end of a successful start; empty when no usable size was
// reported or after TearDown.
std::vector<u8> GlideSavedState;
// Set right after grGlideInit, so that a start refused earlier does not shut down a library that
// was never initialised.
bool GlideInitCalled = false;
} // namespace

// Looks for a whole word in a space-separated list, ignoring the case of ASCII letters. A longer
// word such as FOGCOORD2 has nine characters and does not match. A null list gives 0.
i32 HasFogCoordToken(const char* extensions)
{
	if (extensions == nullptr)
	{
		return 0;
	}
	const char* token = extensions;
	// The loop has no end condition because the terminator must also close the last word; the
	// return on the terminator ends it.
	for (const char* p = extensions;; ++p)
	{
		if (*p == ' ' || *p == '\0')
		{
			// The length is compared first, so the eight reads below stay inside the word.
			if (p - token == 8)
			{
				bool same = true;
				for (i32 i = 0; i < 8; ++i)
				{
					char c = token[i];
					if (c >= 'a' && c <= 'z')
					{
						c = static_cast<char>(c - 'a' + 'A');
					}
					same = same && c == "FOGCOORD"[i];
				}
				if (same)
				{
					return 1;
				}
			}
			if (*p == '\0')
			{
				return 0;
			}
			// An empty word between two spaces has length 0 and is passed over.
			token = p + 1;
		}
	}
}

void EnablePassThrough()
{
	// The entry point is null while no library is bound; GlideActive changes all the same.
	if (grEnable != nullptr)
	{
		grEnable(GR_PASSTHRU);
	}
	GlideActive = 1;
}

void DisablePassThrough()
{
	if (grDisable != nullptr)
	{
		grDisable(GR_PASSTHRU);
	}
	GlideActive = 0;
}

void SetGlidePassThrough(i32 on)
{
	if (on != 0)
	{
		EnablePassThrough();
	}
	else
	{
		DisablePassThrough();
	}
}

void RegisterGlideConsoleEntries()
{
	CConsole* console = GetConsole();
	if (console == nullptr)
	{
		return;
	}
	CConsoleCommand entry;
	(void)console->RegisterConsoleCommand(entry.InitVoidIntCommand("Glide.WakeUp", SetGlidePassThrough));
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("Glide.FlipWait", &GlideFlipWait));
}

namespace
{
// The calls the start and the slots make; a library without one of them cannot be started.
bool HasRequiredEntries()
{
	for (i32 i = 0; i < GlideEntryPointCount; ++i)
	{
		const CGlideEntryPoint& entry = GlideEntryPoints[i];
		// Address points at the function pointer variable, so this reads what the binding stored
		// there. Entries with Called 0 may be missing.
		if (entry.Called != 0 && *entry.Address == nullptr)
		{
			return false;
		}
	}
	return true;
}

void DeclareVertexLayout(i32 fogCoordinates)
{
	// Separate alpha and colour parameters are turned off because the packed colour below carries
	// both.
	grVertexLayout(GR_PARAM_A, 0, GR_PARAM_DISABLE);
	grVertexLayout(GR_PARAM_RGB, 0, GR_PARAM_DISABLE);
	grVertexLayout(GR_PARAM_XY, offsetof(CGlideScreenVertex, x), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_PARGB, offsetof(CGlideScreenVertex, Color), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_Z, offsetof(CGlideScreenVertex, z), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_W, offsetof(CGlideScreenVertex, w), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_ST0, offsetof(CGlideScreenVertex, s), GR_PARAM_ENABLE);
	// Both texture units read the same s and t, and all the q parameters share the record's one w.
	grVertexLayout(GR_PARAM_ST1, offsetof(CGlideScreenVertex, s), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_Q, offsetof(CGlideScreenVertex, w), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_Q0, offsetof(CGlideScreenVertex, w), GR_PARAM_ENABLE);
	grVertexLayout(GR_PARAM_Q1, offsetof(CGlideScreenVertex, w), GR_PARAM_ENABLE);
	if (fogCoordinates != 0)
	{
		grVertexLayout(GR_PARAM_FOG_EXT, offsetof(CGlideScreenVertex, FogCoordinate), GR_PARAM_ENABLE);
	}
}

// Usable after a start that stopped at any step. The order matters: the driver slots are emptied
// first, and the shutdown call comes before FreeGlideLibrary because it needs the library still
// loaded.
void TearDown()
{
	DriverRunning = 0;
	CRenderDriver::BeginFrame = nullptr;
	CRenderDriver::EndFrame = nullptr;
	CRenderDriver::DrawPolygonList = nullptr;
	CRenderDriver::EnableTextures = nullptr;
	CRenderDriver::BindTexture = nullptr;
	CRenderDriver::UploadTexture = nullptr;
	CRenderDriver::FreeTexture = nullptr;
	CRenderDriver::DrawTriangle = nullptr;
	CRenderDriver::DrawTriangleRGBA = nullptr;
	CRenderDriver::DrawTriangleFog = nullptr;
	CRenderDriver::DrawTriangleRGBAFog = nullptr;
	CRenderDriver::SetBlendAdditive = nullptr;
	CRenderDriver::SetBlendNone = nullptr;
	CRenderDriver::SetBlendAlpha = nullptr;
	CRenderDriver::TransformVertices = nullptr;
	CRenderDriver::TransformVerticesEx = nullptr;
	CRenderDriver::FlushDeferredTriangles = nullptr;
	CRenderDriver::SetPassThrough = nullptr;
	CRenderDriver::EnablePassThrough = nullptr;
	CRenderDriver::DisablePassThrough = nullptr;
	GlideSavedState.clear();
	GlideSavedState.shrink_to_fit();
	if (GlideInitCalled && grGlideShutdown != nullptr)
	{
		grGlideShutdown();
	}
	GlideInitCalled = false;
	GlideActive = 0;
	GlideContext = 0;
	FreeGlideLibrary();
	SetWindowedMode();
}
} // namespace

i32 StartGlide(const char* library, WindowHandle window, i32 fullScreen, i32 width, i32 height)
{
	// An unsupported size is refused before any library is loaded.
	const i32 resolution = GlideResolutionCode(width, height);
	if (resolution < 0)
	{
		return 0;
	}
	if (LoadGlideLibrary(library) == 0)
	{
		return 0;
	}
	// Checked after binding: a library without a call the back end makes is refused rather than called through null.
	if (!HasRequiredEntries())
	{
		return 0;
	}
	grGlideInit();
	GlideInitCalled = true;
	// Preset to one unit, which stands if the query writes nothing.
	GlideTmuCount = 1;
	(void)grGet(GR_NUM_TMU, 4, &GlideTmuCount);
	// These slots are filled before InitTextureMemory runs, because that function empties them
	// again when the "SwitchCardIfNeeded" setting is 0. Filling them later would undo the setting.
	CRenderDriver::EnablePassThrough = EnablePassThrough;
	CRenderDriver::DisablePassThrough = DisablePassThrough;
	CRenderDriver::SetPassThrough = SetGlidePassThrough;
	grSstSelect(0);
	i32 passThrough = 1;
	(void)grGet(GR_SUPPORTS_PASSTHRU, 4, &passThrough);
	// Only a window on a card without pass-through opens with no resolution of its own; full
	// screen or a pass-through card gets the code for width and height.
	const u32 code = fullScreen == 0 && passThrough == 0 ? GR_RESOLUTION_NONE : static_cast<u32>(resolution);
	// The board's full screen is the window layer's, as the other drivers': the display switched to the mode, or the
	// window without frame in the middle of a screen that keeps its mode.
	if (fullScreen != 0 && SetWindowFullScreen(window, width, height, 16) == 0)
	{
		return 0;
	}
	GlideContext = grSstWinOpen(window, code, passThrough != 0 ? GR_REFRESH_60Hz : GR_REFRESH_NONE, GR_COLORFORMAT_RGBA,
								GR_ORIGIN_UPPER_LEFT, 2, 1);
	if (GlideContext == 0)
	{
		return 0;
	}

	if (GlideTmuCount > 1)
	{
		InitTextureMemory(SecondTextureMemory, GR_TMU0);
		grTexCombine(GR_TMU1, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
					 GR_COMBINE_FACTOR_NONE, 0, 0);
		CRenderDriver::BindTextureUnit1 = GlideBindTextureUnit1;
		CRenderDriver::UploadTextureUnit1 = GlideUploadTextureUnit1;
		CRenderDriver::FreeTextureUnit1 = GlideFreeTextureUnit1;
	}
	else
	{
		SecondTextureMemory.Base = 0;
		SecondTextureMemory.Top = 0;
		SecondTextureMemory.Used = 0;
		// With one unit the second unit's slots do nothing and uploads report success, so callers
		// need not test the unit count.
		CRenderDriver::BindTextureUnit1 = [](CTextureImage*) {};
		CRenderDriver::UploadTextureUnit1 = [](CTextureImage*) -> i32 { return 1; };
		CRenderDriver::FreeTextureUnit1 = [](CTextureImage*) {};
	}
	InitTextureMemory(MainTextureMemory, GR_TMU0);
	grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
				 GR_COMBINE_FACTOR_NONE, 0, 0);
	grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST_DITHER, 0);

	const char* extensions = grGetString(GR_EXTENSION);
	GlideFogCoordinates = 0;
	CSettingsKeys keys = OpenProgramSettingsKeys("Graphics\\Glide");
	// A non-zero setting leaves fog coordinates off whatever the library offers. The result must
	// be known before the vertex layout, the slots and the fog mode are chosen below.
	if (ReadSettingNumber(keys, "ForceVooDoo1Fog", 0) == 0)
	{
		GlideFogCoordinates = HasFogCoordToken(extensions);
	}
	CloseSettingsKeys(&keys);

	grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
	// Greater or equal depth wins, so the clear to depth 0 below lets the first pixel drawn at any
	// place pass.
	grDepthBufferFunction(GR_CMP_GEQUAL);
	grCoordinateSpace(GR_WINDOW_COORDS);
	grCullMode(GR_CULL_DISABLE);
	DeclareVertexLayout(GlideFogCoordinates);
	guGammaCorrectionRGB(1.0f, 1.0f, 1.0f);
	// Depth writes have to be on before the clear, or grBufferClear would leave the depth buffer
	// as it was.
	grDepthMask(1);
	grBufferClear(0, 0, 0);

	FillGlideSlots(GlideFogCoordinates);
	ScreenWidth = width;
	ScreenHeight = height;
	ScreenWidthF = static_cast<float>(width);
	ScreenHeightF = static_cast<float>(height);
	// Both scales come from half the width, which keeps pixels square: 640 x 480 gives 320 and
	// -320, with a half height of 240.
	ScreenScaleX = static_cast<float>(width / 2);
	// The context's origin is the upper-left corner: screen y grows downward and the y scale is negative.
	ScreenScaleY = -static_cast<float>(width / 2);
	ScreenHalfHeight = static_cast<float>(height / 2);
	ColorScale = 255.0f;
	TexCoordScale = 256.0f;
	PickWinding = 1;
	GammaAvailable = 1;
	AdditiveBlendAvailable = 1;
	DriverRunning = 1;
	GlideCombineState = 0;
	grChromakeyMode(GR_CHROMAKEY_DISABLE);

	i32 entries = 0;
	(void)grGet(GR_FOG_TABLE_ENTRIES, 4, &entries);
	FillFogCoordinateTable();
	// The range check keeps a missing or absurd answer from sizing the table.
	if (entries > 0 && entries <= 0x10000)
	{
		std::vector<u8> table(static_cast<std::size_t>(entries));
		for (i32 i = 0; i < entries; ++i)
		{
			// A linear ramp that stays below 255: with 64 entries, entry 32 holds 127 and the
			// last, entry 63, holds 251.
			table[static_cast<std::size_t>(i)] = static_cast<u8>(i * 255 / entries);
		}
		grFogTable(table.data());
	}
	grFogColorValue(0);
	grFogMode(GlideFogCoordinates != 0 ? GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT : GR_FOG_DISABLE);

	i32 stateSize = 0;
	(void)grGet(GR_GLIDE_STATE_SIZE, 4, &stateSize);
	// A size outside 1 to 0xFFFFF leaves the buffer empty, and the state is then not fetched.
	GlideSavedState.assign(static_cast<std::size_t>(stateSize > 0 && stateSize < 0x100000 ? stateSize : 0), 0);
	if (!GlideSavedState.empty())
	{
		grGlideGetState(GlideSavedState.data());
	}
	GlideActive = 1;
	return 1;
}

// Returns null instead of a pointer into an empty buffer. The pointer goes stale at the next start
// or TearDown.
const void* GlideSavedStateData()
{
	return GlideSavedState.empty() ? nullptr : GlideSavedState.data();
}

i32 StartGlideDriver(CRenderDevice* device, WindowHandle window)
{
	// Kind is checked before the cast below, which relies on the device being a
	// CGlideRenderDevice.
	if (device == nullptr || device->Kind != eDeviceGlide || device->SelectedMode == nullptr)
	{
		return 0;
	}
	const char* library = static_cast<CGlideRenderDevice*>(device)->GlideVersion == 3 ? "glide3x.dll" : "glide2x.dll";
	const i32 result =
		StartGlide(library, window, device->FullScreen, device->SelectedMode->Width, device->SelectedMode->Height);
	if (result != 0)
	{
		return result;
	}
	// Undoes whatever StartGlide had finished, including a switch to full screen.
	TearDown();
	return 0;
}

void StopGlide()
{
	TearDown();
}
