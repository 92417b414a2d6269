/*
 * Keeps a rotating part that periodically applies area effects to map objects around its owner.
 * Update counts down and calls ApplyEffects, which turns the capability bits into one player mask
 * per effect and reads the amounts from the definition. It hands these to a visitor that the owner
 * passes over nearby blocks, and the visitor tests each object's player against each mask. The
 * counts the visitor gathers go to the census afterwards.
 */
#include "objects/SpecialEquipment.h"

#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/Active.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CSpecialEquipment::classRegistration(0x802, sizeof(CSpecialEquipment),
														CreateRegisteredObject<CSpecialEquipment>);

namespace
{
/** Players 0..14: the bits a block's presence and an object's owner can have. */
constexpr u16 PlayerBits = 0x7FFF;

/** Applies the effects to each object of the walk. */
class CSpecialEffectVisitor : public CBlockObjectVisitor
{
public:
	/** The players each effect acts on, in effect order, and the amounts. */
	u16 experienceMask = 0;
	u16 radarMask = 0;
	u16 jamMask = 0;
	u16 shadowMask = 0;
	u16 regenerationMask = 0;
	u16 shieldMask = 0;
	u16 allMask = 0;
	// These players gain the radar's sight and are exempt from the shadow's hiding; this mask does
	// not select objects.
	u16 friends = 0;
	i32 level = 0;
	i32 experienceAmount = 0;
	i32 hitPointAmount = 0;
	i32 shieldAmount = 0;
	/** Objects the walk revealed to the friends and objects it jammed: the census counts a walk that reached some. */
	i32 revealed = 0;
	i32 jammed = 0;

	void Visit(CMapObject& object, u32) override
	{
		CLevelPlayer* levelPlayer = object.GetLevelPlayer();
		// An object without a level player gets bit 0, which matches no mask, so it is skipped.
		const u16 bit = levelPlayer ? levelPlayer->ownBit : 0;
		// The block walk alone does not settle the level, so height is compared in steps of 8192:
		// z 8191 is level 0 and 8200 is level 1.
		if (!(bit & allMask) || (object.position.z >> 13) != level)
		{
			return;
		}
		// The tests are independent, so one object can take several effects in the same visit.
		if (bit & experienceMask)
		{
			object.SetExperienceBonus(experienceAmount);
		}
		if (bit & radarMask)
		{
			object.AddVisibility(friends);
			++revealed;
		}
		if (bit & jamMask)
		{
			object.SetAuraMark();
			++jammed;
		}
		if (bit & shadowMask)
		{
			// Hidden from every player but the friendly ones; the object itself keeps a lit object seen.
			object.AddSeenBy(static_cast<u16>(~friends & PlayerBits));
		}
		if (bit & regenerationMask)
		{
			object.SetRegenerationBonus(hitPointAmount);
		}
		if (bit & shieldMask)
		{
			object.SetShieldBonus(shieldAmount);
		}
	}
};
} // namespace

void CSpecialEquipment::WalkSpecialRecord(CRecordIo& io)
{
	io.Value(countdown);    // 1
	io.Value(capabilities); // 2
	io.Value(turnRate);     // 3
}

int CSpecialEquipment::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkSpecialRecord(io);
	return 1;
}

int CSpecialEquipment::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkSpecialRecord(io);
	return 1;
}

int CSpecialEquipment::InitFromDefinition(i32 id)
{
	if (!CAttachedObject::InitFromDefinition(id))
	{
		return 0;
	}
	// The copies are saved with the part, so Load restores them without going back to the
	// definition. A missing definition gives 0 for both: no effects and no turning.
	capabilities = static_cast<u32>(definition ? definition->GetWord(eWordCapabilities) : 0);
	turnRate = static_cast<u32>(definition ? definition->GetWord(eWordTurnRate) : 0);
	return 1;
}

i32 CSpecialEquipment::Update(i32 tickFlags)
{
	if (!CAttachedObject::Update(tickFlags))
	{
		return 0;
	}
	// The byte wraps: direction 250 with rate 10 becomes 4, and a low byte of 0xFF turns back by
	// one.
	direction = static_cast<u8>(direction + (turnRate & 0xFF));
	if (--countdown <= 0)
	{
		ApplyEffects();
		// The wait restarts even when ApplyEffects returned early, so a part without an owner
		// tries again 21 updates later.
		countdown = ApplyInterval;
	}
	return 1;
}

void CSpecialEquipment::ApplyEffects()
{
	CActive* holder = GetActiveOwner();
	CLevelPlayer* levelPlayer = GetOwnerLevelPlayer();
	if (!holder || !levelPlayer)
	{
		return;
	}
	const u16 friends = static_cast<u16>(levelPlayer->visionMask | levelPlayer->ownBit);
	// Only the owner is left out, so the radar also acts on objects of players in the friends
	// mask. An own bit of 0x0004 gives 0x7FFB.
	const u16 others = static_cast<u16>(~levelPlayer->ownBit & PlayerBits);
	const u16 enemies = levelPlayer->player ? levelPlayer->player->enemyMask : 0;
	// A missing capability yields mask 0, which switches that effect off in the visitor.
	auto maskOf = [this](u32 bit, u16 mask) { return static_cast<u16>((capabilities & bit) ? mask & PlayerBits : 0); };

	CSpecialEffectVisitor visitor;
	visitor.experienceMask = maskOf(eBoostExperience, friends);
	visitor.radarMask = maskOf(eRadar, others);
	visitor.jamMask = maskOf(eJammer, enemies);
	visitor.shadowMask = maskOf(eShadow, friends);
	visitor.regenerationMask = maskOf(eBoostRegeneration, friends);
	visitor.shieldMask = maskOf(eBoostShieldRecharge, friends);
	visitor.allMask = static_cast<u16>(visitor.experienceMask | visitor.radarMask | visitor.jamMask |
									   visitor.shadowMask | visitor.regenerationMask | visitor.shieldMask);
	// With no effect to apply, the walk and the census calls are skipped.
	if (visitor.allMask == 0)
	{
		return;
	}
	visitor.friends = friends;
	visitor.level = holder->position.z >> 13;
	// The affected objects keep each amount in four bits; the experience raise is at most 8 levels.
	auto amount = [this](i32 word, i32 most)
	{
		const i32 value = definition ? definition->GetWord(word) : 0;
		// With a limit of 15, a word of -3 gives 0 and a word of 20 gives 15.
		return value < 0 ? 0 : (value > most ? most : value);
	};
	visitor.experienceAmount = amount(eWordExperienceAmount, 8);
	visitor.hitPointAmount = amount(eWordHitPointAmount, 15);
	visitor.shieldAmount = amount(eWordShieldAmount, 15);
	const i32 radius = definition ? definition->GetWord(eWordRadius) : 0;
	holder->VisitObjectsInBlocks(radius, visitor.allMask, levelPlayer->ownBit, visitor);
	Census(ECensus::eRadarUse, 0, visitor.revealed > 0);
	Census(ECensus::eJammerUse, 0, visitor.jammed > 0);
}
