#include "world/CellLine.h"

#include <cstdlib>

i32 OctagonalLength(i32 dx, i32 dy)
{
	i32 ax = std::abs(dx);
	i32 ay = std::abs(dy);
	return ax > ay ? ax + ay / 2 : ay + ax / 2;
}

i32 OctagonalLength3(i32 dx, i32 dy, i32 dz)
{
	i32 a = std::abs(dx);
	i32 b = std::abs(dy);
	i32 c = std::abs(dz);
	// Sort so that a >= b >= c.
	if (a < b)
	{
		i32 t = a;
		a = b;
		b = t;
	}
	if (b < c)
	{
		i32 t = b;
		b = c;
		c = t;
	}
	if (a < b)
	{
		i32 t = a;
		a = b;
		b = t;
	}
	return a + b / 2 + c / 4;
}

i32 IsValidSlotIndex(i32 index)
{
	return index >= 0 && index <= 3 ? 1 : 0;
}

namespace
{
/** The walk shared by the three line forms: start, step, step count and the visited cell. */
struct CLineWalk
{
	u16 px = 0, py = 0;       // current fixed-point position
	i32 stepX = 0, stepY = 0; // fixed-point step
	i32 stepsLeft = 0;
	u16 lastX = 0, lastY = 0; // last visited cell
	u16 targetX = 0, targetY = 0;
	bool first = true;
	bool finished = false;

	/** @p unit is the step length in octagonal fixed-point units: 128 (half a cell) or 64 (a quarter). */
	CLineWalk(CCellPoint from, CCellPoint to, i32 unit)
	{
		const u16 fx = static_cast<u16>(from.x * 256 + 128);
		const u16 fy = static_cast<u16>(from.y * 256 + 128);
		const u16 tx = static_cast<u16>(to.x * 256 + 128);
		const u16 ty = static_cast<u16>(to.y * 256 + 128);
		const i32 dx = static_cast<i32>(tx) - static_cast<i32>(fx);
		const i32 dy = static_cast<i32>(ty) - static_cast<i32>(fy);
		const i32 length = OctagonalLength(dx, dy);
		if (length > 0)
		{
			stepX = dx * unit / length;
			stepY = dy * unit / length;
		}
		stepsLeft = length / unit + (length % unit != 0 ? 1 : 0);
		px = fx;
		py = fy;
		lastX = static_cast<u16>(fx >> 8);
		lastY = static_cast<u16>(fy >> 8);
		targetX = static_cast<u16>(tx >> 8);
		targetY = static_cast<u16>(ty >> 8);
	}

	/**
	 * Starts the next step: answers false when the walk has ended before it; otherwise the step's cell is
	 * (px >> 8, py >> 8).
	 */
	bool Begin()
	{
		if (finished)
		{
			return false;
		}
		if (stepsLeft == 0)
		{
			if (lastX == targetX && lastY == targetY && !first)
			{
				finished = true;
				return false;
			}
			finished = true; // this step is the last
		}
		else
		{
			--stepsLeft;
		}
		return true;
	}

	u16 CellX() const { return static_cast<u16>(px >> 8); }
	u16 CellY() const { return static_cast<u16>(py >> 8); }

	void Advance()
	{
		px = static_cast<u16>(px + stepX);
		py = static_cast<u16>(py + stepY);
	}

	bool XMajor() const { return std::abs(stepX) > std::abs(stepY); }

	/** The corner cell of a diagonal move: the last visited cell moved by one along the major axis, the line's way. */
	void Corner(u16& cx, u16& cy) const
	{
		cx = lastX;
		cy = lastY;
		if (XMajor())
		{
			cx = static_cast<u16>(stepX > 0 ? lastX + 1 : lastX - 1);
		}
		else
		{
			cy = static_cast<u16>(stepY > 0 ? lastY + 1 : lastY - 1);
		}
	}
};

void Append(CPointArray* out, u16 x, u16 y)
{
	out->SetSize(out->count + 1, -1, 1);
	CMapPoint& point = out->items[out->count - 1];
	point.x = x;
	point.y = y;
	point.z = 0;
}

i32 Distance(u16 a, u16 b)
{
	return std::abs(static_cast<i32>(a) - static_cast<i32>(b));
}
} // namespace

void TraceCellLine(CCellPoint from, CCellPoint to, i32 mode, CPointArray* out)
{
	out->SetSize(0, -1, 0);
	CLineWalk walk(from, to, 128);
	while (walk.Begin())
	{
		const u16 x = walk.CellX();
		const u16 y = walk.CellY();
		if (x != walk.lastX || y != walk.lastY || walk.first)
		{
			const bool diagonal = x != walk.lastX && y != walk.lastY;
			u16 cornerX = 0, cornerY = 0;
			if (diagonal)
			{
				walk.Corner(cornerX, cornerY);
			}
			if (mode == eCellLineThin)
			{
				if (diagonal)
				{
					Append(out, cornerX, cornerY);
				}
				Append(out, x, y);
			}
			else
			{
				if (out->count == 0 || out->items[out->count - 1].x != x || out->items[out->count - 1].y != y)
				{
					Append(out, x, y);
				}
				if (diagonal)
				{
					Append(out, cornerX, cornerY);
				}
				if (walk.XMajor())
				{
					Append(out, x, static_cast<u16>(walk.stepY > 0 ? y + 1 : y - 1));
				}
				else
				{
					Append(out, static_cast<u16>(walk.stepX > 0 ? x + 1 : x - 1), y);
				}
			}
			walk.lastX = x;
			walk.lastY = y;
			walk.first = false;
		}
		walk.Advance();
	}
	if (mode != eCellLineThin && out->count >= 3)
	{
		const CMapPoint& last = out->items[out->count - 1];
		const CMapPoint& one = out->items[out->count - 2];
		const CMapPoint& two = out->items[out->count - 3];
		const bool nearOne = Distance(last.x, one.x) <= 1 && Distance(last.y, one.y) <= 1;
		const bool nearTwo = Distance(last.x, two.x) <= 1 && Distance(last.y, two.y) <= 1;
		if (!nearOne || !nearTwo)
		{
			out->SetSize(out->count - 1, -1, 0);
		}
	}
}

void TraceCellLineSimple(CPointArray* out, CCellPoint from, CCellPoint to)
{
	out->SetSize(0, -1, 0);
	CLineWalk walk(from, to, 64);
	while (walk.Begin())
	{
		const u16 x = walk.CellX();
		const u16 y = walk.CellY();
		if (x != walk.lastX || y != walk.lastY || walk.first)
		{
			Append(out, x, y);
			walk.lastX = x;
			walk.lastY = y;
			walk.first = false;
		}
		walk.Advance();
	}
}
