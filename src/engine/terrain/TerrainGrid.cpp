#include "engine/terrain/TerrainGrid.h"

u32 VisibleRange[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
u8 CellVisibility[256 * 256] = {};
CTerrainVertexArray TerrainVertices;
CDynArray<CTerrainColor> TerrainColor;
CDynArray<CProjectedCorner> ProjectedCorners;
CTerrainGridView TerrainGridView = {0, -1, 0, -1, 0, &TerrainVertices};

i32 TerrainPicking = 0;
float TerrainPickDepth = 1000.0f;
i32 PickedCellX = -1;
i32 PickedCellY = -1;
i32 PickedCellLevel = -1;

CTexture* TerrainTileTexture = nullptr;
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
} // namespace

void SetVisibleRange(u32 firstX, u32 lastX, u32 firstY, u32 lastY)
{
	VisibleRange[eRangeFirstX] = firstX;
	VisibleRange[eRangeLastX] = lastX;
	VisibleRange[eRangeFirstY] = firstY;
	VisibleRange[eRangeLastY] = lastY;
	const i32 width = static_cast<i32>(lastX) - static_cast<i32>(firstX) + 1;
	const i32 height = static_cast<i32>(lastY) - static_cast<i32>(firstY) + 1;
	const i32 count = lastX < firstX || lastY < firstY || firstX > 255 || lastX > 255 || firstY > 255 || lastY > 255
						  ? 0
						  : width * height;
	TerrainVertices.SetSize(count, -1, 1);
	TerrainColor.SetSize(count, -1, 1);
	ProjectedCorners.SetSize(count, -1, 1);
	TerrainGridView.FirstX = static_cast<i32>(firstX);
	TerrainGridView.LastX = static_cast<i32>(lastX);
	TerrainGridView.FirstY = static_cast<i32>(firstY);
	TerrainGridView.LastY = static_cast<i32>(lastY);
	TerrainGridView.Width = width;
	TerrainGridView.Vertices = &TerrainVertices;
}

void BeginTerrainPicking()
{
	TerrainPickDepth = 1000.0f;
	PickedCellX = -1;
	PickedCellY = -1;
	PickedCellLevel = -1;
	TerrainPicking = 1;
}

void EndTerrainPicking()
{
	TerrainPicking = 0;
}

void EnableRenderOption(i32 number)
{
	if (IsOption(number))
	{
		RenderOptions |= 1u << number;
	}
}

void DisableRenderOption(i32 number)
{
	if (IsOption(number))
	{
		RenderOptions &= ~(1u << number);
	}
}

i32 IsRenderOptionOn(i32 number)
{
	return IsOption(number) && (RenderOptions & (1u << number)) != 0 ? 1 : 0;
}
