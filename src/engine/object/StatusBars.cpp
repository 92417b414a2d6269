#include "engine/object/StatusBars.h"

#include "engine/effect/EffectDraw.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/model/Model.h"
#include "engine/object/ObjectDrawing.h"
#include "engine/object/RenderObjectList.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/Player.h"
#include "render/RenderDriver.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Active.h"

#include <algorithm>
#include <cmath>

i32 ShowHitPointBar = 1;
i32 ShowShieldBar = 1;
i32 ShowElectronicsBar = 0;
i32 ShowTemperatureBar = 0;
i32 ShowAmmunitionBar = 1;
i32 ShowExperienceBar = 1;
i32 ShowHoverMarks = 1;

namespace
{
constexpr u32 ActiveClass = 0x101;
constexpr u32 MovingUnitClass = 0xC00101;
/** The slot of a model that the bars stand on. */
constexpr i32 BarAnchorSlot = 45;
constexpr float Texel = 1.0f / 64.0f;

/** The z of the bars: near, or in the middle where the device cannot depth-test screen quads. */
float BarDepth()
{
	return QuadDepthTestOff ? 0.0015f : 0.5005f;
}

/** Two triangles over x0..x1, y0..y1 with u0..u1 and v0 at y0, v1 at y1 (texture units, times `TexCoordScale`). */
void DrawBarQuad(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, const float* colour)
{
	const float z = BarDepth();
	const float t = TexCoordScale;
	const float a[3] = {x0, y0, z}, b[3] = {x1, y0, z}, c[3] = {x0, y1, z}, d[3] = {x1, y1, z};
	CRenderDriver::DrawTriangleRGBA(a, colour, u0 * t, v0 * t, b, colour, u1 * t, v0 * t, c, colour, u0 * t, v1 * t);
	CRenderDriver::DrawTriangleRGBA(c, colour, u0 * t, v1 * t, b, colour, u1 * t, v0 * t, d, colour, u1 * t, v1 * t);
}

/** A bar from x0 to x1 filled to ratio @p r with the filled cell's u0..u1, v0..v1, the rest with the empty cell. */
void DrawRatioBar(float x0, float x1, float cy, float h, float r, float u0, float u1, float v0, float v1,
				  const float* colour)
{
	const float xm = x0 + (x1 - x0) * r;
	DrawBarQuad(x0, xm, cy - h, cy + h, u0, u1, v0, v1, colour);
	DrawBarQuad(xm, x1, cy - h, cy + h, 0.515625f, 0.984375f, 0.984375f, 0.890625f, colour);
}

/** The half-weighted distance of the eye from the object: largest + middle / 2 + smallest / 4. */
float EyeDistance(const CMapObject& object)
{
	float eye[3];
	GetEyePosition(eye[0], eye[1], eye[2]);
	float d[3] = {std::fabs(eye[0] - object.position.x / 256.0f), std::fabs(eye[1] - object.position.y / 256.0f),
				  std::fabs(eye[2] - (object.position.z & 0x1FFF) / 256.0f)};
	std::sort(d, d + 3);
	return d[2] + d[1] / 2 + d[0] / 4;
}

/** 1 unless the object's owner is one whose units the local player sees as its own or an ally's. */
i32 IsForeign(CMapObject& object)
{
	const CLevelPlayer* owner = object.GetLevelPlayer();
	const CLevelPlayer* local = GetLocalLevelPlayer();
	if (owner == nullptr || owner->player == nullptr || local == nullptr)
	{
		return 1;
	}
	return (owner->player->ownBit & local->visionMask) ? 0 : 1;
}

/** 1 for a moving unit that is the first member of its platoon. */
i32 IsLeader(CMapObject& object)
{
	if ((object.GetTypeId() & MovingUnitClass) != MovingUnitClass)
	{
		return 0;
	}
	const CPlatoon* platoon = static_cast<CActive&>(object).GetPlatoon();
	return platoon != nullptr && static_cast<CMapObject*>(platoon->GetLeader()) == &object ? 1 : 0;
}
} // namespace

void ResetStatusBarSwitches()
{
	ShowHitPointBar = ShowShieldBar = ShowAmmunitionBar = ShowExperienceBar = 1;
	ShowElectronicsBar = ShowTemperatureBar = 0;
}

void DrawBarFill(float cx, float cy, float w, float hh, float u0, float u1, float v0, float v1, float ratio,
				 const float* colour)
{
	const float x0 = cx - w;
	const float xm = cx + w * (2 * ratio - 1);
	DrawBarQuad(x0, xm, cy - hh, cy + hh, u0 + Texel, u1 - Texel, v1 - Texel, v0 + Texel, colour);
}

void DrawStatusBars(CMapObject& object, i32 selected, i32 foreign, i32 leader)
{
	if (object.model == nullptr)
	{
		return;
	}
	const float colour[4] = {ColorScale, ColorScale, ColorScale, selected ? ColorScale : ColorScale * 0.5f};
	SetObjectPlacement(object);
	CShortTriple slot = {};
	float ax = 0.0f, ay = 0.0f, az = 0.0f;
	if (GetSlotPosition(object.model, BarAnchorSlot, 0, slot) && slot.x != AbsentSlot)
	{
		ax = -slot.y / 256.0f;
		ay = slot.x / 256.0f;
		az = slot.z / 256.0f;
	}
	const CScreenPoint anchor = ProjectObjectPoint(ax, ay, az);
	const float sx = anchor.p[0], sy = anchor.p[1];
	const float k = EyeDistance(object) / 7.0f;
	if (!(k > 0.0f))
	{
		return; // the eye stands on the object: no size to draw the bars at
	}
	SelectTexture(SelectionMarkTexture, 0, FullDetail);
	CRenderDriver::SetBlendAlpha();
	const float XS = ScreenScaleX, YS = ScreenScaleY;
	const float hw = XS * 0.1f / k;
	const float h = YS * 0.005f;
	const float L = YS * 0.1f / k;
	const float y0 = sy + YS * 0.05f / k + L;
	const u16 maxHp = object.GetMaxHP();
	if (ShowHitPointBar && maxHp != 0)
	{
		const float r = static_cast<float>(object.GetHP()) / maxHp;
		DrawRatioBar(sx - hw, sx + hw, y0, h, r, Texel, r - Texel, 0.609375f, 0.515625f, colour);
	}
	const u16 maxShield = object.GetMaxShield();
	if (ShowShieldBar && maxShield != 0)
	{
		const float r = static_cast<float>(object.GetShield()) / maxShield;
		DrawRatioBar(sx - hw, sx + hw, y0 + 1.5f * h, h, r, Texel, r - Texel, 0.640625f, 0.734375f, colour);
	}
	float q = y0 - 1.5f * h;
	bool row = false;
	if (ShowElectronicsBar)
	{
		const float r = (1024.0f - object.GetElectronics()) / 1024.0f;
		const float cx = sx - hw / 2;
		DrawRatioBar(cx - 0.45f * hw, cx + 0.45f * hw, q, h, r, 0.515625f, (r + 1) / 2 - Texel, 0.859375f, 0.765625f,
					 colour);
		row = true;
	}
	const u16 limit = object.GetMaxTemperature();
	if (ShowTemperatureBar && limit != 0)
	{
		const u16 heat = object.GetTemperature();
		if (heat != 0)
		{
			const float r = static_cast<float>(heat) / limit;
			DrawBarFill(sx + hw / 2, q, hw / 2, h, 0.0f, r / 2, 0.75f, 0.875f, r, colour);
		}
		row = true;
	}
	if (row)
	{
		q -= 1.5f * h;
	}
	if (ShowAmmunitionBar && !foreign)
	{
		const u16 most = object.GetMaxAmmo(), now = object.GetAmmo();
		if (most != 0 && now != 0)
		{
			DrawBarFill(sx, q, hw, h, 0.0f, now / 8.0f, 0.25f, 0.5f, static_cast<float>(now) / std::max<u16>(most, 24),
						colour);
			q -= 1.5f * h;
		}
	}
	if (ShowExperienceBar && !foreign)
	{
		const u16 level = object.GetExperienceLevel();
		if (level != 0)
		{
			DrawBarFill(sx, q, hw, h, 0.0f, level / 8.0f, 0.0f, 0.25f, level / 8.0f, colour);
		}
		q -= 1.5f * h;
	}
	if (leader && !foreign)
	{
		SelectTexture(LeaderTexture, 0, FullDetail);
		CRenderDriver::DrawScreenQuad(sx - hw, sx - hw / 2, q, q - L / 2, 0.3125f, 0.6875f, 0.25f, 0.75f, 0xFFFFFFFFu,
									  BarDepth());
	}
}

void DrawObjectMarks(const CMapObject* underCursor)
{
	for (CMapObject* object : SolidObjectList)
	{
		const i32 foreign = IsForeign(*object);
		const i32 leader = IsLeader(*object);
		if (object->IsSelected())
		{
			DrawStatusBars(*object, 1, foreign, leader);
		}
		else if (object == underCursor && ObjectShowsHoverMarks(*object) && ShowHoverMarks)
		{
			DrawStatusBars(*object, 0, foreign, leader);
		}
	}
	// The bars leave alpha blending on: one run of bars for all the objects, blending off after them.
	CRenderDriver::SetBlendNone();
}
