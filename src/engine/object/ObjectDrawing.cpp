// The solid objects of a view: placement, side colour and damage, heat glow, mounted parts, status marks and the
// object under the cursor.
#include "engine/object/ObjectDrawing.h"

#include "base/AngleTables.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/light/DayLight.h"
#include "engine/mesh/Mesh.h"
#include "engine/object/RenderObjectList.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "objects/TransientObject.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "units/MovingUnit.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/MapObject.h"
#include "world/ParameterRecord.h"

namespace
{
constexpr u32 AttachedClass = 0x2;
constexpr u32 ActiveClass = 0x101;
constexpr u32 BuildingClass = 0x10101;
constexpr u32 MovingUnitClass = 0xC00101;
constexpr u32 TransientClass = 0x401;
constexpr u32 ExplosionClass = 0x20401;
constexpr u32 PassiveClass = 0x201;
constexpr u32 TransporterClass = 0x4040101;
/** Definition word of an explosion's flags (bits 0-3 its flash level). */
constexpr i32 ExplosionFlagsWord = 22;
/** Definition flag of passive objects that the cursor does not pick. */
constexpr i32 UnpickableFlag = 0x8000;
/** The alarm bits of an active object's bonus flags (this period's and the last), shown as the "Scream" mark. */
constexpr u8 AlarmBits = 0x11;

bool IsClass(const CWorldObject& object, u32 classId)
{
	return (object.GetTypeId() & classId) == classId;
}

/** The camera-space depth of world point (x, y, z) cells: the third column of the view matrix. */
float ViewDepth(float x, float y, float z)
{
	const auto& v = CurrentView.ViewMatrix.m;
	return x * v[0][2] + y * v[1][2] + z * v[2][2] + v[3][2];
}

/** True when a node of @p model's mesh carries mount @p mount: the mesh itself then draws the part there. */
bool MeshCarriesMount(CModelPart* model, i32 mount)
{
	const CMesh* mesh = MeshOf(model);
	if (mesh == nullptr)
	{
		return false;
	}
	for (const CMeshNode* node = &mesh->Root; node != nullptr; node = node->Next)
	{
		if (node->NodeFlags & (0x1000u << mount))
		{
			return true;
		}
	}
	return false;
}

/** A mesh without a root texture is reported once per mesh: a message box each frame would hold the frame, and the
 * world semaphore with it, for as long as the mesh is in view. */
void ReportMissingRootTexture(CModelPart* model)
{
	CMesh* mesh = MeshOf(model); // an effect has no root node
	if (mesh != nullptr && mesh->Root.Texture == nullptr && !mesh->TextureErrorShown)
	{
		mesh->TextureErrorShown = 1;
		(void)ShowMessageBox(nullptr, "SimpleMesh error", mesh->Name.Text(), eMessageBoxOk);
	}
}

/** The pick of one drawing of @p object at camera depth @p depth: the nearer of it and the held candidate wins. */
void Pick(CMapObject& object, float depth, CSharedObject*& candidate, float& bestDepth)
{
	if (candidate != nullptr && depth >= bestDepth)
	{
		return;
	}
	object.AddRef();
	if (candidate != nullptr)
	{
		candidate->Release();
	}
	candidate = &object;
	bestDepth = depth;
}

/**
 * The parts of @p carrier that its mesh does not carry on a node, at the gun points of its model, and each one's
 * sub-part 0 one level down; every hit counts for @p object (the carrier itself, or the transporter a unit stands on).
 */
void DrawGunPointParts(CWorldObject& carrier, CMapObject& object, bool picking, CSharedObject*& candidate,
					   float& bestDepth)
{
	for (i32 j = 0; j < 4; ++j)
	{
		CWorldObject* part = carrier.GetPart(j);
		if (part == nullptr || part->model == nullptr || MeshCarriesMount(carrier.model, j) || !PushObjectMatrix())
		{
			continue;
		}
		const CObjectOwnerRecord owner(*part);
		const CModelVector& at = carrier.model->GunPoints[j];
		PlaceMountedPart(owner.Root(), at.x, at.y, at.z);
		i32 hit = part->model->Render(&owner.Root());
		if (hit && picking)
		{
			Pick(object, ViewDepth(ObjectMatrix.m[3][0], ObjectMatrix.m[3][1], ObjectMatrix.m[3][2]), candidate,
				 bestDepth);
		}
		for (i32 k = 0; k < 4; ++k)
		{
			const CModelOwner* sub = owner.Root().Parts[k];
			if (sub == nullptr || sub->model == nullptr || !PushObjectMatrix())
			{
				continue;
			}
			const CModelVector& gun = part->model->GunPoints[k];
			PlaceMountedPart(*sub, gun.x, gun.y, gun.z);
			hit = sub->model->Render(sub);
			if (hit && picking)
			{
				Pick(object, ViewDepth(ObjectMatrix.m[3][0], ObjectMatrix.m[3][1], ObjectMatrix.m[3][2]), candidate,
					 bestDepth);
			}
			PopObjectMatrix(1);
		}
		PopObjectMatrix(1);
	}
}

/**
 * The units standing on a transporter's ramp: the objects in its attachment places 0 and 1 (off the map while
 * aboard), each at the gun point of its place and turned by its own heading like a mounted part, in its own side
 * colour, damage and snow cover, with its parts; a hit counts for the transporter.
 */
void DrawRampUnits(CMapObject& object, bool picking, CSharedObject*& candidate, float& bestDepth)
{
	if (!IsClass(object, TransporterClass))
	{
		return;
	}
	const u32 savedSnow = SnowCoverCode;
	const u32 savedTime = AnimationTime;
	for (i32 place = 0; place < 2; ++place)
	{
		CWorldObject* unit = object.GetCargo(place);
		if (unit == nullptr || unit->model == nullptr || !PushObjectMatrix())
		{
			continue;
		}
		const CObjectOwnerRecord owner(*unit);
		const CModelVector& at = object.model->GunPoints[place];
		PlaceMountedPart(owner.Root(), at.x, at.y, at.z);
		AnimationTime = (owner.Root().colourIndex | DamageLevel(unit->GetHP(), unit->GetMaxHP()) << 12) << 12;
		SnowCoverCode = unit->snowCover >> 4;
		if (unit->model->Render(&owner.Root()) && picking)
		{
			Pick(object, ViewDepth(ObjectMatrix.m[3][0], ObjectMatrix.m[3][1], ObjectMatrix.m[3][2]), candidate,
				 bestDepth);
		}
		DrawGunPointParts(*unit, object, picking, candidate, bestDepth);
		PopObjectMatrix(1);
	}
	SnowCoverCode = savedSnow;
	AnimationTime = savedTime;
}

/** The status marks over @p object, each drawn at its placement without a frame code; @p localBit is the local
 * player's own bit. */
void DrawStatusMarks(CMapObject& object, u16 localBit)
{
	const CActive* active = IsClass(object, ActiveClass) ? dynamic_cast<const CActive*>(&object) : nullptr;
	if (active == nullptr)
	{
		return;
	}
	// Noise: players' detection reached the object in this period or the last, and the local player's did not.
	const u16 detected = active->seenByCurrent | active->seenByPrevious;
	const bool shown[3] = {
		detected != 0 && !(detected & localBit),
		(active->bonusFlags & AlarmBits) != 0,
		(object.flags & CWorldObject::eFlagDisabled) && !IsClass(object, BuildingClass),
	};
	for (i32 mark = 0; mark < 3; ++mark)
	{
		if (shown[mark] && StatusMarkModels[mark] != nullptr)
		{
			SetObjectPlacement(object);
			AnimationTime = 0;
			(void)StatusMarkModels[mark]->Render(nullptr);
		}
	}
}

void DrawSolidObject(CMapObject& object, CTexture* sideColour, u16 localBit, bool picking, CSharedObject*& candidate,
					 float& bestDepth)
{
	CModelPart* model = object.model;
	model->Frames = PackAnimationFrames(object);
	SetObjectPlacement(object);
	RotorPhase = IsClass(object, MovingUnitClass) ? static_cast<CMovingUnit&>(object).rotorAngle : 0;
	const u32 damage = DamageLevel(object.GetHP(), object.GetMaxHP());
	AnimationTime = (static_cast<u32>(object.GetColourIndex()) | damage << 12) << 12;
	if (GraphShowSidecolor)
	{
		TextureSelectionOff = 0;
		SelectTexture(sideColour, AnimationTime, FullDetail);
		TextureSelectionOff = 1;
	}
	// Mounted parts are drawn with their carrier's cover: the code stays set until the next object.
	SnowCoverCode = object.snowCover >> 4;
	const u32 limit = object.GetMaxTemperature();
	const u32 heat = object.GetTemperature();
	if (limit != 0 && limit - heat < limit / 4)
	{
		const u32 quarter = limit / 4;
		SceneLight.Ambient[0] +=
			quarter != 0 ? static_cast<float>(static_cast<i32>(heat - 3 * quarter)) / static_cast<float>(quarter)
						 : 0.0f;
	}
	ReportMissingRootTexture(model);
	const CObjectOwnerRecord owner(object);
	const i32 hit = model->Render(&owner.Root());
	if (hit && picking && IsObjectPickable(object))
	{
		Pick(object,
			 ViewDepth(object.position.x / 256.0f, object.position.y / 256.0f, (object.position.z & 0x1FFF) / 256.0f),
			 candidate, bestDepth);
	}
	DrawGunPointParts(object, object, picking && IsObjectPickable(object), candidate, bestDepth);
	DrawRampUnits(object, picking && IsObjectPickable(object), candidate, bestDepth);
	for (i32 c = 0; c < 3; ++c)
	{
		SceneLight.Ambient[c] = DayAmbient[c];
	}
	TextureSelectionOff = 0;
	// The marks are no part of the object: no snow on them.
	SnowCoverCode = 0;
	DrawStatusMarks(object, localBit);
}
} // namespace

CObjectOwnerRecord::CObjectOwnerRecord(CWorldObject& object)
{
	(void)Fill(object, 0);
}

CModelOwner* CObjectOwnerRecord::Fill(CWorldObject& object, i32 depth)
{
	if (used >= Capacity)
	{
		return nullptr;
	}
	CModelOwner& record = records[used++];
	record.x = object.position.x;
	record.y = object.position.y;
	record.z = object.position.z;
	record.heading = object.direction;
	record.pitch = object.pitch;
	record.roll = object.roll;
	for (i32 k = 0; k < 4; ++k)
	{
		record.frames[k] = object.animation[k];
	}
	record.lightMask = object.light;
	record.hitPoints = object.GetHP();
	record.maxHitPoints = object.GetMaxHP();
	record.colourIndex = static_cast<u32>(object.GetColourIndex());
	record.model = object.model;
	// A transient object's life is the clock of its effects: without it they draw nothing.
	if (IsClass(object, TransientClass))
	{
		if (const CTransientObject* transient = dynamic_cast<const CTransientObject*>(&object))
		{
			record.transient = true;
			record.remainingLife = transient->lifetimeRemaining;
			record.totalLife = transient->lifetimeTotal;
		}
	}
	if (IsMapObject(&object))
	{
		CPosition end;
		end.Clear();
		static_cast<CMapObject&>(object).GetEndPosition(end);
		record.endX = end.x;
		record.endY = end.y;
		record.endZ = end.z;
	}
	// The object's parts, their sub-parts, and the first sub-part of those: as deep as the mesh renderer goes.
	const i32 parts = depth < 2 ? 4 : (depth == 2 ? 1 : 0);
	for (i32 i = 0; i < parts; ++i)
	{
		CWorldObject* part = RiderAt(object, i);
		record.Parts[i] = part != nullptr ? Fill(*part, depth + 1) : nullptr;
	}
	return &record;
}

CWorldObject* CObjectOwnerRecord::RiderAt(CWorldObject& object, i32 index)
{
	if (!IsClass(object, AttachedClass))
	{
		return object.GetPart(index);
	}
	// A part answers its one sub-part for every index: the sub-part takes gun point 0, and the objects riding on the
	// part (a launcher's loaded rockets) the gun points of their places.
	CWorldObject* sub = object.GetPart(0);
	return index == 0 && sub != nullptr ? sub : object.GetCargo(index);
}

CMesh* MeshOf(CModelPart* model)
{
	return model != nullptr && !model->IsEffect ? dynamic_cast<CMesh*>(model) : nullptr;
}

void SetPlacementMatrix(u16 x, u16 y, u16 z, u8 heading, u8 pitch, u8 roll)
{
	const u8 h = heading, r = roll;
	const u8 q = static_cast<u8>(256 - pitch);
	const float* S = SinTable;
	const float* C = CosTable;
	auto& m = ObjectMatrix.m;
	m[0][0] = C[q] * S[h];
	m[0][1] = -C[q] * C[h];
	m[0][2] = -S[q];
	m[0][3] = 0.0f;
	m[1][0] = C[r] * C[h] - S[q] * S[h] * S[r];
	m[1][1] = C[r] * S[h] + S[q] * C[h] * S[r];
	m[1][2] = -S[r] * C[q];
	m[1][3] = 0.0f;
	m[2][0] = S[r] * C[h] + S[q] * S[h] * C[r];
	m[2][1] = S[r] * S[h] - S[q] * C[h] * C[r];
	m[2][2] = C[r] * C[q];
	m[2][3] = 0.0f;
	m[3][0] = x / 256.0f;
	m[3][1] = y / 256.0f;
	m[3][2] = (z & 0x1FFF) / 256.0f;
	m[3][3] = 1.0f;
	ObjectDirection = heading;
	ObjectPitch = 0;
}

void SetObjectPlacement(const CMapObject& object)
{
	SetPlacementMatrix(object.position.x, object.position.y, object.position.z, object.direction, object.pitch,
					   object.roll);
}

u32 PackAnimationFrames(const CWorldObject& object)
{
	return static_cast<u32>(object.animation[0]) << 24 | static_cast<u32>(object.animation[1]) << 16 |
		   static_cast<u32>(object.animation[2]) << 8 | object.animation[3];
}

u32 DamageLevel(u16 hitPoints, u16 maxHitPoints)
{
	const u32 m = maxHitPoints;
	return m != 0 ? 16u * (m - hitPoints) / (m + 1u) : 0u;
}

i32 GetObjectShadowKind(CMapObject& object)
{
	return object.GetGroundMarkKind();
}

i32 GetObjectShakeStrength(CMapObject& object)
{
	if (!IsClass(object, ExplosionClass) || object.definition == nullptr)
	{
		return 0;
	}
	return object.definition->GetWord(ExplosionFlagsWord) & 15;
}

i32 IsObjectPickable(CMapObject& object)
{
	if (!IsClass(object, PassiveClass) || object.definition == nullptr)
	{
		return 1;
	}
	return (object.definition->GetWord(CMapObject::eWordFlags) & UnpickableFlag) ? 0 : 1;
}

i32 ObjectShowsHoverMarks(CMapObject& object)
{
	return IsClass(object, PassiveClass) ? 0 : 1;
}

void DrawObjects(CSharedObject*& underCursor, i32 cursorInView)
{
	CTexture* sideColour = GetTexture("Textures\\sidecolor.tex");
	SortFarthestFirst(SolidObjectList);
	float bestDepth = 10000.0f;
	const u16 localBit = LocalPlayerBit();
	for (CMapObject* object : SolidObjectList)
	{
		if (object->model != nullptr)
		{
			DrawSolidObject(*object, sideColour, localBit, cursorInView != 0, underCursor, bestDepth);
		}
	}
	ReleaseTexture(sideColour);
	TextureSelectionOff = 0;
}
