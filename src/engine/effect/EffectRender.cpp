// Drawing effects: the clock, atlas cell, colour and fog of each draw; camera-facing and flat quads, terrain decals,
// scaled meshes and spheres; children at their moving offsets; the light curves.
#include "base/CpuInfo.h"
#include "engine/effect/EffectDraw.h"
#include "engine/mesh/Mesh.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "render/RenderDriver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{
// One of the 256 steps of a full turn: 256 * 0.024543673 is about 6.2832.
constexpr float RadiansPerStep = 0.024543673f;
// The angle of 64 such steps.
constexpr float QuarterTurn = 1.570795f;

// Shared by the bolts and the random light curve; each NextRendererRandom call moves it on for
// both.
u32 RendererRandomState = 1;

u32 TimeStampSeed()
{
	return static_cast<u32>(ReadTimeStamp());
}

/** Lerp of the start and end boxes by t: left, top, right, bottom. */
void BoxAt(const CEffect& effect, float t, float (&box)[4])
{
	for (int i = 0; i < 4; ++i)
	{
		// Gives the start box at t = 0 and the end box at t = 1. A left edge from -0.5 to -2 is at
		// -0.875 for t = 0.25.
		box[i] = t * effect.EndBox[i] + (1 - t) * effect.StartBox[i];
	}
}

// DrawQuad asks this first, since a quad needs a texture and a grid of cells as well as frames.
bool CanDrawFrames(const CEffect& effect)
{
	return effect.FrameCount > 0 && effect.AtlasColumns > 0 && effect.AtlasRows > 0 && effect.Texture;
}

/** The quads: how each kind turns, colours and places its four corners. */
enum class EQuad
{
	eExplosion,     ///< faces the camera
	eFlat,          ///< in the object's x-y plane, raised by the depth bias
	eSmoke,         ///< faces the camera, tinted by the terrain light
	eTrailParticle, ///< a trail node: as smoke, its alpha from its own clock
	eKilwater       ///< a wake node: flat on the water, in the water's colour
};

/** Whether the view has a grid of terrain vertices (none outside a view, or when nothing of the land shows). */
bool HasVisibleRange()
{
	// A first x of 0xFFFFFFFF marks an empty range. Callers must ask here before they index or
	// sample with VisibleRange.
	return VisibleRange[eRangeFirstX] != 0xFFFFFFFFu && VisibleRange[eRangeLastX] >= VisibleRange[eRangeFirstX] &&
		   VisibleRange[eRangeLastY] >= VisibleRange[eRangeFirstY];
}

/** The light of the terrain at the effect's fog cell; white where no grid is prepared (a model preview). */
void TerrainLightAtEffect(float (&light)[3])
{
	if (!HasVisibleRange())
	{
		light[0] = light[1] = light[2] = 1.0f;
		return;
	}
	SampleTerrainLight(TruncClampedCell(ObjectMatrix.m[3][0]), TruncClampedCell(ObjectMatrix.m[3][1]), light);
}

/** The quad's colour: the effect's (smoke and trails tinted by the terrain light, wakes in the water's colour) with
 * the alpha of its ramp. */
void QuadColour(const CEffect& effect, const CModelOwner* owner, float t, EQuad kind, float (&colour)[4])
{
	// Fills all four values first; the branches below replace only what their kind needs, so smoke
	// keeps the alpha set here.
	GetEffectColor(effect, owner, t, colour);
	if (kind == EQuad::eTrailParticle || kind == EQuad::eKilwater)
	{
		// A node's alpha follows its own clock whatever the alpha mode.
		colour[3] = (t * effect.AlphaEnd + (1 - t) * effect.AlphaStart) * ColorScale;
	}
	if (kind == EQuad::eSmoke || kind == EQuad::eTrailParticle)
	{
		float light[3];
		TerrainLightAtEffect(light);
		for (int i = 0; i < 3; ++i)
		{
			// The factor is capped at 1, so strong light cannot lift the colour above the effect's
			// own. Light 0.8 with response 0.5 gives 0.4; light 0.9 with response 2 gives 1.
			colour[i] = effect.Color[i] * std::min(1.0f, light[i] * effect.LightResponse) * ColorScale;
		}
	}
	else if (kind == EQuad::eKilwater)
	{
		for (int i = 0; i < 3; ++i)
		{
			// Copied as it is, without ColorScale, unlike the colours above.
			colour[i] = WaterSurfaceColor[i];
		}
	}
}

/** A camera-facing or flat quad: Explosion, FlatExplosion, Smoke, and the trail nodes. */
void DrawQuad(const CEffect& effect, const CModelOwner* owner, EQuad kind)
{
	CEffectClock clock;
	// All tests stand before the first change to the matrix or the driver state, so an early
	// return leaves both as they were.
	if (!CanDrawFrames(effect) || !GetEffectClock(effect, owner, clock) || !CRenderDriver::DrawTriangleRGBAFog)
	{
		return;
	}
	const bool faceCamera = kind == EQuad::eExplosion || kind == EQuad::eSmoke || kind == EQuad::eTrailParticle;
	if (faceCamera)
	{
		// The steps are made signed before the subtraction, so that a camera at 0 and an object at
		// 64 give -64 and not a huge unsigned number. Taking off ObjectDirection cancels the turn
		// already held in the object matrix.
		const float a =
			static_cast<float>(static_cast<i32>(ModelCamera.Direction) - static_cast<i32>(ObjectDirection)) *
				RadiansPerStep -
			QuarterTurn;
		// A tilt step of 0 gives a quarter turn, and 64 steps give about 0.
		const float b = QuarterTurn - static_cast<float>(ModelCamera.TiltStep) * RadiansPerStep;
		const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
		// The quad lies in the local plane x = 0, so the second row is the direction of its width
		// and the third that of its height.
		const CMatrix turn{{{cb * sa, -cb * ca, sb, 0}, {ca, sa, 0, 0}, {-sb * sa, sb * ca, cb, 0}, {0, 0, 0, 1}}};
		// The turn stays in ObjectMatrix after the draw, so Render places the children of such an
		// effect along the turned axes. The turn has no offset of its own, so the position in row
		// 3 holds for the light and fog lookups below.
		ObjectMatrix.MultiplyLeft(turn);
	}
	// The frame passed is 0 because the animation picks an atlas cell inside the one texture.
	SelectTexture(effect.Texture, 0, 4096);
	const CAtlasCell cell = GetAtlasCell(effect, clock.frame);
	float colour[4];
	QuadColour(effect, owner, clock.t, kind, colour);
	// Besides giving the fog, this call switches additive blending on, so it must come before the
	// triangles; the SetBlendNone at the end is its other half.
	const float fog = GetEffectFog(effect);
	float box[4];
	BoxAt(effect, clock.t, box);
	const float left = box[0], top = box[1], right = box[2], bottom = box[3];
	CScreenPoint lb, rb, lt, rt;
	if (faceCamera)
	{
		// Left and right run along the local y axis, bottom and top along z.
		lb = ProjectObjectPoint(0, left, bottom);
		rb = ProjectObjectPoint(0, right, bottom);
		lt = ProjectObjectPoint(0, left, top);
		rt = ProjectObjectPoint(0, right, top);
	}
	else
	{
		// A flat explosion lies raised by its depth bias; a wake lies on the water and takes the bias in depth.
		const float z = kind == EQuad::eFlat ? effect.DepthBias : 0.0f;
		lb = ProjectObjectPoint(left, bottom, z);
		rb = ProjectObjectPoint(right, bottom, z);
		lt = ProjectObjectPoint(left, top, z);
		rt = ProjectObjectPoint(right, top, z);
	}
	// The flat kind is left out because its depth bias has already raised it in z.
	if (kind != EQuad::eFlat)
	{
		// Lowered after the projection, so that the quad's size on the screen does not change.
		const float bias = ModelCamera.Scale * effect.DepthBias;
		for (CScreenPoint* point : {&lb, &rb, &lt, &rt})
		{
			point->p[2] -= bias;
		}
	}
	// With depth writing off the quad leaves no depth behind that would hide things drawn later.
	// It must be on again before returning, for the draws that follow.
	CRenderDriver::SetDepthWrite(0);
	// The two triangles share the edge from right bottom to left top and run the same way round.
	DrawEffectTriangle(lb, cell.uLeft, cell.vBottom, rb, cell.uRight, cell.vBottom, lt, cell.uLeft, cell.vTop, colour,
					   fog);
	DrawEffectTriangle(lt, cell.uLeft, cell.vTop, rb, cell.uRight, cell.vBottom, rt, cell.uRight, cell.vTop, colour,
					   fog);
	CRenderDriver::SetDepthWrite(1);
	if (effect.Additive)
	{
		CRenderDriver::SetBlendNone();
	}
}

/** MappedExplosion and Track: the texture laid on the terrain. */
void DrawDecal(const CEffect& effect, const CModelOwner* owner, bool shaded)
{
	CEffectClock clock;
	// The owner is required even when the frames cycle by the tick, because its heading is read
	// below.
	if (!owner || !effect.Texture || effect.FrameCount <= 0 || !GetEffectClock(effect, owner, clock))
	{
		return;
	}
	auto* colored = CRenderDriver::DrawTerrainDecalColored;
	auto* shadedSlot = CRenderDriver::DrawTerrainDecalShaded;
	// Only the slot needed for this kind has to be present; the test comes before any driver state
	// changes.
	if ((shaded && !shadedSlot) || (!shaded && !colored))
	{
		return;
	}
	// Here the frame goes to the texture selection, as a decal uses no atlas cell.
	SelectTexture(effect.Texture, static_cast<u32>(clock.frame), 4096);
	if (effect.Additive)
	{
		CRenderDriver::SetBlendAdditive();
	}
	CRenderDriver::SetDepthWrite(0);
	float box[4];
	BoxAt(effect, clock.t, box);
	float minX = 0, minY = 0, maxX = 0, maxY = 0, originX = 0, originY = 0;
	// Visits the four corners by the bits of i: 0 is top left, 1 bottom left, 2 top right, 3
	// bottom right. Top and bottom go along the object's x axis and left and right along its y
	// axis, and the result is the box around them in world cells.
	for (int i = 0; i < 4; ++i)
	{
		const float ox = box[(i & 1) ? 3 : 1]; // top or bottom
		const float oy = box[(i & 2) ? 2 : 0]; // left or right
		const float wx = ox * ObjectMatrix.m[0][0] + oy * ObjectMatrix.m[1][0] + ObjectMatrix.m[3][0];
		const float wy = ox * ObjectMatrix.m[0][1] + oy * ObjectMatrix.m[1][1] + ObjectMatrix.m[3][1];
		minX = i ? std::min(minX, wx) : wx;
		maxX = i ? std::max(maxX, wx) : wx;
		minY = i ? std::min(minY, wy) : wy;
		maxY = i ? std::max(maxY, wy) : wy;
		// The top left corner is the origin from which the driver lays the texture.
		if (i == 0)
		{
			originX = wx;
			originY = wy;
		}
	}
	float colour[4];
	GetEffectColor(effect, owner, clock.t, colour);
	// Turns the heading round and shifts it by a quarter, wrapped to 0..255: heading 0 gives 64,
	// and heading 100 gives -36, which wraps to 220.
	const i32 direction = (64 - owner->heading) & 255;
	const i32 x1 = TruncClampedCell(minX), y1 = TruncClampedCell(minY);
	// One is added before truncation so that the cell cut by the far edge is covered: 3.2 to 5.7
	// gives cells 3 to 6.
	const i32 x2 = TruncClampedCell(maxX + 1), y2 = TruncClampedCell(maxY + 1);
	const i32 fogged = effect.Additive ? 0 : 1;
	if (shaded)
	{
		// The shaded slot takes only the alpha, while the coloured one takes all four values.
		shadedSlot(x1, y1, x2, y2, originX, originY, direction, effect.StartBox[3], -effect.StartBox[0],
				   effect.StartBox[1], -effect.StartBox[2], colour[3], fogged);
	}
	else
	{
		colored(x1, y1, x2, y2, originX, originY, direction, effect.StartBox[3], -effect.StartBox[0],
				effect.StartBox[1], -effect.StartBox[2], colour, fogged);
	}
	CRenderDriver::SetDepthWrite(1);
	if (effect.Additive)
	{
		CRenderDriver::SetBlendNone();
	}
}

/** ScaleableObject and Sphere: a mesh model drawn in one colour. */
void DrawMeshEffect(CEffect& effect, const CModelOwner* owner, bool sphere)
{
	// The model is fetched at the first draw and kept until the destructor releases it. If none is
	// found, the next draw asks again.
	if (!effect.Model)
	{
		effect.Model = GetModel(sphere ? "NEXSPHERE" : effect.MeshName.Text());
	}
	// The cast holds only for a model that is not itself an effect; others draw nothing.
	CMesh* mesh = effect.Model && !effect.Model->IsEffect ? static_cast<CMesh*>(effect.Model) : nullptr;
	if (!mesh || mesh->GetNodeCount() == 0 || !CRenderDriver::TransformVerticesEx || !CRenderDriver::DrawPolygonList)
	{
		return;
	}
	CEffectClock clock;
	i32 elapsed = 0, total = 0;
	if (sphere)
	{
		if (!GetOwnerLife(owner, elapsed, total))
		{
			return;
		}
		// Spreads the life over 16 frames: 50 of 100 gives 8. At the end of life the result would
		// be 16, hence the limit of 15. The product is 64-bit so that a long life cannot overflow
		// it.
		clock.frame = std::min(15, static_cast<i32>(16ll * elapsed / total));
	}
	else if (effect.FrameCount <= 0 || !GetEffectClock(effect, owner, clock))
	{
		return;
	}
	AnimationTime = static_cast<u32>(clock.frame);
	SelectTexture(effect.Texture, static_cast<u32>(clock.frame), 4096);
	float colour[4];
	GetEffectColor(effect, owner, clock.t, colour);
	if (sphere)
	{
		// A sphere ignores the alpha ramp and is drawn at full alpha; clock.t stays 0 for it.
		colour[3] = ColorScale;
	}
	else
	{
		// Scales only the three axis rows, so the mesh grows about its own origin. The scale stays
		// in ObjectMatrix after the draw and so stretches the offsets of the children as well.
		const float s = clock.t * effect.ScaleEnd + (1 - clock.t) * effect.ScaleStart;
		for (int r = 0; r < 3; ++r)
		{
			for (int k = 0; k < 3; ++k)
			{
				ObjectMatrix.m[r][k] *= s;
			}
		}
	}
	CRenderDriver::SetTextureWrap(0);
	CRenderDriver::SetDepthWrite(0);
	float fog = -1.0f;
	if (effect.Additive)
	{
		CRenderDriver::SetBlendAdditive();
		fog = 255.0f;
	}
	// A global flag raised just for this draw. There must be no return between here and the reset
	// at the end, or later draws would run with it set.
	TextureSelectionOff = 1;
	CRenderDriver::TransformVerticesEx(&mesh->Root, colour, fog);
	CRenderDriver::DrawPolygonList(effect.Texture, &mesh->Root.Faces, 1);
	if (effect.Additive)
	{
		CRenderDriver::SetBlendNone();
	}
	CRenderDriver::SetDepthWrite(1);
	CRenderDriver::SetTextureWrap(1);
	TextureSelectionOff = 0;
}

/** The child progress: by the tick when the frames cycle, else by the owner's life. */
bool ChildProgress(const CEffect& effect, const CModelOwner* owner, float& t)
{
	// Like GetEffectClock, but a life-driven effect needs no frames here, so an effect that draws
	// nothing itself can still move its children.
	if (effect.FramePeriod != 0)
	{
		if (effect.FrameCount <= 0)
		{
			return false;
		}
		const u32 k = (ModelDrawTick / effect.FramePeriod) % static_cast<u32>(effect.FrameCount);
		// Stays below 1: 4 frames give 0, 0.25, 0.5 and 0.75, so a cycling child never quite
		// reaches Position2.
		t = static_cast<float>(k) / static_cast<float>(effect.FrameCount);
		return true;
	}
	i32 elapsed = 0, total = 0;
	if (!GetOwnerLife(owner, elapsed, total))
	{
		return false;
	}
	t = static_cast<float>(elapsed) / static_cast<float>(total);
	return true;
}

/** First frame + @p step, kept within the int range (the first frame comes from the file). */
i32 FrameAt(i32 first, i64 step)
{
	// The sum is made in 64 bits and then limited, because a first frame near the int limit would
	// overflow.
	return static_cast<i32>(std::clamp<i64>(first + step, INT32_MIN, INT32_MAX));
}

// A remaining life above the total, such as 12 of 10, would give an elapsed time of -2. Render and
// AddLights both leave out such an owner together with all children.
bool SkippedByOwner(const CModelOwner* owner)
{
	return owner && owner->transient && owner->remainingLife > owner->totalLife;
}
} // namespace

u32 (*BoltSeedSource)() = TimeStampSeed;

void SeedRendererRandom(u32 seed)
{
	RendererRandomState = seed;
}

i32 NextRendererRandom()
{
	// Unsigned arithmetic wraps modulo 2 to the 32nd, which the generator relies on. Bits 16 to 30
	// are the result: seed 1 gives state 2745024 and returns 41.
	RendererRandomState = RendererRandomState * 214013u + 2531011u;
	return static_cast<i32>((RendererRandomState >> 16) & 0x7FFF);
}

i32 TruncClampedCell(float value)
{
	// Only NaN differs from itself. It has to be caught first, since the clamp would let it
	// through to the cast.
	if (!(value == value))
	{
		return 0;
	}
	// The clamp comes before the cast because converting a float outside the int range is
	// undefined.
	return static_cast<i32>(std::clamp(value, -65536.0f, 65536.0f));
}

// The outputs are written only on success, and total is then above 0, so callers may divide by it.
bool GetOwnerLife(const CModelOwner* owner, i32& elapsed, i32& total)
{
	// A total life of 0 would divide by zero: such an owner gives the clock nothing.
	if (!owner || !owner->transient || owner->totalLife <= 0)
	{
		return false;
	}
	total = owner->totalLife;
	// The elapsed time starts at 1 and not 0: with a total of 10, a remaining life of 10 or 9
	// gives 1, 5 gives 5 and 0 gives 10.
	elapsed = owner->remainingLife == owner->totalLife ? 1 : owner->totalLife - owner->remainingLife;
	return true;
}

bool GetEffectClock(const CEffect& effect, const CModelOwner* owner, CEffectClock& clock)
{
	if (effect.FrameCount <= 0)
	{
		return false;
	}
	if (effect.FramePeriod != 0)
	{
		// At tick 25 with period 5 and 4 frames, k is 5 % 4 = 1, so the frame is the first plus 1
		// and t is 0.25.
		const u32 k = (ModelDrawTick / effect.FramePeriod) % static_cast<u32>(effect.FrameCount);
		clock.frame = FrameAt(effect.FirstFrame, k);
		clock.t = static_cast<float>(k) / static_cast<float>(effect.FrameCount);
		return true;
	}
	i32 elapsed = 0, total = 0;
	if (!GetOwnerLife(owner, elapsed, total))
	{
		return false;
	}
	// The progress here reaches 1 at the end of life, unlike in the cycling case. The product is
	// 64-bit because both factors may be large.
	clock.frame = FrameAt(effect.FirstFrame, static_cast<i64>(elapsed) * effect.FrameCount / total);
	clock.t = static_cast<float>(elapsed) / static_cast<float>(total);
	return true;
}

CAtlasCell GetAtlasCell(const CEffect& effect, i32 frame)
{
	// At least 1, so that the division below is defined. Frame 5 with 4 columns is column 1, row
	// 1, and a cell width of 0.25 puts its left edge at 0.25 * TexCoordScale.
	const i32 columns = std::max(effect.AtlasColumns, 1);
	const i32 column = frame % columns;
	const i32 row = frame / columns;
	const float du = TexCoordScale * effect.AtlasCellWidth;
	const float dv = TexCoordScale * effect.AtlasCellHeight;
	CAtlasCell cell;
	cell.uLeft = static_cast<float>(column) * du;
	cell.uRight = cell.uLeft + du;
	cell.vTop = static_cast<float>(row) * dv;
	cell.vBottom = cell.vTop + dv;
	return cell;
}

void GetEffectColor(const CEffect& effect, const CModelOwner* owner, float t, float (&colour)[4])
{
	for (int i = 0; i < 3; ++i)
	{
		colour[i] = effect.Color[i] * ColorScale;
	}
	float progress = t;
	// With a nonzero mode the fade follows the owner's life even when the frames cycle by the
	// tick; without a life it falls back to t.
	if (effect.AlphaMode != 0)
	{
		i32 elapsed = 0, total = 0;
		if (GetOwnerLife(owner, elapsed, total))
		{
			progress = static_cast<float>(elapsed) / static_cast<float>(total);
		}
	}
	// Alpha from 1 to 0 at progress 0.25 gives 0.75 * ColorScale.
	colour[3] = (progress * effect.AlphaEnd + (1 - progress) * effect.AlphaStart) * ColorScale;
}

float GetEffectFog(const CEffect& effect)
{
	if (effect.Additive)
	{
		// Changes the driver state: whoever calls this for an additive effect must call
		// SetBlendNone after drawing.
		CRenderDriver::SetBlendAdditive();
		return 255.0f;
	}
	if (!HasVisibleRange())
	{
		return 255.0f;
	}
	const i64 firstX = VisibleRange[eRangeFirstX], lastX = VisibleRange[eRangeLastX];
	const i64 firstY = VisibleRange[eRangeFirstY], lastY = VisibleRange[eRangeLastY];
	// A position outside the visible range takes the fog of the nearest edge cell.
	const i64 cx = std::clamp<i64>(TruncClampedCell(ObjectMatrix.m[3][0]), firstX, lastX);
	const i64 cy = std::clamp<i64>(TruncClampedCell(ObjectMatrix.m[3][1]), firstY, lastY);
	// The vertices are stored row by row over the visible range. With x from 10 to 19 and y from
	// 5, cell (12, 6) is 1 * 10 + 2 = 12.
	const i64 index = (cy - firstY) * (lastX - firstX + 1) + (cx - firstX);
	return index >= 0 && index < TerrainVertices.count ? TerrainVertices[static_cast<i32>(index)].Fog : 255.0f;
}

CScreenPoint ProjectWorldPoint(float x, float y, float z)
{
	const auto& v = CurrentView.ViewMatrix.m;
	// The view's z term is left out: height has no share in the screen x.
	const float X = x * v[0][0] + y * v[1][0] + v[3][0];
	const float Y = x * v[0][1] + y * v[1][1] + z * v[2][1] + v[3][1];
	const float Z = x * v[0][2] + y * v[1][2] + z * v[2][2] + v[3][2];
	// Perspective scale: a point at depth DepthScale is drawn at factor 1, and one twice as far at
	// 0.5. The unscaled Z is returned as the vertex depth.
	const float f = CurrentView.DepthScale / Z;
	return CScreenPoint{
		{f * X + CurrentView.CurrentViewRecord.CenterX, f * Y + CurrentView.CurrentViewRecord.CenterY, Z}};
}

CScreenPoint ProjectObjectPoint(float x, float y, float z)
{
	const auto& m = ObjectMatrix.m;
	return ProjectWorldPoint(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
							 x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
							 x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

void DrawEffectTriangle(const CScreenPoint& a, float ua, float va, const CScreenPoint& b, float ub, float vb,
						const CScreenPoint& c, float uc, float vc, const float* colour, float fog)
{
	CRenderDriver::DrawTriangleRGBAFog(a.p, colour, ua, va, fog, b.p, colour, ub, vb, fog, c.p, colour, uc, vc, fog);
}

// Draws the effect itself by type and then its children, each on a pushed copy of the object
// matrix moved by its offset. The result is 0 on every path.
i32 CEffect::Render(const CModelOwner* owner)
{
	if (SkippedByOwner(owner))
	{
		return 0;
	}
	switch (Type)
	{
	case eExplosion:
		DrawQuad(*this, owner, EQuad::eExplosion);
		break;
	case eFlatExplosion:
		DrawQuad(*this, owner, EQuad::eFlat);
		break;
	case eSmoke:
		DrawQuad(*this, owner, EQuad::eSmoke);
		break;
	case eMappedExplosion:
		DrawDecal(*this, owner, false);
		break;
	case eTrack:
		DrawDecal(*this, owner, true);
		break;
	case eScaleableObject:
		DrawMeshEffect(*this, owner, false);
		break;
	case eSphere:
		DrawMeshEffect(*this, owner, true);
		break;
	case eLaser:
	case eLaserWall:
		DrawLaser(*this, owner);
		break;
	case eElectricalCannon:
		DrawElectricalCannon(*this, owner);
		break;
	case eLighting:
		DrawLighting(*this, owner);
		break;
	// A type without a case draws nothing itself but still goes on to its children. The wake type
	// is one of these; DrawTrailParticle draws it.
	default:
		break;
	}
	float t = 0;
	if (Children.count == 0 || !ChildProgress(*this, owner, t))
	{
		return 0;
	}
	for (i32 i = 0; i < Children.count; ++i)
	{
		const CEffect& child = *Children[i];
		// Without room on the stack the loop stops, since drawing on would move the parent's own
		// matrix. Nothing was pushed, so nothing is popped.
		if (!PushObjectMatrix())
		{
			break;
		}
		float d[3];
		for (int k = 0; k < 3; ++k)
		{
			d[k] = t * child.Position2[k] + (1 - t) * child.Position[k];
		}
		for (int k = 0; k < 3; ++k)
		{
			// The offset runs along the parent's axes, so it turns with the parent. Only row 3
			// changes, and the child inherits the rotation.
			ObjectMatrix.m[3][k] +=
				d[0] * ObjectMatrix.m[0][k] + d[1] * ObjectMatrix.m[1][k] + d[2] * ObjectMatrix.m[2][k];
		}
		// The same owner is passed down, so life-driven children run on the same life as the
		// parent.
		Children[i]->Render(owner);
		PopObjectMatrix(1);
	}
	return 0;
}

// The trail node stands in for the owner, so the clock and the alpha come from the node's own
// life. This path does not go through Render, so children are not drawn.
void CEffect::DrawTrailParticle(const CModelOwner* node)
{
	if (!node)
	{
		return;
	}
	DrawQuad(*this, node, Type == eKilwater ? EQuad::eKilwater : EQuad::eTrailParticle);
}

void CEffect::AddLights(const CModelOwner* owner)
{
	if (!owner || SkippedByOwner(owner))
	{
		return;
	}
	const auto scaled = [&](float k) {
		return std::array<float, 3>{LightColor[0] * k, LightColor[1] * k, LightColor[2] * k};
	};
	switch (Type)
	{
	case eExplosion:
	case eScaleableObject:
	case eMappedExplosion:
	case eFlatExplosion:
	{
		// The light stands one cell above the owner.
		const std::array<float, 3> c = scaled(GetLightIntensity(*this, owner));
		// Only the low 13 bits of z are the height used: 0x2100 becomes 0x100, and the light
		// stands at 256 + 256 = 512.
		AddTerrainLight3D(owner->x, owner->y, (owner->z & 0x1FFF) + 256, c[0], c[1], c[2]);
		break;
	}
	case eLaser:
	case eLighting:
	case eLaserWall:
	{
		// A laser wall shines at full strength and ignores its light curve.
		const std::array<float, 3> c = Type == eLaserWall ? scaled(1.0f) : scaled(GetLightIntensity(*this, owner));
		AddTerrainLightLine(owner->x, owner->y, owner->endX, owner->endY, c[0], c[1], c[2]);
		break;
	}
	default:
		break;
	}
	// Children light from the owner's position as well; their offsets are not applied here.
	for (i32 i = 0; i < Children.count; ++i)
	{
		Children[i]->AddLights(owner);
	}
}

float GetLightIntensity(const CEffect& effect, const CModelOwner* owner)
{
	i32 elapsed = 0, total = 0;
	if (effect.LightType == CEffect::eLightRandom)
	{
		// Gives 0.8 up to just under 1.2, drawn anew at each call, so the light flickers. No owner
		// is needed.
		return static_cast<float>(NextRendererRandom() % 4000) * 0.0001f + 0.8f;
	}
	// The constant curve and any unknown type value give full light.
	if (effect.LightType != CEffect::eLightPyramid && effect.LightType != CEffect::eLightTrapezium)
	{
		return 1.0f;
	}
	if (!GetOwnerLife(owner, elapsed, total))
	{
		return 0.0f;
	}
	// The distance in ticks to the nearer end of life, so the light rises from 0 and falls back to
	// 0.
	const i64 m = std::min<i64>(owner->remainingLife, static_cast<i64>(total) - owner->remainingLife);
	// With a total of 100 and 25 remaining, the pyramid gives 50 / 100 = 0.5 and the trapezium
	// 0.75. The pyramid reaches 1 only at half life; the trapezium is held at 1 by the limit
	// through the middle third.
	const i64 factor = effect.LightType == CEffect::eLightPyramid ? 2 : 3;
	return static_cast<float>(std::min<i64>(factor * m, total)) / static_cast<float>(total);
}
