/*
 * Binds the engine's display, texture and cursor settings to console names, then lets the
 * graphics, terrain and driver modules add their own entries. Each integer variable registered
 * here is passed by address together with its limits, while each command is passed as a function.
 */
#include "engine/EngineConsole.h"

#include "base/Console.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/overlay/OverlayFont.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "render/glide/GlideDriver.h"
#include "render/opengl/OpenGLDriver.h"

void RegisterEngineConsoleCommands()
{
	CConsole* console = GetConsole();
	// Returning here also skips the graphics, terrain and driver entries below, so the console
	// must exist before this call.
	if (console == nullptr)
	{
		return;
	}
	// One entry object serves all the registrations here. Each Init call has to come before its
	// SetRange and before the entry is handed to the console.
	CConsoleCommand entry;
	// A name registered before keeps its first entry; that is no error here.
	(void)console->RegisterConsoleCommand(
		entry.InitIntVariable("Display.Show", &DisplayShow).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Display.Clear", DisplayClear));
	(void)console->RegisterConsoleCommand(
		entry.InitIntVariable("Graph.Textures", &GraphTextures).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Graph.Texture.Reload.All", ReloadAllTextures));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Graph.Texture.Reload.Objects", ReloadObjectTextures));
	(void)console->RegisterConsoleCommand(
		entry.InitIntVariable("Graph.Banners", &GraphBanners).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("Graph.PlacementTest", &GraphPlacementTest)
											  .SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("Graph.ShowSidecolor", &GraphShowSidecolor)
											  .SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("Graph.Cursor.Size", &GraphCursorSize)
											  .SetRange(MakeConsoleLimit(0), MakeConsoleLimit(256)));
	// These helpers take no console argument and report no result.
	RegisterGraphicsVariables();
	RegisterTerrainConsoleVariables();
	// The drivers' own entries exist whichever driver runs, as the console lists them before a driver starts.
	RegisterOpenGLConsoleCommands();
	RegisterGlideConsoleEntries();
}
