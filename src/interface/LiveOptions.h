/** @file
 * The live option values that no subsystem holds, and the option flags they are read with: the settings record
 * (app/SettingsRecord.h) collects them and applies them; the interface and the dialogs read them.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** Graphics flags (offset 0 of the settings record). */
constexpr u32 eGraphicsFogBlack = 0x1;
constexpr u32 eGraphicsFogEnvironmental = 0x2;
constexpr u32 eGraphicsAtmosphericFog = 0x4;
constexpr u32 eGraphicsTunnelWallsFront = 0x8;
constexpr u32 eGraphicsTunnelWallsBehind = 0x10;
constexpr u32 eGraphicsObjectShadows = 0x20;
constexpr u32 eGraphicsTerrainShadows = 0x40;
constexpr u32 eGraphicsRain = 0x80;
constexpr u32 eGraphicsSnow = 0x100;
constexpr u32 eGraphicsLightCones = 0x400;
constexpr u32 eGraphicsLowResolutionTextures = 0x1000;
constexpr u32 eGraphicsSideColourLights = 0x2000;

/** Interface flags (offset 24 of the settings record). */
constexpr u32 eInterfaceCompass = 0x1;
constexpr u32 eInterfaceAutoZoom = 0x2;
constexpr u32 eInterfaceCamerasSwapped = 0x4;
constexpr u32 eInterfaceToolbarTop = 0x10;
constexpr u32 eInterfaceMapBottomRight = 0x20;
constexpr u32 eInterfaceLayoutChanged = 0x40; ///< transient: applying re-lays the interface
constexpr u32 eInterfaceCommandList = 0x80;
constexpr u32 eInterfaceStyleChanged = 0x100; ///< transient: applying reloads the interface style

/** Selection and information flags (offset 44 of the settings record) that the settings code itself reads. */
constexpr u32 eSelectionShowClock = 0x20000;
constexpr u32 eSelectionShowTemperature = 0x40000;
constexpr u32 eSelectionAutosave = 0x80000;

/** Bytes of the interface style name, terminator included. */
constexpr i32 InterfaceStyleNameSize = 60;

/**
 * The live option values that no subsystem holds, with the program's start values. The others live where they act
 * and the record reads and sets them there: the interface layout word (`InterfaceFlags`: panel side, map corner,
 * toolbar), the fog-of-war mode and view distance of the terrain (`FogMode`,
 * `TerrainViewDistance`), the gamma of the render driver (`GammaRed`, `GammaGreen`, `GammaBlue`), the scrolling
 * speeds of the interface, the six volumes of the sound output, the music switch, the stereo swap of the ears, the
 * clock, temperature and pause options of the controller, the research dialog's options and the object-shadow and
 * light-cone switches of the 3D engine (`ShowShadows`, `ShowLights`).
 */
struct SLiveOptions
{
	u32 engineSwitches = 0; ///< lights in side colours (the engine holds the shadow and light-cone switches)
	float tunnelLight = 0.3f;
	float detailFactor = 0.5f;
	u32 interfaceFlags = eInterfaceCompass | eInterfaceCommandList; ///< compass, zoom, swap, command list
	i32 messageLines = 1;
	i32 messagePeriod = 8;
	u32 selectionFlags = 0xB565B;
	i32 musicStreamVolume = 25;
	i32 netTicksPerTurn = 2;
	i32 netKeepAlive = 40;
	float mouseSensitivity = 1.0f;
	char interfaceStyle[InterfaceStyleNameSize] = {};
	i32 autosaveOn = 1;
	i32 autosaveInterval = 5;
	/** Counts of the re-layouts and style reloads that applying asked the interface for. */
	i32 layoutRequests = 0;
	i32 styleRequests = 0;
};
/** The live values (start values until a record is applied). */
extern SLiveOptions LiveOptions;
