/*
 * Creates explosions from definitions, runs their lives tick by tick and sets off what follows
 * them. Create initialises, places and marks one; from then on Update passes the lifetime fields
 * through an SExplosionClock, whose step says when to start the follow-ups, which frame to show
 * and when to end. The cell mark links these stages: it is set on creation and cleared in End, and
 * in between StartNext turns away a chained explosion that marks its own level there.
 * InstallEffectSpawner puts two entry points into EffectSpawner.
 */
#include "objects/Explosion.h"

#include "objects/FollowingEffect.h"
#include "objects/ObjectSpawner.h"
#include "world/ClassIds.h"
#include "world/EffectSpawner.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

constinit CObjectPool ExplosionPool(sizeof(CExplosion));

CClassRegistration CExplosion::classRegistration(0x20401, sizeof(CExplosion), CreateRegisteredObject<CExplosion>);

int CExplosion::InitFromDefinition(i32 id)
{
	if (id != -1)
	{
		const CParameterTable* table = ParameterDatabase.GetTable(id >> 16);
		// The low 16 bits are the version: with 3 records, id 0x50003 falls back to 0x50000. An id
		// of -1 skips this step.
		if (table && (id & 0xffff) >= table->GetRecordCount())
		{
			id &= ~0xffff;
		}
	}
	if (!GetDefinitionRecord(id) || !CTransientObject::InitFromDefinition(id))
	{
		return 0;
	}
	SExplosionClock clock;
	clock.Start(definition ? definition->GetWord(eExplosionWordDuration) : 0, model ? model->GetFrameCount() : 0);
	(void)SetLifetime(clock.total);
	frameIndex = clock.frameIndex;
	return 1;
}

void CExplosion::WalkRecord(CRecordIo& io)
{
	io.Value(frameIndex);
}

int CExplosion::Save(CStream& stream)
{
	if (!CTransientObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CExplosion::Load(CStream& stream)
{
	if (!CTransientObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRecord(io);
	return 1;
}

i32 CExplosion::PlaceAtCell(i32, i32, i32, i32, i32)
{
	return 0;
}

void CExplosion::RegisterId()
{
	CTransientObject::RegisterId();
	MarkExplosionCells();
}

i32 CExplosion::Flags() const
{
	return definition ? definition->GetWord(eExplosionWordFlags) : 0;
}

i32 CExplosion::GetFlashLevel() const
{
	return Flags() & eExplosionFlashMask;
}

void CExplosion::MarkExplosionCells()
{
	MarkExplosionCell(Flags(), position);
}

CExplosion* CExplosion::Create(i32 id, u16 mask, const CPosition& point, u8 heading, u8 pitch, i32 delay)
{
	CExplosion* explosion = new CExplosion;
	if (!explosion->InitFromDefinition(id))
	{
		explosion->Release();
		return nullptr;
	}
	explosion->SetVisibilityMask(mask);
	// Only the remaining ticks grow, not the total: a duration of 20 with a delay of 5 gives 25
	// against 20, so the follow-ups start on the sixth tick, when both are equal. A negative delay
	// would pass that point and never start them.
	explosion->lifetimeRemaining += delay;
	explosion->SetPosition(point, heading, pitch, 0, 1);
	explosion->MarkExplosionCells();
	return explosion;
}

void CExplosion::ShowOrSpawn(i32 id, i32 version, CLevelMap* map, u16 mask, const CPosition& point, u8 heading,
							 i32 delay)
{
	const CParameterRecord* record = id == -1 ? nullptr : GetDefinitionRecord(id);
	if (!record)
	{
		return;
	}
	if (IsClassId(static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)), eClassExplosion))
	{
		// A version of 0 or more replaces the low 16 bits: id 0x50002 with version 1 gives
		// 0x50001.
		if (CExplosion* explosion = Create(version < 0 ? id : (id & ~0xffff) | version, mask, point, heading, 0, delay))
		{
			explosion->Release();
		}
		return;
	}
	CObjectSpawner* spawner = new CObjectSpawner;
	spawner->Start(id, map, point, heading, 0, 0, mask);
	spawner->Release();
}

void CExplosion::StartNext(i32 nextId)
{
	if (nextId == -1)
	{
		return;
	}
	i32 chosen = nextId;
	if (ChooseExplosionVariant(nextId, position, chosen))
	{
		if (CExplosion* next = Create(chosen, visibilityMask, position, direction, pitch, 0))
		{
			next->Release();
		}
	}
}

void CExplosion::StartFollowUps()
{
	if (!definition)
	{
		return;
	}
	const i32 effectId = definition->GetWord(eExplosionWordEffect);
	if (effectId != -1)
	{
		CFollowingEffect* effect = new CFollowingEffect;
		if (effect->InitFromDefinition(effectId))
		{
			effect->SetVisibilityMask(visibilityMask);
			effect->SetPosition(position, direction, pitch, roll, 1);
		}
		effect->Release();
	}
	const i32 spawnedId = definition->GetWord(eExplosionWordSpawned);
	if (spawnedId != -1)
	{
		if (CWorldObject* spawned = CreateObjectFromDefinition(spawnedId, GetObjectOwner(), 1))
		{
			if (CMapObject* mapSpawned = dynamic_cast<CMapObject*>(spawned))
			{
				mapSpawned->SetVisibilityMask(visibilityMask);
			}
			if (IsClassId(spawned->GetTypeId(), eClassPassiveObject))
			{
				// Whole cells and a level are passed here: x 0x1280 is cell 0x12 and z 0x4000 is
				// level 2.
				spawned->PlaceAtCell(position.x >> 8, position.y >> 8, position.z >> 13, direction, 1);
			}
			else
			{
				spawned->SetPosition(position, direction, pitch, roll, 1);
			}
			spawned->Release();
		}
	}
	// A marking explosion's own bit is still set here and would turn its follower away, so the
	// follower waits for End.
	if (!(Flags() & eExplosionMarksOwnLevel))
	{
		StartNext(definition->GetWord(eExplosionWordNext));
	}
}

i32 CExplosion::End()
{
	// This comes before StartNext, which would otherwise find this explosion's own mark and refuse
	// the follower.
	ClearExplosionCell(Flags(), position);
	if ((Flags() & eExplosionMarksOwnLevel) && definition)
	{
		StartNext(definition->GetWord(eExplosionWordNext));
	}
	RemoveFromMap(0);
	return 0;
}

i32 CExplosion::Update(i32)
{
	SExplosionClock clock{lifetimeRemaining, lifetimeTotal, frameIndex};
	const SExplosionClock::SStep step = clock.Tick(model ? model->GetFrameCount() : 0);
	lifetimeRemaining = clock.remaining;
	frameIndex = clock.frameIndex;
	if (step.firstTick)
	{
		SetChangeFlagsNow(1);
		StartFollowUps();
	}
	// With a duration of 1 the first tick is also the last: the follow-ups start above and the
	// explosion ends here.
	if (step.ended)
	{
		return End();
	}
	if (step.frame >= 0)
	{
		animation[0] = static_cast<u8>(step.frame);
	}
	return 1;
}

void InstallEffectSpawner()
{
	EffectSpawner.explosion = &CExplosion::ShowOrSpawn;
	EffectSpawner.damageEffect = &CFollowingEffect::StartDamageEffect;
}
