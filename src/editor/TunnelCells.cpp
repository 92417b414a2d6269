#include "editor/TunnelCells.h"

#include "editor/MapEditor.h"
#include "level/LevelMap.h"
#include "units/BridgePlanner.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"
#include "world/WorldObject.h"

#include <vector>

namespace
{
constexpr u32 SurfaceMarker = 31u << 22;
constexpr u32 BothMarkers = 0x3FFu << 22;

bool IsTunnel(i32 x, i32 y)
{
	return IsGridCell(x, y, 0) && (CellWords[CellIndex(x, y)] & CellTunnelOpen) != 0;
}

u16& FloorHeight(i32 x, i32 y)
{
	return GroundHeights[GridCellCount + CellIndex(x, y)];
}

void SetFloorHeight(i32 x, i32 y, i32 change)
{
	u16& floor = FloorHeight(x, y);
	const i32 value = floor + change;
	floor = static_cast<u16>(value < 0 ? 0 : (value > 8191 ? 8191 : value));
}

bool ViewShowsSurface()
{
	return !MapEditor || !MapEditor->pointer.tunnelView;
}

/** Takes every live object standing on the tunnel level inside the rectangle off the map. */
void RemoveTunnelObjects(i32 x0, i32 y0, i32 x1, i32 y1)
{
	std::vector<CWorldObject*> found;
	for (i32 by = y0 >> 2; by <= (y1 - 1) >> 2; ++by)
	{
		for (i32 bx = x0 >> 2; bx <= (x1 - 1) >> 2; ++bx)
		{
			const CBlockObjectList* list = BlockObjectLists[by * BlockGridSize + bx];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (!object || !(object->flags & 1) || !IsMapObject(object) || (object->position.z >> 13) != 1)
				{
					continue;
				}
				const i32 x = object->position.x >> 8;
				const i32 y = object->position.y >> 8;
				if (x >= x0 && x < x1 && y >= y0 && y < y1)
				{
					object->AddRef();
					found.push_back(object);
				}
			}
		}
	}
	// Removing changes the block lists: the objects are gathered first and held until they are off the map.
	for (CWorldObject* object : found)
	{
		if (object->flags & 1)
		{
			object->RemoveFromMap(0);
		}
		object->Release();
	}
}
} // namespace

i32 PickTunnelVariant(u32 mask, i32 n)
{
	mask &= 0xFFFF;
	if (mask == 0 || n < 1)
	{
		return -1;
	}
	for (i32 bit = 0;; bit = (bit + 1) & 15)
	{
		if ((mask >> bit) & 1 && --n == 0)
		{
			return bit;
		}
	}
}

void DigTunnelCells(i32 x0, i32 y0, i32 x1, i32 y1, i32 mode)
{
	const CLevelMap* level = CurrentLevel;
	const CMapEditor* editor = MapEditor;
	if (!level || !editor)
	{
		return;
	}
	// Nothing outside the level is touched, whatever the brush covers.
	x0 = x0 < level->x0 ? level->x0 : x0;
	y0 = y0 < level->y0 ? level->y0 : y0;
	x1 = x1 > level->x1 ? level->x1 : x1;
	y1 = y1 > level->y1 ? level->y1 : y1;
	if (x0 >= x1 || y0 >= y1)
	{
		return;
	}
	if (mode & eTunnelDig)
	{
		if (editor->tunnelRockMode)
		{
			for (i32 y = y0; y < y1; ++y)
			{
				for (i32 x = x0; x < x1; ++x)
				{
					if (!IsTunnel(x, y))
					{
						TunnelLayer[CellIndex(x, y)] = ClosedToTunnels;
					}
				}
			}
			return;
		}
		const i32 b = level->borderWidth;
		if ((editor->tunnelVariantMask & 0xFFFF) == 0 || x0 <= level->x0 + b || y0 <= level->y0 + b ||
			x1 >= level->x1 - b - 1 || y1 >= level->y1 - b - 1)
		{
			return;
		}
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				const i32 index = CellIndex(x, y);
				if (!IsTunnel(x, y))
				{
					CellWords[index] |= CellTunnelOpen;
					SetFloorHeight(x, y, -TunnelDepth);
				}
				const i32 n = (NextGameRandom() & 15) + 1;
				const i32 variant = PickTunnelVariant(editor->tunnelVariantMask, n);
				TunnelLayer[index] = static_cast<u8>((editor->tunnelType & 3) * 16 + variant);
			}
		}
	}
	else if (mode & eTunnelFill)
	{
		for (i32 y = y0; y < y1; ++y)
		{
			for (i32 x = x0; x < x1; ++x)
			{
				const i32 index = CellIndex(x, y);
				if (!editor->tunnelRockMode && IsTunnel(x, y))
				{
					CellWords[index] &= ~CellTunnelOpen;
					SetFloorHeight(x, y, TunnelDepth);
					TunnelLayer[index] = NoTunnel;
				}
				else if (TunnelLayer[index] == ClosedToTunnels)
				{
					TunnelLayer[index] = NoTunnel;
				}
			}
		}
		RemoveTunnelObjects(x0, y0, x1, y1);
	}
	else
	{
		return;
	}
	UpdateTunnelLinks(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

i32 DigDraggedTunnel(i32 x0, i32 y0, i32 x1, i32 y1)
{
	const CLevelMap* level = CurrentLevel;
	const CMapEditor* editor = MapEditor;
	if (!level || !editor)
	{
		return 0;
	}
	// The variant is drawn whether or not one is allowed, as the brush draws one per cell.
	const i32 variant = PickTunnelVariant(editor->tunnelVariantMask, (NextGameRandom() & 15) + 1);
	// Both ends keep clear of the closed border strip as the brush's cells do; a wide tunnel's second row then
	// still lies inside the level.
	const i32 b = level->borderWidth;
	const auto inside = [&](i32 x, i32 y)
	{ return x > level->x0 + b && y > level->y0 + b && x < level->x1 - b - 2 && y < level->y1 - b - 2; };
	if (variant < 0 || !inside(x0, y0) || !inside(x1, y1))
	{
		return 0;
	}
	// Every cell the line (and a wide tunnel's second row) can open lies in this box.
	const i32 left = (x0 < x1 ? x0 : x1) - 1;
	const i32 top = (y0 < y1 ? y0 : y1) - 1;
	const i32 right = (x0 > x1 ? x0 : x1) + 2;
	const i32 bottom = (y0 > y1 ? y0 : y1) + 2;
	const i32 width = right - left;
	std::vector<u8> wasOpen(static_cast<size_t>(width * (bottom - top)));
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			wasOpen[static_cast<size_t>((y - top) * width + x - left)] = IsTunnel(x, y) ? 1 : 0;
		}
	}
	const i32 race = editor->tunnelType & 3;
	const i32 style = race * 16 + variant;
	const i32 dug =
		editor->tunnelWidth >= 2 ? BuildWideTunnel(x0, y0, x1, y1, style) : BuildNarrowTunnel(x0, y0, x1, y1, style);
	if (!dug)
	{
		return 0;
	}
	// Inner cells of a dug line step through the next styles; they stay in the row of the chosen type, so that a
	// late variant neither borrows the next type's look nor becomes rock (64, 65) when the level is read again.
	for (i32 y = top; y < bottom; ++y)
	{
		for (i32 x = left; x < right; ++x)
		{
			u8& cell = TunnelLayer[CellIndex(x, y)];
			if (!wasOpen[static_cast<size_t>((y - top) * width + x - left)] && IsTunnel(x, y) && cell >> 4 != race)
			{
				cell = static_cast<u8>(race * 16 + (cell & 15));
			}
		}
	}
	UpdateTunnelLinks(left - 1, top - 1, right + 1, bottom + 1);
	if (editor->showTunnels)
	{
		ShowTunnels(1);
	}
	return 1;
}

void ShowTunnels(i32 on)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || (on && !ViewShowsSurface()))
	{
		return;
	}
	for (i32 y = level->y0; y < level->y1; ++y)
	{
		for (i32 x = level->x0; x < level->x1; ++x)
		{
			if (IsTunnel(x, y))
			{
				u32& word = CellWords[CellIndex(x, y)];
				word = (word & ~SurfaceMarker) | (on ? TunnelCellMarker << 22 : 0);
			}
		}
	}
}

void MarkTunnelsUnderCursor()
{
	const CMapEditor* editor = MapEditor;
	if (!editor)
	{
		return;
	}
	const bool show = editor->showTunnels && ViewShowsSurface();
	for (i32 y = editor->cursorRect[1]; y < editor->cursorRect[3]; ++y)
	{
		for (i32 x = editor->cursorRect[0]; x < editor->cursorRect[2]; ++x)
		{
			if (!IsGridCell(x, y, 0))
			{
				continue;
			}
			u32& word = CellWords[CellIndex(x, y)];
			word = show && IsTunnel(x, y) ? (word & ~SurfaceMarker) | (TunnelCellMarker << 22) : word & ~BothMarkers;
		}
	}
}
