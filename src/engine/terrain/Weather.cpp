// Rain and snow particles per visible cell of each view, remapped when the view's range moves.
#include "engine/terrain/Weather.h"

#include "engine/effect/EffectDraw.h"
#include "engine/frame/FrameStatistics.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/view/View.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "world/CellGrid.h"

#include <cmath>

namespace
{
constexpr i32 WeatherViews = 3;
CDynArray<CWeatherCell> Records[WeatherViews];
// Maps a cell's position in the view to its record number, so a moving view renumbers cells
// without copying particles.
CDynArray<u32> Index[WeatherViews];
// The new index while a view is remapped; kept between frames so that scrolling allocates nothing.
CDynArray<u32> NewIndex;

struct CArea
{
	i32 x0, y0, x1, y1; // cells x0 <= x < x1, y0 <= y < y1

	// A reversed or unset area has width or height 0, so it counts no cells and contains none.
	[[nodiscard]] i32 Width() const { return x1 > x0 ? x1 - x0 : 0; }
	[[nodiscard]] i32 Height() const { return y1 > y0 ? y1 - y0 : 0; }
	[[nodiscard]] i32 Count() const { return Width() * Height(); }
	[[nodiscard]] bool Contains(i32 x, i32 y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
	// Must match the loops that walk a view with x outside and y inside. In the area (10, 20) to
	// (14, 23) the height is 3, so cell (12, 21) has index 2 * 3 + 1 = 7.
	[[nodiscard]] i32 IndexOf(i32 x, i32 y) const { return (x - x0) * Height() + (y - y0); }
};

constexpr u16 FreeCell = 0xFFFF;

// Only the coordinates are marked. The count and particles stay, so a cell that takes the record
// over starts with the particles it held.
void Free(CWeatherCell& record)
{
	record.x = FreeCell;
	record.y = FreeCell;
}

bool Usable(const CWeatherCell& record, const CArea& before, const CArea& now)
{
	// A record is out of bounds for reuse only when its cell lies in both areas, because that cell
	// keeps its particles.
	return (record.x == FreeCell && record.y == FreeCell) || !before.Contains(record.x, record.y) ||
		   !now.Contains(record.x, record.y);
}

// A fresh draw of the renderer's generator by @p n.
i32 Draw(i32 n)
{
	// @p n must be above 0; DrawPrecipitation checks its height limit before it spawns with it.
	return NextRendererRandom() % n;
}

void Spawn(CWeatherParticle& p, i32 cellX, i32 cellY, i32 heightLimit)
{
	// The limit counts thousandths of a cell, so 12000 gives heights from 0 up to 11.999.
	p.z = static_cast<float>(Draw(heightLimit)) * 0.001f;
	p.y = static_cast<float>(cellY) + static_cast<float>(Draw(64)) / 64.0f;
	p.x = static_cast<float>(cellX) + static_cast<float>(Draw(64)) / 64.0f;
}

// The particle is above the ground of all four corners of the cell under it and inside the vertex range.
bool Survives(const CWeatherParticle& p, const CTerrainRange& range)
{
	// Written as a negated range test so that a NaN coordinate fails too. It must precede the
	// integer conversions and the height lookup, which rely on coordinates inside the range.
	if (!(p.x >= static_cast<float>(range.firstX) && p.x <= static_cast<float>(range.lastX) &&
		  p.y >= static_cast<float>(range.firstY) && p.y <= static_cast<float>(range.lastY)))
	{
		return false;
	}
	const i32 cx = static_cast<i32>(p.x);
	const i32 cy = static_cast<i32>(p.y);
	// Terrain heights are in 1/256 of a cell, so a particle at z = 2 is compared as 512.
	const float ground = p.z * 256.0f;
	for (i32 k = 0; k < 4; ++k)
	{
		// The far corners of a cell on the map's last row or column are clamped to 255 to stay
		// within the height array.
		const i32 x = cx + CellCornerDX[k] < 255 ? cx + CellCornerDX[k] : 255;
		const i32 y = cy + CellCornerDY[k] < 255 ? cy + CellCornerDY[k] : 255;
		if (static_cast<float>(TerrainHeights[y * 256 + x]) > ground)
		{
			return false;
		}
	}
	return true;
}

struct CPrecipitation
{
	// Height change per step in cells, negative for falling, before the frame rate is taken into
	// account.
	float fallStep;
	const float* colour1;
	const float* colour2;
	bool snow;
};

void DrawParticle(const CWeatherParticle& p, float v, float wx, float wy, float streak, const float* head,
				  const float* tail, bool snow)
{
	float h[3];
	ProjectTerrainPoint(h, p.x, p.y, p.z);
	if (!(h[2] > 0.0f && h[2] < 1.0f && h[0] >= 0.0f && h[0] < ScreenWidthF && h[1] >= 0.0f && h[1] < ScreenHeightF))
	{
		return;
	}
	if (!snow)
	{
		float t[3];
		// The tail lies back along the motion. Because v is negative, subtracting it puts the tail
		// above the head.
		ProjectTerrainPoint(t, p.x - wx * streak, p.y - wy * streak, p.z - v * streak);
		const float h2[3] = {h[0] + 1.0f, h[1], h[2]};
		CRenderDriver::DrawTriangleRGBA(h, head, 0.0f, 0.0f, h2, head, 0.0f, 0.0f, t, tail, 0.0f, 0.0f);
		return;
	}
	float up[3];
	ProjectTerrainPoint(up, p.x, p.y, p.z + 0.05f);
	const float dx = std::fabs(up[0] - h[0]);
	const float dy = std::fabs(up[1] - h[1]);
	// Estimates the screen length of 0.05 cell without a square root: the larger side plus half
	// the smaller, so 1 and 4 give 4.5. The clamp keeps flakes between 2 and 6 pixels.
	float n = dx > dy ? dx + dy / 2.0f : dy + dx / 2.0f;
	n = n < 2.0f ? 2.0f : (n > 6.0f ? 6.0f : n);
	const float b[3] = {h[0] + n, h[1], h[2]};
	const float c[3] = {h[0], h[1] + n, h[2]};
	CRenderDriver::DrawTriangleRGBA(h, head, 0.0f, 0.0f, b, tail, 0.0f, 0.0f, c, tail, 0.0f, 0.0f);
}

void DrawPrecipitation(const CPrecipitation& kind)
{
	const i32 view = CurrentView.SelectedView;
	const CLevelMap* level = CurrentLevel;
	const CTerrainRange range = GetTerrainRange();
	if (view < 0 || view >= WeatherViews || level == nullptr || !range.valid)
	{
		return;
	}
	// Remapping has to come first: the loop below needs an index with one entry per cell of the
	// current range.
	UpdateWeatherCells();
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::SetBlendAlpha();
	// A frame rate of 0 (not measured yet, or a stalled clock) would divide every step by zero.
	const float k = FramesPerSecond > 0.0f ? FramesPerSecond * 0.05f : 1.0f;
	// At 20 frames a second k is 1; at 60 it is 3 and each step is a third as long, so the speed
	// per second stays the same.
	const float wx = static_cast<float>(level->wind[0]) * 0.025f / k;
	const float wy = static_cast<float>(level->wind[1]) * 0.025f / k;
	const float f = kind.fallStep / k;
	// Grows with k as the steps shrink, which keeps the drawn streak length independent of the
	// frame rate.
	const float streak = RainStreakFactor * k;
	float head[4];
	float tail[4];
	for (i32 c = 0; c < 3; ++c)
	{
		head[c] = (kind.colour1[c] < 1.0f ? kind.colour1[c] : 1.0f) * ColorScale;
		tail[c] = kind.colour2[c] * ColorScale;
	}
	head[3] = kind.colour1[3] * ColorScale / 255.0f;
	tail[3] = kind.colour2[3] * ColorScale / 255.0f;
	float ex = 0.0f, ey = 0.0f, ez = 0.0f;
	GetEyePosition(ex, ey, ez);
	// An eye less than 0.001 cell high (or not a number) gives no height to spawn in: nothing spawns then.
	const float limit = ez * 1000.0f;
	// The value is capped before the conversion, since a float too large for an i32 cannot be
	// converted validly. An eye at 12.5 cells gives 12500.
	const i32 heightLimit = limit >= 1.0f ? (limit < 2.0e9f ? static_cast<i32>(limit) : 2000000000) : 0;
	CDynArray<CWeatherCell>& records = Records[view];
	const CDynArray<u32>& index = Index[view];
	i32 n = 0;
	for (i32 x = range.firstX; x < range.lastX; ++x)
	{
		for (i32 y = range.firstY; y < range.lastY; ++y, ++n)
		{
			CWeatherCell& record = records[static_cast<i32>(index[n])];
			// Scales an intensity of 0..255 to 0..15 particles, rounding down: 128 gives 1920 /
			// 255 = 7.
			const u32 target = static_cast<u32>(PrecipitationMarks[BlockIndexOfCell(x, y)]) * 15u / 255u;
			// At most one particle is added per cell and frame, so precipitation builds up
			// gradually.
			if (TerrainAnimate == 1 && record.count < target && heightLimit > 0)
			{
				Spawn(record.particles[record.count++], x, y, heightLimit);
			}
			for (u32 i = 0; i < record.count; ++i)
			{
				CWeatherParticle& p = record.particles[i];
				// Eight speeds keep particles from falling in step, from 1.0 times the base for i
				// = 0 to 1.56 times for i = 7.
				const float v = (1.0f + 0.08f * static_cast<float>(i % 8)) * f;
				if (TerrainAnimate == 1)
				{
					p.x += wx;
					p.y += wy;
					p.z += v;
					if (!Survives(p, range))
					{
						// Surplus particles go only when they land or leave the range, so fading
						// weather thins out instead of vanishing at once.
						if (record.count > target)
						{
							// The last particle takes this place; it is not moved again in this frame.
							p = record.particles[--record.count];
							continue;
						}
						// A replacement starts in the record's own cell, below 32 cells high,
						// whatever the eye's height.
						Spawn(p, record.x, record.y, 32000);
					}
				}
				DrawParticle(p, v, wx, wy, streak, head, tail, kind.snow);
			}
		}
	}
	CRenderDriver::SetBlendNone();
}
} // namespace

const CDynArray<CWeatherCell>* GetWeatherCells(i32 view)
{
	return view >= 0 && view < WeatherViews ? &Records[view] : nullptr;
}

const CDynArray<u32>* GetWeatherIndex(i32 view)
{
	return view >= 0 && view < WeatherViews ? &Index[view] : nullptr;
}

void UpdateWeatherCells()
{
	const i32 view = CurrentView.SelectedView;
	const CTerrainRange range = GetTerrainRange();
	if (view < 0 || view >= WeatherViews || view >= Views.count || !range.valid)
	{
		return;
	}
	i32* area = Views[view].WeatherArea;
	// The old area must be copied before the view's record is overwritten, as the old index can
	// only be read through it.
	const CArea before = {area[0], area[1], area[2], area[3]};
	const CArea now = {range.firstX, range.firstY, range.lastX, range.lastY};
	area[0] = now.x0;
	area[1] = now.y0;
	area[2] = now.x1;
	area[3] = now.y1;
	for (i32 k = 0; k < 4; ++k)
	{
		CurrentView.CurrentViewRecord.WeatherArea[k] = area[k];
	}
	CDynArray<CWeatherCell>& records = Records[view];
	CDynArray<u32>& index = Index[view];
	const i32 count = now.Count();
	// The arrays only grow; new records are free. The old index must still describe the old area.
	if (index.count != before.Count())
	{
		Index[view].SetSize(0, -1, 1);
		for (i32 i = 0; i < records.count; ++i)
		{
			Free(records[i]);
		}
	}
	if (count > records.count)
	{
		const i32 old = records.count;
		records.SetSize(count, -1, 1);
		for (i32 i = old; i < count; ++i)
		{
			records[i].count = 0;
			Free(records[i]);
		}
	}
	const CArea previous = index.count == before.Count() ? before : CArea{0, 0, 0, 0};
	// The range has not moved, so the existing index still holds and the remap is skipped.
	if (previous.x0 == now.x0 && previous.y0 == now.y0 && previous.x1 == now.x1 && previous.y1 == now.y1 &&
		index.count == count)
	{
		return;
	}
	NewIndex.SetSize(count > NewIndex.count ? count : NewIndex.count, -1, 1);
	i32 position = 0;
	i32 n = 0;
	for (i32 x = now.x0; x < now.x1; ++x)
	{
		for (i32 y = now.y0; y < now.y1; ++y, ++n)
		{
			// When x moves from 10..13 to 11..14, columns 11 to 13 keep their records and column
			// 14 takes over those of column 10.
			if (previous.Contains(x, y))
			{
				NewIndex[n] = index[previous.IndexOf(x, y)];
				continue;
			}
			// The search only moves forward, so one pass over the records serves all new cells and
			// none is handed out twice.
			while (position < records.count && !Usable(records[position], previous, now))
			{
				++position;
			}
			if (position == records.count)
			{
				// Cannot happen while every record outside the kept cells is usable; a fresh one keeps it safe.
				records.SetSize(records.count + 1, -1, 1);
				records[position].count = 0;
			}
			CWeatherCell& record = records[position];
			record.x = static_cast<u16>(x);
			record.y = static_cast<u16>(y);
			NewIndex[n] = static_cast<u32>(position++);
		}
	}
	// Records left over from cells now out of view are freed; otherwise one would look taken again
	// once its old cell came back into view under another record.
	for (i32 i = position; i < records.count; ++i)
	{
		if (!now.Contains(records[i].x, records[i].y))
		{
			Free(records[i]);
		}
	}
	index.SetSize(count, -1, 1);
	for (i32 i = 0; i < count; ++i)
	{
		index[i] = NewIndex[i];
	}
}

void DrawRain()
{
	const CLevelMap* level = CurrentLevel;
	if (TerrainLoaded == 0 || IsRenderOptionOn(RenderOptionRain) == 0 || level == nullptr || level->IsRaining() == 0)
	{
		return;
	}
	// At k = 1, 20 steps of -0.3 make a base fall of 6 cells a second.
	DrawPrecipitation({-0.3f, DayLight.RainColor1, DayLight.RainColor2, false});
}

void DrawSnow()
{
	const CLevelMap* level = CurrentLevel;
	if (TerrainLoaded == 0 || IsRenderOptionOn(RenderOptionSnow) == 0 || level == nullptr || level->IsSnowing() == 0)
	{
		return;
	}
	// Snow falls at a sixth of the rain's speed, 1 cell a second at base.
	DrawPrecipitation({-0.05f, DayLight.SnowColor1, DayLight.SnowColor2, true});
}

void ReleaseWeatherCells()
{
	// The views keep their stored areas; the next update finds the empty index does not match and
	// builds it anew.
	for (i32 v = 0; v < WeatherViews; ++v)
	{
		Records[v].SetSize(0, -1, 1);
		Index[v].SetSize(0, -1, 1);
	}
	NewIndex.SetSize(0, -1, 1);
}
