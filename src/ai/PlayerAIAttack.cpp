/** @file
 * The computer player's threat step, enemy choice and attacks.
 */
#include "ai/PlayerAI.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "script/ScriptBuiltins.h"
#include "units/Platoon.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/GameRandom.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Compares by pointer, so it tells whether this very object is already listed. Threats relies on
// it to hold each object once.
bool Contains(const CLazyList& list, const CWorldObject* object)
{
	return std::find(list.begin(), list.end(), object) != list.end();
}

/** Gives @p command to every member of @p platoon. */
void GiveToMembers(CWorldObject* platoon, CCommand* command)
{
	if (IsOfClass(platoon, eClassPlatoon))
	{
		static_cast<CPlatoon*>(platoon)->GiveCommandToMembers(command);
	}
}

// The leader queries and the sending of attack orders are guarded by this test, so that a platoon
// that exists but has lost all its members is passed over.
bool HasMembers(const CWorldObject* platoon)
{
	return IsOfClass(platoon, eClassPlatoon) && static_cast<const CPlatoon*>(platoon)->members.count > 0;
}

/** The region nodes found not connected to the start region during one attack decision. */
std::vector<const CRegionNode*> UnreachableRegions;

/** The octagonal distance of two cells: the largest difference, half the middle one and a quarter of the smallest. */
i32 OctagonalDistance(i32 dx, i32 dy, i32 dz)
{
	i32 d[3] = {std::abs(dx), std::abs(dy), std::abs(dz)};
	// Sorting ascending puts the largest difference in d[2]. Offsets 3, -8 and 0 become 0, 3, 8
	// and give 8 + 1 + 0 = 9, because the halves and quarters are cut to whole cells.
	std::sort(d, d + 3);
	return d[2] + d[1] / 2 + d[0] / 4;
}
} // namespace

// Works by exclusion: a unit of none of these seven service classes counts as a fighter, whether
// or not it carries a weapon. A new service class has to be added here, or its units raise the
// enemy strength seen by OutnumbersUnitsOf.
bool IsFighter(const CWorldObject* unit)
{
	for (u32 service : {eClassBuilder, eClassRepairer, eClassSapper, eClassMiner, eClassContainerTransporter,
						eClassSupplyTransporter, eClassDockingAircraft})
	{
		if (IsOfClass(unit, service))
		{
			return false;
		}
	}
	return true;
}

// ---- Threats ----

void CPlayerAI::ScanThreatsAround(CBuilding* building)
{
	CPlayer* player = GetPlayer();
	if (!building || !player)
	{
		return;
	}
	const i32 cx = building->position.x >> 8;
	const i32 cy = building->position.y >> 8;
	for (i32 dy = -3; dy <= 2; ++dy)
	{
		for (i32 dx = -3; dx <= 2; ++dx)
		{
			if (!building->FootprintHasCell(dx, dy))
			{
				continue;
			}
			// Looks two cells out from each footprint cell. The squares of neighbouring footprint
			// cells overlap, so the same enemy can turn up several times for one building.
			for (i32 oy = -2; oy <= 2; ++oy)
			{
				for (i32 ox = -2; ox <= 2; ++ox)
				{
					const i32 x = cx + dx + ox;
					const i32 y = cy + dy + oy;
					if (x < 0 || y < 0 || x >= GridSize || y >= GridSize)
					{
						continue;
					}
					CMapObjectHolder holder;
					CMapObject* found = FindTargetInCell(x, y, 0, holder);
					if (!IsOfClass(found, eClassActive))
					{
						continue;
					}
					CLevelPlayer* owner = found->GetLevelPlayer();
					if (!owner || !(player->enemyMask & owner->ownBit))
					{
						continue;
					}
					if (!Contains(Threats, found))
					{
						AppendCounted(Threats, found);
					}
					if (Features2 & 0x2)
					{
						// Asks for the kinds from 17 upwards, at this building's cell, and stops
						// at the first request that is accepted.
						for (i32 kind = 17; kind <= 22; ++kind)
						{
							if (RequestBuilding(kind, kind, cx, cy, 0))
							{
								break;
							}
						}
					}
				}
			}
		}
	}
}

// Rebuilds Threats, sends platoons against its first entry, then posts the guards. The order of
// collecting is therefore the priority: buildings in list order, each one's surroundings before
// its own last attacker, then the attackers of harvesters, then those of builders.
void CPlayerAI::ThreatStep(i32 alsoList0)
{
	if (!(Features & 0x2000) || !LevelPlayer)
	{
		return;
	}
	Threats.SetSize(0, -1, 1);
	// A building's or working unit's current target: the last non-allied object that hit it.
	const auto addTarget = [this](CWorldObject* object)
	{
		if (!IsOfClass(object, eClassActive))
		{
			return;
		}
		CWorldObject* target = static_cast<CActive*>(object)->lastAttacker;
		// The attacker may have died since it struck, so it must still be live before it is listed
		// and made the target of a command.
		if (IsOfClass(target, eClassActive) && IsLiveObject(target) && !Contains(Threats, target))
		{
			AppendCounted(Threats, target);
		}
	};
	for (i32 i = 0; CWorldObject* building = NextLiveObject(LevelPlayer->GetBuildingList(), i); ++i)
	{
		if (IsOfClass(building, eClassBuilding))
		{
			ScanThreatsAround(static_cast<CBuilding*>(building));
		}
		addTarget(building);
	}
	for (CWorldObject* unit : Harvesters)
	{
		addTarget(unit);
	}
	for (CWorldObject* unit : Builders)
	{
		addTarget(unit);
	}
	if (Threats.count > 0)
	{
		CCommand* command = new CCommand(8);
		command->SetTarget(Threats.items[0]);
		if (IsNotComputerControlled())
		{
			for (i32 i = 0; CWorldObject* platoon = NextLiveObject(*LevelPlayer->GetPlatoonList(), i); ++i)
			{
				// For a player who is not computer controlled, only platoons carrying this flag
				// are given the order; the others keep what they were doing.
				if (platoon->flags & 0x40000000)
				{
					GiveToMembers(platoon, command);
				}
			}
		}
		else
		{
			if (Platoons[3].count > 0)
			{
				GiveToMembers(Platoons[3].items[0], command);
			}
			if (alsoList0 && Platoons[0].count > 0)
			{
				GiveToMembers(Platoons[0].items[0], command);
			}
		}
		command->Release();
	}
	// Platoon 0 of list 3 answers threats, so guard point i belongs to platoon i + 1. With three
	// platoons and five points, platoons 1 and 2 take points 0 and 1, and the other points stay
	// without a guard. This runs even when there is no threat.
	for (i32 i = 0; i < GuardPoints.count && i + 1 < Platoons[3].count; ++i)
	{
		CWorldObject* platoon = Platoons[3].items[i + 1];
		if (!IsOfClass(platoon, eClassPlatoon))
		{
			continue;
		}
		const CMapPoint& point = GuardPoints.items[i];
		CCommand* command = NewAICellCommand(7, point.x & 0xFF, point.y & 0xFF, point.z & 0xFF);
		(void)static_cast<CPlatoon*>(platoon)->GiveCommand(command);
		command->Release();
	}
}

// ---- Enemy choice ----

void CPlayerAI::ChooseAIEnemy()
{
	if (!LevelPlayer)
	{
		return;
	}
	const i32 slot = LevelPlayer->GetLevelIndex();
	const auto levelPlayerOf = [slot](i32 number) -> CLevelPlayer*
	{
		CPlayer* player = number >= 0 && number < MaxPlayers ? PlayerTable[number] : nullptr;
		return player ? player->GetLevelPlayer(slot) : nullptr;
	};
	// An earlier choice is kept only while that player is present in this level and has an AI with
	// Features bit 0x1. Otherwise it falls back to -1, which lets the code below choose anew.
	if (EnemyPlayer >= 0)
	{
		CLevelPlayer* enemy = levelPlayerOf(EnemyPlayer);
		if (!enemy || !PlayerAIOf(enemy) || !(PlayerAIOf(enemy)->Features & 0x1))
		{
			EnemyPlayer = -1;
		}
	}
	if (!(Features2 & 0x10) || EnemyPlayer != -1)
	{
		return;
	}
	// Human players are the enemies of choice, and the other computer players are then declared neutral. In a game
	// of computer players alone every other computer player still in the game is a candidate, so that such a game
	// has enemies at all (the humans-only rule would leave it without any, reporting an error every period).
	bool humans = false;
	// This has to be settled over all players before the choosing loop, since it decides there who
	// is a candidate and who is declared neutral.
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		CLevelPlayer* other = levelPlayerOf(n);
		humans = humans || (other && other != LevelPlayer && other->player->kind != 2);
	}
	// Among computer players the weakest (fewest units and buildings) goes first, so that a player with nothing left
	// to fight with is finished rather than left standing while the others are fought; equals by the random draw.
	const auto strength = [](CLevelPlayer* other)
	{
		i32 count = 0;
		for (CLazyList* list : {*other->GetUnitList(), other->GetBuildingList()})
		{
			for (i32 i = 0; NextLiveObject(list, i); ++i)
			{
				++count;
			}
		}
		return count;
	};
	bool taken = false;
	i32 weakest = 0;
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		CLevelPlayer* other = levelPlayerOf(n);
		if (!other || other == LevelPlayer)
		{
			continue;
		}
		const bool computer = other->player->kind == 2;
		const bool candidate = humans ? !computer
									  : PlayerAIOf(other) && (PlayerAIOf(other)->Features & 0x1) &&
											!(other->ownBit & LevelPlayer->player->allyMask);
		if (candidate)
		{
			const i32 own = humans ? 0 : strength(other);
			// The random number is drawn only on a tie. Strengths 12, 7, 7 take the first, then
			// the second, and a coin toss decides on the third. Humans all count as 0, so each
			// later one replaces the choice on a toss: of three, the last is chosen half the time
			// and the others a quarter each.
			if (!taken || own < weakest || (own == weakest && (NextGameRandom() & 1)))
			{
				EnemyPlayer = n;
				taken = true;
				weakest = own;
			}
		}
		else if (humans && computer && (Features2 & 0x20))
		{
			CCommand* command = NewAICellCommand(286, LevelPlayer->playerNumber, n, 0);
			(void)LevelPlayer->ExecutePlayerCommand(command);
			command->Release();
		}
	}
	if (taken)
	{
		CCommand* command = NewAICellCommand(285, LevelPlayer->playerNumber, EnemyPlayer, 0);
		(void)LevelPlayer->ExecutePlayerCommand(command);
		command->Release();
	}
	else
	{
		// EnemyPlayer is still -1 here, so AttackStep goes no further and the choice is tried
		// again at its next run.
		ReportScriptError("SetEnemy", static_cast<u32>(LevelPlayer->playerNumber));
	}
}

// ---- Attacks ----

i32 CPlayerAI::IsTargetReachable(CWorldObject* target, const CRegionNode* start)
{
	if (!start)
	{
		return 1;
	}
	if (!target)
	{
		return 0;
	}
	const i32 x = target->position.x >> 8;
	const i32 y = target->position.y >> 8;
	const i32 level = target->position.z >> 13;
	// Tests one cell and remembers a region that failed, so neighbouring cells and later targets
	// in the same region skip the connection query. The memory holds for one start region only,
	// which is why AttackStep empties it before each decision.
	const auto test = [start](i32 cx, i32 cy, i32 plane)
	{
		if (cx < 0 || cy < 0 || cx >= GridSize || cy >= GridSize)
		{
			return false;
		}
		const CRegionNode* node = RegionAt(cx, cy, plane);
		if (!node || std::find(UnreachableRegions.begin(), UnreachableRegions.end(), node) != UnreachableRegions.end())
		{
			return false;
		}
		if (node == start || RegionsConnected(node, start))
		{
			return true;
		}
		UnreachableRegions.push_back(node);
		return false;
	};
	// Only the lowest bit of the level counts: level 0 gives plane 0 and level 1 gives plane 2.
	// AttackStep derives the start region's plane the same way, and the two must agree.
	const i32 plane = (level & 1) * 2;
	// One connected cell is enough. The cells tried form a cross through the target, from 3 before
	// it to 2 after it along each axis; diagonal cells are not tried.
	for (i32 cx = x - 3; cx <= x + 2; ++cx)
	{
		if (test(cx, y, plane))
		{
			return 1;
		}
	}
	for (i32 cy = y - 3; cy <= y + 2; ++cy)
	{
		if (test(x, cy, plane))
		{
			return 1;
		}
	}
	return 0;
}

// Clears the sent mark (0x10) of platoons that are empty or have reached the attack point. It must
// run before AttackStep sets a new AttackPoint, as arrival is measured against the old one.
void CPlayerAI::ReturnSentPlatoons()
{
	for (CLazyList& list : Platoons)
	{
		for (CWorldObject* platoon : list)
		{
			if (!IsOfClass(platoon, eClassPlatoon) || !(platoon->flags & 0x10))
			{
				continue;
			}
			const CPlatoon* sent = static_cast<const CPlatoon*>(platoon);
			// An x of 0x8000 means that no attack point is set. Arrival needs the same level and a
			// distance of at most 5: 4 cells by 3 gives 4 + 1 = 5 and counts, 5 by 2 gives 6 and
			// does not.
			const bool arrived =
				HasMembers(platoon) && AttackPoint.x != 0x8000 && sent->GetLeaderLevel() == AttackPoint.z &&
				OctagonalDistance(sent->GetLeaderX() - AttackPoint.x, sent->GetLeaderY() - AttackPoint.y, 0) <= 5;
			if (!HasMembers(platoon) || arrived)
			{
				platoon->flags &= ~0x10u;
			}
		}
	}
}

// A single platoon of the list suffices. The division drops the remainder, so a platoon size of 5
// with divisor 2 asks for 2 members.
bool CPlayerAI::ListStrongEnough(i32 list, i32 divisor) const
{
	return std::any_of(Platoons[list].begin(), Platoons[list].end(),
					   [this, list, divisor](CWorldObject* platoon)
					   {
						   return IsOfClass(platoon, eClassPlatoon) &&
								  static_cast<CPlatoon*>(platoon)->members.count >= PlatoonSize[list] / divisor;
					   });
}

bool CPlayerAI::OutnumbersUnitsOf(CLevelPlayer* enemy) const
{
	if (!enemy)
	{
		return false;
	}
	i32 members = 0;
	for (const CLazyList& list : Platoons)
	{
		members += MemberTotal(list);
	}
	// Only a beaten enemy: one that has lost more units than it has fighting ones left (at the start of a game
	// nobody has lost any, and a first tank does not set out alone against a base still building its army).
	const i32 lost = enemy->statistics.words[CPlayerStatistics::eUnitsLost];
	i32 fighters = 0;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*enemy->GetUnitList(), i); ++i)
	{
		// Stops counting once the answer is settled. With 6 members against an enemy that lost 9,
		// five fighters still pass and the sixth ends it with false.
		if (IsFighter(unit) && (++fighters >= members || fighters >= lost))
		{
			return false;
		}
	}
	return members > fighters && lost > fighters;
}

void CPlayerAI::AttackStep()
{
	if (!(Features & 0x4000) || !LevelPlayer)
	{
		return;
	}
	ChooseAIEnemy();
	if (EnemyPlayer == -1)
	{
		return;
	}
	ReturnSentPlatoons();
	// Bit 0x10000000 of Features forces an attack: it halves the strength needed, overrides the
	// one in eight draw and sends the reserve lists too. It stays set until an attack is decided,
	// and is then cleared whether or not a target was found.
	const i32 divisor = (Features & 0x10000000) ? 2 : 1;
	CPlayer* enemyPlayer = PlayerTable[EnemyPlayer];
	CLevelPlayer* enemy = enemyPlayer ? enemyPlayer->GetLevelPlayer(LevelPlayer->GetLevelIndex()) : nullptr;
	const bool strong = ListStrongEnough(0, divisor) || ListStrongEnough(2, divisor) || ListStrongEnough(1, divisor);
	// An army that outnumbers what the enemy has left goes out whole, the reserves with it.
	const bool outnumbers = !strong && OutnumbersUnitsOf(enemy);
	const bool attack = (strong || outnumbers) && ((NextGameRandom() & 7) == 0 || (Features & 0x10000000));
	CWorldObject* first = Platoons[0].count > 0 ? Platoons[0].items[0] : nullptr;
	CPlatoon* leaderPlatoon = HasMembers(first) ? static_cast<CPlatoon*>(first) : nullptr;
	if (attack)
	{
		UnreachableRegions.clear();
		const CRegionNode* start = nullptr;
		if (leaderPlatoon)
		{
			start = RegionAt(leaderPlatoon->GetLeaderX(), leaderPlatoon->GetLeaderY(),
							 (leaderPlatoon->GetLeaderLevel() & 1) * 2);
		}
		// Only dead entries at the head are dropped, because only the first entry is ever used as
		// a target.
		while (AttackTargets.count > 0 && !IsLiveObject(AttackTargets.items[0]))
		{
			RemoveListEntry(AttackTargets, 0);
		}
		const auto firstBuilding = [enemy](i32 kind) -> CWorldObject*
		{
			if (!enemy)
			{
				return nullptr;
			}
			for (i32 i = 0; CWorldObject* building = NextLiveObject(enemy->GetBuildingList(), i); ++i)
			{
				if (kind < 0 ||
					(IsOfClass(building, eClassBuilding) && static_cast<CBuilding*>(building)->buildingKind == kind))
				{
					return building;
				}
			}
			return nullptr;
		};
		CWorldObject* target = nullptr;
		// The first pass accepts only targets connected to the leader's region; the second accepts
		// any. Without a leader platoon start is null, so the first pass finds nothing. Within a
		// pass the preferred targets come first, then building kinds 1 and 2, then any building at
		// all (-1).
		for (i32 pass = 0; pass < 2 && !target; ++pass)
		{
			const auto accept = [&](CWorldObject* candidate)
			{ return candidate && (pass == 1 || (start && IsTargetReachable(candidate, start))); };
			if (AttackTargetKinds.empty())
			{
				if (AttackTargets.count > 0 && accept(AttackTargets.items[0]))
				{
					target = AttackTargets.items[0];
				}
			}
			else
			{
				for (u32 kind : AttackTargetKinds)
				{
					CWorldObject* candidate = firstBuilding(static_cast<i32>(kind));
					if (accept(candidate))
					{
						target = candidate;
						break;
					}
				}
			}
			for (i32 kind : {1, 2, -1})
			{
				if (target)
				{
					break;
				}
				CWorldObject* candidate = firstBuilding(kind);
				if (accept(candidate))
				{
					target = candidate;
				}
			}
		}
		// With no building left, the enemy's first live unit becomes the target, without a
		// reachability test.
		if (!target && enemy)
		{
			i32 i = 0;
			target = NextLiveObject(*enemy->GetUnitList(), i);
		}
		if (!target)
		{
			Features &= ~0x10000000u;
		}
		else
		{
			const i32 x = target->position.x >> 8;
			const i32 y = target->position.y >> 8;
			const i32 level = target->position.z >> 13;
			// Kept beyond this step: later runs use it to tell which platoons have arrived and
			// whether the leader is out or at home.
			AttackPoint = {static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
			const auto send = [this](std::initializer_list<i32> lists, i32 x, i32 y, i32 level)
			{
				CCommand* command = NewAICellCommand(7, x, y, level);
				for (i32 list : lists)
				{
					for (CWorldObject* platoon : Platoons[list])
					{
						if (HasMembers(platoon))
						{
							(void)static_cast<CPlatoon*>(platoon)->StartCommand(command);
							platoon->flags |= 0x10;
						}
					}
				}
				command->Release();
			};
			send({0, 2, 1}, x, y, level);
			if ((Features & 0x10000000) || outnumbers)
			{
				send({3, 5, 4}, x, y, level);
			}
			Features &= ~0x10000000u;
		}
	}
	// Report to the main platoons whether they are out on the attack (62) or at home (63).
	u16 report = 63;
	// Worked out at every run, not only when an attack starts, and from the first main platoon's
	// leader alone. With home at x 10 and the target at x 50 in the same row, a leader at x 35 is
	// 15 from the target and 25 from home, so 62; at x 28 it is 22 and 18, so 63.
	if (leaderPlatoon && AttackPoint.x != 0x8000)
	{
		i32 homeX = 0;
		i32 homeY = 0;
		GetHomePoint(homeX, homeY);
		const i32 lx = leaderPlatoon->GetLeaderX();
		const i32 ly = leaderPlatoon->GetLeaderY();
		const i32 ll = leaderPlatoon->GetLeaderLevel();
		const i32 toTarget = OctagonalDistance(lx - AttackPoint.x, ly - AttackPoint.y, 0);
		const i32 toHome = OctagonalDistance(lx - homeX, ly - homeY, 0);
		if (toHome > toTarget && OctagonalDistance(homeX - lx, homeY - ly, ll) > 5)
		{
			report = 62;
		}
	}
	CCommand* command = new CCommand(report);
	for (CWorldObject* platoon : Platoons[0])
	{
		if (HasMembers(platoon))
		{
			(void)static_cast<CPlatoon*>(platoon)->StartCommand(command);
		}
	}
	command->Release();
}
