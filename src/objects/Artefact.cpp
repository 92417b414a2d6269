/*
 * Runs pick-ups that act on the unit or building taking them and then usually leave the map.
 * OnTaken asks the mission hook about script artefacts and sends the others through ApplyEffects.
 * Once either accepts, RespawnAndRemove queues the return with the level and removes the object.
 * Along this path 1 means the artefact stays and 0 that it is gone. The creation functions at the
 * end make artefacts from a definition id or name.
 */
#include "objects/Artefact.h"

#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

i32 ArtefactRespawnDivisor = 4;
i32 (*ArtefactMissionHook)(CLevelMap* level, i32 value, i32 player) = nullptr;

CClassRegistration CArtefact::classRegistration(0x1020201, sizeof(CArtefact), CreateRegisteredObject<CArtefact>);

namespace
{
/** Player talks of artefacts. */
constexpr i32 TalkArtefactSeen = 17;
constexpr i32 TalkArtefactTaken = 18;
/** Talks of a script artefact's taker by the artefact's parameter 1 and 2. */
constexpr i32 TalkScriptArtefactFirst = 19;
constexpr i32 TalkScriptArtefactSecond = 20;
/** Statistics slot of artefact money. */
constexpr i32 ArtefactMoneySlot = 2;
} // namespace

int CArtefact::Load(CStream& stream)
{
	if (!CPickupBase::Load(stream))
	{
		return 0;
	}
	// Both fields follow the base record in the order Save writes them; changing one side alone
	// makes saves unreadable.
	CRecordIo io(stream, true);
	io.Value(value);
	io.Value(parameter);
	return 1;
}

int CArtefact::Save(CStream& stream)
{
	if (!CPickupBase::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Value(value);
	io.Value(parameter);
	return stream.status == 0 ? 1 : 0;
}

i32 CArtefact::Update(i32 tickFlags)
{
	(void)CWorldObject::Update(tickFlags);
	// This answer is the tick's result; that of the animation step is dropped.
	return CPickupBase::Update(tickFlags);
}

void CArtefact::AddVisibility(u16 mask)
{
	visibilityMask = static_cast<u16>(visibilityMask | mask);
	if (mask & LocalViewMask)
	{
		RefreshMinimapMark(1);
	}
	// Players are picked by the mask passed in, not by the bits it newly sets.
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		CPlayer* player = PlayerTable[n];
		if (!player || !(mask & player->ownBit))
		{
			continue;
		}
		for (CLevelPlayer* levelPlayer : player->levelPlayers)
		{
			if (levelPlayer && CurrentLevel && levelPlayer->levelMap == CurrentLevel)
			{
				levelPlayer->PlayPlayerTalkAt(TalkArtefactSeen, position, 0);
			}
		}
	}
}

i32 CArtefact::ApplyEffects(CWorldObject* taker)
{
	// The cast is unchecked and relies on OnTaken having tested the class id.
	CActive* active = static_cast<CActive*>(taker);
	const i32 artefactFlags = DefinitionWord(eWordArtefactFlags, 0);
	const i32 amount = DefinitionWord(eWordAmount, 0);
	// Collected with |= and not ||, so an effect that succeeds does not keep the later ones from
	// running. If none takes hold, the artefact stays on the map.
	i32 taken = 0;
	// The effects apply in the order of their flags, every one that is set.
	if (artefactFlags & eArtefactHitPoints)
	{
		taken |= active->RegenerateHP() ? 1 : 0;
	}
	if (artefactFlags & eArtefactTemperature)
	{
		taken |= active->RegenerateTemperature() ? 1 : 0;
	}
	if (artefactFlags & eArtefactElectronics)
	{
		taken |= active->RegenerateElectronics() ? 1 : 0;
	}
	if (artefactFlags & eArtefactShield)
	{
		taken |= active->RegenerateShield() ? 1 : 0;
	}
	if (artefactFlags & eArtefactAmmoActive)
	{
		taken |= active->RegenerateAmmoActive() ? 1 : 0;
	}
	if (artefactFlags & eArtefactAmmoInactive)
	{
		taken |= active->RegenerateAmmoInactive() ? 1 : 0;
	}
	if (artefactFlags & eArtefactShieldGenerator)
	{
		taken |= active->UpgradeShieldGenerator(amount) ? 1 : 0;
	}
	CLevelPlayer* owner = active->GetLevelPlayer();
	if (artefactFlags & eArtefactMoney)
	{
		if (owner)
		{
			owner->EarnMoney(amount, ArtefactMoneySlot);
		}
		// Money and map reveal count as taken even when there is no level player to receive them.
		taken = 1;
	}
	if (artefactFlags & eArtefactReveal)
	{
		if (owner && owner->player && owner->levelMap)
		{
			owner->player->RevealRect(owner->levelMap, amount);
		}
		taken = 1;
	}
	return taken;
}

i32 CArtefact::OnTaken(CWorldObject* taker)
{
	if (!taker || !IsClassId(taker->GetTypeId(), eClassActive))
	{
		return 1;
	}
	const i32 artefactFlags = DefinitionWord(eWordArtefactFlags, 0);
	if (artefactFlags & eArtefactScript)
	{
		// The current level's mission script decides; without one, or when it says no, the artefact stays.
		CLevelPlayer* owner = taker->GetLevelPlayer();
		// A taker without a level player reaches the hook as -1.
		const i32 player = owner ? owner->playerNumber : -1;
		if (!ArtefactMissionHook || !ArtefactMissionHook(CurrentLevel, value, player))
		{
			return 1;
		}
		if (owner && (parameter == 1 || parameter == 2))
		{
			(void)owner->PlayPlayerTalk(parameter == 1 ? TalkScriptArtefactFirst : TalkScriptArtefactSecond, 1);
		}
		return RespawnAndRemove();
	}
	// Nothing took hold, for example when a pure repair artefact had nothing to restore, so it
	// waits for another taker.
	if (!ApplyEffects(taker))
	{
		return 1;
	}
	if (CLevelPlayer* owner = taker->GetLevelPlayer())
	{
		owner->PlayPlayerTalkAt(TalkArtefactTaken, position, 0);
	}
	return RespawnAndRemove();
}

// Called once the pick-up is accepted, so the census also counts artefacts that then stay. With a
// delay of 100 and a divisor of 4 the return is queued for 25 ticks. If the delay or the divisor
// is -1, the artefact is removed without a return.
i32 CArtefact::RespawnAndRemove()
{
	Census(ECensus::eArtefactTaken);
	const i32 delay = DefinitionWord(eWordRespawnDelay, -1);
	if (delay != -1 && ArtefactRespawnDivisor != -1)
	{
		// Tested only when the divisor is not -1; with -1 even a delay of 0 removes the artefact.
		if (delay == 0)
		{
			return 1;
		}
		u32 ticks = static_cast<u32>(delay);
		// A divisor of 0 leaves the delay undivided and avoids a division by zero.
		if (ArtefactRespawnDivisor > 0)
		{
			ticks /= static_cast<u32>(ArtefactRespawnDivisor);
		}
		if (CLevelMap* map = FindLevelAt(CellX(), CellY()))
		{
			// Value and parameter go along so that the returning artefact keeps its script role.
			// Queued before the removal, while the object still stands on its cell.
			map->QueueArtefactRespawn(definitionId, CellX(), CellY(), Level(), value, parameter,
									  static_cast<i32>(ticks));
		}
	}
	RemoveFromMap(0);
	return 0;
}

i32 CreateArtefactById(i32 id, i32 x, i32 y, i32 level, i32 value, i32 parameter)
{
	CWorldObject* made = CWorldObject::CreateObjectForDefinition(id);
	if (!made)
	{
		return 0;
	}
	// A definition of another class is still placed, just without value and parameter.
	if (CArtefact* artefact = dynamic_cast<CArtefact*>(made))
	{
		artefact->value = value;
		artefact->parameter = parameter;
	}
	(void)made->PlaceAtCell(x, y, level, 0, 1);
	// Gives up this function's own reference; the answer is 1 whatever the placement returned.
	made->Release();
	return 1;
}

i32 CreateArtefactByName(const char* name, i32 x, i32 y, i32 level, i32 value, i32 parameter)
{
	if (!name)
	{
		return 0;
	}
	const i32 id = ParameterDatabase.FindRecordIdByName(name);
	if (id == -1)
	{
		return 0;
	}
	return CreateArtefactById(id, x, y, level, value, parameter);
}
