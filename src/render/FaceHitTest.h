/** @file
 * The face tests that every render driver answers the same way over its own screen records: is a face drawn, and is
 * the pick point inside one of the faces, as last transformed into the driver's screen records?
 */
#pragma once

#include "render/RenderDriver.h"
#include "render/ScreenVertex.h"

/** Screen position of a driver's vertex record (Direct3D names its fields sx and sy). */
inline float ScreenX(const CD3DScreenVertex& v)
{
	return v.sx;
}
inline float ScreenY(const CD3DScreenVertex& v)
{
	return v.sy;
}
inline float ScreenX(const CGlideScreenVertex& v)
{
	return v.x;
}
inline float ScreenY(const CGlideScreenVertex& v)
{
	return v.y;
}
inline float ScreenX(const COpenGLScreenVertex& v)
{
	return v.x;
}
inline float ScreenY(const COpenGLScreenVertex& v)
{
	return v.y;
}

/**
 * The gate of every triangle slot: counts the triangle as submitted and answers true, counting it as drawn, unless the
 * slot culls (@p culled) and the triangle turns away from the viewer on a driver of front sign @p frontSign, or a
 * vertex is rejected (`IsScreenVertexRejected`).
 */
inline bool AcceptScreenTriangle(const float* p1, const float* p2, const float* p3, bool culled, float frontSign)
{
	++TrianglesSubmitted;
	if (culled && !IsScreenTriangleFront(p1[0], p1[1], p2[0], p2[1], p3[0], p3[1], frontSign))
	{
		return false;
	}
	if (IsScreenVertexRejected(p1) || IsScreenVertexRejected(p2) || IsScreenVertexRejected(p3))
	{
		return false;
	}
	++TrianglesDrawn;
	return true;
}

/**
 * True when @p face is drawn: its three indices lie in the screen-vertex buffer, none of its records carries a clip
 * word and it faces the viewer on a driver of front sign @p frontSign.
 */
template <class Vertex>
bool IsScreenFaceVisible(const Vertex* records, const CFace& face, float frontSign)
{
	if (face.a >= MaxScreenVertices || face.b >= MaxScreenVertices || face.c >= MaxScreenVertices)
	{
		return false;
	}
	const Vertex& a = records[face.a];
	const Vertex& b = records[face.b];
	const Vertex& c = records[face.c];
	if (a.Clip != 0 || b.Clip != 0 || c.Clip != 0)
	{
		return false;
	}
	return IsScreenTriangleFront(ScreenX(a), ScreenY(a), ScreenX(b), ScreenY(b), ScreenX(c), ScreenY(c), frontSign);
}

/**
 * 1 when `PickPoint` lies strictly inside a face of @p faces whose three records are unclipped and turn the way
 * the driver draws front faces: @p frontSign is the driver's front sign (`ScreenYUpFrontSign` under OpenGL,
 * `ScreenYDownFrontSign` under Direct3D and Glide), with which the turn and edge functions of a front face are
 * positive. Faces naming a record past the buffer are
 * skipped. Null faces or records answer 0.
 */
template <class Vertex>
i32 HitTestScreenFaces(const CFaceList* faces, const Vertex* records, float frontSign)
{
	if (faces == nullptr || records == nullptr)
	{
		return 0;
	}
	const float px = PickPoint[0];
	const float py = PickPoint[1];
	for (i32 i = 0; i < faces->count; ++i)
	{
		const CFace& face = (*faces)[i];
		if (face.a >= MaxScreenVertices || face.b >= MaxScreenVertices || face.c >= MaxScreenVertices)
		{
			continue;
		}
		const Vertex& A = records[face.a];
		const Vertex& B = records[face.b];
		const Vertex& C = records[face.c];
		if (A.Clip != 0 || B.Clip != 0 || C.Clip != 0)
		{
			continue;
		}
		const float ax = ScreenX(A), ay = ScreenY(A);
		const float bx = ScreenX(B), by = ScreenY(B);
		const float cx = ScreenX(C), cy = ScreenY(C);
		// Multiplying by the sign is exact, so each driver keeps its own comparisons bit for bit.
		const float g = frontSign * ScreenTriangleTurn(ax, ay, bx, by, cx, cy);
		const float e1 = frontSign * ((by - ay) * (ax - px) - (bx - ax) * (ay - py));
		const float e2 = frontSign * ((cy - by) * (bx - px) - (cx - bx) * (by - py));
		const float e3 = frontSign * ((cx - px) * (ay - cy) - (cy - py) * (ax - cx));
		if (g > 0.0f && e1 > 0.0f && e2 > 0.0f && e3 > 0.0f)
		{
			return 1;
		}
	}
	return 0;
}
