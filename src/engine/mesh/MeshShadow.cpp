// The two shadow textures of a mesh: its outline seen from above, and its shadow along the sun for each quarter
// direction, each a 32 x 32 bit mask of the projected faces turned into a 32 x 32 texture.
#include "engine/mesh/Mesh.h"
#include "engine/texture/Texture.h"
#include "render/SceneLight.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Projects the depth-0 vertices with (x + z kx, y + z ky) and fills the mask with the faces of those nodes. */
void BuildShadowMask(const CMesh& mesh, float kx, float ky, CMesh::CShadowMask& mask)
{
	std::fill(mask.Rows, mask.Rows + 32, 0u);
	mask.MinX = mask.MinY = 10000.0f;
	mask.MaxX = mask.MaxY = -10000.0f;
	auto project = [&](const CMeshNode& node, i32 i, float& x, float& y)
	{
		const CVertexGroup& g = node.GroupOf(i);
		x = g.x[i & 3] + g.z[i & 3] * kx;
		y = g.y[i & 3] + g.z[i & 3] * ky;
	};
	auto forDepthZero = [&](auto&& visit)
	{
		i32 depth = 0;
		for (const CMeshNode* node = &mesh.Root; node; node = node->Next)
		{
			depth += ((node->NodeFlags & eNodeOpensLevel) ? 1 : 0) - node->EndedLevels();
			if (depth == 0)
			{
				visit(*node);
			}
		}
	};
	forDepthZero(
		[&](const CMeshNode& node)
		{
			for (i32 i = 0; i < node.VertexCount; ++i)
			{
				float x = 0, y = 0;
				project(node, i, x, y);
				mask.MinX = std::min(mask.MinX, x);
				mask.MaxX = std::max(mask.MaxX, x);
				mask.MinY = std::min(mask.MinY, y);
				mask.MaxY = std::max(mask.MaxY, y);
			}
		});
	// A flat or empty outline has no extent to divide by: it fills one cell.
	const float spanX = mask.MaxX - mask.MinX > 0 ? mask.MaxX - mask.MinX : 1.0f;
	const float spanY = mask.MaxY - mask.MinY > 0 ? mask.MaxY - mask.MinY : 1.0f;
	auto grid = [](float p, float low, float span)
	{
		const float g = (p - low) * 30.0f / span;
		return g >= 0 && g <= 30 ? static_cast<i32>(g) + 1 : 1;
	};
	forDepthZero(
		[&](const CMeshNode& node)
		{
			for (i32 f = 0; f < node.Faces.count; ++f)
			{
				const CFace& face = node.Faces[f];
				float gx[3], gy[3];
				const u16 corners[3] = {face.a, face.b, face.c};
				for (int c = 0; c < 3; ++c)
				{
					float x = 0, y = 0;
					project(node, corners[c], x, y);
					gx[c] = static_cast<float>(grid(x, mask.MinX, spanX));
					gy[c] = static_cast<float>(grid(y, mask.MinY, spanY));
				}
				const i32 top = static_cast<i32>(std::min({gy[0], gy[1], gy[2]}));
				const i32 bottom = static_cast<i32>(std::max({gy[0], gy[1], gy[2]}));
				for (i32 row = top; row <= bottom; ++row)
				{
					// The span of the triangle on this row: where its edges cross it.
					float left = 100, right = -100;
					for (int e = 0; e < 3; ++e)
					{
						const float x0 = gx[e], y0 = gy[e], x1 = gx[(e + 1) % 3], y1 = gy[(e + 1) % 3];
						const float r = static_cast<float>(row);
						if ((r < std::min(y0, y1)) || (r > std::max(y0, y1)))
						{
							continue;
						}
						const float x = y1 == y0 ? std::min(x0, x1) : x0 + (r - y0) * (x1 - x0) / (y1 - y0);
						const float xEnd = y1 == y0 ? std::max(x0, x1) : x;
						left = std::min(left, x);
						right = std::max(right, xEnd);
					}
					for (i32 column = static_cast<i32>(left); column <= static_cast<i32>(right); ++column)
					{
						if (column >= 0 && column < 32 && row >= 0 && row < 32)
						{
							mask.Rows[row] |= 1u << column;
						}
					}
				}
			}
		});
}

/** A 32 x 32 texture of @p value where the mask is set (rows and columns 1..30), transparent elsewhere. */
CTexture* ShadowTexture(const CMesh::CShadowMask& mask, u32 value)
{
	CTexture* texture = CreateTexture(32, 32, 1, 0x80, nullptr);
	if (!texture || texture->Images.count == 0 || !texture->Images[0].Pixels)
	{
		ReleaseTexture(texture);
		return nullptr;
	}
	CTextureImage& image = texture->Images[0];
	for (u32 r = 0; r < 32; ++r)
	{
		for (u32 b = 0; b < 32; ++b)
		{
			const bool inside = r >= 1 && r <= 30 && b >= 1 && b <= 30 && (mask.Rows[r] & (1u << b));
			image.Pixels[r * 32 + (31 - b)] = inside ? value : 0u;
		}
	}
	UnloadTexture(&image);
	return texture;
}
} // namespace

CTexture* GetSunShadow(CMesh& mesh, i32 quarter, u32 key, float& minX, float& maxX, float& minY, float& maxY)
{
	quarter &= 3;
	CMesh::CShadowMask& mask = mesh.ShadowMasks[quarter];
	if (!mesh.SunShadows[quarter] || mask.Key != key)
	{
		const float lx = SceneLight.LightDirection[0], ly = SceneLight.LightDirection[1];
		const float lz = SceneLight.LightDirection[2];
		const float m = lz + 0.5f;
		const float k[4][2] = {{ly / m, -lx / m}, {-lx / m, -ly / m}, {-ly / m, lx / m}, {lx / m, ly / m}};
		BuildShadowMask(mesh, k[quarter][0], k[quarter][1], mask);
		mask.Key = key;
		const double alpha = std::clamp((lz + 0.5) * 0.4 * 4278190080.0, 0.0, 4278190080.0);
		CTexture* texture = ShadowTexture(mask, static_cast<u32>(alpha) & 0xFF000000u);
		ReleaseTexture(mesh.SunShadows[quarter]);
		mesh.SunShadows[quarter] = texture;
	}
	minX = mask.MinX;
	maxX = mask.MaxX;
	minY = mask.MinY;
	maxY = mask.MaxY;
	if (mesh.SunShadows[quarter])
	{
		AddTextureRef(mesh.SunShadows[quarter]);
	}
	return mesh.SunShadows[quarter];
}

void BuildTopShadow(CMesh& mesh)
{
	CMesh::CShadowMask mask;
	BuildShadowMask(mesh, 0, 0, mask);
	CTexture* texture = ShadowTexture(mask, 0x40000000u);
	ReleaseTexture(mesh.TopShadow);
	mesh.TopShadow = texture;
}
