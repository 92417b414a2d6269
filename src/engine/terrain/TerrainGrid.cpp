/*
 * Keeps the state that the terrain passes share: the visible vertex range with its per-vertex
 * arrays, the render options, the picking result and the held textures. SetVisibleRange stores a
 * range and sizes the arrays to it; GetTerrainRange later reads that range back and marks it valid
 * only if the array sizes still agree. ComputeMergeFlags relies on this check and needs the
 * vertices' light and shade filled in first. SetTerrainTextures and ReleaseTerrainTextures replace
 * textures through one helper, so each slot gives up its old reference exactly once.
 */
#include "engine/terrain/TerrainGrid.h"

#include "base/Console.h"
#include "engine/frame/FogMode.h"
#include "engine/light/DayLight.h"
#include "engine/texture/Texture.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"

#include <cstring>

CDynArray<CTerrainColor> TerrainColor;
CDynArray<CProjectedCorner> ProjectedCorners;
CDynArray<CWaterColor> WaterColors;
CDynArray<CTerrainColor> LavaColors;

i32 GraphFogSmooth = 10;
i32 GraphWeb = 0;
i32 GraphCloudShadows = 1;
float TerrainDetail = 50.0f;
float MaxTerrainViewDistance = 266.0f;
i32 MapInnerBounds[4] = {};
i32 TerrainLoaded = 0;
float WaterTint[3] = {1.0f, 1.0f, 1.0f};
float WaterAlpha = 0.0f;
float WaterSurfaceColor[4] = {};
float RainStreakFactor = 4.0f;
i32 (*ArrowsShortcutHeld)() = nullptr;

i32 TerrainPicking = 0;
float TerrainPickDepth = 1000.0f;
i32 PickedCellX = -1;
i32 PickedCellY = -1;
i32 PickedCellLevel = -1;

CTexture* TerrainTileTexture = nullptr;
CTexture* WaterTexture = nullptr;
CTexture* LavaTexture = nullptr;
CTexture* TunnelWallTexture = nullptr;
CTexture* TunnelFloorTexture = nullptr;
CTexture* TunnelForbiddenTexture = nullptr;
CTexture* TunnelAllowedTexture = nullptr;
CTexture* TerrainKindsTexture = nullptr;
CTexture* ArrowsTexture = nullptr;
CTexture* SymbolTexture = nullptr;
CTexture* ResourceTexture = nullptr;
u32 SymbolFrameTable[63] = {};

namespace
{
// Options 0, 1, 2, 5, 7, 8, 9 and 12 start on; 3 and 4 are no options.
u32 RenderOptions = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 12);

bool IsOption(i32 number)
{
	return number >= 0 && number <= 13 && number != 3 && number != 4;
}

/** Replaces a held texture by @p texture (already counted or null), releasing the old one. */
void HoldTerrainTexture(CTexture*& slot, CTexture* texture)
{
	// The new texture is stored before the old one is released. When both are the same texture,
	// the reference counted for the new one keeps it alive through the release.
	CTexture* const old = slot;
	slot = texture;
	if (old != nullptr)
	{
		ReleaseTexture(old);
	}
}

// The first four floats of two terrain vertices (added light and shade) are equal, NaN counting as equal.
bool Equal(float a, float b)
{
	// Only NaN differs from itself, so the second half is true when both values are NaN.
	return a == b || (a != a && b != b);
}

bool VerticesEqual(const CTerrainVertex& a, const CTerrainVertex& b)
{
	return Equal(a.AddedLight[0], b.AddedLight[0]) && Equal(a.AddedLight[1], b.AddedLight[1]) &&
		   Equal(a.AddedLight[2], b.AddedLight[2]) && Equal(a.Shade, b.Shade);
}
} // namespace

void SetVisibleRange(u32 firstX, u32 lastX, u32 firstY, u32 lastY)
{
	VisibleRange[eRangeFirstX] = firstX;
	VisibleRange[eRangeLastX] = lastX;
	VisibleRange[eRangeFirstY] = firstY;
	VisibleRange[eRangeLastY] = lastY;
	// Columns 10..19 and rows 5..8 give 10 x 4 = 40 vertices. An unset range of four 0xFFFFFFFF
	// values would compute as 1 x 1, which is why the count also tests the limits and falls to 0.
	const i32 width = static_cast<i32>(lastX) - static_cast<i32>(firstX) + 1;
	const i32 height = static_cast<i32>(lastY) - static_cast<i32>(firstY) + 1;
	const i32 count = lastX < firstX || lastY < firstY || firstX > 255 || lastX > 255 || firstY > 255 || lastY > 255
						  ? 0
						  : width * height;
	// These arrays are indexed alike, one element per vertex of the range, so they must change
	// size together.
	TerrainVertices.SetSize(count, -1, 1);
	TerrainColor.SetSize(count, -1, 1);
	ProjectedCorners.SetSize(count, -1, 1);
	WaterColors.SetSize(count, -1, 1);
	TerrainGridView.FirstX = static_cast<i32>(firstX);
	TerrainGridView.LastX = static_cast<i32>(lastX);
	TerrainGridView.FirstY = static_cast<i32>(firstY);
	TerrainGridView.LastY = static_cast<i32>(lastY);
	TerrainGridView.Width = width;
	TerrainGridView.Vertices = &TerrainVertices;
}

void BeginTerrainPicking()
{
	// Only a hit whose three corner depths sum to less than the best so far is taken, so this
	// start value is also the farthest reach of picking. A cell of -1 means that nothing was hit.
	TerrainPickDepth = 1000.0f;
	PickedCellX = -1;
	PickedCellY = -1;
	PickedCellLevel = -1;
	TerrainPicking = 1;
}

void EndTerrainPicking()
{
	// The picked cell and its depth stay readable until the next BeginTerrainPicking.
	TerrainPicking = 0;
}

namespace
{
void SetRenderOption(i32 number, bool on)
{
	// The arrows option lives in the console variable rather than in the bit mask, so it has to be
	// handled before the number is checked against the mask's options.
	if (number == RenderOptionArrows)
	{
		GraphWeb = on ? 1 : 0;
		return;
	}
	if (!IsOption(number))
	{
		return;
	}
	// The earlier mask is kept so that setting an option to the state it already has does not
	// unload the textures.
	const u32 before = RenderOptions;
	RenderOptions = on ? RenderOptions | (1u << number) : RenderOptions & ~(1u << number);
	// The terrain's textures are asked for at another detail: every image goes to the card again.
	if (number == RenderOptionTerrainDetail && RenderOptions != before)
	{
		UnloadAllTextures();
	}
}
} // namespace

void EnableRenderOption(i32 number)
{
	SetRenderOption(number, true);
}

void DisableRenderOption(i32 number)
{
	SetRenderOption(number, false);
}

i32 IsRenderOptionOn(i32 number)
{
	if (number == RenderOptionArrows)
	{
		return GraphWeb != 0 ? 1 : 0;
	}
	// IsOption comes first because shifting by a negative number or by 32 and more is undefined.
	return IsOption(number) && (RenderOptions & (1u << number)) != 0 ? 1 : 0;
}

CTerrainRange GetTerrainRange()
{
	CTerrainRange range = {};
	const u32 fx = VisibleRange[eRangeFirstX];
	const u32 lx = VisibleRange[eRangeLastX];
	const u32 fy = VisibleRange[eRangeFirstY];
	const u32 ly = VisibleRange[eRangeLastY];
	// The comparisons are unsigned, so the unset value 0xFFFFFFFF fails the limit of 255. The
	// early return hands back the zeroed range, which callers must recognise by its valid member.
	if (fx > 255 || lx > 255 || fy > 255 || ly > 255 || lx < fx || ly < fy)
	{
		return range;
	}
	range.firstX = static_cast<i32>(fx);
	range.lastX = static_cast<i32>(lx);
	range.firstY = static_cast<i32>(fy);
	range.lastY = static_cast<i32>(ly);
	range.width = range.lastX - range.firstX + 1;
	const i32 count = range.width * (range.lastY - range.firstY + 1);
	// Every per-vertex array must hold the range, or the grid of this view was not prepared.
	range.valid = TerrainVertices.count == count && TerrainColor.count == count && ProjectedCorners.count == count;
	return range;
}

void ComputeMergeFlags()
{
	const CTerrainRange range = GetTerrainRange();
	if (!range.valid)
	{
		return;
	}
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			CTerrainVertex& v = TerrainVertices[range.Index(x, y)];
			const bool lastColumn = x == range.lastX;
			const bool lastRow = y == range.lastY;
			if (lastColumn || lastRow)
			{
				// These vertices have no neighbour inside the range on at least one side, so they
				// are settled without reading past the arrays. In a range of x 10..12 and y 5..6,
				// vertex (12, 5) gets 1, (11, 6) gets 2 and (12, 6) gets 3.
				v.MergeFlags = lastColumn && lastRow ? 3 : (lastRow ? 2 : 1);
				continue;
			}
			const CTerrainVertex& right = TerrainVertices[range.Index(x + 1, y)];
			const CTerrainVertex& down = TerrainVertices[range.Index(x, y + 1)];
			const CTerrainVertex& downRight = TerrainVertices[range.Index(x + 1, y + 1)];
			const bool topPair = VerticesEqual(v, right);
			const bool bottomPair = VerticesEqual(down, downRight);
			const bool leftPair = VerticesEqual(v, down);
			const bool rightPair = VerticesEqual(right, downRight);
			// Equality of all four corners is tested first, since such a cell would also pass both
			// tests below. Flag 1 means that light and shade do not change along x, flag 2 that
			// they do not change along y, and 3 combines both. Shades of 1, 1 above 0.5, 0.5 with
			// equal added light give 1.
			if (topPair && leftPair && VerticesEqual(v, downRight))
			{
				v.MergeFlags = 3;
			}
			else if (topPair && bottomPair)
			{
				v.MergeFlags = 1;
			}
			else if (leftPair && rightPair)
			{
				v.MergeFlags = 2;
			}
			else
			{
				v.MergeFlags = 0;
			}
		}
	}
}

i32 TerrainArrowsOn()
{
	// The shortcut hook is optional and null until it is set, so it is tested before the call.
	return (ArrowsShortcutHeld != nullptr && ArrowsShortcutHeld() != 0) || GraphWeb != 0 ? 1 : 0;
}

u32 TerrainTextureDetail()
{
	// Switching the option on lowers the detail by one step from FullDetail.
	return IsRenderOptionOn(RenderOptionTerrainDetail) != 0 ? FullDetail - 1 : FullDetail;
}

i32 ResetTerrainRenderer()
{
	// An unset range empties the per-vertex arrays, and GetTerrainRange stays invalid until a real
	// range is set.
	SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
	WaterTint[0] = WaterTint[1] = WaterTint[2] = 1.0f;
	// No driver runs yet at program start: this is 0, and the water's opacity comes from its texture.
	WaterAlpha = ColorScale;
	TunnelLightColor[0] = TunnelLightColor[1] = TunnelLightColor[2] = 0.3f;
	RainStreakFactor = 4.0f;
	const float rain1[4] = {0.5f, 0.5f, 0.5f, 1.0f};
	std::memcpy(DayLight.RainColor1, rain1, sizeof(rain1));
	std::memset(DayLight.RainColor2, 0, sizeof(DayLight.RainColor2));
	return 1;
}

i32 SetTerrainTextures(const char* tileTextureName)
{
	// A null name is passed on as an empty string, so GetTexture does not receive a null pointer.
	HoldTerrainTexture(TerrainTileTexture, GetTexture(tileTextureName != nullptr ? tileTextureName : ""));
	std::memset(SymbolFrameTable, 0, sizeof(SymbolFrameTable));
	TerrainLoaded = 1;
	HoldTerrainTexture(WaterTexture, GetTexture("Terrains\\Water.tex"));
	HoldTerrainTexture(LavaTexture, GetTexture("Terrains\\Lava.tex"));
	HoldTerrainTexture(TunnelWallTexture, GetTexture("Textures\\TunnelWall.tex"));
	HoldTerrainTexture(TunnelFloorTexture, GetTexture("Textures\\TunnelFloor.tex"));
	HoldTerrainTexture(TunnelForbiddenTexture, GetTexture("Textures\\TunnelForbidden.tex"));
	HoldTerrainTexture(TunnelAllowedTexture, GetTexture("Textures\\TunnelAllowed.tex"));
	HoldTerrainTexture(SymbolTexture, GetTexture("Textures\\Symbolic.tex"));
	// The driver is asked here, so it must already be running for mode 2 to be chosen; without the
	// query function the mode is 1.
	FogMode = CRenderDriver::HasFogCoordinates != nullptr && CRenderDriver::HasFogCoordinates() != 0 ? 2 : 1;
	return 1;
}

i32 ReleaseTerrainTextures()
{
	// The range is unset before the textures go, so code that checks GetTerrainRange finds nothing
	// to draw.
	SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
	// The list also covers the arrows, terrain kinds and resource textures, which
	// SetTerrainTextures does not load. A slot that is already null is passed over, so a second
	// call releases nothing twice.
	CTexture** const held[] = {&TerrainTileTexture,     &WaterTexture,         &LavaTexture,       &ArrowsTexture,
							   &TerrainKindsTexture,    &ResourceTexture,      &TunnelWallTexture, &TunnelFloorTexture,
							   &TunnelForbiddenTexture, &TunnelAllowedTexture, &SymbolTexture};
	for (CTexture** slot : held)
	{
		HoldTerrainTexture(*slot, nullptr);
	}
	TerrainLoaded = 0;
	return 1;
}

void RegisterTerrainConsoleVariables()
{
	CConsole* console = GetConsole();
	if (console == nullptr)
	{
		return;
	}
	// Each result is dropped, so a refused variable does not keep the following ones from being
	// registered.
	CConsoleCommand entry;
	(void)console->RegisterConsoleCommand(
		entry.InitIntVariable("Graph.Fog.Smooth", &GraphFogSmooth).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(10)));
	(void)console->RegisterConsoleCommand(
		entry.InitIntVariable("Graph.Web", &GraphWeb).SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("Graph.Cloud.Shadows", &GraphCloudShadows)
											  .SetRange(MakeConsoleLimit(0), MakeConsoleLimit(1)));
}
