/** @file
 * The map editor's editor-wide state: the tool and mode flags, the corner kinds that painting may overwrite, the
 * automatic rock texture switch and the one-level undo copy of heights or water. One instance for the program; the
 * controller (MapEditor.h), its brushes and the terrain recompute read and write it.
 *
 * Main thread (input, panels) or game thread (the editor's tick), always under the world semaphore.
 */
#pragma once

#include "level/TerrainRecompute.h"
#include "platform/Types.h"

/** Bits of EditorFlags. */
enum : u32
{
	eEditorStartPoints = 0x1,   ///< objects tool: start-point sub-mode
	eEditorHeightsFull = 0x2,   ///< the heights fill the whole range: out-of-range results are clamped
	eEditorMarkPoints = 0x4,    ///< objects tool: mark-point sub-mode
	eEditorArtefacts = 0x8,     ///< objects tool: artefact sub-mode
	eEditorTrash = 0x10,        ///< the textures tool scatters trash tiles
	eEditorQuestion = 0x400000, ///< a question box waits for its answer
	eEditorSubModes = eEditorStartPoints | eEditorMarkPoints | eEditorArtefacts,
};

/** The tools: one bit at most of bits 6 to 17 of EditorFlags. */
enum : u32
{
	eToolNone = 0,
	eToolResources = 0x40,
	eToolTunnels = 0x80,
	eToolTextures = 0x100,
	eToolAltitudes = 0x200,
	eToolObjects = 0x400,
	eToolBridges = 0x800,
	eToolUnits = 0x1000,
	eToolWrecks = 0x2000,
	eToolWater = 0x4000,
	eToolTrees = 0x8000,
	eToolStones = 0x10000,
	eToolMask = 0x3FFC0,
};

/** Lowest and highest height of a level's vertices. */
constexpr i32 MinLandHeight = 768;
constexpr i32 MaxLandHeight = 6719;

/** The editor's flags (sub-modes, heights-full, trash, the tool, the waiting question). */
extern u32 EditorFlags;
/** The one-level undo copy of the heights or the water of the level (indexed as the cell layers). */
extern u16 WorkLayer[256 * 256];

/** The tool bit of EditorFlags. */
inline u32 CurrentTool()
{
	return EditorFlags & eToolMask;
}

/** Back to the state of a program that never ran the editor (tests). */
void ResetEditorState();
