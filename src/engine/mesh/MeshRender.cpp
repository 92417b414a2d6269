// Drawing a mesh: each node's matrix from its pivot, keys and kind, its vertices through the driver's transform, its
// faces through the polygon slot, the snow layer and the mounted parts.
#include "base/AngleTables.h"
#include "engine/effect/EffectDraw.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/ModelDraw.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "render/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
/** 2 pi / 256 and pi / 2 as the renderer uses them. */
constexpr float RadiansPerStep = 0.024543673f;
constexpr float QuarterTurn = 1.570795f;

/** Frame of @p node's track in @p frames (track 0 in the top byte). */
i32 NodeFrame(u32 frames, const CMeshNode& node)
{
	return static_cast<i32>((frames >> (8 * (3 - (node.AnimTrack & 3)))) & 0xFF);
}

/** The key of @p frame; the last key when the frame lies past the table. */
template <class T>
const T& KeyOf(const CDynArray<T>& keys, i32 frame)
{
	return keys[std::min(frame, keys.count - 1)];
}

/** Adds p.x x row 0 + p.y x row 1 + p.z x row 2 to row 3 of `ObjectMatrix`. */
void Translate(float x, float y, float z)
{
	for (int k = 0; k < 3; ++k)
	{
		ObjectMatrix.m[3][k] += x * ObjectMatrix.m[0][k] + y * ObjectMatrix.m[1][k] + z * ObjectMatrix.m[2][k];
	}
}

/** A rotation matrix of three rows and no translation. */
CMatrix Rows(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2)
{
	return CMatrix{{{a0, a1, a2, 0}, {b0, b1, b2, 0}, {c0, c1, c2, 0}, {0, 0, 0, 1}}};
}

/** Turns `ObjectMatrix` so that the node faces the viewer. */
void FaceViewer()
{
	const float a = static_cast<float>(static_cast<i32>(ModelCamera.Direction) - static_cast<i32>(ObjectDirection)) *
						RadiansPerStep -
					QuarterTurn;
	const float b = static_cast<float>(ModelCamera.TiltStep) * RadiansPerStep - QuarterTurn;
	const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
	ObjectMatrix.MultiplyLeft(Rows(cb * sa, -cb * ca, -sb, ca, sa, 0, sb * sa, -sb * ca, cb));
}

/** Builds the matrix of a node that opens a level (already pushed). */
void PlaceNode(const CMeshNode& node, i32 frame)
{
	if (node.NodeFlags & eNodeViewerFaced)
	{
		Translate(node.Position.x, node.Position.y, node.Position.z);
		FaceViewer();
	}
	else
	{
		const CMeshKey& pivot = node.TranslationKeys.count ? KeyOf(node.TranslationKeys, frame) : node.Position;
		Translate(pivot.x, pivot.y, pivot.z);
		if (node.NodeFlags & eNodeBarrel)
		{
			const u8 p = static_cast<u8>(256 - ObjectPitch);
			const float c = CosTable[p], s = SinTable[p];
			ObjectMatrix.MultiplyLeft(Rows(c, 0, -s, 0, 1, 0, s, 0, c));
		}
		else if (node.NodeFlags & eNodeRotor)
		{
			const float s = SinTable[RotorPhase], c = CosTable[RotorPhase];
			for (int k = 0; k < 4; ++k)
			{
				const float r0 = ObjectMatrix.m[0][k], r1 = ObjectMatrix.m[1][k];
				ObjectMatrix.m[0][k] = s * r0 - c * r1;
				ObjectMatrix.m[1][k] = c * r0 + s * r1;
			}
		}
		if (node.RotationKeys.count)
		{
			ObjectMatrix.MultiplyLeft(KeyOf(node.RotationKeys, frame));
		}
	}
	if (node.ScaleKeys.count)
	{
		const CMeshKey& scale = KeyOf(node.ScaleKeys, frame);
		const float factors[3] = {scale.x, scale.y, scale.z};
		for (int r = 0; r < 3; ++r)
		{
			for (int k = 0; k < 3; ++k)
			{
				ObjectMatrix.m[r][k] *= factors[r];
			}
		}
	}
}

void DrawSnow(CMeshNode& node)
{
	CTexture* snow = EngineTextures[eSnowTexture];
	const CTexture* texture = node.Texture;
	if (!MeshSnowEnabled || SnowCoverCode == 0 || !snow || !texture || (texture->Status & (0x08 | 0x20 | 0x80)) ||
		texture->MaskB != 0 || !CRenderDriver::SetTextureCoordinates)
	{
		return;
	}
	CRenderDriver::SetTextureCoordinates(&node, 0, 1.0f, 0, 1.0f);
	const u32 saved = AnimationTime;
	AnimationTime = SnowCoverCode;
	CRenderDriver::DrawPolygonList(snow, &node.Faces, 2);
	AnimationTime = saved;
}

/** Frames word of a part from its four frame bytes (track 0 in the top byte). */
u32 PackFrames(const CModelOwner& part)
{
	return static_cast<u32>(part.frames[0]) << 24 | static_cast<u32>(part.frames[1]) << 16 |
		   static_cast<u32>(part.frames[2]) << 8 | part.frames[3];
}

/** `ObjectMatrix` = L x `ObjectMatrix`: @p part turned by its heading and moved to (x, y, z) cells; its pitch and
 * frames are set for its model. */
void PlacePart(const CModelOwner& part, float x, float y, float z)
{
	ObjectDirection = static_cast<u8>(part.heading + 64);
	const float s = SinTable[ObjectDirection], c = CosTable[ObjectDirection];
	CMatrix local = Rows(s, -c, 0, c, s, 0, 0, 0, 1);
	local.m[3][0] = x;
	local.m[3][1] = y;
	local.m[3][2] = z;
	ObjectMatrix.MultiplyLeft(local);
	ObjectPitch = part.pitch;
	part.model->Frames = PackFrames(part);
}

/** The sub-parts of a mounted part at its model's gun points, and each one's sub-part 0 one level down. */
i32 DrawSubParts(const CModelOwner& part)
{
	i32 result = 0;
	for (i32 j = 0; j < 4; ++j)
	{
		const CModelOwner* sub = part.Parts[j];
		if (!sub || !sub->model || !PushObjectMatrix())
		{
			continue;
		}
		const CModelVector& gun = part.model->GunPoints[j];
		PlacePart(*sub, gun.x, gun.y, gun.z);
		result |= sub->model->Render(sub);
		const CModelOwner* down = sub->Parts[0];
		if (down && down->model && PushObjectMatrix())
		{
			const CModelVector& gun0 = sub->model->GunPoints[0];
			PlacePart(*down, gun0.x, gun0.y, gun0.z);
			result |= down->model->Render(down);
			PopObjectMatrix(1);
		}
		PopObjectMatrix(1);
	}
	return result;
}

/** The parts mounted at the slots that @p node carries, drawn in the owner's side colour and damage level. */
i32 DrawMounts(const CMeshNode& node, const CMesh& mesh, const CModelOwner& owner)
{
	i32 result = 0;
	const u32 savedSnow = SnowCoverCode;
	const u8 savedDirection = ObjectDirection;
	const u8 savedPitch = ObjectPitch;
	SnowCoverCode = 0;
	for (i32 i = 0; i < 4; ++i)
	{
		const CModelOwner* part = owner.Parts[i];
		if (!(node.NodeFlags & (0x1000u << i)) || !part || !part->model || !PushObjectMatrix())
		{
			continue;
		}
		const u32 savedTime = AnimationTime;
		const i32 damage =
			owner.maxHitPoints > 0 ? 16 * (owner.maxHitPoints - owner.hitPoints) / (owner.maxHitPoints + 1) : 0;
		AnimationTime = (owner.colourIndex | static_cast<u32>(damage) << 12) << 12;
		const CModelSlot& slot = mesh.Slots[4 + i];
		PlacePart(*part, slot.x / 256.0f, slot.y / 256.0f, slot.z / 256.0f);
		result |= part->model->Render(nullptr);
		result |= DrawSubParts(*part);
		PopObjectMatrix(1);
		AnimationTime = savedTime;
	}
	SnowCoverCode = savedSnow;
	ObjectDirection = savedDirection;
	ObjectPitch = savedPitch;
	return result;
}
} // namespace

i32 CMesh::Render(const CModelOwner* owner)
{
	if (NodeCount == 0 || !CRenderDriver::TransformVertices || !CRenderDriver::DrawPolygonList)
	{
		return 0;
	}
	const i32 baseDepth = ObjectMatrixDepth;
	i32 result = 0;
	if (Root.TranslationKeys.count)
	{
		const CMeshKey& key = KeyOf(Root.TranslationKeys, static_cast<i32>((Frames >> 16) & 0xFF));
		ObjectMatrix.m[3][0] += key.x;
		ObjectMatrix.m[3][1] += key.y;
		ObjectMatrix.m[3][2] += key.z;
	}
	TextureFrame = NodeFrame(Frames, Root);
	for (CMeshNode* node = &Root; node; node = node->Next)
	{
		// Only the levels this mesh opened are closed: the stack below belongs to the caller.
		PopObjectMatrix(std::min(node->EndedLevels(), ObjectMatrixDepth - baseDepth));
		if (node->NodeFlags & eNodeOpensLevel)
		{
			if (!PushObjectMatrix())
			{
				break;
			}
			const i32 frame = NodeFrame(Frames, *node);
			PlaceNode(*node, frame);
			TextureFrame = frame;
		}
		if (CRenderDriver::TransformVertices(node) && CRenderDriver::HitTestFaces)
		{
			result |= CRenderDriver::HitTestFaces(&node->Faces);
		}
		CRenderDriver::DrawPolygonList(node->Texture, &node->Faces, 1);
		DrawSnow(*node);
		if (owner && (node->NodeFlags & 0xF000u))
		{
			result |= DrawMounts(*node, *this, *owner);
		}
	}
	PopObjectMatrix(ObjectMatrixDepth - baseDepth);
	return result ? 1 : 0;
}

namespace
{
/** A model point (x, y in cells) turned by heading @p d and moved to the owner: 1/256 cell, each product truncated. */
void TurnedLightPoint(const CModelOwner& owner, u8 d, float x, float y, i32& X, i32& Y)
{
	X = static_cast<i32>(owner.x) + TruncClampedCell(256.0f * (y * CosTable[d] + x * SinTable[d]));
	Y = static_cast<i32>(owner.y) + TruncClampedCell(256.0f * (y * SinTable[d] - x * CosTable[d]));
}
} // namespace

void CMesh::AddLights(const CModelOwner* owner)
{
	if (!owner)
	{
		return;
	}
	for (i32 i = 0; i < 4; ++i)
	{
		if (!(owner->lightMask & (0x10u << i)) || Slots[16 + i].x == AbsentSlot)
		{
			continue;
		}
		const COmniLight& light = OmniLights[i];
		i32 X = 0, Y = 0;
		TurnedLightPoint(*owner, owner->heading, light.Position.x, light.Position.y, X, Y);
		const float colour[3] = {light.Color.x, light.Color.y, light.Color.z};
		AddTerrainLight(X, Y, colour, light.Radius);
	}
}

void CMesh::AddSpotLights(const CModelOwner* owner)
{
	if (!owner)
	{
		return;
	}
	const bool tunnel = ModelCamera.Layer != 0;
	const u8 d = owner->heading;
	for (i32 i = 0; i < 4; ++i)
	{
		if (!(owner->lightMask & (1u << i)) || Slots[12 + i].x == AbsentSlot)
		{
			continue;
		}
		const CSpotLight& light = SpotLights[i];
		// The spot lies a light's length ahead along its direction, half as far in the tunnels.
		const float e = light.Length * 256.0f * (tunnel ? 0.5f : 1.0f);
		const u8 f = static_cast<u8>((d - light.Direction - 64) & 255);
		i32 X = 0, Y = 0;
		TurnedLightPoint(*owner, d, light.Position.x, light.Position.y, X, Y);
		X += TruncClampedCell(e * CosTable[f]);
		Y += TruncClampedCell(e * SinTable[f]);
		const float colour[3] = {light.Color.x, light.Color.y, light.Color.z};
		const float intensity = 1.5f * light.Intensity;
		if (tunnel)
		{
			AddTerrainLightSmall(X, Y, colour, intensity);
		}
		else
		{
			AddTerrainLight(X, Y, colour, intensity);
		}
	}
}

namespace
{
/** The cone of spot light @p light from its position P to the edge points A and B, additively. */
void DrawCone(const CSpotLight& light, float length)
{
	const float c = length * CosTable[light.Direction & 255];
	const float s = -length * SinTable[light.Direction & 255];
	const float k = light.Cone;
	const CModelVector& p = light.Position;
	const float z = p.z + length * light.Slope;
	const CScreenPoint P = ProjectObjectPoint(p.x, p.y, p.z);
	const CScreenPoint A = ProjectObjectPoint(p.x - s * k + c, p.y + c * k + s, z);
	const CScreenPoint B = ProjectObjectPoint(p.x + c + s * k, p.y + s - c * k, z);
	const bool additive = AdditiveBlendAvailable != 0;
	float colour[3] = {ColorScale, ColorScale, ColorScale};
	if (additive)
	{
		colour[0] = light.Color.x * 0.5f * ColorScale;
		colour[1] = light.Color.y * 0.5f * ColorScale;
		colour[2] = light.Color.z * 0.5f * ColorScale;
	}
	SelectTexture(EngineTextures[additive ? eHeadLightTexture : eHeadLightAlphaTexture], 0, 0x1000);
	CRenderDriver::SetBlendAdditive();
	CRenderDriver::SetDepthWrite(0);
	CRenderDriver::SetTextureWrap(0);
	const float t = TexCoordScale;
	CRenderDriver::DrawTriangle(P.p, colour, t, 0, A.p, colour, -0.25f * t, 0.25f * t, B.p, colour, 0.75f * t,
								1.25f * t);
	CRenderDriver::SetTextureWrap(1);
	CRenderDriver::SetDepthWrite(1);
	CRenderDriver::SetBlendNone();
}

/** The glare of a spot light facing the viewer: a small camera-facing square, lit, then white. */
void DrawGlare(const CSpotLight& light)
{
	if (!PushObjectMatrix())
	{
		return;
	}
	Translate(light.Position.x, light.Position.y, light.Position.z);
	FaceViewer();
	const auto& m = ObjectMatrix.m;
	CScreenPoint corners[4]; // (-,-), (+,-), (-,+), (+,+) along rows 1 and 2
	for (int i = 0; i < 4; ++i)
	{
		const float a = (i & 1) ? 1.0f / 16 : -1.0f / 16;
		const float b = (i & 2) ? 1.0f / 16 : -1.0f / 16;
		corners[i] = ProjectWorldPoint(m[3][0] + a * m[1][0] + b * m[2][0], m[3][1] + a * m[1][1] + b * m[2][1],
									   m[3][2] + a * m[1][2] + b * m[2][2]);
		corners[i].p[2] -= ModelCamera.Scale * 0.1f;
	}
	PopObjectMatrix(1);
	const float t = TexCoordScale;
	const float lit[3] = {light.Color.x * ColorScale, light.Color.y * ColorScale, light.Color.z * ColorScale};
	const float white[3] = {ColorScale, ColorScale, ColorScale};
	CRenderDriver::SetDepthWrite(0);
	const std::pair<CTexture*, const float*> passes[2] = {{EngineTextures[eLightTexture], lit},
														  {EngineTextures[eLight2Texture], white}};
	for (const auto& [texture, colour] : passes)
	{
		SelectTexture(texture, 0, 0x1000);
		CRenderDriver::DrawTriangle(corners[0].p, colour, 0, t, corners[1].p, colour, t, t, corners[2].p, colour, 0, 0);
		CRenderDriver::DrawTriangle(corners[2].p, colour, 0, 0, corners[1].p, colour, t, t, corners[3].p, colour, t, 0);
	}
	CRenderDriver::SetDepthWrite(1);
}
} // namespace

void CMesh::DrawLightCones(const CModelOwner* owner)
{
	if (!owner || !CRenderDriver::DrawTriangle || NodeCount == 0)
	{
		return;
	}
	if (Root.TranslationKeys.count)
	{
		const float z = KeyOf(Root.TranslationKeys, static_cast<i32>((Frames >> 16) & 0xFF)).z;
		for (int k = 0; k < 3; ++k)
		{
			ObjectMatrix.m[3][k] += z * ObjectMatrix.m[2][k];
		}
	}
	for (i32 i = 0; i < 4; ++i)
	{
		if (!(owner->lightMask & (1u << i)) || Slots[12 + i].x == AbsentSlot)
		{
			continue;
		}
		const CSpotLight& light = SpotLights[i];
		DrawCone(light, ModelCamera.Layer == 1 ? light.Length / 4 : light.Length);
		const u32 facing = static_cast<u32>(ObjectDirection - light.Direction - ModelCamera.Direction - 128) & 255;
		if (facing <= 64 || facing >= 192)
		{
			DrawGlare(light);
		}
	}
}
