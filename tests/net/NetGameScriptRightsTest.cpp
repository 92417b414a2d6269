// A unit script that one player brings into a network game acts with that player's rights only, on every machine: the
// peers run the program's own start-up on the sample data set in separate processes, and the script travels from the
// player who owns it to the others with the order that sets it.
#include "NetGamePeer.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/FileSystemFixture.h"
#include "controller/GameController.h"
#include "databuilder/SampleData.h"
#include "game/LevelPlayer.h"
#include "script/ScriptHandles.h"
#include "script/ScriptImage.h"
#include "scriptapi/HostTargets.h"
#include "scriptasm/ScriptAssembler.h"
#include "units/ScriptedUnit.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/MapObject.h"
#include "world/MapObjectHandles.h"
#include "world/ObjectIdTable.h"
#include "world/RecordLayout.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace
{
/** The player who hosts and owns the tank under attack, and the player who brings the script. */
constexpr i32 Victim = 0;
constexpr i32 Attacker = 1;
/** The attacker sets its tank's script at this tick or once the content exchange is complete, when that is later;
 * the victim orders its tank to drive this many ticks after the script began to run. */
constexpr u32 ScriptAt = 20;
constexpr u32 MoveAfter = 20;
/** What the script sets its own player's money to: the sign, on every machine, that it ran. */
constexpr i32 OwnMoneyMark = 4242;
/** The victim's money from the start. */
constexpr i32 VictimMoney = 1000;

const GUID HostileGuid = {0x0BAD5C21, 0x7E11, 0x4C0D, {0x91, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

/** The tank of player @p player: its first scripted unit when first asked, the same object afterwards, whoever owns
 * it then; null when there is none or it is gone. */
CScriptedUnit* TankOf(i32 player)
{
	static i32 ids[2] = {-1, -1};
	i32& id = ids[player];
	for (u32 n = 0; id < 0 && n < NextObjectId; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		if (owner && owner->playerNumber == player && IsOfClass(object, eClassScriptedUnit))
		{
			id = static_cast<i32>(n);
		}
	}
	CMapObject* object = id >= 0 ? FindObjectById(id) : nullptr;
	return object && IsOfClass(object, eClassScriptedUnit) ? static_cast<CScriptedUnit*>(object) : nullptr;
}

/**
 * An armed unit's script that, each time it runs, tries what a hostile player would: set and take the money of the
 * player @p victim, stop, drive and take over the tank @p tank; then sets its own player's (@p own) money to the
 * mark, which it may.
 */
std::string HostileScript(u32 victim, u32 tank, u32 own)
{
	std::string text = R"(name "Hostile"
kind 2
variables 32
state idle
code
idle:   0x1900 0
        0x1900 imm32 VICTIM
        host 475                        ; SetMoney
        0x1900 imm32 -500
        0x1900 imm32 VICTIM
        host 476                        ; AddMoney
        0x1900 imm32 TANK
        host 981                        ; CommandStop
        0x1900 0
        0x1900 2
        0x1900 2
        0x1900 imm32 TANK
        host 979                        ; CommandMove
        0x1900 imm32 OWN
        0x1900 imm32 TANK
        host 983                        ; ChangePlayer
        0x1900 imm32 MARK
        0x1900 imm32 OWN
        host 475                        ; SetMoney of its own player
        0x1600 eax, 10                  ; again in ten ticks
        0x1B00 4
)";
	const std::pair<const char*, u32> values[] = {
		{"VICTIM", victim}, {"TANK", tank}, {"OWN", own}, {"MARK", static_cast<u32>(OwnMoneyMark)}};
	for (const auto& [name, value] : values)
	{
		for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
		{
			text.replace(at, std::strlen(name), std::to_string(value));
		}
	}
	return text;
}

/** Writes the hostile script among the attacker's own unit scripts; false when it cannot. */
bool BringHostileScript()
{
	CScriptedUnit* victimTank = TankOf(Victim);
	CScriptedUnit* ownTank = TankOf(Attacker);
	if (!victimTank || !ownTank)
	{
		return false;
	}
	const std::string text =
		HostileScript(GetScriptPlayerHandle(victimTank->GetLevelPlayer()), GetScriptMapObjectHandle(victimTank),
					  GetScriptPlayerHandle(ownTank->GetLevelPlayer()));
	CScriptImage image;
	SScriptAsmHeader header;
	std::string error;
	if (!AssembleScript(text, image, header, error))
	{
		return false;
	}
	const std::vector<u8> body = EncodeScriptBody(image);
	CDataFile out("Scripts\\Units\\Hostile.eco", CStream::eModeWrite | CStream::eModeZlibLevel6);
	if (out.mode == 0)
	{
		return false;
	}
	out.WriteHeader(&HostileGuid, header.name.c_str(), header.kind, 1);
	out.Write(body.data(), static_cast<u32>(body.size()));
	return out.Close() != 0;
}

/** Probe bits besides the victim's money (bits 32..63) and the tank's place and owner. */
constexpr u64 ProbeRunsHostile = 1u << 24; ///< the attacker's tank runs the hostile script
constexpr u64 ProbeFromCache = 1u << 25;   ///< this machine holds the script as a received file
constexpr u64 ProbeOwnMoneySet = 1u << 26; ///< the script set its own player's money
constexpr u64 ProbeTankGone = 1u << 27;    ///< the victim's tank is no more

/** Owner (bits 0..7), cell x and y (8..15, 16..23) of the victim's tank, the flags, and the victim's money. */
u64 ProbeRights(i32)
{
	u64 value = 0;
	CPlayer* victim = PlayerTable[Victim];
	CPlayer* attacker = PlayerTable[Attacker];
	CLevelPlayer* victimLevel = victim ? victim->GetLevelPlayer(0) : nullptr;
	CLevelPlayer* attackerLevel = attacker ? attacker->GetLevelPlayer(0) : nullptr;
	if (CScriptedUnit* tank = TankOf(Victim))
	{
		const CLevelPlayer* owner = tank->GetLevelPlayer();
		value |= static_cast<u64>(owner ? owner->playerNumber & 0xFF : 0xFF);
		value |= static_cast<u64>(tank->position.x >> 8 & 0xFF) << 8;
		value |= static_cast<u64>(tank->position.y >> 8 & 0xFF) << 16;
	}
	else
	{
		value |= ProbeTankGone;
	}
	if (CScriptedUnit* own = TankOf(Attacker))
	{
		GUID running;
		own->GetUnitScriptGuid(running);
		value |= running == HostileGuid ? ProbeRunsHostile : 0;
	}
	CCountedString name;
	GetFileSystem()->FindFileByGuid(name, &HostileGuid);
	value |= std::string(name.Text()).rfind("Cache\\", 0) == 0 ? ProbeFromCache : 0;
	value |= attackerLevel && attackerLevel->money == OwnMoneyMark ? ProbeOwnMoneySet : 0;
	value |= static_cast<u64>(static_cast<u32>(victimLevel ? victimLevel->money : -1)) << 32;
	return value;
}

/** Selects @p unit alone and gives it @p command (released here). */
void OrderAlone(CMapObject* unit, CCommand* command)
{
	(void)GameController->SelectOnly(unit, 0);
	GameController->IssueCommand(command);
	command->Release();
}

class NetGameScriptRightsTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		ASSERT_EQ(ProgramStartUp(), 1);
		TearDownSession();
		GameMode = eModeFrontEnd;
	}
	void TearDown() override
	{
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		ProgramShutDown();
		CFileSystemFixture::TearDown();
	}
};
} // namespace

TEST_F(NetGameScriptRightsTest, AUnitScriptSentByAPeerCannotTouchAnotherPlayersTankOrMoney)
{
	SPeerPlan plan;
	plan.players = 2;
	plan.ticks = 400;
	plan.randomOrders = false;
	plan.onStart = [](i32 local)
	{
		// The victim's money, alike on every machine; then the attacker brings its script.
		CLevelPlayer* victim = PlayerTable[Victim] ? PlayerTable[Victim]->GetLevelPlayer(0) : nullptr;
		if (!victim)
		{
			return false;
		}
		victim->money = VictimMoney;
		return local != Attacker || BringHostileScript();
	};
	plan.beforeTick = [](i32 local, u32 ticks)
	{
		static bool scriptSet = false;
		if (local == Attacker && ticks >= ScriptAt && !scriptSet && GameController->IsContentExchangeComplete())
		{
			scriptSet = true;
			// What the change-script button does: the order carries the script's GUID, and the script goes first.
			(void)GameController->SelectOnly(TankOf(Attacker), 0);
			GameController->SetUnitScript(HostileGuid);
		}
		// The victim orders its tank to drive once the script has run a while on its machine too.
		static u32 moveAt = 0;
		CScriptedUnit* attacking = TankOf(Attacker);
		GUID running;
		if (attacking)
		{
			attacking->GetUnitScriptGuid(running);
		}
		if (!moveAt && running == HostileGuid)
		{
			moveAt = ticks + MoveAfter;
		}
		CMapObject* tank = local == Victim && ticks == moveAt ? TankOf(Victim) : nullptr;
		if (tank)
		{
			CCommand* move = new CCommand(7);
			move->cellX = static_cast<u8>((tank->position.x >> 8) + 4);
			move->cellY = static_cast<u8>(tank->position.y >> 8);
			OrderAlone(tank, move);
		}
	};
	plan.probe = &ProbeRights;
	CPeerGame game(plan);
	ASSERT_TRUE(game.Run()) << "the host did not start its session";
	EXPECT_EQ(game.Disagreements(), std::vector<std::string>()) << "the peers stay in lockstep";
	for (size_t n = 0; n < game.peers.size(); ++n)
	{
		SCOPED_TRACE(n == Victim ? "the victim's machine" : "the attacker's machine");
		const SPeerResult& peer = game.peers[n];
		EXPECT_EQ(peer.exit, 0) << "10+ codes: the step of RunPeer that failed";
		ASSERT_EQ(peer.ticks.size(), plan.ticks);
		const u64 first = peer.ticks.begin()->second.probe;
		const u64 last = peer.ticks.rbegin()->second.probe;
		// The script ran here with its owner's rights (it set its own player's money) before the victim's order.
		u32 scriptFrom = 0;
		u32 moneyChanged = 0;
		for (const auto& [tick, record] : peer.ticks)
		{
			if (!scriptFrom && (record.probe & ProbeRunsHostile))
			{
				scriptFrom = tick;
			}
			if (!moneyChanged && static_cast<i32>(record.probe >> 32) != VictimMoney)
			{
				moneyChanged = tick;
			}
		}
		EXPECT_EQ(moneyChanged, 0u) << "the tick at which the victim's money changed";
		EXPECT_NE(scriptFrom, 0u) << "the attacker's tank never ran the script";
		EXPECT_TRUE(last & ProbeOwnMoneySet) << "the script acts on its own player";
		EXPECT_EQ((last & ProbeFromCache) != 0, n == Victim) << "the script came with the order, into the cache";
		// The victim's tank is its owner's still, and drove where its owner ordered it.
		EXPECT_FALSE(last & ProbeTankGone);
		EXPECT_EQ(static_cast<i32>(last & 0xFF), Victim) << "the tank's owner";
		EXPECT_GT((last >> 8 & 0xFF), (first >> 8 & 0xFF)) << "the tank's cell x: it drove on, east as ordered";
		// Its row stays, give or take the cell beside the target where the tank stands when another unit holds it
		// (the tick of the order follows the content exchange, so where the attacker's tank stands then varies);
		// the hostile script would have sent it to the corner, cell 2, 2.
		EXPECT_LE(std::abs(static_cast<i32>(last >> 16 & 0xFF) - static_cast<i32>(first >> 16 & 0xFF)), 1)
			<< "the tank's cell y";
	}
}
