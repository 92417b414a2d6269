// The x87-style vertex transform: four passes over the vertices of one block, intermediate values in double
// precision (standing in for the x87 registers), one record writer per back end.
#include "render/TerrainGridView.h"
#include "render/TransformCommon.h"

#include <cmath>

namespace
{
/** Largest cell coordinate the sample rounds; positions beyond it sample the grid's last record anyway. */
constexpr double MaxCellCoordinate = 1 << 20;

/** A world coordinate kept where the index arithmetic and the rounding hold; NaN becomes 0. */
template <class Real>
Real ClampCoordinate(Real value)
{
	if (!(value == value))
	{
		return Real(0);
	}
	if (value > Real(MaxCellCoordinate))
	{
		return Real(MaxCellCoordinate);
	}
	if (value < Real(-MaxCellCoordinate))
	{
		return Real(-MaxCellCoordinate);
	}
	return value;
}
} // namespace

template <class Real>
CGridSample<Real> SampleLightGrid(const CTransformInputs& in, Real X, Real Y)
{
	CGridSample<Real> s{};
	const i32 count = in.GridCount;
	if (count <= 0 || !in.Grid)
	{
		// No grid has been prepared (no view drawn yet): no added light, full shade, no fog.
		s.Shade = Real(in.ColorScale);
		s.Fog = Real(255);
		return s;
	}
	X = ClampCoordinate(X);
	Y = ClampCoordinate(Y);
	const Real cxr = RoundToEven(X - Real(0.5));
	const Real cyr = RoundToEven(Y - Real(0.5));
	const Real fx = X - cxr;
	const Real fy = Y - cyr;
	const i64 cx = i64(cxr);
	const i64 cy = i64(cyr);
	i64 index = (cy - in.GridFirstRow) * i64(in.GridWidth) + (cx - in.GridFirstColumn);
	if (index >= count)
	{
		index = count - 1;
	}
	if (index < 0)
	{
		index = 0;
	}
	// The merge flags keep the neighbours inside a well-formed grid; the clamp keeps a stale grid in bounds too.
	const auto at = [&](i64 k) -> const CTerrainVertex& { return in.Grid[k < count ? k : count - 1]; };
	const CTerrainVertex& r0 = at(index);
	const auto take = [&](const CTerrainVertex& a, Real wa)
	{
		s.Light[0] += Real(a.AddedLight[0]) * wa;
		s.Light[1] += Real(a.AddedLight[1]) * wa;
		s.Light[2] += Real(a.AddedLight[2]) * wa;
		s.Shade += Real(a.Shade) * wa;
		s.Fog += Real(a.Fog) * wa;
	};
	switch (r0.MergeFlags & 3)
	{
	case 3:
		take(r0, Real(1));
		break;
	case 1:
		take(r0, Real(1) - fy);
		take(at(index + in.GridWidth), fy);
		break;
	case 2:
		take(r0, Real(1) - fx);
		take(at(index + 1), fx);
		break;
	default:
		take(r0, (Real(1) - fx) * (Real(1) - fy));
		take(at(index + 1), fx * (Real(1) - fy));
		take(at(index + in.GridWidth), (Real(1) - fx) * fy);
		take(at(index + in.GridWidth + 1), fx * fy);
		break;
	}
	return s;
}

template CGridSample<double> SampleLightGrid<double>(const CTransformInputs&, double, double);
template CGridSample<float> SampleLightGrid<float>(const CTransformInputs&, float, float);

float LiquidHeightAtOrigin(const CTransformInputs& in)
{
	// Row and column of the origin, rounded and clamped to the map: an origin at or beyond 255.5 would otherwise
	// read past the last row of the water map.
	const auto cell = [](float value) -> i32
	{
		const float rounded = std::nearbyint(value);
		if (!(rounded >= 0.0f))
		{
			return 0;
		}
		return rounded > 255.0f ? 255 : i32(rounded);
	};
	const i32 column = cell(in.M[3][0]);
	const i32 row = cell(in.M[3][1]);
	const u16 word = in.WaterLevels ? in.WaterLevels[row * 256 + column] : 0;
	return float(double(word & 0x1FFF) / 256.0 - double(in.M[3][2]));
}

template <class Layout>
i32 TransformBlockX87(const CTransformInputs& in)
{
	using Record = typename Layout::Record;
	Record* out = static_cast<Record*>(in.Output);
	const i32 count = in.VertexCount;
	if (count <= 0 || !out || !in.Block)
	{
		return 0;
	}
	const CVertexBlock& block = *in.Block;

	const double m00 = in.M[0][0], m01 = in.M[0][1], m02 = in.M[0][2];
	const double m10 = in.M[1][0], m11 = in.M[1][1], m12 = in.M[1][2];
	const double m20 = in.M[2][0], m21 = in.M[2][1], m22 = in.M[2][2];
	const double m30 = in.M[3][0], m31 = in.M[3][1], m32 = in.M[3][2];
	const double v00 = in.V[0][0], v01 = in.V[0][1], v02 = in.V[0][2];
	const double v10 = in.V[1][0], v11 = in.V[1][1], v12 = in.V[1][2];
	const double v21 = in.V[2][1], v22 = in.V[2][2];
	const double v30 = in.V[3][0], v31 = in.V[3][1], v32 = in.V[3][2];
	const double depthScale = in.DepthScale, centerX = in.CenterX, centerY = in.CenterY;

	CPickRectangle pick;
	for (i32 i = 0; i < count; ++i)
	{
		const CVertexGroup& g = block.GroupOf(i);
		const i32 lane = i & 3;
		const u16 share = g.PositionShare[lane];
		if (share != NoShare && share < i)
		{
			out[i] = out[share];
			continue;
		}
		const double x = g.x[lane], y = g.y[lane], z = g.z[lane];
		const double X = x * m00 + y * m10 + z * m20 + m30;
		const double Y = x * m01 + y * m11 + z * m21 + m31;
		const double Z = x * m02 + y * m12 + z * m22 + m32;
		const double W = X * v02 + Y * v12 + Z * v22 + v32;
		const double q = depthScale / W;
		// V[2][0] is 0 for every view, so it is left out of sx.
		const double sx = centerX + q * (X * v00 + Y * v10 + v30);
		const double sy = centerY + q * (X * v01 + Y * v11 + Z * v21 + v31);

		Record& r = out[i];
		// The record holds single-precision screen positions; the clip test and the pick rectangle use them as
		// stored, as the draw and hit-test slots that read the record do.
		const float fsx = float(sx);
		const float fsy = float(sy);
		Layout::ScreenX(r) = fsx;
		Layout::ScreenY(r) = fsy;
		Layout::FinishDepth(r, W, in);
		StoreGridSample<Layout>(r, SampleLightGrid<double>(in, X, Y), 0.5, in);
		r.Clip = ClipFlag<double>(in, fsx, fsy, W);
		pick.Include(fsx, fsy);
	}

	TransformPassesTwoToFour<Layout, double>(in, out, count);

	return pick.HoldsPick(in);
}

template i32 TransformBlockX87<CD3DLayout>(const CTransformInputs&);
template i32 TransformBlockX87<CGlideLayout>(const CTransformInputs&);
template i32 TransformBlockX87<CGlideFogLayout>(const CTransformInputs&);
template i32 TransformBlockX87<COpenGLLayout>(const CTransformInputs&);
