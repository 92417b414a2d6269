#include "engine/frame/WorldRenderer.h"

#include "base/CountedString.h"
#include "base/CpuInfo.h"
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/GameTick.h"
#include "base/SharedObject.h"
#include "engine/frame/Cursor.h"
#include "engine/frame/FogMode.h"
#include "engine/frame/FrameStatistics.h"
#include "engine/frame/GameModeSwitch.h"
#include "engine/frame/PointerPosition.h"
#include "engine/frame/TexelCalibration.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/model/ModelDraw.h"
#include "engine/object/EffectObjects.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/ObjectShadows.h"
#include "engine/object/RenderObjectList.h"
#include "engine/object/StatusBars.h"
#include "engine/overlay/OverlayFont.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/terrain/Tunnels.h"
#include "engine/terrain/Weather.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "level/TerrainSet.h"
#include "render/RenderDriver.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"
#include "world/MapObject.h"

#include <cstring>

CTexture* CursorAtlas = nullptr;
CTexture* SideColorTexture = nullptr;
CTexture* SideColorTextureB = nullptr;
CTexture* LeaderTexture = nullptr;
CTexture* SelectionMarkTexture = nullptr;
CTexture* TreeShadowTexture = nullptr;
CTexture* BannerAtlas = nullptr;
CModel* StatusMarkModels[3] = {nullptr, nullptr, nullptr};
CSharedObject* ObjectUnderCursor = nullptr;
i32 FrozenView = 0;
i32 CursorEnabled = 1;
i32 TerrainAnimate = 0;
i32 GraphBanners = 0;
i32 GraphPlacementTest = 0;
i32 GraphShowSidecolor = 0;
i32 GraphCursorSize = 0;
SFrameTimeRing FrameTimeRing = {};
i32 MousePosition[2] = {0, 0};

namespace
{
void (*InterfaceDrawer)() = nullptr;
void (*DialogRunner)(CDialog*) = nullptr;
/** The map object under the cursor found by the views of the frame being drawn (counted), or null. */
CSharedObject* FrameObjectUnderCursor = nullptr;
CCountedString PendingVideo;

const char* const StatusMarkNames[3] = {"Noise", "Scream", "Disable"};

/** Replaces a held texture by @p texture (already counted), releasing the old one. */
void HoldRendererTexture(CTexture*& slot, CTexture* texture)
{
	CTexture* const old = slot;
	slot = texture;
	if (old != nullptr)
	{
		ReleaseTexture(old);
	}
}

void DropRendererTexture(CTexture*& slot)
{
	HoldRendererTexture(slot, nullptr);
}

void DrawInterface()
{
	if (InterfaceDrawer != nullptr)
	{
		InterfaceDrawer();
	}
}

/** The point-in-rectangle rule: left and top inclusive, right and bottom exclusive. */
bool PickPointInside(const i32* rect)
{
	// The rectangle counts y from the screen's top; the pick point from the bottom where the driver's y points up.
	const float y = ScreenScaleY > 0.0f ? ScreenHeightF - PickPoint[1] : PickPoint[1];
	return PickPoint[0] >= static_cast<float>(rect[0]) && PickPoint[0] < static_cast<float>(rect[2]) &&
		   y >= static_cast<float>(rect[1]) && y < static_cast<float>(rect[3]);
}

/** A view's fog colour as a screen-quad colour word (alpha 255), or black unless the fog goes into the driver. */
u32 ViewClearWord()
{
	if (GetEffectiveFogMode() != 2)
	{
		return 0xFF000000u;
	}
	u32 word = 0xFF000000u;
	for (i32 c = 0; c < 3; ++c)
	{
		const float v = DayLight.FogColor[c] * 255.0f;
		const u32 byte = v <= 0.0f ? 0u : (v >= 255.0f ? 255u : static_cast<u32>(v + 0.5f));
		word |= byte << (8 * c);
	}
	return word;
}

void DrawViewRect(const CView& view, u32 colour, float z)
{
	CRenderDriver::DrawScreenQuad(static_cast<float>(view.Rect[0]), static_cast<float>(view.Rect[2]),
								  static_cast<float>(view.Rect[1]), static_cast<float>(view.Rect[3]), 0.0f, 0.0f, 0.0f,
								  0.0f, colour, z);
}

/** Shakes the selected view's camera around its target while the game runs. */
void ShakeCamera()
{
	const CCamera& camera = CurrentView.CurrentCamera;
	if (camera.Shake <= 0.0f || IsGamePaused())
	{
		return;
	}
	SnapViewCameraHeight(CurrentView.SelectedView);
	const i32 r1 = RendererRandom();
	const i32 r2 = RendererRandom();
	const float x = camera.X + static_cast<float>(128 - r2 % 256) * camera.Shake * 0.000434028f;
	const float y = camera.Y + static_cast<float>(128 - r1 % 256) * camera.Shake * 0.000434028f;
	PlacePlayerCamera(x, y, -1.0f, -1.0f, -1.0f, -1);
}

/** The blended triangles queued so far, drawn without writing depth. */
void FlushBlendedTriangles()
{
	CRenderDriver::SetDepthWrite(0);
	CRenderDriver::FlushDeferredTriangles(0);
	CRenderDriver::SetDepthWrite(1);
	DeferredTriangleCount = 0;
}

/** The world passes of the selected view in their order: ground, objects, liquids, shadows and lights, blended
 * triangles, effects, weather or glass walls, and last the marks over the objects. */
void DrawWorldPasses(i32 cursorInView)
{
	if (PrepareTerrainView() == 0)
	{
		return;
	}
	ComputeTerrainFog();
	const bool tunnel = CurrentView.CurrentCamera.Layer != 0;
	CollectVisibleObjects(GameMode == eModeEditor ? 1 : 0, tunnel ? 1 : 0);
	if (tunnel)
	{
		DrawTunnels();
	}
	else
	{
		DrawSurfaceTerrain();
	}
	DrawLava();
	DrawObjects(FrameObjectUnderCursor, cursorInView);
	if (!tunnel)
	{
		DrawWater();
	}
	DrawObjectShadows();
	CRenderDriver::SetFog(0);
	DrawObjectLights();
	CRenderDriver::SetFog(1);
	FlushBlendedTriangles();
	DrawEffectObjects();
	FlushBlendedTriangles();
	CRenderDriver::SetBlendNone();
	if (tunnel)
	{
		DrawTunnelGlassWalls();
	}
	else
	{
		DrawRain();
		DrawSnow();
	}
	CRenderDriver::SetBlendNone();
	DrawObjectMarks(static_cast<const CMapObject*>(static_cast<CWorldObject*>(FrameObjectUnderCursor)));
}

/** One view of the frame; @p first tells the first view drawn, @p sealed that it must be sealed afterwards. Answers
 * whether the view was drawn. */
bool DrawView(i32 view, bool first, bool sealed)
{
	if (!SelectView(view))
	{
		return false;
	}
	++FrameNumber;
	DeferredTriangleCount = 0;
	UpdateDayLight();
	const CView& record = CurrentView.CurrentViewRecord;
	const i32 cursorInView = PickPointInside(record.Rect) ? 1 : 0;
	if (cursorInView)
	{
		BeginTerrainPicking();
	}
	else
	{
		EndTerrainPicking();
	}
	float fog[3];
	for (i32 c = 0; c < 3; ++c)
	{
		fog[c] = DayLight.FogColor[c] * ColorScale;
	}
	CRenderDriver::SetFogColor(fog);
	VisibleRange[eRangeFirstX] = 0xFFFFFFFFu;
	VisibleRange[eRangeLastX] = 0xFFFFFFFEu;
	VisibleRange[eRangeFirstY] = 0xFFFFFFFFu;
	VisibleRange[eRangeLastY] = 0xFFFFFFFEu;
	ShakeCamera();
	BuildViewMatrix();
	// What the model renderers read of the view: the camera that billboards and glares turn to, the level that
	// shortens lights in the tunnels, and the tick that animated effects run on.
	const CCamera& camera = CurrentView.CurrentCamera;
	SetModelCamera(camera.Direction, camera.TiltStep, camera.Scale, camera.Layer != 0 ? 1 : 0);
	ModelDrawTick = static_cast<u32>(GameTickCounter);
	if (!first)
	{
		CRenderDriver::EnableTextures(nullptr);
		CRenderDriver::SetDepthTest(0);
		DrawViewRect(record, ViewClearWord(), DepthFar - 0.001f);
		CRenderDriver::SetDepthTest(1);
	}
	DrawWorldPasses(cursorInView);
	if (sealed)
	{
		// Near depth over the whole view keeps the selected view, drawn later, out of it.
		CRenderDriver::EnableTextures(nullptr);
		CRenderDriver::SetBlendAlpha();
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetDepthWrite(1);
		DrawViewRect(record, 0u, 0.001f);
		CRenderDriver::SetDepthTest(1);
		CRenderDriver::SetBlendNone();
	}
	return true;
}

void DrawViews()
{
	const i32 selected = CurrentView.SelectedView;
	const i32 n = Views.Count();
	bool first = true;
	for (i32 i = 0; i <= n; ++i)
	{
		if (i == selected)
		{
			continue;
		}
		const i32 view = i == n ? selected : i;
		if (DrawView(view, first, i < n))
		{
			first = false;
		}
	}
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::SetBlendNone();
	CurrentView.SelectedView = selected;
	(void)SelectView(selected);
}

/** The clear colour of the frame: the first drawable view's fog colour, or black. */
void ComputeClearColour(float* colour)
{
	colour[0] = colour[1] = colour[2] = 0.0f;
	colour[3] = 1.0f;
	const i32 selected = CurrentView.SelectedView;
	if (selected < 0)
	{
		return;
	}
	const i32 n = Views.Count();
	for (i32 i = 0; i <= n; ++i)
	{
		if (i == selected)
		{
			continue;
		}
		if (SelectView(i == n ? selected : i))
		{
			UpdateDayLight();
			if (GameMode < eModeFrontEnd && GetEffectiveFogMode() == 2)
			{
				for (i32 c = 0; c < 3; ++c)
				{
					colour[c] = DayLight.FogColor[c];
				}
			}
			break;
		}
	}
	CurrentView.SelectedView = selected;
	(void)SelectView(selected);
	for (i32 c = 0; c < 3; ++c)
	{
		colour[c] *= ColorScale;
	}
}

void DrawBanners()
{
	const float z = 0.001f;
	for (i32 i = 0; i < 16; ++i)
	{
		SelectTexture(BannerAtlas, static_cast<u32>(i) << 12, FullDetail);
		const float x = static_cast<float>(100 + 64 * (i % 4));
		const float y = static_cast<float>(100 + 64 * (i / 4));
		CRenderDriver::DrawScreenQuad(x + GraphX1, x + 32.0f + GraphX2, y + GraphX1, y + 32.0f + GraphX2, GraphS1,
									  GraphS2 + 1.0f, GraphS1, GraphS2 + 1.0f, 0xFFFFFFFFu, z);
	}
}

void ClearBannerAtlas()
{
	++BannerAtlas->WriteCount;
	for (i32 i = 0; i < BannerAtlas->Images.Count(); ++i)
	{
		CTextureImage& image = BannerAtlas->Images[i];
		std::memset(image.Pixels, 0, sizeof(u32) * image.TexelCount);
	}
	if (--BannerAtlas->WriteCount == 0)
	{
		for (i32 i = 0; i < BannerAtlas->Images.Count(); ++i)
		{
			UnloadTexture(&BannerAtlas->Images[i]);
		}
	}
}
} // namespace

void RecordFrameTime(u64 elapsed)
{
	if (TicksPerMillisecond == 0)
	{
		CalibrateTimer();
	}
	SFrameTimeRing& ring = FrameTimeRing;
	const i32 at = ring.Write;
	ring.Write = (ring.Write + 1) % 4;
	ring.Seconds[at] = TicksPerMillisecond != 0
						   ? static_cast<float>(elapsed) / (static_cast<float>(TicksPerMillisecond) * 1000.0f)
						   : 0.0f;
	if ((ring.Write - ring.Read + 4) % 4 != 3)
	{
		TerrainViewDistance += 0.25f;
		return;
	}
	float m = 0.0f;
	for (i32 k = 0; k < 3; ++k)
	{
		const float s = ring.Seconds[(ring.Read + k) % 4];
		m = s > m ? s : m;
	}
	ring.Read = (ring.Read + 1) % 4;
	if (m > 1.0f / 12.0f)
	{
		TerrainViewDistance -= 0.25f;
	}
	else if (m < 1.0f / 18.0f)
	{
		TerrainViewDistance += 0.25f;
	}
}

void StartRenderer(i32 deviceIndex, WindowHandle window)
{
	// Before the driver: the water alpha takes the colour scale of a renderer that has not started.
	(void)ResetTerrainRenderer();
	TerrainTextureLoader = SetTerrainTextures;
	if (!LoadGraphicsSettings(deviceIndex, window))
	{
		return;
	}
	for (CRenderObjectList* list : {&SolidObjectList, &EffectObjectList, &GroundEffectList})
	{
		list->SetSize(RenderObjectListSize, -1, 1);
		list->SetSize(0, -1, 0);
	}
	HoldRendererTexture(CursorAtlas, GetTexture("Interface\\CursorsLC.tex"));
	for (i32 k = 0; k < 3; ++k)
	{
		CModel* const old = StatusMarkModels[k];
		StatusMarkModels[k] = GetModel(StatusMarkNames[k]);
		ReleaseModel(old);
	}
	HoldRendererTexture(SideColorTexture, GetTexture("Textures\\SideColor.tex"));
	HoldRendererTexture(SideColorTextureB, GetTexture("Textures\\SideColorB.tex"));
	HoldRendererTexture(LeaderTexture, GetTexture("Textures\\Leader.tex"));
	HoldRendererTexture(SelectionMarkTexture, GetTexture("Textures\\Select.tex"));
	HoldRendererTexture(TreeShadowTexture, GetTexture("Textures\\TreeShadows.tex"));
	HoldRendererTexture(BannerAtlas, CreateTexture(32, 32, 16, 0, "Textures\\Banner.tex"));
	BannerAtlas->SetFrameCounts(1, 16, 1);
	ClearBannerAtlas();
	InitDayPhaseTable();
	ResetStatusBarSwitches();
	for (float& channel : DayLight.FogColor)
	{
		channel = 0.0f;
	}
}

void StopRenderer()
{
	(void)ReleaseTerrainTextures();
	ReleaseWeatherCells();
	TerrainTextureLoader = nullptr;
	DropRendererTexture(CursorAtlas);
	StopGraphics();
	DropRendererTexture(SelectionMarkTexture);
	DropRendererTexture(TreeShadowTexture);
	DropRendererTexture(BannerAtlas);
	for (CModel*& model : StatusMarkModels)
	{
		ReleaseModel(model);
		model = nullptr;
	}
	DropRendererTexture(SideColorTexture);
	DropRendererTexture(SideColorTextureB);
	DropRendererTexture(LeaderTexture);
}

void UpdateMousePosition()
{
	MousePosition[0] = PointerX;
	MousePosition[1] = PointerY;
	// Whole pixels; y turned where the running driver's y points up (OpenGL).
	PickPoint[0] = static_cast<float>(MousePosition[0] / 8);
	PickPoint[1] = static_cast<float>(MousePosition[1] / 8);
	if (ScreenScaleY > 0.0f)
	{
		PickPoint[1] = ScreenHeightF - PickPoint[1];
	}
}

void RenderWorld(i32 keepAnimation)
{
	if (!DriverRunning)
	{
		return;
	}
	const u64 start = ReadTimeStamp();
	if (FrozenView)
	{
		++FrameNumber;
		const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		if (CRenderDriver::BeginFrame(none, 0))
		{
			DrawInterface();
			(void)CRenderDriver::EndFrame(1);
		}
		RecordFrameTime(ReadTimeStamp() - start);
		return;
	}
	if (keepAnimation == 0)
	{
		TerrainAnimate = IsGamePaused() ? 0 : 1;
	}
	float colour[4];
	ComputeClearColour(colour);
	CalibrateTexelAlignment();
	++FrameNumber;
	if (!CRenderDriver::BeginFrame(colour, 1))
	{
		// A refused frame (a lost device) shows nothing; its time still counts.
		RecordFrameTime(ReadTimeStamp() - start);
		return;
	}
	SelectTransformVariant(0);
	if (GameMode == eModeStartUp)
	{
		SwitchGameMode(eModeFrontEnd);
	}
	SweepTextureHoldList();
	DrawFrameStatistics();
	TexelsUsedThisFrame = 0;
	UpdateMousePosition();
	if (GameMode < eModeFrontEnd && CurrentView.SelectedView >= 0)
	{
		DrawViews();
	}
	DeferredTriangleCount = 0;
	DrawInterface();
	DisplayPrintAt(3, 8, "X,Y=%d,%d  ", PickedCellX, PickedCellY);
	DrawTextOverlay();
	if (CursorEnabled)
	{
		DrawCursor(FrameObjectUnderCursor);
	}
	if (GraphPlacementTest)
	{
		DrawPlacementTest();
	}
	// The object under the cursor is the one this frame's views found: the new reference before the old one goes.
	if (FrameObjectUnderCursor != nullptr)
	{
		FrameObjectUnderCursor->AddRef();
	}
	ClearObjectUnderCursor();
	ObjectUnderCursor = FrameObjectUnderCursor;
	if (GraphBanners && BannerAtlas != nullptr)
	{
		DrawBanners();
	}
	(void)CRenderDriver::EndFrame(1);
	if (FrameObjectUnderCursor != nullptr)
	{
		FrameObjectUnderCursor->Release();
		FrameObjectUnderCursor = nullptr;
	}
	RecordFrameTime(ReadTimeStamp() - start);
}

void ShowDialogOverFrozenView(i32 freeze, CDialog* dialog)
{
	if (!freeze)
	{
		CursorEnabled = 1;
		FrozenView = 0;
		return;
	}
	CursorEnabled = 0;
	if (!FrozenView)
	{
		TerrainAnimate = 0;
		RenderWorld(1);
		RenderWorld(1);
	}
	FrozenView = 1;
	if (dialog != nullptr && DialogRunner != nullptr)
	{
		DialogRunner(dialog);
	}
	RenderWorld(0);
}

void ClearObjectUnderCursor()
{
	CSharedObject* const old = ObjectUnderCursor;
	ObjectUnderCursor = nullptr;
	if (old != nullptr)
	{
		old->Release();
	}
}

void SetPendingVideo(const char* name)
{
	PendingVideo = CCountedString(name != nullptr ? name : "");
}

const char* GetPendingVideo()
{
	return PendingVideo.Text();
}

void SetInterfaceDrawer(void (*draw)())
{
	InterfaceDrawer = draw;
}

void SetDialogRunner(void (*run)(CDialog* dialog))
{
	DialogRunner = run;
}

i32 StartWorldRenderer(WindowHandle window)
{
	if (RenderDevices.count == 0)
	{
		EnumerateRenderDevices(window);
	}
	const i32 index = SelectVideoModeFromRegistry();
	if (index < 0)
	{
		return 0;
	}
	(void)CreateOverlayFont();
	StartRenderer(index, window);
	return DriverRunning ? 1 : -1;
}

void RenderFrame()
{
	RenderWorld(0);
}

void StopWorldRenderer()
{
	StopRenderer();
	ReleaseOverlayFont();
	FreeRenderBuffers();
	ClearRenderDevices();
}
