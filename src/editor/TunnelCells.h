/** @file
 * The tunnel level under the map editor's surface: digging cells into tunnel cells with a style, filling them back
 * into rock, marking rock that the rock tool closes to tunnels, the link bits between neighbouring tunnel cells that
 * the tunnel renderer and the path finder read, and the markers that show tunnel cells on the surface view.
 *
 * Per cell: bit 19 of the cell word (a tunnel cell); bits 8-11, the tunnel level's links (8 the cell above, 9 the
 * cell to the left, 10 the cells above, left and upper-left, 11 the cells above, right and upper-right are tunnel
 * cells too); the tunnel style byte (below 64 race x 16 + variant, 64 rock, 65 rock closed by the rock tool); the
 * tunnel floor height (plane 1 of the ground heights), 512 lower in a tunnel cell. The tunnel settings are the
 * running editor's (MapEditor.h). Editor strokes and the editor's tick, under the world semaphore.
 */
#pragma once

#include "level/TerrainRecompute.h"
#include "platform/Types.h"

/** Modes of DigTunnelCells: the left button digs, Left Shift fills. */
enum : i32
{
	eTunnelDig = 1,
	eTunnelFill = 2,
};

/** Surface marker value that shows a tunnel cell. */
constexpr u32 TunnelCellMarker = 3;
/** Depth of a dug tunnel below the rock's floor height. */
constexpr i32 TunnelDepth = 512;

/**
 * The tunnel brush over cells @p x0..@p x1 - 1, @p y0..@p y1 - 1 with @p mode (eTunnelDig, eTunnelFill), using the
 * running editor's tunnel type, variant mask and rock switch. Digging marks rock (65) with the rock switch; else,
 * when some variant is allowed and the rectangle keeps clear of the border strip, makes every cell a tunnel cell
 * with a new style drawn among the allowed variants. Filling turns tunnel cells back into rock (or, with the rock
 * switch, marked rock back into plain rock) and takes the objects standing on the tunnel level inside the rectangle
 * off the map. The links of the rectangle grown by one follow.
 */
void DigTunnelCells(i32 x0, i32 y0, i32 x1, i32 y1, i32 mode);

/**
 * The end of the tunnel drag: a tunnel between cells (@p x0, @p y0) and (@p x1, @p y1) of the tunnel level, dug at
 * once as a builder digs it (narrow, or two cells wide with the running editor's width 2 or more), in the style of
 * the running editor's tunnel type and a variant drawn among the allowed ones. Nothing is dug without an allowed
 * variant or with an end in the level's border strip. The links and the shown tunnel markers follow. 1 when dug.
 */
i32 DigDraggedTunnel(i32 x0, i32 y0, i32 x1, i32 y1);

/** With @p on, while the view shows the surface, every tunnel cell of the level shows the tunnel marker; without, no
 * tunnel cell shows it. */
void ShowTunnels(i32 on);

/** The tunnel markers of the editor's cursor rectangle after the view changed between surface and tunnel level:
 * tunnel cells show it while the tunnels are shown on the surface view; every other cell loses both markers. */
void MarkTunnelsUnderCursor();

/** The variant of the @p n-th set bit (1..16) of @p mask, counted from bit 0 and wrapping; -1 for an empty mask. */
i32 PickTunnelVariant(u32 mask, i32 n);
