/*
 * Runs an effect that can follow an object, works through timed phases and leaves a trail of
 * particles. Update keeps a fixed order: FollowTarget moves the effect first, so that RunPhases
 * emits at the new place, and AgeParticles then drifts and removes particles. MoveTo is the other
 * source of particles, by distance instead of time. The effect owns the particles as a linked
 * list, newest first, and gives them models from three slots that are filled before any particle
 * is read or made. In the dying-out phase it stays on the map until the list is empty.
 */
#include "objects/FollowingEffect.h"

#include "base/AngleTables.h"
#include "base/LookupTables.h"
#include "base/PortableMaths.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "objects/ExplosionMarks.h"
#include "objects/TrailRecord.h"
#include "world/ClassIds.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

constinit CObjectPool FollowingEffectPool(sizeof(CFollowingEffect));

CClassRegistration CFollowingEffect::classRegistration(0x80401, sizeof(CFollowingEffect),
													   CreateRegisteredObject<CFollowingEffect>);

namespace
{
/** The heading (256 steps, 0 towards -y, 64 towards +x) of the vector (dx, dy). */
u8 HeadingOf(i32 dx, i32 dy)
{
	if (dx == 0 && dy == 0)
	{
		return 0;
	}
	const double turns = PortableAtan2(static_cast<double>(dx), static_cast<double>(-dy)) / (2.0 * 3.14159265358979);
	// The mask brings negative results into range: (-1, 0) gives -64, which becomes 192.
	return static_cast<u8>(static_cast<i32>(std::lround(turns * 256.0)) & 0xFF);
}

/** max + mid / 2 + min / 4 of the absolute differences of two points. */
i32 SpaceDistance(const CPosition& a, const CPosition& b)
{
	i32 d[3] = {std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)};
	// Sorts the differences, largest first: 10, 40 and 20 give 40 + 20 / 2 + 10 / 4 = 52.
	for (i32 i = 0; i < 2; ++i)
	{
		for (i32 j = i + 1; j < 3; ++j)
		{
			if (d[j] > d[i])
			{
				const i32 t = d[i];
				d[i] = d[j];
				d[j] = t;
			}
		}
	}
	return d[0] + d[1] / 2 + d[2] / 4;
}
} // namespace

CFollowingEffect::~CFollowingEffect()
{
	FreeParticles();
	ReleaseParticleModels();
	SetTarget(nullptr);
}

void CFollowingEffect::FreeParticles()
{
	while (CTrailRecord* particle = particles)
	{
		particles = particle->next;
		delete particle;
	}
}

void CFollowingEffect::ReleaseParticleModels()
{
	for (CModelPart*& held : particleModels)
	{
		if (held)
		{
			(void)ReleaseModel(held);
			held = nullptr;
		}
	}
}

void CFollowingEffect::LoadParticleModels()
{
	ReleaseParticleModels();
	for (i32 i = 0; i < 3; ++i)
	{
		const char* name = definition ? definition->GetText(eWordParticleModels + i) : nullptr;
		particleModels[i] = name ? GetModel(name) : nullptr;
	}
}

int CFollowingEffect::InitFromDefinition(i32 id)
{
	if (!CTransientObject::InitFromDefinition(id))
	{
		return 0;
	}
	effectFlags = 0;
	phase = 0;
	phaseTimer = Word(eWordPhaseDurations);
	// With 0 here the first RunPhases emits a particle at once.
	emissionTimer = 0;
	lifetimeTotal = 2;
	LoadParticleModels();
	return 1;
}

i32 CFollowingEffect::PlaceAtCell(i32, i32, i32, i32, i32)
{
	return 0;
}

void CFollowingEffect::ReleaseReferences()
{
	SetTarget(nullptr);
	CTransientObject::ReleaseReferences();
}

void CFollowingEffect::SetTarget(CWorldObject* object)
{
	if (object)
	{
		// The new reference is taken before the old one is dropped, so setting the same target
		// again cannot delete it in between.
		object->AddRef();
	}
	CWorldObject* old = target;
	target = object;
	if (old)
	{
		old->Release();
	}
	if (!object)
	{
		return;
	}
	if (effectFlags & eFlagFollowPosition)
	{
		lastTargetPosition = object->position;
	}
	if (effectFlags & eFlagFollowTurning)
	{
		const i32 dx = position.x - object->position.x;
		const i32 dy = position.y - object->position.y;
		// Kept relative to the target's heading: an effect due +x (64) of a target heading 32
		// stores 32. FollowTarget adds the current heading back.
		angleOffset = static_cast<u8>(HeadingOf(dx, dy) - object->direction);
		const i32 ax = std::abs(dx);
		const i32 ay = std::abs(dy);
		// An estimate of the length without a square root: 30 and 40 give 40 + 15 = 55.
		distance = static_cast<u16>(ax > ay ? ax + ay / 2 : ay + ax / 2);
		// A negative difference wraps: -16 is stored as 65520, and FollowTarget's cut to 16 bits
		// after adding it gives the right height again.
		heightOffset = static_cast<u16>(position.z - object->position.z);
	}
}

void CFollowingEffect::StartDamageEffect(CMapObject* object, i32 id, const CPosition& hitPosition, i32 pointIndex)
{
	CFollowingEffect* effect = new CFollowingEffect;
	if (effect->InitFromDefinition(id))
	{
		effect->SetVisibilityMask(object->GetVisibilityMask());
		CPosition where;
		if (pointIndex == -1)
		{
			object->GetNearestEffectPoint(hitPosition, where);
		}
		else
		{
			object->GetEffectPoint(pointIndex, where);
		}
		effect->SetPosition(where, object->direction, object->pitch, object->roll, 1);
		if (IsClassId(object->GetTypeId(), eClassMovingUnit) || object->IsFlying())
		{
			// SetTarget reads effectFlags and the effect's position to work out its offsets, so it
			// has to come last.
			effect->SetFlags0x28();
			effect->SetTarget(object);
		}
	}
	effect->Release();
}

void CFollowingEffect::Hold()
{
	effectFlags |= eFlagHold;
	// Phase 0 is held at once. Other phases are sent through a full phase 2 first, at whose end
	// RunPhases sees the hold flag and enters the held phase.
	if (phase == 0)
	{
		phase = ePhaseHeld;
	}
	else
	{
		phase = 2;
		phaseTimer = Word(eWordPhaseDurations + 2);
	}
}

void CFollowingEffect::Restart()
{
	effectFlags &= ~eFlagHold;
	phase = 0;
	phaseTimer = Word(eWordPhaseDurations);
	RestartEmissionTimer();
}

void CFollowingEffect::DieOut()
{
	effectFlags &= ~(eFlagRepeat | eFlagHold);
	phase = ePhaseDyingOut;
	phaseTimer = eNever;
	emissionTimer = eNever;
}

void CFollowingEffect::RestartEmissionTimer()
{
	const i32 interval = Word(eWordEmissionInterval);
	switch (phase)
	{
	case 0:
		// Intervals shrink while phase 0 runs out, and grow again through phase 2.
		emissionTimer = phaseTimer / 2 + interval;
		break;
	case 1:
		emissionTimer = interval;
		break;
	case 2:
		// With an interval of 4 and a phase 2 of 20 ticks, the gap is 4 at the start and 9 with 10
		// ticks left.
		emissionTimer = interval + (Word(eWordPhaseDurations + 2) - phaseTimer) / 2;
		break;
	default:
		emissionTimer = INT_MAX;
		break;
	}
}

void CFollowingEffect::EmitParticle()
{
	modelCycle = (modelCycle + 1) % 3;
	// A particle without a life is not made: its count of ticks left would start at 0 and run round to 65,535.
	const i32 lifetime = std::min(Word(eWordParticleLifetimes + modelCycle), 0xFFFF);
	if (lifetime <= 0)
	{
		// The point moves on even without a particle; otherwise MoveTo would find the spacing
		// exceeded again on its next call.
		lastParticlePoint = position;
		return;
	}
	CTrailRecord* particle = new CTrailRecord;
	particle->modelIndex = static_cast<u8>(modelCycle);
	particle->SetModel(particleModels[modelCycle]);
	particle->ticksLeft = static_cast<u16>(lifetime);
	particle->lifetime = static_cast<u16>(lifetime);
	particle->x = position.x;
	particle->y = position.y;
	particle->z = position.z;
	particle->heading = (effectFlags & eFlagFollowTurning) ? direction : 0;
	particle->next = particles;
	particles = particle;
	lastParticlePoint = position;
}

// Moves the effect to a point its caller chooses and emits once it is farther than the spacing
// from the last particle point; exactly the spacing is not enough. Returns 0 with emission off,
// the restarted emission timer after emitting, otherwise the distance so far.
i32 CFollowingEffect::MoveTo(const CPosition& point, i32 noEmission)
{
	(void)SetPosition(point, direction, pitch, roll, 3);
	if (noEmission)
	{
		return 0;
	}
	const i32 moved = SpaceDistance(position, lastParticlePoint);
	if (moved > Word(eWordSpacing))
	{
		EmitParticle();
		RestartEmissionTimer();
		return emissionTimer;
	}
	return moved;
}

i32 CFollowingEffect::CountParticles() const
{
	i32 count = 0;
	for (const CTrailRecord* particle = particles; particle; particle = particle->next)
	{
		++count;
	}
	return count;
}

void CFollowingEffect::StepVisibility(i32)
{
	if ((effectFlags & eFlagTargetVisibility) && target)
	{
		SetVisibilityMask(target->GetVisibilityMask());
	}
}

void CFollowingEffect::FollowTarget()
{
	if (!target)
	{
		return;
	}
	if (!(target->flags & eFlagAttached) || !(target->flags & eFlagInitialised) || !(target->flags & eFlagOnGrid))
	{
		SetTarget(nullptr);
		DieOut();
		return;
	}
	if (!(effectFlags & eFlagFollowPosition))
	{
		return;
	}
	const CPosition& at = target->position;
	const bool moved = at.x != lastTargetPosition.x || at.y != lastTargetPosition.y || at.z != lastTargetPosition.z;
	const bool turning = (effectFlags & eFlagFollowTurning) != 0;
	if (turning)
	{
		// When the target turns from 32 to 64, a stored offset of 32 gives 96, so the effect
		// swings round with it at the same distance.
		const u8 a = static_cast<u8>(target->direction + angleOffset);
		CPosition where = at;
		where.x = static_cast<u16>(at.x + static_cast<i32>(std::lround(SinTable[a] * distance)));
		where.y = static_cast<u16>(at.y - static_cast<i32>(std::lround(CosTable[a] * distance)));
		where.z = static_cast<u16>(at.z + heightOffset);
		if (moved || where.x != position.x || where.y != position.y || target->direction != direction)
		{
			(void)SetPosition(where, target->direction, pitch, roll, 3);
		}
	}
	else if (moved)
	{
		// Adds only what the target moved since the last tick, which keeps the effect's own
		// offset. lastTargetPosition must therefore be updated below, or the same movement would
		// be added again.
		CPosition where = position;
		where.x = static_cast<u16>(where.x + at.x - lastTargetPosition.x);
		where.y = static_cast<u16>(where.y + at.y - lastTargetPosition.y);
		where.z = static_cast<u16>(where.z + at.z - lastTargetPosition.z);
		(void)SetPosition(where, direction, pitch, roll, 3);
	}
	lastTargetPosition = at;
}

void CFollowingEffect::SpawnPhase0Explosion()
{
	const i32 id = Word(eWordPhase0Explosion);
	i32 chosen = -1;
	if (id == -1 || id == 0 || !ChooseExplosionVariant(id, position, chosen))
	{
		return;
	}
	// The map holds the explosion; the creation reference goes.
	if (CExplosion* explosion = CExplosion::Create(chosen, visibilityMask, position, direction, 0, 0))
	{
		explosion->Release();
	}
}

void CFollowingEffect::RunPhases()
{
	// A held phase does not count down. The timer is tested before it drops, so durations of 0 and
	// 1 both last one tick, and at most one phase change happens per tick.
	if (phase != ePhaseHeld && phaseTimer-- <= 1)
	{
		switch (phase)
		{
		case 0:
			phase = 1;
			phaseTimer = Word(eWordPhaseDurations + 1);
			SpawnPhase0Explosion();
			break;
		case 1:
			phase = 2;
			phaseTimer = Word(eWordPhaseDurations + 2);
			break;
		case 2:
			if (effectFlags & eFlagHold)
			{
				phase = ePhaseHeld;
				// At least 2 keeps the emission test below from firing on this tick. The particle
				// still due comes later, and RestartEmissionTimer then sets INT_MAX for the held
				// phase.
				emissionTimer = emissionTimer < 2 ? 2 : emissionTimer;
			}
			else if (effectFlags & eFlagRepeat)
			{
				phase = 0;
				phaseTimer = Word(eWordPhaseDurations);
			}
			else
			{
				// The follow-up effect inherits place, angles and visibility but not the target,
				// so it stays where this one ended.
				const i32 followUp = Word(eWordFollowUp);
				if (followUp != -1 && followUp != 0)
				{
					CFollowingEffect* next = new CFollowingEffect;
					if (next->InitFromDefinition(followUp))
					{
						next->SetVisibilityMask(visibilityMask);
						(void)next->SetPosition(position, direction, pitch, roll, 1);
					}
					next->Release();
				}
				DieOut();
			}
			break;
		default:
			break;
		}
	}
	if (emissionTimer-- <= 1)
	{
		EmitParticle();
		RestartEmissionTimer();
	}
}

void CFollowingEffect::AgeParticles()
{
	const bool still = (effectFlags & eFlagStill) != 0;
	const i32 windX = CurrentLevel ? CurrentLevel->wind[0] : 0;
	const i32 windY = CurrentLevel ? CurrentLevel->wind[1] : 0;
	const i32 rise = Word(eWordRise);
	// Pointing at the link instead of the particle lets the first one be unlinked like those
	// behind it.
	CTrailRecord** link = &particles;
	while (CTrailRecord* particle = *link)
	{
		// A new particle is aged on the tick that made it: a lifetime of 1 ends at once, and one
		// of 3 is left after two updates but not after the third.
		if (particle->ticksLeft <= 1)
		{
			*link = particle->next;
			delete particle;
			continue;
		}
		--particle->ticksLeft;
		if (!still)
		{
			const i32 x = particle->x;
			const i32 y = particle->y;
			// The masked byte is 0 or 4, so each axis drifts by -2 or +2 plus wind. The table is
			// indexed by the old coordinates, which takes no draw from the game random numbers.
			particle->x = static_cast<u16>(x + (RandomByteTable[y & 0xFF] & 4) + windX - 2);
			particle->y = static_cast<u16>(y + (RandomByteTable[x & 0xFF] & 4) + windY - 2);
			particle->z = static_cast<u16>(particle->z + rise);
		}
		link = &particle->next;
	}
}

i32 CFollowingEffect::Update(i32)
{
	FollowTarget();
	RunPhases();
	AgeParticles();
	if (!particles && phase == ePhaseDyingOut)
	{
		RemoveFromMap(0);
		return 0;
	}
	return 1;
}

void CFollowingEffect::WalkRecord(CRecordIo& io)
{
	// The particles, newest first, each followed by a word that says whether another one follows.
	u32 more = particles ? 1 : 0;
	io.Value(more);
	CTrailRecord** link = &particles;
	if (io.reading)
	{
		FreeParticles();
	}
	for (i32 read = 0; more && io.stream.status == 0; ++read)
	{
		CTrailRecord* particle = io.reading ? new CTrailRecord : *link;
		// Linked before its values are read, so that a particle from a broken record is still
		// freed with the list.
		if (io.reading)
		{
			*link = particle;
		}
		io.Value(particle->x);
		io.Value(particle->y);
		io.Value(particle->z);
		io.Value(particle->heading);
		io.Value(particle->modelIndex);
		io.Value(particle->ticksLeft);
		io.Value(particle->lifetime);
		if (io.reading)
		{
			// The index is checked before it selects a model below, and the count limit stops a
			// damaged record from growing the list without end.
			if (particle->modelIndex > 2 || read >= 0x10000)
			{
				io.BadData();
				break;
			}
			particle->SetModel(particleModels[particle->modelIndex]);
		}
		more = particle->next ? 1 : 0;
		io.Value(more);
		link = &particle->next;
	}
	// The record has one byte for the flags, so any flag above 0x80 would be lost; the value is
	// written back when saving too.
	u8 storedFlags = static_cast<u8>(effectFlags);
	io.Value(storedFlags);
	effectFlags = storedFlags;
	io.Value(phase);
	io.Value(phaseTimer);
	io.Value(emissionTimer);
	io.Point(lastParticlePoint);
	io.Counted(target);
	io.Value(modelCycle);
	io.Point(lastTargetPosition);
	io.Value(angleOffset);
	io.Value(distance);
	io.Value(heightOffset);
	if (io.reading && (phase < 0 || phase > ePhaseHeld || modelCycle < 0 || modelCycle > 2))
	{
		io.BadData();
	}
}

int CFollowingEffect::Save(CStream& stream)
{
	if (!CTransientObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}

int CFollowingEffect::Load(CStream& stream)
{
	if (!CTransientObject::Load(stream))
	{
		return 0;
	}
	// WalkRecord gives these models to the particles it reads, so they must be loaded first.
	LoadParticleModels();
	CRecordIo io(stream, true);
	WalkRecord(io);
	return stream.status == 0 ? 1 : 0;
}
