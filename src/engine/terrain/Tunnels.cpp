// The tunnel file reader and the two tunnel passes: floor tiles and opaque walls before the objects, blended walls
// after them.
#include "engine/terrain/Tunnels.h"

#include "base/DataFile.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"
#include "world/CellGrid.h"
#include "world/ModelText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

CTunnelType TunnelTypes[TunnelTypeCount] = {};

namespace
{
// DrawTunnels sets this before it tries the file, so a missing or malformed file is tried once and
// not reopened every frame; ResetTunnels clears it.
i32 TunnelsRead = 0;

bool IsTunnelCell(i32 x, i32 y)
{
	// Callers also ask about neighbours of cells on the map's edge, so the bounds are tested
	// before the array is read and anything off the map counts as rock.
	return x >= 0 && x < 256 && y >= 0 && y < 256 && (CellWords[y * 256 + x] & CellTunnelOpen) != 0;
}

i32 TunnelTypeAt(i32 x, i32 y)
{
	// The mask keeps the result in 0..63, a valid index into `TunnelTypes`. The coordinates are
	// not checked here, so ask only about cells that IsTunnelCell accepted.
	return TunnelLayer[y * 256 + x] & 63;
}

// Fills the points the file did not give: point 0 a flat default, every later one a copy of the one before.
void CompleteType(CTunnelType& type, u32 given)
{
	// Ascending order matters, because a copied point may itself have just been filled. With only
	// points 1 and 4 given, point 0 becomes the flat default, 2 and 3 repeat point 1, and 5
	// repeats point 4.
	for (i32 p = 0; p < 6; ++p)
	{
		if ((given & (1u << p)) != 0)
		{
			continue;
		}
		if (p == 0)
		{
			// The opacity is scaled here because ReadType has already scaled the opacities that
			// came from the file.
			const float flat[5] = {0.0f, 0.0f, 0.0f, 1.0f, 0.5f * ColorScale};
			std::memcpy(type.points[0], flat, sizeof(flat));
		}
		else
		{
			std::memcpy(type.points[p], type.points[p - 1], sizeof(type.points[p]));
		}
	}
}

// Reads the body of one type after its "{"; 1 at its "}".
i32 ReadType(CStream& stream, CTunnelType& type)
{
	type.light1Present = 0;
	type.light2Present = 0;
	u32 given = 0;
	const char* line = nullptr;
	while (ReadTunnelLine(stream, line) != 0)
	{
		if (IsLine(line, "}"))
		{
			CompleteType(type, given);
			return 1;
		}
		if (const char* value = MatchKey(line, "Point"))
		{
			i32 p = -1;
			float v[5] = {};
			// The index is checked before it selects a row of the table and a bit of `given`. A
			// line with fewer than six numbers refuses the type as well.
			if (std::sscanf(value, "%d,%f,%f,%f,%f,%f", &p, &v[0], &v[1], &v[2], &v[3], &v[4]) != 6 || p < 0 || p > 5)
			{
				return 0;
			}
			v[4] *= ColorScale;
			std::memcpy(type.points[p], v, sizeof(v));
			given |= 1u << p;
			continue;
		}
		// A line that is neither a closing brace, a point nor a light falls through both tests and
		// is ignored.
		const bool first = MatchKey(line, "Light1") != nullptr;
		if (first || MatchKey(line, "Light2") != nullptr)
		{
			float v[5] = {};
			if (std::sscanf(MatchKey(line, first ? "Light1" : "Light2"), "%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3],
							&v[4]) != 5)
			{
				return 0;
			}
			std::memcpy(first ? type.light1 : type.light2, v, sizeof(v));
			(first ? type.light1Present : type.light2Present) = 1;
		}
	}
	return 0;
}

// The mean of two types' value @p v of profile point @p p.
float MeanPoint(i32 a, i32 b, i32 p, i32 v)
{
	// The mean does not depend on the order of the two types, so two cells whose walls share a
	// corner compute the same profile there and their walls join without a gap.
	return (TunnelTypes[a].points[p][v] + TunnelTypes[b].points[p][v]) / 2.0f;
}

// The walls of a cell: first corner, second corner, outward normal and the neighbour that must be rock.
struct CWall
{
	i32 ax, ay, bx, by;
	i32 nx, ny;
	i32 rockX, rockY;
};

// The four sides run round the cell in one direction, which gives every wall the same winding for
// the culled draws. Side 1 of cell (10, 20) runs from (11, 20) to (11, 21), with normal (1, 0) and
// rock cell (11, 20).
CWall WallOf(i32 x, i32 y, i32 side)
{
	switch (side)
	{
	case 0:
		return {x, y, x + 1, y, 0, -1, x, y - 1};
	case 1:
		return {x + 1, y, x + 1, y + 1, 1, 0, x + 1, y};
	case 2:
		return {x + 1, y + 1, x, y + 1, 0, 1, x, y + 1};
	default:
		return {x, y + 1, x, y, -1, 0, x - 1, y};
	}
}

// One end of a wall: its corner, its shift d and the type deciding its profile.
struct CWallEnd
{
	i32 cx, cy;
	// Shift along the wall for each unit of profile offset: 1 moves toward the other corner, 0
	// stays square to the wall, -1 moves past this corner.
	i32 d;
	i32 type;
	float alongX, alongY; // unit vector from this corner toward the wall's other corner
};

CWallEnd EndOf(const CWall& wall, bool second, i32 ownType)
{
	CWallEnd end = {};
	end.cx = second ? wall.bx : wall.ax;
	end.cy = second ? wall.by : wall.ay;
	const i32 ox = second ? wall.ax : wall.bx;
	const i32 oy = second ? wall.ay : wall.by;
	end.alongX = static_cast<float>(ox - end.cx);
	end.alongY = static_cast<float>(oy - end.cy);
	// Past the corner along the wall's line: the cell beside the own cell on its side of the wall, and diagonally
	// the one outside the wall.
	const i32 ownX = wall.rockX - wall.nx;
	const i32 ownY = wall.rockY - wall.ny;
	// For the first end of side 0 of cell (10, 20), the along vector is (1, 0), so the cell on
	// this side is (9, 20) and the diagonal one is (9, 19).
	const i32 thisSideX = ownX - static_cast<i32>(end.alongX);
	const i32 thisSideY = ownY - static_cast<i32>(end.alongY);
	const i32 diagonalX = thisSideX + wall.nx;
	const i32 diagonalY = thisSideY + wall.ny;
	// The diagonal cell is tested first: when it is open, the wall meets that cell's wall round a
	// corner of the rock, whether or not the cell on this side is open too.
	if (IsTunnelCell(diagonalX, diagonalY))
	{
		end.d = 1;
		end.type = TunnelTypeAt(diagonalX, diagonalY);
	}
	else if (IsTunnelCell(thisSideX, thisSideY))
	{
		// The neighbour has the same rock line beside it, so the wall continues straight and only
		// the profiles need to be blended.
		end.d = 0;
		end.type = TunnelTypeAt(thisSideX, thisSideY);
	}
	else
	{
		// Rock on both cells means that the own cell also has a wall on the adjoining side. Both
		// walls shift outward past the corner and meet there, and the type is the cell's own.
		end.d = -1;
		end.type = ownType;
	}
	return end;
}

// Profile point @p p of a wall end in the world, at height 8 + h.
void WallPoint(const CWall& wall, const CWallEnd& end, i32 ownType, i32 p, float (&out)[3])
{
	const float o = MeanPoint(ownType, end.type, p, 0);
	const float h = MeanPoint(ownType, end.type, p, 1);
	// With o = 0.5 at corner (10, 20), normal (0, -1), along (1, 0) and d = -1, the point lands at
	// (9.5, 19.5), pushed out equally on both axes.
	out[0] = static_cast<float>(end.cx) + o * (static_cast<float>(wall.nx) + static_cast<float>(end.d) * end.alongX);
	out[1] = static_cast<float>(end.cy) + o * (static_cast<float>(wall.ny) + static_cast<float>(end.d) * end.alongY);
	out[2] = 8.0f + h;
}

// Draws the walls of tunnel cell (x, y); @p glass draws the blended form with every point from the profile.
void DrawCellWalls(const CTerrainRange& range, i32 x, i32 y, bool glass)
{
	const i32 own = TunnelTypeAt(x, y);
	const u32 detail = TerrainTextureDetail();
	for (i32 side = 0; side < 4; ++side)
	{
		const CWall wall = WallOf(x, y, side);
		if (IsTunnelCell(wall.rockX, wall.rockY))
		{
			continue;
		}
		SelectTexture(TunnelWallTexture, static_cast<u32>(own), detail);
		const CWallEnd ends[2] = {EndOf(wall, false, own), EndOf(wall, true, own)};
		float points[2][6][3];
		float colours[2][6][4];
		float v[2][6];
		for (i32 e = 0; e < 2; ++e)
		{
			const CWallEnd& end = ends[e];
			const CTerrainColor& base = TerrainColor[range.Index(end.cx, end.cy)];
			for (i32 p = 0; p < 6; ++p)
			{
				// The foot of an opaque wall reuses the floor's projected corner, so wall and
				// floor meet at the same screen point. DrawTunnels must therefore have stored this
				// cell's corners before it draws the walls.
				if (p == 0 && !glass)
				{
					const CProjectedCorner& corner = ProjectedCorners[range.Index(end.cx, end.cy)];
					points[e][0][0] = corner.x;
					points[e][0][1] = corner.y;
					points[e][0][2] = corner.w;
				}
				else
				{
					float world[3];
					WallPoint(wall, end, own, p, world);
					ProjectTerrainPoint(points[e][p], world[0], world[1], world[2]);
				}
				const float b = MeanPoint(own, end.type, p, 3);
				colours[e][p][0] = base.r * b;
				colours[e][p][1] = base.g * b;
				colours[e][p][2] = base.b * b;
				colours[e][p][3] = MeanPoint(own, end.type, p, 4);
				// The profile's v position is turned over: 0 becomes the full `TexCoordScale` and
				// 1 becomes 0.
				v[e][p] = TexCoordScale * (1.0f - MeanPoint(own, end.type, p, 2));
			}
		}
		const float u[2] = {TexCoordScale / 64.0f, TexCoordScale * 63.0f / 64.0f};
		const DrawTriangleFogFn slot =
			glass ? CRenderDriver::DrawTriangleRGBAFogCulled : CRenderDriver::DrawTriangleFogCulled;
		// Six points give five bands, each split into two triangles. Both list their corners in
		// the same rotation, since the culled slots would otherwise drop one half of the band.
		for (i32 i = 0; i < 5; ++i)
		{
			slot(points[1][i], colours[1][i], u[1], v[1][i], 255.0f, points[1][i + 1], colours[1][i + 1], u[1],
				 v[1][i + 1], 255.0f, points[0][i], colours[0][i], u[0], v[0][i], 255.0f);
			slot(points[0][i], colours[0][i], u[0], v[0][i], 255.0f, points[1][i + 1], colours[1][i + 1], u[1],
				 v[1][i + 1], 255.0f, points[0][i + 1], colours[0][i + 1], u[0], v[0][i + 1], 255.0f);
		}
	}
}

bool CellVisibleAnyCorner(i32 x, i32 y)
{
	for (i32 k = 0; k < 4; ++k)
	{
		// `CellVisibility` is indexed with x as the major coordinate, unlike `CellWords` and
		// `TunnelLayer`, where y is.
		if ((CellVisibility[(x + CellCornerDX[k]) * 256 + y + CellCornerDY[k]] & CellVisible) != 0)
		{
			return true;
		}
	}
	return false;
}

void RaiseToLight(const CTerrainRange& range, i32 x, i32 y, const float* light)
{
	// Cells on the last row or column of the range have corners beyond it, which have no vertex to
	// light.
	if (!range.Contains(x, y))
	{
		return;
	}
	float* added = TerrainVertices[range.Index(x, y)].AddedLight;
	for (i32 c = 0; c < 3; ++c)
	{
		// The larger value wins per channel, so several walls that light one corner do not add up.
		// The colour starts at element 2 of the light.
		added[c] = light[2 + c] > added[c] ? light[2 + c] : added[c];
	}
}

// Step 2 of the pass: the tunnel brightness, the wall lights and the shade into `TerrainColor`.
void LightTunnelVertices(const CTerrainRange& range)
{
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			if (IsTunnelCell(x, y))
			{
				const CTunnelType& type = TunnelTypes[TunnelTypeAt(x, y)];
				for (i32 side = 0; side < 4; ++side)
				{
					const CWall wall = WallOf(x, y, side);
					if (IsTunnelCell(wall.rockX, wall.rockY))
					{
						continue;
					}
					if (type.light1Present != 0)
					{
						RaiseToLight(range, wall.ax, wall.ay, type.light1);
					}
					if (type.light2Present != 0)
					{
						RaiseToLight(range, wall.bx, wall.by, type.light2);
					}
				}
			}
			// The vertex can be coloured now because the cells that touch it, those at x - 1 and x
			// and at y - 1 and y, have already raised its light. This depends on both loops
			// ascending.
			const i32 i = range.Index(x, y);
			const CTerrainVertex& v = TerrainVertices[i];
			float rgb[3];
			for (i32 c = 0; c < 3; ++c)
			{
				const float value = TunnelLightColor[c] + v.AddedLight[c];
				// The sum is clamped to 0..1 before the shade is applied, so a strong wall light
				// cannot cancel the shading.
				rgb[c] = (value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value)) * v.Shade;
			}
			TerrainColor[i] = CTerrainColor{rgb[0], rgb[1], rgb[2]};
		}
	}
}

void DrawFloor(const CTerrainRange& range, const CCellCorners& c, i32 x, i32 y, i32 arrows)
{
	const u32 word = CellWords[y * 256 + x];
	const u8 layer = TunnelLayer[y * 256 + x];
	const bool tunnel = (word & CellTunnelOpen) != 0;
	// Solid rock without a symbol is left empty while arrows are off, but cells closed to tunnels
	// are drawn regardless.
	if (!tunnel && ((word >> TunnelOverlayBits.symbolShift) & 31) == 0 && arrows == 0 && layer != ClosedToTunnels)
	{
		return;
	}
	CTexture* texture =
		tunnel ? TunnelFloorTexture : (layer == ClosedToTunnels ? TunnelForbiddenTexture : TunnelAllowedTexture);
	const float eye = TerrainVertices[range.Index(x, y)].EyeDistance / 3840.0f;
	// The detail value drops by one for every 3840 units of eye distance: a distance of 38400
	// gives 10 steps.
	const i32 steps = TruncClamped(eye, 0, 4095);
	SelectTexture(texture, tunnel ? static_cast<u32>(layer & 63) : 0u,
				  TerrainTextureDetail() - static_cast<u32>(steps));
	float uv[4][2];
	OrientedSquare(0, TexCoordScale / 64.0f, TexCoordScale * 63.0f / 64.0f, uv);
	const float* colours[4];
	float fog[4];
	for (i32 k = 0; k < 4; ++k)
	{
		const i32 i = range.Index(x + CellCornerDX[k], y + CellCornerDY[k]);
		colours[k] = &TerrainColor[i].r;
		fog[k] = TerrainVertices[i].Fog;
	}
	// The two triangles share the edge between corners 0 and 3, which is where the floor quad is
	// split.
	const u8 triangles[2][3] = {{2, 3, 0}, {0, 3, 1}};
	for (const auto& t : triangles)
	{
		CRenderDriver::DrawTriangleFog(c.p[t[0]], colours[t[0]], uv[t[0]][0], uv[t[0]][1], fog[t[0]], c.p[t[1]],
									   colours[t[1]], uv[t[1]][0], uv[t[1]][1], fog[t[1]], c.p[t[2]], colours[t[2]],
									   uv[t[2]][0], uv[t[2]][1], fog[t[2]]);
	}
}
} // namespace

i32 ReadTunnelLine(CStream& stream, const char*& line)
{
	while (ReadTextLine(stream, line) != 0)
	{
		// The second character is read only after the first was a slash, so an empty line is not
		// read past its terminator.
		if (!(line[0] == '/' && line[1] == '/'))
		{
			return 1;
		}
	}
	return 0;
}

i32 ReadTunnelTypes(CStream& stream)
{
	const char* line = nullptr;
	if (ReadTunnelLine(stream, line) == 0 || !IsLine(line, "Tunnels") || ReadTunnelLine(stream, line) == 0 ||
		!IsLine(line, "{"))
	{
		return 0;
	}
	// One bit per tunnel type, 64 in all, so the shifts below need a 64-bit one.
	u64 given = 0;
	while (ReadTunnelLine(stream, line) != 0)
	{
		if (IsLine(line, "}"))
		{
			// Gaps take the type before them, in ascending order: with only 0 and 5 given, 1 to 4
			// repeat type 0 and 6 to 63 repeat type 5. Type 0 has no predecessor and keeps what
			// the table held.
			for (i32 n = 1; n < TunnelTypeCount; ++n)
			{
				if ((given & (1ull << n)) == 0)
				{
					TunnelTypes[n] = TunnelTypes[n - 1];
				}
			}
			return 1;
		}
		if (const char* value = MatchKey(line, "Tunnel"))
		{
			// The number is the rest of the line after the six letters, blanks allowed before it.
			char* end = nullptr;
			const long n = std::strtol(line + 6, &end, 10);
			(void)value;
			// The tests run left to right: the line holding the number must be judged first,
			// because reading the next line replaces `line`.
			if (end == line + 6 || n < 0 || n >= TunnelTypeCount || ReadTunnelLine(stream, line) == 0 ||
				!IsLine(line, "{"))
			{
				return 0;
			}
			if (ReadType(stream, TunnelTypes[n]) == 0)
			{
				return 0;
			}
			given |= 1ull << n;
		}
	}
	// The data ended before the closing brace; the gaps between types have not been filled in this
	// case.
	return 0;
}

i32 ReadTunnels()
{
	CDataFile file;
	if (!file.Open("Terrains\\Tunnels.atd", CStream::eModeRead | CStream::eModeText) || file.status != 0)
	{
		file.Close();
		return 0;
	}
	const i32 result = ReadTunnelTypes(file);
	file.Close();
	return result;
}

void ResetTunnels()
{
	std::memset(TunnelTypes, 0, sizeof(TunnelTypes));
	// Clearing the flag makes the next DrawTunnels read the file again.
	TunnelsRead = 0;
}

void DrawTunnels()
{
	// The pick depth is reset ahead of all the early returns, so no depth from an earlier pass
	// survives a call that draws nothing.
	TerrainPickDepth = 10000.0f;
	if (TunnelsRead == 0)
	{
		TunnelsRead = 1;
		(void)ReadTunnels();
	}
	if (TerrainLoaded == 0)
	{
		return;
	}
	if (IsRenderOptionOn(RenderOptionTunnels) == 0)
	{
		ComputeMergeFlags();
		return;
	}
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return;
	}
	// The colours must be ready before the loop, since both DrawFloor and DrawCellWalls read
	// `TerrainColor`.
	LightTunnelVertices(range);
	ComputeMergeFlags();
	const i32 arrows = TerrainArrowsOn();
	if (arrows != 0)
	{
		LoadArrowsTexture();
	}
	const bool walls = IsRenderOptionOn(RenderOptionTunnelWalls) != 0;
	// Cells stop one short of the last vertex row and column because each one also needs the
	// corners at x + 1 and y + 1.
	for (i32 y = range.firstY; y < range.lastY; ++y)
	{
		for (i32 x = range.firstX; x < range.lastX; ++x)
		{
			if (!CellVisibleAnyCorner(x, y))
			{
				continue;
			}
			CCellCorners c;
			for (i32 k = 0; k < 4; ++k)
			{
				const i32 cx = x + CellCornerDX[k];
				const i32 cy = y + CellCornerDY[k];
				ProjectTerrainPoint(c.p[k], static_cast<float>(cx), static_cast<float>(cy), 8.0f);
				// Neighbouring cells store a shared corner again with the same value, as the floor
				// is flat at height 8, the base that WallPoint adds its heights to.
				CProjectedCorner& stored = ProjectedCorners[range.Index(cx, cy)];
				stored.x = c.p[k][0];
				stored.y = c.p[k][1];
				stored.w = c.p[k][2];
				CellVisibility[cx * 256 + cy] |= CellProjected;
			}
			PickCell(c, x, y, 1);
			DrawFloor(range, c, x, y, arrows);
			DrawCellOverlays(range, c, x, y, TerrainTiles[y * 256 + x] & 0x8000, arrows, TunnelOverlayBits);
			if (walls && IsTunnelCell(x, y))
			{
				DrawCellWalls(range, x, y, false);
			}
		}
	}
}

void DrawTunnelGlassWalls()
{
	if (IsRenderOptionOn(RenderOptionTunnels) == 0)
	{
		ComputeMergeFlags();
		return;
	}
	const CTerrainRange range = GetTerrainRange();
	// Either option keeps the pass running. With only the glass pass option on, the loop selects
	// textures and sets blending for visible tunnel cells but draws no walls.
	if (TerrainLoaded == 0 || !range.valid ||
		(IsRenderOptionOn(RenderOptionGlassPass) == 0 && IsRenderOptionOn(RenderOptionGlassWalls) == 0))
	{
		return;
	}
	ComputeMergeFlags();
	const bool walls = IsRenderOptionOn(RenderOptionGlassWalls) != 0;
	for (i32 y = range.firstY; y < range.lastY; ++y)
	{
		for (i32 x = range.firstX; x < range.lastX; ++x)
		{
			if (!CellVisibleAnyCorner(x, y) || !IsTunnelCell(x, y))
			{
				continue;
			}
			SelectTexture(TerrainTileTexture, static_cast<u32>(TunnelTypeAt(x, y)), TerrainTextureDetail());
			CRenderDriver::SetBlendAlpha();
			if (walls)
			{
				DrawCellWalls(range, x, y, true);
			}
		}
	}
}
