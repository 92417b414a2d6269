/*
 * Runs a level player's computer player: its creation through the class registry, its per-tick
 * step, its platoon lists and its stored form. Update first sorts out which feature bits apply,
 * then either hands a computer-controlled player to PlanPlayerAI or runs a few support steps at
 * fixed ticks of a 200-tick cycle. The Features word gates most of this, and it is saved with the
 * rest. Save and Load share one member walk, so both directions keep the same order, with the
 * script instance after the members. A replaced script that is still running is parked and
 * destroyed only after the planner step.
 */
#include "ai/PlayerAI.h"

#include "ai/MissionRemovalHooks.h"
#include "ai/ProductionPlanner.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "game/MessageNotice.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "script/ScriptInstance.h"
#include "units/Platoon.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/RecordIo.h"

SMissionRemovalHooks MissionRemovalHooks = {};

CClassRegistration CPlayerAI::classRegistration(0x804, sizeof(CPlayerAI), CreateRegisteredObject<CPlayerAI>);

const SComputerPlayerMakers PlayerAIMakers = {
	[](CLevelPlayer* owner) -> CComputerPlayer*
	{
		// Made through its class registration, as a loaded game makes it.
		CPlayerAI* ai = static_cast<CPlayerAI*>(CPlayerAI::classRegistration.create());
		// The registry builds the object without an owner, and Update does nothing while
		// LevelPlayer is null, so the owner is bound before the object is handed out.
		ai->SetOwner(owner);
		return ai;
	},
	[](CPlayer* owner) -> CPlayerPlanner* { return new CProductionPlanner(owner); },
};

namespace
{
/** The feature bits the first update keeps for a player that is not computer-controlled. */
constexpr u32 FeatureActs = 0x1;
// Set in a new object, whose Features are all ones; the first Update that acts clears it.
constexpr u32 FeatureFirstUpdate = 0x8;
constexpr u32 FeaturePlanner = 0x100000;
/** Bits SetFeatures never changes. */
constexpr u32 FixedFeatureBits = 0xD;

/** The building-name table: one row per kind 1..30, one column per side 1..3; null where the side lacks the kind. */
const char* const BuildingNames[30][3] = {
	{"RIRBPP", "EDBPP", "LCBPP"}, {"RIRBPR", nullptr, nullptr}, {nullptr, nullptr, "LCBSB"},
	{"RIRBET", nullptr, nullptr}, {nullptr, nullptr, "LCBBA"},  {nullptr, "EDBMI", nullptr},
	{"RIRBRF", "EDBRE", nullptr}, {nullptr, nullptr, "LCBMR"},  {"RIRBTB", "EDBTC", nullptr},
	{nullptr, nullptr, "LCBSR"},  {"RIRBBA", "EDBBA", nullptr}, {"RIRBFA", "EDBFA", nullptr},
	{nullptr, nullptr, "LCBBF"},  {"RIRBWB", "EDBWB", nullptr}, {"RIRBRC", "EDBRC", "LCBRC"},
	{"RIRBAB", "EDBAB", "LCBAB"}, {nullptr, "EDBPB", nullptr},  {nullptr, nullptr, "LCBGA"},
	{nullptr, nullptr, "LCBDE"},  {"RIRBFO", nullptr, nullptr}, {"RIRBST", "EDBST", nullptr},
	{"RIRBBT", "EDBBT", nullptr}, {"RIRBPB", "EDBBC", "LCBWC"}, {"RIRBPC", "EDBSI", nullptr},
	{"RIRBSD", nullptr, "LCBSD"}, {"RIRBHQ", "EDBHQ", "LCBHQ"}, {nullptr, "EDBRA", nullptr},
	{"RIRBSH", nullptr, nullptr}, {"RIRBTE", nullptr, nullptr}, {"RIRBEN1", "EDBEN1", nullptr},
};

/** A cell triple of a pending build. */
void PendingRecord(CRecordIo& io, CPendingBuild& entry)
{
	// These calls fix the entry's layout in the save, for pending buildings and pending modules
	// alike.
	io.Ref(entry.Builder);
	io.Value(entry.X);
	io.Value(entry.Y);
	io.Value(entry.Z);
	io.Value(entry.Tag);
}
} // namespace

i32 MemberTotal(const CLazyList& list)
{
	i32 total = 0;
	for (CWorldObject* platoon : list)
	{
		if (IsOfClass(platoon, eClassPlatoon))
		{
			total += static_cast<CPlatoon*>(platoon)->members.count;
		}
	}
	return total;
}

void DropDeadEntries(CLazyList& list)
{
	// The index stays put after a removal because the next entry moves into the gap. With live A,
	// dead B, live C, B goes at index 1 and C is then tested at index 1.
	for (i32 i = 0; i < list.count;)
	{
		if (IsLiveObject(list.items[i]))
		{
			++i;
			continue;
		}
		RemoveListEntry(list, i);
	}
}

CCommand* NewAICellCommand(u16 kind, i32 x, i32 y, i32 level, i32 direction, i32 definitionId)
{
	CCommand* command = new CCommand(kind);
	// Each coordinate keeps only its low byte: 255 is the largest cell that survives, 256 would
	// become 0 and -1 would become 255.
	command->cellX = static_cast<u8>(x);
	command->cellY = static_cast<u8>(y);
	command->cellLayer = static_cast<u8>(level);
	command->cell2X = static_cast<u8>(direction);
	command->value = definitionId;
	// The builder's script reads the building of a build order from the first definition word.
	if (kind == 28)
	{
		command->definitionId1 = definitionId;
	}
	return command;
}

void StartAITargetCommand(CWorldObject* unit, u16 kind, CWorldObject* target)
{
	// Tested before the command is made, so a refused unit leaves nothing to release. The result
	// of the start is dropped, so callers do not learn whether the unit took the command.
	if (!IsOfClass(unit, eClassActive))
	{
		return;
	}
	CCommand* command = new CCommand(kind);
	command->SetTarget(target);
	(void)static_cast<CActive*>(unit)->StartCommand(command);
	command->Release();
}

void AppendCounted(CLazyList& list, CWorldObject* object)
{
	// A null object is still appended, as a null entry; only the reference is left out.
	if (object)
	{
		object->AddRef();
	}
	list.Add(object);
}

CPlayerAI::~CPlayerAI()
{
	// The owner is not counted, so it is only forgotten, never released. From here on GetPlayer
	// answers null.
	LevelPlayer = nullptr;
	DestroyRetiredScript();
	if (Script)
	{
		DestroyScriptInstance(Script);
		FreeScriptInstance(Script);
		Script = nullptr;
	}
}

void CPlayerAI::SetOwner(CLevelPlayer* owner)
{
	LevelPlayer = owner;
	StateBits = 0;
}

CPlayer* CPlayerAI::GetPlayer() const
{
	return LevelPlayer ? LevelPlayer->player : nullptr;
}

CProductionPlanner* CPlayerAI::GetPlanner() const
{
	CPlayer* player = GetPlayer();
	// The cast also answers null when the player's planner is of another class, so callers need
	// only one test.
	return player ? dynamic_cast<CProductionPlanner*>(player->planner) : nullptr;
}

i32 CPlayerAI::GetSide() const
{
	CPlayer* player = GetPlayer();
	return player ? player->race : 0;
}

i32 CPlayerAI::IsNotComputerControlled() const
{
	CPlayer* player = GetPlayer();
	// The whole "or" is the condition. A missing player counts as not computer-controlled, so a 0
	// from here also proves that LevelPlayer is set, which SetPlatoonCount relies on.
	return !player || player->kind != 2 ? 1 : 0;
}

i32 CPlayerAI::AcceptsAlliance(i32) const
{
	// The all-ones default refuses alliances. The first update of a player that is not
	// computer-controlled clears the bit, and from then on the answer is 1.
	return (Features & 0x80000000u) ? 0 : 1;
}

void CPlayerAI::SetFeatures(u32 bits, i32 on)
{
	// For example, switching 0x1B off clears only 0x12, so Features 0xFFFFFFFF becomes 0xFFFFFFED.
	bits &= ~FixedFeatureBits;
	Features = on ? Features | bits : Features & ~bits;
}

void CPlayerAI::Eliminate()
{
	// Cleared directly because SetFeatures masks this bit out. Update then returns at its first
	// test, and as Features is saved, the player stays out after loading.
	Features &= ~1u;
	const CPlayer* player = GetPlayer();
	if (!player)
	{
		return;
	}
	CCountedString notice;
	(void)FormatTranslatedText(notice, "translateEliminatedMessage", player->name.Text(),
							   static_cast<const char*>(nullptr));
	ShowMessageNotice(notice.Text());
}

const char* CPlayerAI::BuildingNameOf(i32 side, i32 kind)
{
	// Order kinds beyond the table, such as 31 for the air base, and side 0 of a missing player
	// both end here with null. Inside it, kind 15 of side 2 reads row 14, column 1: "EDBRC".
	if (kind < 1 || kind > 30 || side < 1 || side > 3)
	{
		return nullptr;
	}
	return BuildingNames[kind - 1][side - 1];
}

const char* CPlayerAI::AIBuildingName(i32 kind) const
{
	return BuildingNameOf(GetSide(), kind);
}

CScriptInstance* CPlayerAI::SetScript(CScriptInstance* instance)
{
	// Setting the instance already held must not destroy it, hence the second test.
	if (Script && Script != instance)
	{
		// The held instance is destroyed here; an instance that replaces itself from its own tick keeps running until
		// the planner step ends, so its destruction waits for that.
		if (Script->running != 0)
		{
			// There is room for one retired script, so one still waiting is destroyed before its
			// place is taken.
			DestroyRetiredScript();
			retiredScript = Script;
		}
		else
		{
			DestroyScriptInstance(Script);
			FreeScriptInstance(Script);
		}
	}
	Script = instance;
	if (instance)
	{
		instance->owner = LevelPlayer;
	}
	return instance;
}

void CPlayerAI::DestroyRetiredScript()
{
	if (retiredScript)
	{
		DestroyScriptInstance(retiredScript);
		FreeScriptInstance(retiredScript);
		retiredScript = nullptr;
	}
}

// ---- Per-tick schedule ----

i32 CPlayerAI::Update(i32)
{
	if (!(Features & FeatureActs) || !LevelPlayer)
	{
		return 1;
	}
	const bool computer = !IsNotComputerControlled();
	CLevelMap* map = LevelPlayer->GetLevelMap();
	// The player gets its production planner with the first update of one of its computer players.
	CPlayer* player = GetPlayer();
	if (player && !player->planner)
	{
		player->planner = new CProductionPlanner(player);
	}
	if (Features & FeatureFirstUpdate)
	{
		if (!computer)
		{
			// Only the acting bit is left, so the support steps below that test a bit stay off
			// until SetFeatures switches them on.
			Features = FeatureActs;
			Features2 = 0;
		}
		Features &= ~FeatureFirstUpdate;
		const i32 number = LevelPlayer->playerNumber;
		// Without a start point set for its number on this level, the player does not plan here.
		// The number is range-checked before it indexes the start points.
		if (!map || number < 0 || number >= CLevelDescription::eStartPoints ||
			!(map->description.startPoints[number].flags & CStartPoint::eSet))
		{
			Features &= ~FeaturePlanner;
		}
	}
	if (computer)
	{
		if (Features & FeaturePlanner)
		{
			PlanPlayerAI();
		}
		// Done after the planner step, when a script that replaced itself has finished its tick,
		// and also when the planner bit is off.
		DestroyRetiredScript();
		return 1;
	}
	const u32 tick = map ? static_cast<u32>(map->tickCount) : 0;
	// Each step comes round once in 200 ticks, spaced 50 apart to spread the work: tick 1475 gives
	// 75, the refit step. Without a map the tick is 0 and no step runs.
	switch (tick % 200)
	{
	case 25:
		ThreatStep(0);
		break;
	case 75:
		if (Features & 0x20000000)
		{
			for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
			{
				RefitUnitSlots(building);
			}
		}
		break;
	case 125:
		// Equal counts ask for nothing. With one building of kind 15 against three, each cycle
		// asks again, leaving tag and cell open (-1).
		if ((StateBits & 0x2) && (Features & 0x800) && CountBuildings(15) < CountEnemyResearchCentres())
		{
			(void)RequestBuilding(15, -1, -1, -1, 0);
		}
		if (Features & 0x1000)
		{
			if (CProductionPlanner* planner = GetPlanner())
			{
				planner->ChooseResearch();
			}
		}
		break;
	case 175:
		if (Features & 0x2)
		{
			if (CProductionPlanner* planner = GetPlanner())
			{
				planner->RecomputeBestDesigns();
			}
		}
		break;
	default:
		break;
	}
	return 1;
}

// ---- Platoon lists ----

void CPlayerAI::SetPlatoonCount(i32 list, i32 n)
{
	if (IsNotComputerControlled() || list < 0 || list >= ePlatoonLists || n < 0)
	{
		return;
	}
	CLazyList& platoons = Platoons[list];
	const i32 oldCount = platoons.count;
	// Going from 5 platoons to 3 drops entries 3 and 4 here; going from 3 to 5 skips this loop and
	// fills 3 and 4 below.
	for (i32 i = n; i < oldCount; ++i)
	{
		CWorldObject* platoon = platoons.items[i];
		if (platoon)
		{
			LevelPlayer->RemovePlatoon(platoon);
			platoon->Release();
			// Nulled before the resize, so no entry being cut still points to a platoon released
			// here.
			platoons.items[i] = nullptr;
		}
	}
	platoons.SetSize(n, -1, 1);
	for (i32 i = oldCount; i < n; ++i)
	{
		CWorldObject* made = CreateObjectFromDefinition(LevelPlayer->NextPlatoonDefinition(), LevelPlayer, 0);
		// A definition that yields something other than a platoon is discarded, and the entry
		// stays null. Code walking the lists has to expect such entries.
		if (made && !IsOfClass(made, eClassPlatoon))
		{
			made->Release();
			made = nullptr;
		}
		if (made)
		{
			static_cast<CPlatoon*>(made)->CreateScript(1);
			LevelPlayer->AddPlatoon(made);
			// This reference belongs to the list; the one from creation is released once the entry
			// is stored, leaving the list with exactly one.
			made->AddRef();
		}
		platoons.items[i] = made;
		if (made)
		{
			made->Release();
		}
	}
}

void CPlayerAI::RemoveFromAILists(i32 slot)
{
	// Entries without an owner (attack targets of no player) stay.
	const auto onMap = [slot](CWorldObject* object)
	{
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		return owner && owner->GetLevelIndex() == slot;
	};
	CLazyList* lists[] = {&Builders, &Harvesters, &Sappers,      &SupplyTransporters, &SpareUnits,
						  &Threats,  &Repairers,  &TrackedUnits, &AttackTargets};
	for (CLazyList* list : lists)
	{
		for (i32 i = 0; i < list->count;)
		{
			if (onMap(list->items[i]))
			{
				RemoveListEntry(*list, i);
			}
			else
			{
				++i;
			}
		}
	}
	for (size_t i = 0; i < DeferredCommands.size();)
	{
		CDeferredCommand& entry = DeferredCommands[i];
		CWorldObject* unit = entry.Unit.Get();
		CWorldObject* target = entry.Command ? entry.Command->target : nullptr;
		// Either end is enough to drop the command, since the unit or its target is about to go
		// with the level. A construction order with neither stays.
		if (onMap(unit) || onMap(target))
		{
			DeferredCommands.erase(DeferredCommands.begin() + static_cast<std::ptrdiff_t>(i));
		}
		else
		{
			++i;
		}
	}
}

// ---- Stored form ----

namespace
{
/** The members of the stored form, in their order, for either direction. */
void StreamMembers(CPlayerAI& ai, CRecordIo& io)
{
	// The sequence of calls is the save format: adding, removing or moving one shifts everything
	// after it, and earlier saves would be misread.
	io.Records(ai.PendingBuildings, ai.growSteps[0], [&io](CPendingBuild& e) { PendingRecord(io, e); });
	io.Records(ai.PendingModules, ai.growSteps[1], [&io](CPendingBuild& e) { PendingRecord(io, e); });
	io.Records(ai.ProductionJobs, ai.growSteps[2],
			   [&io](CProductionJob& e)
			   {
				   io.Ref(e.Factory);
				   io.Value(e.DesignSlot);
				   io.Value(e.DesignId);
				   io.Value(e.Reserved);
				   io.Ref(e.Unit);
				   io.Value(e.Purpose);
			   });
	io.Uncounted(ai.LevelPlayer);
	io.Array(ai.Builders);
	io.Array(ai.Harvesters);
	io.Array(ai.Sappers);
	io.Array(ai.SupplyTransporters);
	io.Array(ai.SpareUnits);
	io.Array(ai.Threats);
	io.Array(ai.Repairers);
	io.Array(ai.TrackedUnits);
	io.Value(ai.ConstructionLoad);
	io.Value(ai.EnemyPlayer);
	io.Array(ai.AssemblePoints);
	io.Array(ai.GuardPoints);
	io.Array(ai.QuarterPoints);
	io.Array(ai.AvoidPoints);
	// The first-update bit travels along, so a game saved after that update does not repeat it
	// when loaded.
	io.Value(ai.Features);
	io.Value(ai.Features2);
	io.Records(ai.BuildOrders, ai.growSteps[3],
			   [&io](CBuildOrder& e)
			   {
				   io.Value(e.OrderKind);
				   io.Value(e.BuildingKind);
				   io.Value(e.Tag);
				   io.Ref(e.Object);
				   io.Value(e.X);
				   io.Value(e.Y);
				   io.Value(e.Count);
				   io.Value(e.Reserved);
			   });
	// The slot comes first on disk, the reverse of the order in memory.
	io.Records(ai.ProductionQueue, ai.growSteps[4],
			   [&io](CProductionRequest& e)
			   {
				   io.Value(e.DesignSlot);
				   io.Value(e.Purpose);
			   });
	io.Records(ai.DeferredCommands, ai.growSteps[5],
			   [&io](CDeferredCommand& e)
			   {
				   io.Ref(e.Unit);
				   io.Ref(e.Command);
			   });
	for (i32& size : ai.PlatoonSize)
	{
		io.Value(size);
	}
	for (CLazyList& list : ai.Platoons)
	{
		io.Array(list);
	}
	io.Value(ai.StateBits);
	io.Array(ai.AttackTargets);
	io.Point(ai.AttackPoint);
	io.Records(ai.AttackTargetKinds, ai.growSteps[6], [&io](u32& kind) { io.Value(kind); });
	for (i32& retry : ai.PlacementRetry)
	{
		io.Value(retry);
	}
	io.Value(ai.EnemyChoicePeriod);
}
} // namespace

int CPlayerAI::Save(CStream& stream)
{
	CRecordIo io(stream, false);
	StreamMembers(*this, io);
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (!archive)
	{
		io.BadData();
		return 0;
	}
	// Members that failed to write show only in the stream's status, so it is tested here too: 1
	// needs both the script and a clean status.
	return SaveScriptInstance(*archive, Script) && stream.status == 0 ? 1 : 0;
}

int CPlayerAI::Load(CStream& stream)
{
	CRecordIo io(stream, true);
	StreamMembers(*this, io);
	// A save holds what the host calls let a script add; more (a damaged or forged save) is cut as the adds stop.
	if (AttackTargetKinds.size() > MaxAttackTargetKinds)
	{
		// The first entries are kept: of 300 kinds read, the first 256 remain.
		AttackTargetKinds.resize(MaxAttackTargetKinds);
	}
	if (AttackTargets.count > MaxAttackTargets)
	{
		AttackTargets.SetSize(MaxAttackTargets, -1, 1);
	}
	CObjectArchive* archive = CObjectArchive::Of(stream);
	// Any script held before goes even when the archive is missing, so a load that fails there
	// leaves Script null.
	if (Script)
	{
		DestroyScriptInstance(Script);
		FreeScriptInstance(Script);
		Script = nullptr;
	}
	if (!archive)
	{
		io.BadData();
		return 0;
	}
	// The members must be read first, because LevelPlayer, handed over here as the script's owner,
	// comes from them.
	return LoadScriptInstance(*archive, Script, LevelPlayer) ? 1 : 0;
}
