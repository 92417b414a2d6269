/*
 * Draws the shadows of the view's solid objects and the light cones of their models, in two passes
 * over SolidObjectList. The shadow pass chooses a drawing by shadow kind, writes the object's
 * placement into the global ObjectMatrix and calls one of the three public shadow functions. Those
 * take their position from that matrix and the sun from DayLight, so a caller must set the matrix
 * first. The result is textured triangles for a cast outline and terrain decals for the rest.
 */
#include "engine/object/ObjectShadows.h"

#include "base/AngleTables.h"
#include "engine/effect/EffectDraw.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/mesh/Mesh.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/RenderObjectList.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"

#include <algorithm>

i32 ShowShadows = 1;
i32 ShowLights = 1;

namespace
{
/** The hover height and water lift of shadows, 1/256 cell. */
constexpr i32 HoverHeight = 64;
constexpr i32 WaterLift = 32;
/** The cast outline is a little larger than the mesh and lifted off its base. */
constexpr float BoxScale = 1.03f;
constexpr float BoxLift = 0.05f;

/** World x and y of model point (x, y) through rows 0, 1 and 3 of `ObjectMatrix`. */
void ToWorld(float x, float y, float& wx, float& wy)
{
	const auto& m = ObjectMatrix.m;
	wx = x * m[0][0] + y * m[1][0] + m[3][0];
	wy = x * m[0][1] + y * m[1][1] + m[3][1];
}

/** The smallest and largest world x and y of @p count model points. */
struct CBounds
{
	// Starts inside out, so that the first point added sets all four limits.
	float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
	void Add(float x, float y)
	{
		minX = std::min(minX, x);
		maxX = std::max(maxX, x);
		minY = std::min(minY, y);
		maxY = std::max(maxY, y);
	}
};

/** The fog of the terrain vertex under the object's origin, 255 (none) outside the view's grid. */
float FogUnderObject()
{
	const CTerrainRange range = GetTerrainRange();
	const i32 x = TruncClampedCell(ObjectMatrix.m[3][0]);
	const i32 y = TruncClampedCell(ObjectMatrix.m[3][1]);
	if (!range.valid || !range.Contains(x, y))
	{
		return 255.0f;
	}
	const i32 index = range.Index(x, y);
	return index >= 0 && index < TerrainVertices.count ? TerrainVertices[index].Fog : 255.0f;
}

/** The surface kind of the object's cell: the cell word's low bits; the tunnel level has none of the water kinds. */
i32 SurfaceKind(const CMapObject& object)
{
	if ((object.position.z >> 13) != 0)
	{
		return 0;
	}
	return static_cast<i32>(CellWords[(object.position.y >> 8) * GridSize + (object.position.x >> 8)] & 15);
}

/** The four triangles of a cast box outline, by the sign of the cast offset: corner indices 0-3 are the base LT, RT,
 * LB, RB, 4-7 the same corners cast. */
constexpr u8 CastTriangles[4][4][3] = {
	{{5, 7, 4}, {0, 3, 2}, {0, 4, 7}, {0, 7, 3}}, // ox > 0, oy > 0
	{{0, 1, 2}, {6, 5, 7}, {2, 1, 6}, {6, 1, 5}}, // ox > 0, oy <= 0
	{{6, 4, 5}, {2, 1, 3}, {6, 5, 1}, {6, 1, 2}}, // ox <= 0, oy > 0
	{{0, 1, 3}, {4, 7, 6}, {4, 0, 3}, {4, 3, 7}}, // ox <= 0, oy <= 0
};

// Builds the outline twice in model space, at the base and moved by the cast offset, and covers
// both with four triangles. ObjectMatrix turns the offset along with the corners, which is why the
// object's heading is added to the sun's here.
void DrawCastBox(const CMesh& mesh, float length, i32 heading)
{
	const float fog = FogUnderObject();
	// The sum wraps at 256 steps: heading 200 with sun heading 100 gives entry 44.
	const u8 g = static_cast<u8>(heading + DayLight.SunHeading);
	const float ox = -CosTable[g] * DayLight.ShadowFactor * length;
	const float oy = SinTable[g] * DayLight.ShadowFactor * length;
	const float e0 = static_cast<u16>(mesh.Extents[0]) / 256.0f, e1 = static_cast<u16>(mesh.Extents[1]) / 256.0f;
	const float e2 = static_cast<u16>(mesh.Extents[2]) / 256.0f, e3 = static_cast<u16>(mesh.Extents[3]) / 256.0f;
	const float cornerX[4] = {-e3, e2, -e3, e2};
	const float cornerY[4] = {e0, e0, -e1, -e1};
	const float t = TexCoordScale;
	CScreenPoint points[8];
	float u[8], v[8];
	const auto& m = ObjectMatrix.m;
	for (i32 i = 0; i < 8; ++i)
	{
		// Points 4 to 7 reuse corners 0 to 3 with the offset added: point 6 is corner 2, cast.
		const i32 c = i & 3;
		const float x = (cornerX[c] + (i >= 4 ? ox : 0.0f)) * BoxScale;
		const float y = (cornerY[c] + (i >= 4 ? oy : 0.0f)) * BoxScale;
		points[i] = ProjectWorldPoint(x * m[0][0] + y * m[1][0] + BoxLift * m[2][0] + m[3][0],
									  x * m[0][1] + y * m[1][1] + BoxLift * m[2][1] + m[3][1],
									  x * m[0][2] + y * m[1][2] + BoxLift * m[2][2] + m[3][2]);
		u[i] = (c & 1) ? t / 64.0f : t * 63.0f / 64.0f;
		v[i] = (c & 2) ? t / 64.0f : t * 63.0f / 64.0f;
	}
	const float colour[3] = {ColorScale, ColorScale, ColorScale};
	// Must match the row order of CastTriangles: ox > 0 with oy <= 0 gives 0 + 1, the second row.
	const i32 table = (ox > 0.0f ? 0 : 2) + (oy > 0.0f ? 0 : 1);
	for (const auto& tri : CastTriangles[table])
	{
		CRenderDriver::DrawTriangleFog(points[tri[0]].p, colour, u[tri[0]], v[tri[0]], fog, points[tri[1]].p, colour,
									   u[tri[1]], v[tri[1]], fog, points[tri[2]].p, colour, u[tri[2]], v[tri[2]], fog);
	}
}

// Lays the outline on the terrain as one black decal. The shift along the sun is added to world
// points, after ObjectMatrix, so unlike in DrawCastBox the object's heading takes no part in it.
// At height 64 the shift is a quarter cell times ShadowFactor.
void DrawGroundBox(const CMesh& mesh, float height, i32 heading)
{
	const u8 g = static_cast<u8>(DayLight.SunHeading + 64);
	const float ox = -CosTable[g] * DayLight.ShadowFactor * height / 256.0f;
	const float oy = SinTable[g] * DayLight.ShadowFactor * height / 256.0f;
	const float e0 = static_cast<u16>(mesh.Extents[0]) / 256.0f, e1 = static_cast<u16>(mesh.Extents[1]) / 256.0f;
	const float e2 = static_cast<u16>(mesh.Extents[2]) / 256.0f, e3 = static_cast<u16>(mesh.Extents[3]) / 256.0f;
	const float px[4] = {-e3, e2, -e3, e2};
	const float py[4] = {-e0, -e0, e1, e1};
	CBounds bounds;
	float originX = 0.0f, originY = 0.0f;
	for (i32 i = 0; i < 4; ++i)
	{
		float wx = 0.0f, wy = 0.0f;
		ToWorld(px[i], py[i], wx, wy);
		bounds.Add(wx, wy);
		if (i == 0)
		{
			originX = wx + ox;
			originY = wy + oy;
		}
	}
	const float colour[4] = {0.0f, 0.0f, 0.0f, ColorScale};
	// The added 1 takes in the cell after the truncated maximum: 11.7 gives 12. The angle wraps
	// into 0..255, so heading 100 gives 220.
	CRenderDriver::DrawTerrainDecalColored(
		TruncClampedCell(bounds.minX + ox), TruncClampedCell(bounds.minY + oy), TruncClampedCell(bounds.maxX + ox + 1),
		TruncClampedCell(bounds.maxY + oy + 1), originX, originY, (64 - heading) & 255, e2, e0, -e3, -e1, colour, 1);
}

/** The placement of a tree's shadow sprite: half a cell away from the tree, away from the sun. */
void PlaceTreeShadow(const CMapObject& object)
{
	const u8 g = static_cast<u8>(128 - DayLight.SunHeading);
	// Supplies the rotation alone; row 3 is overwritten below with float coordinates, which may
	// fall below 0 where the unsigned arguments could not.
	SetPlacementMatrix(0, 0, 0, g, 0, 0);
	ObjectMatrix.m[3][0] = object.position.x / 256.0f + 0.5f * CosTable[g];
	ObjectMatrix.m[3][1] = object.position.y / 256.0f - 0.5f * SinTable[g];
	// The level bits are masked off first and the subtraction is signed: a height of 32 gives
	// -0.125.
	ObjectMatrix.m[3][2] = (static_cast<i32>(object.position.z & 0x1FFF) - HoverHeight) / 256.0f;
}

void DrawShadowOf(CMapObject& object)
{
	CModelPart* model = object.model;
	const i32 kind = GetObjectShadowKind(object);
	switch (kind)
	{
	case 1:
	case 9:
		if ((object.position.z >> 13) != 1)
		{
			SetObjectPlacement(object);
			DrawDirectionShadow(object.direction, model);
		}
		break;
	case 2:
	case 3:
	case 4:
	case 5:
		PlaceTreeShadow(object);
		// Kinds 2 to 5 become tree index 0 to 3, with the damage image in the top byte: kind 4 at
		// damage 3 gives 0x03000002.
		DrawTreeShadow(static_cast<u32>(kind - 2) | DamageLevel(object.GetHP(), object.GetMaxHP()) << 24);
		break;
	case 6:
		SetObjectPlacement(object);
		DrawBoxShadow(1, 0.0f, object.direction, model);
		break;
	case 7:
	case 13:
	case 12:
		SetObjectPlacement(object);
		if (kind != 12)
		{
			ObjectMatrix.m[3][2] -= HoverHeight / 256.0f;
		}
		DrawBoxShadow(2, static_cast<float>(HoverHeight), object.direction, model);
		break;
	case 11:
	{
		SetObjectPlacement(object);
		const i32 surface = SurfaceKind(object);
		// The outline rises an eighth of a cell on these kinds; the change to the matrix is gone
		// once the next object is placed.
		if (surface >= 8 && surface <= 10)
		{
			ObjectMatrix.m[3][2] += WaterLift / 256.0f;
		}
		DrawBoxShadow(1, 0.0f, object.direction, model);
		break;
	}
	default:
		break;
	}
}
} // namespace

// Fetches the image with its rectangle in model space, turns the corners into world points to find
// the cells to cover, and lays the image over them. A heading that is not a multiple of 64, or a
// model without a mesh, draws nothing.
void DrawDirectionShadow(i32 heading, CModelPart* model)
{
	CMesh* mesh = MeshOf(model);
	if ((heading & 63) != 0 || mesh == nullptr)
	{
		return;
	}
	float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
	// The image is picked by quarter turn (heading 192 is 3) and time of day. ReleaseTexture at
	// the end is paired with this call.
	CTexture* texture = GetSunShadow(*mesh, heading / 64, static_cast<u32>(DayLight.DayTime), minX, maxX, minY, maxY);
	if (texture == nullptr)
	{
		return;
	}
	SelectTexture(texture, 0, FullDetail);
	const float x0 = maxX, y0 = minY, x1 = minX, y1 = maxY;
	CBounds bounds;
	float originX = 0.0f, originY = 0.0f;
	const float cx[4] = {x0, x0, x1, x1};
	const float cy[4] = {y0, y1, y0, y1};
	for (i32 i = 0; i < 4; ++i)
	{
		float wx = 0.0f, wy = 0.0f;
		ToWorld(cx[i], cy[i], wx, wy);
		bounds.Add(wx, wy);
		if (i == 0)
		{
			originX = wx;
			originY = wy;
		}
	}
	const i32 rx1 = TruncClampedCell(bounds.minX), ry1 = TruncClampedCell(bounds.minY);
	const i32 rx2 = TruncClampedCell(bounds.maxX + 1), ry2 = TruncClampedCell(bounds.maxY + 1);
	// The decal angle is 192 minus the heading, so heading 64 gives 128. At headings 0 and 128 the
	// y limits are passed before the x limits.
	switch (heading)
	{
	case 0:
		CRenderDriver::DrawTerrainDecal(rx1, ry1, rx2, ry2, originX, originY, 192, y0, x0, y1, x1);
		break;
	case 64:
		CRenderDriver::DrawTerrainDecal(rx1, ry1, rx2, ry2, originX, originY, 128, x0, y0, x1, y1);
		break;
	case 128:
		CRenderDriver::DrawTerrainDecal(rx1, ry1, rx2, ry2, originX, originY, 64, y0, x0, y1, x1);
		break;
	default:
		CRenderDriver::DrawTerrainDecal(rx1, ry1, rx2, ry2, originX, originY, 0, x0, y0, x1, y1);
		break;
	}
	ReleaseTexture(texture);
}

// The sprite spans -1 to 1 on both model axes around the matrix origin, which PlaceTreeShadow has
// already moved off the tree.
void DrawTreeShadow(u32 frameCode)
{
	SelectTexture(TreeShadowTexture, frameCode, FullDetail);
	CBounds bounds;
	float originX = 0.0f, originY = 0.0f;
	for (i32 i = 0; i < 4; ++i)
	{
		float wx = 0.0f, wy = 0.0f;
		ToWorld((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, wx, wy);
		bounds.Add(wx, wy);
		if (i == 0)
		{
			originX = wx;
			originY = wy;
		}
	}
	const float colour[4] = {0.0f, 0.0f, 0.0f, ColorScale};
	CRenderDriver::DrawTerrainDecalColored(TruncClampedCell(bounds.minX), TruncClampedCell(bounds.minY),
										   TruncClampedCell(bounds.maxX) + 1, TruncClampedCell(bounds.maxY) + 1,
										   originX, originY, (DayLight.SunHeading - 64) & 255, 1.0f, 1.0f, -1.0f, -1.0f,
										   colour, 1);
}

// The image is built on the first draw of a mesh and found in TopShadow afterwards; if building
// leaves it null, nothing is drawn. The reference added here holds the texture during the drawing
// and must be matched by the release.
void DrawBoxShadow(i32 mode, float height, i32 heading, CModelPart* model)
{
	CMesh* found = MeshOf(model);
	if (found == nullptr)
	{
		return;
	}
	CMesh& mesh = *found;
	if (mesh.TopShadow == nullptr)
	{
		BuildTopShadow(mesh);
	}
	CTexture* texture = mesh.TopShadow;
	if (texture == nullptr)
	{
		return;
	}
	AddTextureRef(texture);
	SelectTexture(texture, 0, FullDetail);
	if (mode == 1)
	{
		// This length is passed in cells, while DrawGroundBox takes 1/256 cell and divides for
		// itself: a box height of 512 with nothing added gives 2.
		DrawCastBox(mesh, (static_cast<u16>(mesh.BoxHeights[0]) + height) / 256.0f, heading);
	}
	else
	{
		DrawGroundBox(mesh, height, heading);
	}
	ReleaseTexture(texture);
}

void DrawObjectShadows()
{
	if (!ShowShadows)
	{
		return;
	}
	// No shadow writes depth: switched off once for all of them, so that shadows of one texture go out together.
	CRenderDriver::SetDepthWrite(0);
	for (CMapObject* object : SolidObjectList)
	{
		DrawShadowOf(*object);
	}
	CRenderDriver::SetDepthWrite(1);
}

void DrawObjectLights()
{
	if (!ShowLights)
	{
		return;
	}
	for (CMapObject* object : SolidObjectList)
	{
		// Objects covering several cells enter the list without a test of their model, so it can
		// be null here.
		if (object->model == nullptr)
		{
			continue;
		}
		// The placement and the frames live in a global and in the model, so both are set anew
		// before an object's cones are drawn.
		SetObjectPlacement(*object);
		object->model->Frames = PackAnimationFrames(*object);
		const CObjectOwnerRecord owner(*object);
		object->model->DrawLightCones(&owner.Root());
	}
}
