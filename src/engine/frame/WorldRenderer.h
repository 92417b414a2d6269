/** @file
 * The world renderer: starting the chosen render driver with the textures and models the renderer owns, drawing one
 * whole picture (the 3D views, the interface, the text overlay, then the flip), freezing the picture under a modal
 * dialog, and the program's entry points to all of it.
 *
 * The program uses three calls: StartWorldRenderer once its main window exists, RenderFrame once per frame period
 * while it holds the world semaphore, StopWorldRenderer before the window goes. Main (UI) thread only.
 */
#pragma once

#include "platform/Types.h"
#include "platform/Window.h"

class CDialog;
class CSharedObject;
class CTexture;
class CModelPart;
using CModel = CModelPart;

/** The renderer's own textures (counted, null while stopped). */
extern CTexture* CursorAtlas;
extern CTexture* SideColorTexture;
extern CTexture* SideColorTextureB;
extern CTexture* LeaderTexture;
extern CTexture* SelectionMarkTexture;
extern CTexture* TreeShadowTexture;
/** 16 images of 32 x 32 texels, frame code slot << 12 selects slot. */
extern CTexture* BannerAtlas;
/** The status marks drawn over objects ("Noise", "Scream", "Disable"); counted, null while stopped. */
extern CModel* StatusMarkModels[3];
/** The map object under the cursor found by the last frame that drew the views (counted), or null. */
extern CSharedObject* ObjectUnderCursor;
extern i32 FrozenView;
extern i32 CursorEnabled;
extern i32 TerrainAnimate;
/** Console variables "Graph.Banners", "Graph.PlacementTest", "Graph.ShowSidecolor", "Graph.Cursor.Size". */
extern i32 GraphBanners;
extern i32 GraphPlacementTest;
extern i32 GraphShowSidecolor;
extern i32 GraphCursorSize;

/** Frame times in seconds: four entries with a write and a read index. */
struct SFrameTimeRing
{
	float Seconds[4];
	i32 Write;
	i32 Read;
};
extern SFrameTimeRing FrameTimeRing;
/**
 * Records the time of a frame (@p elapsed time-stamp ticks, as ReadTimeStamp counts them) in FrameTimeRing and steers
 * `TerrainViewDistance` by the slowest of the last three frames: a quarter of a cell shorter when it took longer than
 * 1/12 s, longer when it took less than 1/18 s (and while the ring fills).
 */
void RecordFrameTime(u64 elapsed);
/** The mouse position in 1/8 pixel (x, y from the top left), kept by the input layer; the frame picks at it. */
extern i32 MousePosition[2];

/**
 * The frame's mouse position: the pointer that the input poll keeps (`PointerX`, `PointerY` of gui/KeyboardState.h)
 * becomes `MousePosition`, and `PickPoint` follows it (whole pixels, y turned where the running driver's y points up).
 * `RenderWorld` calls it first and the cursor again, so that the object and the cell under the cursor are those under
 * the pointer on every driver.
 */
void UpdateMousePosition();

/**
 * Starts device @p deviceIndex of `RenderDevices` on @p window through the graphics settings, then sizes the object
 * lists and loads the renderer's textures and models, clears the banner atlas and sets the day phases, the status-bar
 * a black fog colour. A failed driver start leaves the renderer stopped (`DriverRunning` 0).
 */
void StartRenderer(i32 deviceIndex, WindowHandle window);
/** Releases the renderer's textures and models and stops the driver. */
void StopRenderer();
/** Draws one frame; @p keepAnimation non-zero keeps `TerrainAnimate` as it is. Nothing while no driver runs. */
void RenderWorld(i32 keepAnimation);
/** Freezes the picture (@p freeze non-zero) and runs @p dialog modally over it, or unfreezes it. */
void ShowDialogOverFrozenView(i32 freeze, CDialog* dialog);
/** Releases `ObjectUnderCursor` and clears it. */
void ClearObjectUnderCursor();
/** The video that the program plays after its main loop ends ("" for none). */
void SetPendingVideo(const char* name);
[[nodiscard]] const char* GetPendingVideo();

/**
 * What the frame draws over the views (the GUI windows); installed by the interface. Null draws no interface. The
 * modal dialog runner of ShowDialogOverFrozenView is installed the same way (null runs no dialog).
 */
void SetInterfaceDrawer(void (*draw)());
void SetDialogRunner(void (*run)(CDialog* dialog));

/**
 * The program's start of the renderer: lists the render devices (once), finds the device and mode stored under
 * `Graphics\Default`, builds the overlay font and starts the renderer on @p window.
 * @return 1 running; 0 when no usable mode is stored (the program then starts setup); -1 when the driver did not
 *         start.
 */
[[nodiscard]] i32 StartWorldRenderer(WindowHandle window);
/** One frame of the main loop: RenderWorld (0). */
void RenderFrame();
/** Stops the renderer, releases the overlay font, frees the driver buffers and forgets the listed devices. */
void StopWorldRenderer();
