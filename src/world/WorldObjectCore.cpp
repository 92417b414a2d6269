/*
 * Supplies the default behaviour of map objects, where many operations do nothing or answer 0 or
 * null. InitFromDefinition ties an object to its parameter record and takes the model and sound
 * pack. Questions a mounted object cannot answer itself, such as its owner, go up the carrier
 * chain, with a per-thread counter limiting the depth. Destroy runs the end of an object in a
 * fixed order: removal from the map, explosion, then remains built from another definition. The
 * last two still read position, carrier and definition, so removal must leave those usable.
 */
#include "world/WorldObjectCore.h"

#include "base/StoredValues.h"
#include "world/ClassIds.h"
#include "world/EffectSpawner.h"
#include "world/MapObject.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/SoundPack.h"
#include "world/WorldObject.h"

// A hook may be unset: SpawnExplosion tests its function pointer first and spawns nothing when it
// is null.
SEffectSpawner EffectSpawner;

namespace
{
/** Longest chain of carriers that the carrier-following defaults walk. Real chains are a part on a part on a unit;
 * only damaged data makes a longer one, or a cycle, which then ends here instead of exhausting the stack. */
constexpr i32 MaxCarrierDepth = 16;
// Shared by every carrier walk on the thread, so walks nested in one another count against the
// same limit.
thread_local i32 carrierDepth = 0;

/** One step up the carrier chain; `allowed` is false past MaxCarrierDepth. */
class CCarrierStep
{
public:
	// The test sees the depth before the increment, so depths 0 to 15 are allowed and 16 is
	// refused. A refused step is counted too, which keeps the destructor's decrement balanced.
	CCarrierStep() : allowed(carrierDepth < MaxCarrierDepth) { ++carrierDepth; }
	~CCarrierStep() { --carrierDepth; }
	// A copy would decrement the counter twice for one increment.
	CCarrierStep(const CCarrierStep&) = delete;
	CCarrierStep& operator=(const CCarrierStep&) = delete;

	const bool allowed;
};

/** What @p ask answers for @p carrier, one step up the chain; null without a carrier or past MaxCarrierDepth. */
template <class Ask>
auto AskCarrier(CWorldObject* carrier, Ask ask) -> decltype(ask(*carrier))
{
	if (!carrier)
	{
		return nullptr;
	}
	// Must stay alive while the carrier answers, since the carrier may ask its own carrier from
	// inside that call.
	CCarrierStep step;
	return step.allowed ? ask(*carrier) : nullptr;
}
} // namespace

// The cast is unchecked: it holds only while every core object is in fact a CWorldObject.
CWorldObject* CWorldObjectCore::Self()
{
	return static_cast<CWorldObject*>(this);
}

// Resets the placement state and binds the object to its definition. On 0 the object is
// unfinished, and CreateObjectForDefinition releases it.
int CWorldObjectCore::InitFromDefinition(i32 id)
{
	SetAttached();
	definitionId = id;
	position.Clear();
	direction = pitch = roll = 0;
	carrier = nullptr;
	for (u8& counter : animation)
	{
		counter = 0;
	}
	// -1 and the other ids with the top bit set (cell markers) name no definition.
	if (id < 0)
	{
		definition = nullptr;
		flags |= CWorldObject::eFlagAttached | CWorldObject::eFlagInitialised;
		return 1;
	}
	// Must be set before TakeDefinitionResources, which reads the record without a null check.
	definition = GetDefinitionRecord(id);
	if (!definition)
	{
		return 0;
	}
	if (!TakeDefinitionResources())
	{
		return 0;
	}
	flags |= CWorldObject::eFlagAttached | CWorldObject::eFlagInitialised;
	return 1;
}

// Also used by Load. The new model is fetched before the old one is released, so a failed lookup
// leaves the old model in place.
int CWorldObjectCore::TakeDefinitionResources()
{
	CModel* newModel = GetModel(definition->GetModelName());
	if (!newModel)
	{
		return 0;
	}
	ReleaseModel(model);
	model = newModel;
	const i32 soundPackId = definition->GetWord(CParameterRecord::eWordSoundPack);
	// -1 names no sound pack and leaves the soundPack field as it is.
	if (soundPackId != -1)
	{
		CSoundPack* pack = AcquireSoundPack(soundPackId);
		if (!pack)
		{
			// The new model already belongs to the object here; the destructor releases it.
			return 0;
		}
		if (soundPack)
		{
			soundPack->Release();
		}
		soundPack = pack;
	}
	return 1;
}

void CWorldObjectCore::Setup(i32) {}

void CWorldObjectCore::AfterCreate() {}

void CWorldObjectCore::SetScript(CScriptClass*) {}

void CWorldObjectCore::SetShieldGenerator(i32) {}

void CWorldObjectCore::SetDesignNumber(i32) {}

i32 CWorldObjectCore::GetDesignNumber()
{
	return -1;
}

i32 CWorldObjectCore::PlaceAtCell(i32, i32, i32, i32, i32)
{
	return 0;
}

void CWorldObjectCore::ReleaseReferences() {}

void CWorldObjectCore::OnLevelRemoved(i32) {}

// Mode 0 drops references and clears the initialised bit, mode 1 does neither, and other modes
// only drop references. The attached bit stays set in every mode.
void CWorldObjectCore::RemoveFromMap(i32 mode)
{
	if (mode != 1)
	{
		ReleaseReferences();
	}
	if (mode == 0)
	{
		flags &= ~static_cast<u32>(CWorldObject::eFlagInitialised);
	}
}

void CWorldObjectCore::TrackMissile(CWorldObject*) {}

void CWorldObjectCore::RetargetWeapon(CWorldObject*, CWorldObject*) {}

void CWorldObjectCore::OnUpgraded() {}

void CWorldObjectCore::SetLight(u8 value)
{
	light = value;
}

void CWorldObjectCore::GetTargetPoint(i32, CPosition& out)
{
	out = position;
}

CPosition& CWorldObjectCore::GetTopPosition(CPosition& out)
{
	out = position;
	return out;
}

i32 CWorldObjectCore::GetNearestTargetPoint(const CPosition&, CPosition& out)
{
	out = position;
	return 0;
}

i32 CWorldObjectCore::GetNearestEffectPoint(const CPosition&, CPosition& out)
{
	out = position;
	return 0;
}

// An object without a carrier yields null; a part passes the question to what carries it.
CWorldObject* CWorldObjectCore::GetLiveObject()
{
	return AskCarrier(carrier, [](CWorldObject& up) { return up.GetLiveObject(); });
}

CWorldObject* CWorldObjectCore::MarkVisited(i32 searchIndex)
{
	return AskCarrier(carrier, [searchIndex](CWorldObject& up) { return up.MarkVisited(searchIndex); });
}

CWorldObject* CWorldObjectCore::GetPart(i32)
{
	return nullptr;
}

i32 CWorldObjectCore::AttachPart(CWorldObject*, i32, i32)
{
	return 0;
}

i32 CWorldObjectCore::DetachAllParts(i32)
{
	return 0;
}

i32 CWorldObjectCore::DetachPart(CWorldObject*, i32)
{
	return 0;
}

void CWorldObjectCore::GetPartMountOffset(CWorldObject*, CPosition&) {}

void CWorldObjectCore::GetPartMountAngles(CWorldObject*, u8&, u8&) {}

CWorldObject* CWorldObjectCore::GetCargo(i32)
{
	return nullptr;
}

i32 CWorldObjectCore::AttachCargo(CWorldObject*, i32)
{
	return 0;
}

i32 CWorldObjectCore::DetachAllCargo(i32)
{
	return 0;
}

i32 CWorldObjectCore::DetachCargo(CWorldObject*, i32)
{
	return 0;
}

CObjectOwner* CWorldObjectCore::GetObjectOwner()
{
	return AskCarrier(carrier, [](CWorldObject& up) { return up.GetObjectOwner(); });
}

// Answers 1 even without a carrier, and the carrier's own answer is discarded. SpawnRemains takes
// 0 as a refusal and gives the remains up.
i32 CWorldObjectCore::SetLevelPlayer(CObjectOwner* levelPlayer)
{
	if (carrier)
	{
		CCarrierStep step;
		if (step.allowed)
		{
			carrier->SetLevelPlayer(levelPlayer);
		}
	}
	return 1;
}

i32 CWorldObjectCore::GetSightRange()
{
	return 0;
}

i32 CWorldObjectCore::Update(i32)
{
	// Without a model the counter stays at 0. With 4 frames it runs 0, 1, 2, 3, 0.
	const i32 frames = model ? model->GetFrameCount() : 1;
	const i32 next = animation[0] + 1;
	animation[0] = static_cast<u8>(next >= frames ? 0 : next);
	return 1;
}

i32 CWorldObjectCore::MoveBy(i32 dx, i32 dy, i32 turn)
{
	// Coordinates wrap at 65536 and the direction at 256: direction 250 turned by 10 becomes 4.
	position.x = static_cast<u16>(position.x + dx);
	position.y = static_cast<u16>(position.y + dy);
	direction = static_cast<u8>(direction + turn);
	return 1;
}

i32 CWorldObjectCore::SetPosition(const CPosition& newPosition, u8 newDirection, u8 newPitch, u8 newRoll, i32)
{
	position = newPosition;
	direction = newDirection;
	pitch = newPitch;
	roll = newRoll;
	return 1;
}

void CWorldObjectCore::ReservedNoOp(i32, i32, i32, i32) {}

u16 CWorldObjectCore::GetVisibilityMask()
{
	return 0xFFFF;
}

i32 CWorldObjectCore::IsFlying()
{
	return 0;
}

i32 CWorldObjectCore::IsLanded()
{
	return 0;
}

i32 CWorldObjectCore::GetGroundMarkKind()
{
	return definition ? definition->GetWord(CParameterRecord::eWordGroundMark) : 0;
}

// Like the getters down to GetMaxAmmo, this answers 0 for value and maximum alike, so a caller
// computing a ratio must allow for a zero maximum.
u16 CWorldObjectCore::GetHP()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxHP()
{
	return 0;
}

u16 CWorldObjectCore::GetShield()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxShield()
{
	return 0;
}

u16 CWorldObjectCore::GetExperienceLevel()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxExperienceLevel()
{
	return 0;
}

u16 CWorldObjectCore::GetTemperature()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxTemperature()
{
	return 0;
}

u16 CWorldObjectCore::GetElectronics()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxElectronics()
{
	return 0;
}

u16 CWorldObjectCore::GetAmmo()
{
	return 0;
}

u16 CWorldObjectCore::GetMaxAmmo()
{
	return 0;
}

i32 CWorldObjectCore::Hit(CWorldObject*, const CPosition&, i32, i32, i32, i32*, i32)
{
	return 0;
}

void CWorldObjectCore::OnDestroyed() {}

void CWorldObjectCore::Destroy(i32 damage, i32 damageFlags)
{
	// A reference of our own keeps the object through the steps below; RemoveFromMap drops the map's.
	AddRef();
	RemoveFromMap(0);
	SpawnExplosion();
	SpawnRemains(damage, damageFlags);
	// May delete the object, so nothing may touch its members afterwards.
	Release();
}

void CWorldObjectCore::SpawnExplosion()
{
	const i32 explosionId = definition ? definition->GetWord(CParameterRecord::eWordExplosion) : -1;
	if (explosionId < 0)
	{
		return;
	}
	CPosition where;
	u8 worldDirection = 0;
	Self()->GetWorldPosition(where);
	Self()->GetWorldDirection(worldDirection);
	// The explosion point of the model, turned by the object's own direction (not the world direction).
	CShortTriple anchor{};
	GetSlotPosition(model, 45, direction, anchor);
	// An x of 0x8000 means there is no offset to add. The cast is needed because a signed 16-bit x
	// would widen to -32768 and never equal 0x8000. The height is left alone either way.
	if (static_cast<u16>(anchor.x) != 0x8000)
	{
		where.x = static_cast<u16>(where.x + anchor.x);
		where.y = static_cast<u16>(where.y + anchor.y);
	}
	CObjectOwner* owner = GetObjectOwner();
	if (EffectSpawner.explosion)
	{
		EffectSpawner.explosion(explosionId, -1, owner ? owner->GetLevelMap() : nullptr, GetVisibilityMask(), where,
								worldDirection, 0);
	}
}

void CWorldObjectCore::Throw(const CPosition&, u8, u8, u8) {}

// The returned pointer carries no reference for the caller. Null means no remains are defined,
// creation or the owner failed, or nothing kept them.
CWorldObject* CWorldObjectCore::SpawnRemains(i32 damage, i32 damageFlags)
{
	const i32 remainsId = definition ? definition->GetWord(CParameterRecord::eWordRemains) : -1;
	if (remainsId < 0)
	{
		return nullptr;
	}
	CPosition where;
	u8 worldDirection = 0;
	Self()->GetWorldPosition(where);
	Self()->GetWorldDirection(worldDirection);
	// Comes with a creation reference, which every later exit has to release.
	CWorldObject* remains = CWorldObject::CreateObjectForDefinition(remainsId);
	if (!remains)
	{
		return nullptr;
	}
	if (CObjectOwner* owner = GetObjectOwner())
	{
		if (!remains->SetLevelPlayer(owner))
		{
			remains->Release();
			return nullptr;
		}
	}
	// Owner, Setup and AfterCreate come before placement, as in the normal life of an object.
	remains->Setup(-1);
	remains->AfterCreate();
	CMapObject* mapRemains = dynamic_cast<CMapObject*>(remains);
	if (mapRemains)
	{
		mapRemains->SetVisibilityMask(GetVisibilityMask());
	}
	const u32 classId = remains->GetTypeId();
	if (IsClassId(classId, eClassPassiveObject))
	{
		// The high byte of x and y is the cell, and the top three bits of z give a level from 0 to
		// 7: x 0x1234 is cell 0x12, z 0x6000 is level 3.
		remains->PlaceAtCell((where.x >> 8) & 0xFF, (where.y >> 8) & 0xFF, (where.z >> 13) & 7, direction, 1);
		if (damage > 0 && mapRemains)
		{
			// Splash damage follows placement. If it costs the remains their other references, the
			// count test below turns the result into null.
			mapRemains->HitBySplash(where, 0, damage, damageFlags);
		}
	}
	else if (IsClassId(classId, eClassDebris))
	{
		remains->Throw(where, worldDirection, 0, 0);
	}
	else
	{
		remains->SetPosition(where, worldDirection, 0, 0, 1);
	}
	// The map holds the remains now. Remains that nothing took are gone with the creation reference, and the
	// caller gets null rather than a pointer to them.
	const bool held = remains->refCount > 1;
	// The count has to be read before this call, which may delete the remains.
	remains->Release();
	return held ? remains : nullptr;
}

// The stored coordinate, without any carrier offset; GetWorldPosition resolves mounted objects.
u16 CWorldObjectCore::GetPositionX()
{
	return position.x;
}

u16 CWorldObjectCore::GetPositionY()
{
	return position.y;
}

// The search operations from here on find nothing by default, so callers must accept null and a
// count of 0.
CWorldObject* CWorldObjectCore::FindObject(i32, i32, i32, i32, i32)
{
	return nullptr;
}

void CWorldObjectCore::FindObjectsInRange(i32, i32, i32, i32) {}

void CWorldObjectCore::SortSearchResults() {}

i32 CWorldObjectCore::GetSearchResultCount()
{
	return 0;
}

i32 CWorldObjectCore::FirstSearchResult()
{
	return 0;
}

CWorldObject* CWorldObjectCore::NextSearchResult()
{
	return nullptr;
}

void CWorldObjectCore::ClearSearchResults() {}

CWorldObject* CWorldObjectCore::FindNearestEnemy(i32)
{
	return nullptr;
}

CWorldObject* CWorldObjectCore::FindNearestEnemyOfKinds(i32, i32)
{
	return nullptr;
}

CWorldObject* CWorldObjectCore::FindNearestEnemyTarget(i32, i32)
{
	return nullptr;
}
