#include "engine/settings/GraphicsSettings.h"

#include "base/Console.h"
#include "base/CpuInfo.h"
#include "engine/frame/FrameStatistics.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/light/DayLight.h"
#include "engine/mesh/MeshNode.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/terrain/TerrainWalk.h"
#include "engine/texture/Texture.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/RenderServices.h"
#include "render/SceneLight.h"
#include "render/devices/RenderDevice.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/glide/GlideDriver.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstdio>

i32 ActiveDriverKind = 0;
float GraphX1 = 0.0f;
float GraphX2 = 0.0f;
float GraphS1 = 0.0f;
float GraphS2 = 0.0f;
i32 CalibrationPending = 1;

namespace
{
/** The back ends by device kind; a kind without an entry cannot start. */
struct CBackEnd
{
	i32 Kind;
	i32 (*Start)(CRenderDevice* device, WindowHandle window);
	void (*Stop)();
	/** Where the back end puts pixel centres, as the screen offset that lands a window's texels on whole pixels:
	 * Direct3D samples at whole coordinates, the others half a pixel in. */
	float WindowOffset;
	/** The texture adjustment (in the windows' 1/32 texel units) that keeps a window's texels from taking their
	 * neighbours' colour: the Direct3D device puts its pixel centres a sixteenth of a pixel right of and below whole
	 * coordinates (its tie rule for edges), so the windows' texels are taken a sixteenth of a texel back. Without it
	 * every repeated piece of a window showed a line of its border's colour along its right and bottom edges. */
	float WindowTexelOffset;
};

const CBackEnd BackEnds[] = {
	{eDeviceOpenGL, StartOpenGL, StopOpenGL, 0.0f, 0.0f},
	{eDeviceGlide, StartGlideDriver, StopGlide, 0.0f, 0.0f},
	{eDeviceDirect3D, StartDirect3DDriver, StopDirect3D, -0.5f, -1.0f / (16.0f * 32.0f)},
};

const CBackEnd* FindBackEnd(i32 kind)
{
	for (const CBackEnd& backEnd : BackEnds)
	{
		if (backEnd.Kind == kind)
		{
			return &backEnd;
		}
	}
	return nullptr;
}

void StopRunningBackEnd()
{
	if (ActiveDriverKind == 0)
	{
		return;
	}
	UnloadAllTextures();
	if (const CBackEnd* backEnd = FindBackEnd(ActiveDriverKind))
	{
		backEnd->Stop();
	}
	ActiveDriverKind = 0;
}

/** value / 256, the division truncating toward zero (-384 gives -1). */
float AdjustmentOf(u32 stored)
{
	return static_cast<float>(static_cast<i32>(stored) / 256);
}

void ApplyStartDefaults()
{
	VisibleRange[eRangeFirstX] = 0xFFFFFFFFu;
	VisibleRange[eRangeLastX] = 0xFFFFFFFEu;
	VisibleRange[eRangeFirstY] = 0xFFFFFFFFu;
	VisibleRange[eRangeLastY] = 0xFFFFFFFEu;
	for (i32 c = 0; c < 3; ++c)
	{
		SceneLight.Ambient[c] = 0.25f;
		DayAmbient[c] = 0.25f;
		SceneLight.Diffuse[c] = 0.5f;
	}
	SceneLight.LightDirection[0] = 0.707f;
	SceneLight.LightDirection[1] = 0.707f;
	SceneLight.LightDirection[2] = 1.7f;
	CRenderDriver::TransformVertices = CRenderDriver::TransformVerticesX87;
}
} // namespace

void InstallRenderServices()
{
	RenderServices = {AddTextureRef,        ReleaseTexture, SelectTexture,   GetTextureStatus, GetPartTextureStatus,
					  UnloadResidentImages, DisplayPrintAt, WalkTerrainMesh, WalkTerrainDecal};
}

i32 LoadGraphicsSettings(i32 index, WindowHandle window)
{
	InstallRenderServices();
	StopRunningBackEnd();
	ClearFrameRing();
	{
		CSettingsKeys processor = OpenProgramSettingsKeys("Processor");
		GraphVariri = static_cast<i32>(ReadSettingNumber(processor, "Variri", 1));
		CloseSettingsKeys(&processor);
	}
	// The index comes from the registry's choice: a device outside the list, or without a mode, starts nothing.
	CRenderDevice* device = index >= 0 && index < RenderDevices.count ? RenderDevices[index] : nullptr;
	if (device == nullptr || device->SelectedMode == nullptr)
	{
		ApplyStartDefaults();
		return 0;
	}
	FullScreenActive = device->FullScreen;
	ScreenWidth = device->SelectedMode->Width;
	ScreenHeight = device->SelectedMode->Height;
	ScreenWidthF = static_cast<float>(ScreenWidth);
	ScreenHeightF = static_cast<float>(ScreenHeight);
	AllocateRenderBuffers();
	const CBackEnd* backEnd = FindBackEnd(device->Kind);
	const i32 started = backEnd != nullptr ? backEnd->Start(device, window) : 0;
	if (started)
	{
		ActiveDriverKind = device->Kind;
		if (device->FullScreen != 0 && !IsDisplayModeSwitched(window))
		{
			std::fprintf(stderr,
						 "The display cannot switch to %d x %d: the game shows without a frame in the middle of the "
						 "screen.\n",
						 ScreenWidth, ScreenHeight);
		}
		CSettingsKeys graphics = OpenProgramSettingsKeys("Graphics");
		const u32 gamma = ReadSettingNumber(graphics, "GammaCorrection", 1);
		CloseSettingsKeys(&graphics);
		GammaRed = GammaGreen = GammaBlue = 1.0f;
		if (gamma != 0 && GammaAvailable && CRenderDriver::SetGamma != nullptr)
		{
			(void)CRenderDriver::SetGamma(1.0f, 1.0f, 1.0f);
		}
		CSettingsKeys textures = OpenProgramSettingsKeys("Graphics\\Textures");
		AdjustXYLeft = AdjustXYRight = WindowOffsetOf(device->Kind);
		AdjustUVLeft = AdjustUVRight = WindowTexelOffsetOf(device->Kind);
		if (ReadSettingNumber(textures, "ManualAdjust", 0) != 0)
		{
			GraphX1 = AdjustmentOf(ReadSettingNumber(textures, "AdjustXYLeft", 0));
			GraphX2 = AdjustmentOf(ReadSettingNumber(textures, "AdjustXYRight", 0));
			GraphS1 = AdjustmentOf(ReadSettingNumber(textures, "AdjustUVLeft", 0));
			GraphS2 = AdjustmentOf(ReadSettingNumber(textures, "AdjustUVRight", 0));
			CalibrationPending = 0;
			// The hand-set adjustment is the windows' too.
			AdjustXYLeft = GraphX1;
			AdjustXYRight = GraphX2;
			AdjustUVLeft = GraphS1;
			AdjustUVRight = GraphS2;
		}
		CloseSettingsKeys(&textures);
	}
	ApplyStartDefaults();
	return started;
}

float WindowOffsetOf(i32 kind)
{
	const CBackEnd* backEnd = FindBackEnd(kind);
	return backEnd != nullptr ? backEnd->WindowOffset : 0.0f;
}

float WindowTexelOffsetOf(i32 kind)
{
	const CBackEnd* backEnd = FindBackEnd(kind);
	return backEnd != nullptr ? backEnd->WindowTexelOffset : 0.0f;
}

void StopGraphics()
{
	UnloadAllTextures();
	if (const CBackEnd* backEnd = FindBackEnd(ActiveDriverKind))
	{
		backEnd->Stop();
	}
	ActiveDriverKind = 0;
}

void SelectTransformVariant(i32 mode)
{
	if (mode == 0)
	{
		CRenderDriver::TransformVertices = CpuSseUsable != 0 && GraphVariri != 0 ? CRenderDriver::TransformVerticesFast
																				 : CRenderDriver::TransformVerticesX87;
	}
	else if (mode == 3)
	{
		CRenderDriver::TransformVertices = CRenderDriver::TransformVerticesSimple;
	}
}

void RegisterGraphicsVariables()
{
	CConsole* console = GetConsole();
	if (console == nullptr)
	{
		return;
	}
	CConsoleCommand entry;
	(void)(console->RegisterConsoleCommand(entry.InitIntVariable("Graph.Variri", &GraphVariri)) &&
		   console->RegisterConsoleCommand(entry.InitFloatVariable("Graph.X1", &GraphX1)) &&
		   console->RegisterConsoleCommand(entry.InitFloatVariable("Graph.X2", &GraphX2)) &&
		   console->RegisterConsoleCommand(entry.InitFloatVariable("Graph.S1", &GraphS1)) &&
		   console->RegisterConsoleCommand(entry.InitFloatVariable("Graph.S2", &GraphS2)));
}
