#include "engine/frame/Cursor.h"

#include "engine/frame/WorldRenderer.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/TexelWrite.h"
#include "engine/texture/Texture.h"
#include "render/RenderDriver.h"

#include <algorithm>

namespace
{
CCursorSource CursorSource;

/** The cursor's depth: in front of the GUI and the overlay. */
constexpr float CursorDepth = 0.0005f;

u32 CurrentCursorCode(CSharedObject* object)
{
	const u32 code = CursorSource.currentCode != nullptr ? CursorSource.currentCode() : 0;
	if (code != CommandCursorCode)
	{
		return code;
	}
	return CursorSource.commandCode != nullptr ? CursorSource.commandCode(object, PickedCellX, PickedCellY) : 0;
}

/** A test texture: white where both the texel's x and y are odd, opaque black elsewhere. */
u32 DotTexel(u32 row, u32 column)
{
	return (row & 1) != 0 && (column & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u;
}

/** One square of the placement test: a dot texture of @p side drawn over the given screen and texture ranges. */
struct SPlacementSquare
{
	u32 side;
	float x1, x2, y1, y2; ///< added to X1 (the from values) and X2 (the to values)
	float sDivisor;       ///< S1 and S2 are divided by it
	float repeat;         ///< texture coordinates run to S2 / divisor + repeat
};

const SPlacementSquare PlacementSquares[5] = {
	{32, 0.0f, 32.0f, 0.0f, 32.0f, 1.0f, 1.0f},        {32, 100.0f, 132.0f, 100.0f, 132.0f, 1.0f, 1.0f},
	{64, 200.0f, 264.0f, 200.0f, 264.0f, 2.0f, 1.0f},  {64, 400.0f, 528.0f, 200.0f, 328.0f, 2.0f, 2.0f},
	{128, 300.0f, 428.0f, 300.0f, 428.0f, 4.0f, 1.0f},
};
} // namespace

void SetCursorSource(const CCursorSource& source)
{
	CursorSource = source;
}

i32 SetCursorTexture(const char* name)
{
	CTexture* texture = GetTexture(name);
	CTexture* const old = CursorAtlas;
	CursorAtlas = texture;
	if (old != nullptr)
	{
		(void)ReleaseTexture(old);
	}
	return texture != nullptr ? 1 : 0;
}

void DrawCursor(CSharedObject* objectUnderCursor)
{
	const u32 code = CurrentCursorCode(objectUnderCursor);
	float width = ScreenScaleX * 0.1f;
	float height = -0.1f * ScreenScaleY;
	if (GraphCursorSize != 0)
	{
		// The height keeps the driver's sign, as the default size has it: where y points up a positive height would
		// put the image on the other side of its hot spot, upside down.
		width = static_cast<float>(GraphCursorSize);
		height = ScreenScaleY > 0.0f ? -width : width;
	}
	// The cursor stands on the pointer, where the frame picked (the views may have moved the pick point since).
	UpdateMousePosition();
	const float x = PickPoint[0];
	const float y = PickPoint[1];
	DrawCursorImage(x, y, width, height, code & 0xFF, 0);
	for (i32 shift = 8; shift <= 16; shift += 8)
	{
		const u32 image = (code >> shift) & 0xFF;
		if (image != 0)
		{
			DrawCursorImage(x, y, width, height, image, 0);
		}
	}
	if (code > 0xFFFFFF)
	{
		DrawCursorImage(x, y, width, height, code >> 24, 1);
	}
}

i32 CursorAnimationFrame(i32 n, u32 kind, bool once)
{
	if (once && (kind == 0 ? n >= 4 : n > 6))
	{
		return -1;
	}
	if (kind == 0)
	{
		return n & 3;
	}
	static const i32 Steps[6] = {0, 1, 2, 3, 2, 1};
	const i32 step = n % 6;
	return Steps[step < 0 ? step + 6 : step];
}

void DrawCursorImage(float x, float y, float width, float height, u32 image, i32 animated)
{
	if (CursorAtlas == nullptr || CRenderDriver::DrawTriangleFog == nullptr)
	{
		return;
	}
	SelectTexture(CursorAtlas, image, FullDetail);
	const u32 index = CursorAtlas->ImageIndex(image);
	u32 hotX = 0, hotY = 0, kind = 0, period = 1;
	if (index < static_cast<u32>(CursorAtlas->Images.Count()))
	{
		const CTextureImage& record = CursorAtlas->Images[static_cast<i32>(index)];
		hotX = record.ExtraWords[0];
		hotY = record.ExtraWords[1];
		kind = record.ExtraWords[2];
		period = record.ExtraWords[3] != 0 ? record.ExtraWords[3] : 1;
	}
	i32 frame = 0;
	if (animated)
	{
		const u32 clock = CursorSource.animationClock != nullptr ? CursorSource.animationClock() : 0;
		// The period comes from a data file: one beyond the signed range counts as the largest.
		const i32 signedPeriod = period > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<i32>(period);
		frame = CursorAnimationFrame(static_cast<i32>(clock) / signedPeriod, kind, true);
		if (frame < 0)
		{
			return;
		}
	}
	else
	{
		const u32 n = (CursorSource.frameCount != nullptr ? CursorSource.frameCount() : 0) / period;
		frame = CursorAnimationFrame(static_cast<i32>(kind == 0 ? n & 3 : n % 6), kind, false);
	}

	const float ax = static_cast<float>(hotX) * width / 32.0f;
	const float ay = (32.0f - static_cast<float>(hotY)) * height / 32.0f;
	const float x1 = static_cast<float>(static_cast<i32>(x - ax));
	const float x2 = static_cast<float>(static_cast<i32>(x + width - ax));
	const float y1 = static_cast<float>(static_cast<i32>(y + ay));
	const float y2 = static_cast<float>(static_cast<i32>(y - (height - ay)));

	const float t = TexCoordScale;
	const float fx = static_cast<float>(frame & 1);
	const float fy = static_cast<float>((frame >> 1) & 1);
	// The calibrated texel offsets stay inside the frame: the offset that moves a right or bottom edge out by a
	// texel took the neighbouring frame's arrow outline, drawn as a dark line along the cursor's edge.
	const float u1 = std::max(GraphS1 + fx * t / 2.0f, fx * t / 2.0f);
	const float u2 = std::min(GraphS2 + (fx + 1.0f) * t / 2.0f, (fx + 1.0f) * t / 2.0f);
	const float v1 = std::max(GraphS1 + fy * t / 2.0f, fy * t / 2.0f);
	const float v2 = std::min(GraphS2 + (fy + 1.0f) * t / 2.0f, (fy + 1.0f) * t / 2.0f);

	const float colour[3] = {ColorScale, ColorScale, ColorScale};
	const float p1[3] = {x1, y1, CursorDepth};
	const float p2[3] = {x2, y1, CursorDepth};
	const float p3[3] = {x2, y2, CursorDepth};
	const float p4[3] = {x1, y2, CursorDepth};
	CRenderDriver::DrawTriangleFog(p1, colour, u1, v1, 255.0f, p2, colour, u2, v1, 255.0f, p3, colour, u2, v2, 255.0f);
	CRenderDriver::DrawTriangleFog(p1, colour, u1, v1, 255.0f, p3, colour, u2, v2, 255.0f, p4, colour, u1, v2, 255.0f);
}

void DrawPlacementTest()
{
	const float x1 = GraphX1;
	const float x2 = GraphX2;
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::DrawScreenQuad(0.0f, x2 + 100.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFF00u, CursorDepth);
	for (const SPlacementSquare& square : PlacementSquares)
	{
		CTexture* texture = CreatePatternTexture(square.side, DotTexel);
		SelectTexture(texture, 0, FullDetail);
		// Unfiltered, as the calibration measured: the squares show where each texel lands.
		CRenderDriver::SetBilinearFilter(0);
		const float s1 = GraphS1 / square.sDivisor;
		const float s2 = GraphS2 / square.sDivisor + square.repeat;
		CRenderDriver::DrawScreenQuad(x1 + square.x1, x2 + square.x2, x1 + square.y1, x2 + square.y2, s1, s2, s1, s2,
									  0xFFFFFFFFu, CursorDepth);
		CRenderDriver::SetBilinearFilter(1);
		(void)ReleaseTexture(texture);
	}
}
