// The four-wide transform batches: blocks of 16 vertices or more are projected four at a time with SSE, in single
// precision; smaller blocks take the x87-style path. The working vectors live in registers and on the stack, so the
// routines are re-entrant, although the transform as a whole is not (it writes the shared screen-vertex buffer).
#include "render/TransformCommon.h"

#include <xmmintrin.h>

namespace
{
/** Blocks below this many vertices take the x87-style path. */
constexpr i32 MinBatchVertices = 16;

template <class Layout>
i32 TransformGroupsSSE(const CTransformInputs& in)
{
	using Record = typename Layout::Record;
	Record* out = static_cast<Record*>(in.Output);
	const CVertexBlock& block = *in.Block;
	const i32 count = in.VertexCount;
	const i32 groupCount = (count + 3) / 4;

	// Step 1: the matrices and the projection values broadcast into four-wide vectors.
	const __m128 m00 = _mm_set1_ps(in.M[0][0]), m01 = _mm_set1_ps(in.M[0][1]), m02 = _mm_set1_ps(in.M[0][2]);
	const __m128 m10 = _mm_set1_ps(in.M[1][0]), m11 = _mm_set1_ps(in.M[1][1]), m12 = _mm_set1_ps(in.M[1][2]);
	const __m128 m20 = _mm_set1_ps(in.M[2][0]), m21 = _mm_set1_ps(in.M[2][1]), m22 = _mm_set1_ps(in.M[2][2]);
	const __m128 m30 = _mm_set1_ps(in.M[3][0]), m31 = _mm_set1_ps(in.M[3][1]), m32 = _mm_set1_ps(in.M[3][2]);
	const __m128 v00 = _mm_set1_ps(in.V[0][0]), v01 = _mm_set1_ps(in.V[0][1]), v02 = _mm_set1_ps(in.V[0][2]);
	const __m128 v10 = _mm_set1_ps(in.V[1][0]), v11 = _mm_set1_ps(in.V[1][1]), v12 = _mm_set1_ps(in.V[1][2]);
	const __m128 v20 = _mm_set1_ps(in.V[2][0]), v21 = _mm_set1_ps(in.V[2][1]), v22 = _mm_set1_ps(in.V[2][2]);
	const __m128 v30 = _mm_set1_ps(in.V[3][0]), v31 = _mm_set1_ps(in.V[3][1]), v32 = _mm_set1_ps(in.V[3][2]);
	const __m128 depthScale = _mm_set1_ps(in.DepthScale);
	const __m128 centerX = _mm_set1_ps(in.CenterX);
	const __m128 centerY = _mm_set1_ps(in.CenterY);

	// Step 2: every lane of every group, also the lanes of the last group beyond the vertex count. The world X and Y
	// wait in the texture-coordinate words for step 3; W waits in the depth word.
	for (i32 gi = 0; gi < groupCount; ++gi)
	{
		const CVertexGroup& g = block.Groups[gi];
		const __m128 x = _mm_loadu_ps(g.x);
		const __m128 y = _mm_loadu_ps(g.y);
		const __m128 z = _mm_loadu_ps(g.z);
		const __m128 X =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m00), _mm_mul_ps(y, m10)), _mm_add_ps(_mm_mul_ps(z, m20), m30));
		const __m128 Y =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m01), _mm_mul_ps(y, m11)), _mm_add_ps(_mm_mul_ps(z, m21), m31));
		const __m128 Z =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m02), _mm_mul_ps(y, m12)), _mm_add_ps(_mm_mul_ps(z, m22), m32));
		const __m128 W =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(X, v02), _mm_mul_ps(Y, v12)), _mm_add_ps(_mm_mul_ps(Z, v22), v32));
		const __m128 q = _mm_div_ps(depthScale, W);
		const __m128 px =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(X, v00), _mm_mul_ps(Y, v10)), _mm_add_ps(_mm_mul_ps(Z, v20), v30));
		const __m128 py =
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(X, v01), _mm_mul_ps(Y, v11)), _mm_add_ps(_mm_mul_ps(Z, v21), v31));
		const __m128 sx = _mm_add_ps(centerX, _mm_mul_ps(q, px));
		const __m128 sy = _mm_add_ps(centerY, _mm_mul_ps(q, py));

		alignas(16) float lanes[5][4];
		_mm_store_ps(lanes[0], sx);
		_mm_store_ps(lanes[1], sy);
		_mm_store_ps(lanes[2], W);
		_mm_store_ps(lanes[3], X);
		_mm_store_ps(lanes[4], Y);
		Record* r = out + gi * 4;
		for (i32 lane = 0; lane < 4; ++lane)
		{
			Layout::ScreenX(r[lane]) = lanes[0][lane];
			Layout::ScreenY(r[lane]) = lanes[1][lane];
			Layout::Depth(r[lane]) = lanes[2][lane];
			Layout::TexU(r[lane]) = lanes[3][lane];
			Layout::TexV(r[lane]) = lanes[4][lane];
		}
	}

	// Step 3: clip flag, depth mapping, light-grid sample (the grid light not halved) and the pick rectangle.
	CPickRectangle pick;
	for (i32 i = 0; i < count; ++i)
	{
		Record& r = out[i];
		const float sx = Layout::ScreenX(r);
		const float sy = Layout::ScreenY(r);
		const float W = Layout::Depth(r);
		r.Clip = ClipFlag<float>(in, sx, sy, W);
		Layout::FinishDepth(r, W, in);
		StoreGridSample<Layout>(r, SampleLightGrid<float>(in, Layout::TexU(r), Layout::TexV(r)), 1.0f, in);
		pick.Include(sx, sy);
	}

	// Step 4: the remaining passes, one vertex at a time; the texture coordinates overwrite the scratch X and Y.
	TransformPassesTwoToFour<Layout, float>(in, out, count);

	return pick.HoldsPick(in);
}
} // namespace

template <class Layout>
i32 TransformBlockBatch(const CTransformInputs& in)
{
	const i32 count = in.VertexCount;
	// The four-wide path writes whole groups; groups that would not fit the buffer send the block to the x87-style
	// path, which stops at the buffer's end.
	if (count < MinBatchVertices || (count + 3) / 4 * 4 > in.OutputCapacity || !in.Output)
	{
		return TransformBlockX87<Layout>(in);
	}
	return TransformGroupsSSE<Layout>(in);
}

template i32 TransformBlockBatch<CD3DLayout>(const CTransformInputs&);
template i32 TransformBlockBatch<CGlideLayout>(const CTransformInputs&);
template i32 TransformBlockBatch<CGlideFogLayout>(const CTransformInputs&);
template i32 TransformBlockBatch<COpenGLLayout>(const CTransformInputs&);
