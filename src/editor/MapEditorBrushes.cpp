// The editor's brushes: altitude shapes, texture painting and trash, the water tool and scattered scenery.

#include "editor/EditorLand.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "editor/ReliefGenerators.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"

#include <vector>

namespace
{
/** A masked vertex of an altitude stroke: its place and mask entry. */
struct SMaskedVertex
{
	i32 x;
	i32 y;
	// Nonzero in a stroke's list, because zero mask entries are dropped when it is built.
	i32 entry;
};

i32 Height(i32 x, i32 y)
{
	return TerrainHeights[CellIndex(x, y)];
}

/** Picks one of @p n names: the number of positive multiples of 32767 / n at most the next random value (n: 0). */
i32 PickName(i32 n)
{
	const i32 r = NextGameRandom();
	const i32 step = n > 0 ? 32767 / n : 0;
	const i32 pick = step > 0 ? r / step : 0;
	// With n = 5 the step is 6553, so a random value of 32767 gives pick 5, one past the last
	// index, and that goes back to 0.
	return pick >= n ? 0 : pick;
}

/** The v-th set bit of a 16-bit @p mask, walking from bit 0 and wrapping after bit 15, v = (next random & 15) + 1;
 * -1 for an empty mask. */
i32 PickGroup(u32 mask)
{
	mask &= 0xFFFF;
	if (!mask)
	{
		return -1;
	}
	// v may exceed the number of set bits, so the walk can go round several times; unset bits do
	// not count it down. Mask 5 (bits 0 and 2) with v = 3 passes bit 0, then bit 2, and ends on
	// bit 0. The loop ends because the mask is known to be non-empty here.
	i32 v = (NextGameRandom() & 15) + 1;
	for (i32 bit = 0;; bit = (bit + 1) & 15)
	{
		if ((mask >> bit) & 1 && --v == 0)
		{
			return bit;
		}
	}
}
} // namespace

// Collects the masked vertices inside the level, lets the selected shape change their heights,
// then refits objects and water around the square. The corner x0, y0 must come in unclipped, as
// OnMouseHeld passes it: mask rows and columns are counted from it, and a clipped corner would
// shift the shape at the level's edge.
void CMapEditor::ApplyAltitudeBrush(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	std::vector<SMaskedVertex> masked;
	for (i32 r = 0; r < brushSize && r < eMaskSize && y0 + r < y1; ++r)
	{
		for (i32 c = 0; c < brushSize && c < eMaskSize && x0 + c < x1; ++c)
		{
			const i32 entry = brushMask[r * eMaskSize + c];
			if (entry != 0 && level->Contains(x0 + c, y0 + r))
			{
				masked.push_back(SMaskedVertex{x0 + c, y0 + r, entry});
			}
		}
	}
	if (buttons == eButtonsNone)
	{
		return;
	}
	const bool left = buttons == eButtonsLeft;
	switch (brushKindIndex)
	{
	case eShapeSmooth:
	case eShapeCone:
	case eShapeFlat:
		for (const SMaskedVertex& v : masked)
		{
			(void)ApplyHeight(v.x, v.y, Height(v.x, v.y) + (left ? v.entry : -v.entry));
		}
		break;
	case eShapeRandom:
		// Entries are centred on 100 here: 130 raises by 30 with the left button and lowers by 30
		// otherwise, while 80 does the reverse by 20.
		for (const SMaskedVertex& v : masked)
		{
			(void)ApplyHeight(v.x, v.y, Height(v.x, v.y) + (left ? v.entry - 100 : 100 - v.entry));
		}
		break;
	case eShapeMinMax:
	{
		// Both start values lie outside the range of a u16 height, so the first vertex replaces
		// them. Left ends on the highest height, otherwise the lowest.
		i32 target = left ? -100 : 1000000;
		for (const SMaskedVertex& v : masked)
		{
			const i32 h = Height(v.x, v.y);
			target = left ? (h > target ? h : target) : (h < target ? h : target);
		}
		// The target is a height of the level: no range handling.
		for (const SMaskedVertex& v : masked)
		{
			TerrainHeights[CellIndex(v.x, v.y)] = static_cast<u16>(target);
		}
		break;
	}
	case eShapeAverage:
	{
		// The share of the gap to the neighbours' mean closed in one call, whichever button is
		// held. Force 10 gives 0.23: a vertex at 1000 with mean 1100 goes to 1023.
		const float k = static_cast<float>(brushForce) * 0.036f - 0.13f;
		// New heights are gathered before the first one is written, so the averages use the old
		// ground and do not depend on the order of the walk.
		std::vector<i32> heights;
		for (const SMaskedVertex& v : masked)
		{
			const i32 h = Height(v.x, v.y);
			i32 sum = 0;
			const i32 around[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
			for (const auto& a : around)
			{
				const i32 nx = v.x + a[0];
				const i32 ny = v.y + a[1];
				sum += level->Contains(nx, ny) ? Height(nx, ny) : h;
			}
			const i32 mean = sum / 4;
			heights.push_back(static_cast<i32>(static_cast<float>(mean - h) * k + static_cast<float>(h)));
		}
		for (size_t i = 0; i < masked.size(); ++i)
		{
			(void)ApplyHeight(masked[i].x, masked[i].y, heights[i]);
		}
		break;
	}
	case eShapeEnlarge:
	{
		if (masked.empty())
		{
			break;
		}
		i64 sum = 0;
		for (const SMaskedVertex& v : masked)
		{
			sum += Height(v.x, v.y);
		}
		const i32 mean = static_cast<i32>(sum / static_cast<i64>(masked.size()));
		for (const SMaskedVertex& v : masked)
		{
			const i32 h = Height(v.x, v.y);
			if (h == mean)
			{
				continue;
			}
			// Left moves heights away from the mean, otherwise towards it. With mean 500 and entry
			// 8, a vertex at 520 goes to 528 or 512, and one at 480 to 472 or 488.
			const bool apart = left == (h > mean);
			(void)ApplyHeight(v.x, v.y, h + (apart ? v.entry : -v.entry));
		}
		break;
	}
	case eShapePassable:
		if (!left)
		{
			break;
		}
		for (const SMaskedVertex& v : masked)
		{
			(void)ApplyHeight(v.x, v.y, Height(v.x, v.y) + v.entry - 100);
		}
		(void)ComputePassageBits(x0 - 1, y0 - 1, x1, y1);
		if (!IsAreaPassable(x0 - 1, y0 - 1, x1, y1))
		{
			// The change would cut cells off: it is taken back in the same stroke.
			for (const SMaskedVertex& v : masked)
			{
				(void)ApplyHeight(v.x, v.y, Height(v.x, v.y) - (v.entry - 100));
			}
			(void)ComputePassageBits(x0 - 1, y0 - 1, x1, y1);
		}
		break;
	case eShapeConstance:
		if (!left)
		{
			i64 sum = 0;
			for (const SMaskedVertex& v : masked)
			{
				sum += Height(v.x, v.y);
			}
			// Painting needs a remembered height of 1 or more, so the -1 of an empty sample keeps
			// the left button from changing anything.
			rememberedHeight = masked.empty() ? -1 : static_cast<i32>(sum / static_cast<i64>(masked.size()));
		}
		else if (rememberedHeight >= 1)
		{
			for (const SMaskedVertex& v : masked)
			{
				if (!ApplyHeight(v.x, v.y, rememberedHeight))
				{
					break;
				}
			}
		}
		break;
	case eShapeCrack:
		ApplyCrack(x0 + brushSize / 2, y0 + brushSize / 2, left);
		break;
	case eShapeNormalize:
		(void)LimitSlopes(x0 < level->x0 ? level->x0 : x0, y0 < level->y0 ? level->y0 : y0,
						  x1 > level->x1 ? level->x1 : x1, y1 > level->y1 ? level->y1 : y1, NormalSlopeStep);
		break;
	default:
		break;
	}
	// Objects and water follow the changed ground around the square.
	i32 grown[4] = {x0 - 1 < level->x0 ? level->x0 : x0 - 1, y0 - 1 < level->y0 ? level->y0 : y0 - 1,
					x1 + 2 > level->x1 ? level->x1 : x1 + 2, y1 + 2 > level->y1 ? level->y1 : y1 + 2};
	(void)RefitObjectsToGround(grown);
	grown[0] = grown[0] < level->x0 ? level->x0 : grown[0];
	grown[1] = grown[1] < level->y0 ? level->y0 : grown[1];
	grown[2] = grown[2] > level->x1 ? level->x1 : grown[2];
	grown[3] = grown[3] > level->y1 ? level->y1 : grown[3];
	SpreadWater(grown[0], grown[1], grown[2], grown[3]);
}

void CMapEditor::ApplyCrack(i32 cx, i32 cy, bool extend)
{
	const CLevelMap* level = CurrentLevel;
	// The margin of one vertex lets the 3 x 3 sums below read their neighbours without a Contains
	// test.
	if (!level || cx <= level->x0 || cx >= level->x1 - 1 || cy <= level->y0 || cy >= level->y1 - 1)
	{
		return;
	}
	// Rock floor: the 3 x 3 corner kinds around a vertex become 0 (cut to the level).
	auto clearKinds = [level](i32 x, i32 y)
	{
		for (i32 vy = y - 1; vy <= y + 1; ++vy)
		{
			for (i32 vx = x - 1; vx <= x + 1; ++vx)
			{
				if (level->Contains(vx, vy))
				{
					CornerKindLayer[CellIndex(vx, vy)] &= static_cast<u8>(~7);
				}
			}
		}
	};
	auto lower = [](i32 height) { return height - 1024 < MinLandHeight ? MinLandHeight : height - 1024; };
	if (!extend)
	{
		clearKinds(cx, cy);
		TerrainHeights[CellIndex(cx, cy)] = static_cast<u16>(lower(Height(cx, cy)));
		lastCrackPoint[0] = cx;
		lastCrackPoint[1] = cy;
		return;
	}
	i32 sum = 0;
	for (i32 vy = cy - 1; vy <= cy + 1; ++vy)
	{
		for (i32 vx = cx - 1; vx <= cx + 1; ++vx)
		{
			sum += Height(vx, vy);
		}
	}
	const i32 mean = sum / 9;
	i32 deep = 0;
	for (i32 vy = cy - 1; vy <= cy + 1; ++vy)
	{
		for (i32 vx = cx - 1; vx <= cx + 1; ++vx)
		{
			deep += Height(vx, vy) < mean - 1024 ? 1 : 0;
		}
	}
	// Ends the digging where two vertices already lie far below their surroundings. Seven at 5000
	// and two at 2000 give mean 4333 and limit 3309, so deep is 2 and the call changes nothing.
	if (deep >= 2)
	{
		return;
	}
	i32 dx = cx - lastCrackPoint[0];
	i32 dy = cy - lastCrackPoint[1];
	if (dx > 2 || dx < -2 || dy > 2 || dy < -2)
	{
		dx = dy = 0;
	}
	i32 mx = cx;
	i32 my = cy;
	// Last point (10, 10) and new point (12, 11) give dx 2 and dy 1; the point between is (11,
	// 11), since -1 / 2 is 0.
	if (dx > 1 || dx < -1 || dy > 1 || dy < -1)
	{
		// A gap of two vertices: the point between is cut too, so the crack stays joined.
		mx = cx + (-dx) / 2;
		my = cy + (-dy) / 2;
		TerrainHeights[CellIndex(mx, my)] = static_cast<u16>(lower(Height(mx, my)));
		clearKinds(mx, my);
	}
	clearKinds(cx, cy);
	// Measured from the point between, which is already lowered: 5000 there becomes 3976 and the
	// end 2952. Without a gap, mx and my are the vertex itself.
	TerrainHeights[CellIndex(cx, cy)] = static_cast<u16>(lower(Height(mx, my)));
	lastCrackPoint[0] = mx;
	lastCrackPoint[1] = my;
}

void CMapEditor::PaintResources(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || buttons == eButtonsNone)
	{
		return;
	}
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			if (!level->Contains(x, y))
			{
				continue;
			}
			u8& amount = ResourceLayer[CellIndex(x, y)];
			const i32 before = amount;
			i32 after = buttons == eButtonsLeft ? before + resourceForce : before - resourceForce;
			after = after < 0 ? 0 : (after > 255 ? 255 : after);
			amount = static_cast<u8>(after);
			// Adds the change that is left after clamping, so the total follows the layer: 250
			// with a force of 10 stops at 255 and adds 5.
			resourceTotal += after - before;
		}
	}
}

// The product needs 64 bits: a total of 20000000 times 250 does not fit in 32. A total of 100 is
// shown as 3125.
u32 CMapEditor::ShownResourceTotal() const
{
	// The amount a player can mine: 250 per unit of the layer, in eighths.
	return static_cast<u32>(static_cast<u64>(static_cast<u32>(resourceTotal)) * 250 / 8);
}

void CMapEditor::PaintTexture(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons)
{
	CLevelMap* level = CurrentLevel;
	if (!level || buttons == eButtonsNone)
	{
		return;
	}
	// The far edges stop one short of the level's end because the kind loops below include x1 and
	// y1 themselves.
	x1 = x1 > level->x1 - 1 ? level->x1 - 1 : x1;
	y1 = y1 > level->y1 - 1 ? level->y1 - 1 : y1;
	if (x0 >= x1 || y0 >= y1)
	{
		return;
	}
	if (!(EditorFlags & eEditorTrash))
	{
		const i32 kind = buttons == eButtonsShift ? 3 : brushKindIndex;
		if (singleVertexTexture)
		{
			(void)SetVertexKind(kind, 0, x0, y0);
			return;
		}
		// The corners of the square: put back where the cell diagonally outside would find no tile.
		const i32 corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
		i32 remembered[4];
		for (i32 i = 0; i < 4; ++i)
		{
			remembered[i] = CornerKindLayer[CellIndex(corners[i][0], corners[i][1])] & 7;
		}
		for (i32 y = y0; y <= y1; ++y)
		{
			for (i32 x = x0; x <= x1; ++x)
			{
				u8& byte = CornerKindLayer[CellIndex(x, y)];
				if (ReplaceableKinds[byte & 7])
				{
					byte = static_cast<u8>((byte & ~7) | (kind & 7));
				}
			}
		}
		// Same order as the corners: does the diagonal cell lie in the level with its four
		// vertices? Such a cell shares a single vertex with the square, so putting that vertex
		// back restores the combination it had before.
		const bool outside[4] = {x0 > level->x0 && y0 > level->y0, x1 + 1 < level->x1 && y0 > level->y0,
								 x1 + 1 < level->x1 && y1 + 1 < level->y1, x0 > level->x0 && y1 + 1 < level->y1};
		const i32 cells[4][2] = {{x0 - 1, y0 - 1}, {x1, y0 - 1}, {x1, y1}, {x0 - 1, y1}};
		for (i32 i = 0; i < 4; ++i)
		{
			if (!outside[i])
			{
				continue;
			}
			const i32 cx = cells[i][0];
			const i32 cy = cells[i][1];
			u16 tiles[MaxTilesPerCode];
			if (FindTerrainTiles(CornerKindLayer[CellIndex(cx, cy)], CornerKindLayer[CellIndex(cx + 1, cy)],
								 CornerKindLayer[CellIndex(cx + 1, cy + 1)], CornerKindLayer[CellIndex(cx, cy + 1)], 0,
								 tiles, 0) <= 0)
			{
				u8& byte = CornerKindLayer[CellIndex(corners[i][0], corners[i][1])];
				byte = static_cast<u8>((byte & ~7) | remembered[i]);
			}
		}
	}
	else if (buttons == eButtonsShift)
	{
		for (i32 y = y0; y < (singleVertexTexture ? y0 + 1 : y1); ++y)
		{
			for (i32 x = x0; x < (singleVertexTexture ? x0 + 1 : x1); ++x)
			{
				(void)SetVertexKind(-1, 0, x, y);
			}
		}
	}
	else
	{
		i32 dx = 0;
		i32 dy = 0;
		if (terrainSizeIndex > 1)
		{
			dx = NextGameRandomScaled(terrainSizeIndex + 1);
			dy = NextGameRandomScaled(terrainSizeIndex + 1);
		}
		if (x0 + dx < x1 && y0 + dy < y1)
		{
			(void)SetVertexKind(-1, 1, x0 + dx, y0 + dy);
		}
	}
	// A vertex is also a corner of the cells to its left and above, so the recompute begins one
	// cell before the square.
	const i32 gx0 = x0 - 1 < level->x0 ? level->x0 : x0 - 1;
	const i32 gy0 = y0 - 1 < level->y0 ? level->y0 : y0 - 1;
	(void)RecomputeTerrainRect(*level, gx0, gy0, x1 + 2, y1 + 2, 0);
}

// The returned rectangle has inclusive right and bottom edges: the last return takes 1 off
// dirtyRect, and OnMouseHeld adds 1 again.
CEditorRect CMapEditor::ApplyWaterBrush(i32 x, i32 y, i32 buttons)
{
	CLevelMap* level = CurrentLevel;
	if (!level || !level->Contains(x, y) || !level->Contains(x + 1, y + 1))
	{
		return CEditorRect{};
	}
	// lastButtons still holds the previous call's buttons, because OnMouseHeld stores the new ones
	// after the brush has run. Stored earlier, they would hide the start of the stroke.
	if ((buttons & eButtonsLeft) && !(lastButtons & eButtonsLeft))
	{
		// The first frame of a stroke keeps the water for the undo button.
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			WorkLayer[i] = WaterLayer[i];
		}
	}
	i32 ground = Height(x, y);
	for (const i32 h : {Height(x + 1, y), Height(x + 1, y + 1), Height(x, y + 1)})
	{
		ground = h < ground ? h : ground;
	}
	i32 water = WaterLayer[CellIndex(x, y)] & WaterLevelMask;
	if (buttons == eButtonsLeft)
	{
		return RaiseWater(x, y, (ground > water ? ground : water) + 5);
	}
	if (buttons == eButtonsShift)
	{
		// Water sinks by 5 a call until it is at least 5 below the lowest corner: with ground
		// 1000, 1003 goes to 998, then 993, and stays.
		if (water - ground > -5)
		{
			water -= 5;
		}
		return LowerWater(x, y, water < 0 ? 0 : water);
	}
	return CEditorRect{dirtyRect[0], dirtyRect[1], dirtyRect[2] - 1, dirtyRect[3] - 1};
}

void CMapEditor::ScatterScenery(i32 x0, i32 y0, i32 x1, i32 y1)
{
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	const u32 tool = CurrentTool();
	const bool trees = tool == eToolTrees;
	const u32 mask = trees ? treeGroupMask : stoneGroupMask;
	// For random values up to 32767, the limit at size 1 lets each cell in range through;
	// otherwise values up to 4095 pass, about one in eight.
	const i32 chance = sizeIndex == 1 ? 32768 : 4095;
	x0 = x0 < level->x0 + 1 ? level->x0 + 1 : x0;
	y0 = y0 < level->y0 + 1 ? level->y0 + 1 : y0;
	x1 = x1 > level->x1 - 1 ? level->x1 - 1 : x1;
	y1 = y1 > level->y1 - 1 ? level->y1 - 1 : y1;
	// Block by block, and the cells of a block row by row, so that strokes draw the same numbers everywhere.
	for (i32 by = y0 & ~3; by < y1; by += 4)
	{
		for (i32 bx = x0 & ~3; bx < x1; bx += 4)
		{
			for (i32 y = by; y < by + 4; ++y)
			{
				for (i32 x = bx; x < bx + 4; ++x)
				{
					if (x < x0 || x >= x1 || y < y0 || y >= y1 || NextGameRandom() > chance)
					{
						continue;
					}
					(void)RemoveSceneryAt(x, y);
					// Tested after the removal, so old scenery does not block its own replacement,
					// while whatever else occupies the cell does.
					if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != 0)
					{
						continue;
					}
					const i32 bit = PickGroup(mask);
					if (bit < 1 || bit > CEditorPalette::eGroups)
					{
						// No group enabled (or only groups the palette has no names for): nothing is scattered.
						if (bit < 0)
						{
							return;
						}
						continue;
					}
					const CSceneryGroup& group = trees ? palette.trees[bit - 1] : palette.stones[bit - 1];
					const i32 n = group.count;
					if (n <= 0)
					{
						continue;
					}
					i32 name = 0;
					const bool coin = trees && sizeIndex == 2 && NextGameRandom() <= 16383;
					const bool large = trees && n > 4 && (sizeIndex >= 3 || coin);
					if (large)
					{
						const i32 i = PickName(n);
						// With 7 names, picks 0 to 2 give names 4 to 6, and picks 3 to 6 fall back
						// to name 4, so the index stays inside the group.
						name = i + 4 >= n ? 4 : 4 + i;
					}
					else
					{
						name = PickName(n);
					}
					PlaceScenery(group.names[name], x, y, 0, 0);
				}
			}
		}
	}
}
