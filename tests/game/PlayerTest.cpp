#include "game/Player.h"

#include "ai/PlayerAI.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "game/LevelPlayer.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ParameterDatabase.h"
#include "world/WorldObject.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Deletes a player together with its level-players. */
void DeletePlayerAndLevels(CPlayer* player)
{
	for (i32 slot = 0; slot < CPlayer::eLevelSlots; ++slot)
	{
		CLevelPlayer::RemoveFromLevel(player, slot);
	}
	delete player;
}

/** Saves @p player through an object archive, followed by a guard byte. */
std::vector<u8> SavePlayerBytes(CPlayer* player)
{
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(player);
		archive.WriteByte(0xA5);
		EXPECT_EQ(archive.Close(), 1);
	}
	return buffer.Bytes();
}

/** Reads a player saved by SavePlayerBytes; null when the archive refused it. @p guard gets the byte after it. */
CPlayer* LoadPlayerBytes(const std::vector<u8>& bytes, u8& guard)
{
	CBuffer buffer;
	buffer.Set(bytes);
	CPlayer* loaded = nullptr;
	guard = 0;
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	archive.ReadByte(guard);
	if (archive.Close() != 1 && loaded)
	{
		DeletePlayerAndLevels(loaded);
		loaded = nullptr;
	}
	return loaded;
}

/** Three versions of a shield-generator table 7 of side 2 and four research entries, for the technology a filled
 * player saves: the state stores definitions by name and keeps only research numbers of the database. */
void AddTechnologyRecords()
{
	ParameterDatabase.Clear();
	const i32 word = 0;
	for (const char* name : {"PtShield0", "PtShield1", "PtShield2"})
	{
		(void)ParameterDatabase.AddRecord(7, name, &word, 1, "");
	}
	ParameterDatabase.tables[7].kind = 7;
	ParameterDatabase.tables[7].race = 2;
	ParameterDatabase.research.SetSize(4, -1, 1);
}

/** Empties the global parameter database when made and when gone. */
struct SPlayerTestDatabase
{
	// The players get their planners and computer players as the program's players do.
	SPlayerTestDatabase()
	{
		ParameterDatabase.Clear();
		ComputerPlayerMakers = PlayerAIMakers;
	}
	~SPlayerTestDatabase()
	{
		ParameterDatabase.Clear();
		ComputerPlayerMakers = SComputerPlayerMakers{};
	}
};

/** A player with every saved field set to a value of its own. */
CPlayer* MakeFilledPlayer()
{
	CPlayer* player = new CPlayer;
	EXPECT_EQ(player->Setup(static_cast<u16>(1u << 5), 2, 1, 1, "Marta"), 1);
	for (u32 i = 0; i < 16; ++i)
	{
		reinterpret_cast<u8*>(&player->bannerGuid)[i] = static_cast<u8>(0x30 + i);
	}
	player->keepFlag = 1;
	player->AddAllies(0x0003);
	player->AddNeutrals(0x0100);
	(void)CLevelPlayer::CreateOnLevel(player, nullptr, 1);
	AddTechnologyRecords();
	player->technology.AddResearched(0x00070002);
	player->technology.completedResearch.Add(3);
	player->technologyRefresh = 0;
	player->unitsLimitOn = 0;
	player->unitsLimit = 2000;
	player->unitsUsed = 321;
	player->requestsSent = 0x0040;
	player->requestsReceived = 0x0300;
	player->requestQueue.Add(9);
	player->requestQueue.Add(8);
	player->deliveredAmount = 4000;
	player->deliveryCount = 7;
	player->countAtLastVideo = 5;
	player->nextVideo = 1;
	player->inFlightCount = 2;
	player->inFlightPerSlot[1] = 2;
	player->launching = 1;
	player->baseAircraftPending = 1;
	player->orbitTransfers.Add(COrbitTransfer{5000, 2000, 600, 17});
	player->constructionDeliveries = 3;
	player->constructionDeliveriesPerSlot[1] = 3;
	player->constructionCountdown = 11;
	CCommand* command = new CCommand(292);
	command->cellX = 12;
	command->cellY = 34;
	command->cell2X = 2;
	command->value = 0x00420000;
	CPlayerOrder waiting(command, player->levelPlayers[1], nullptr, -1, -1, 13, 34, 1);
	waiting.weight = 3;
	waiting.cost = 900;
	waiting.paid = 1;
	waiting.moneyReason = 7;
	waiting.delay = 25;
	player->waitingOrders.Add(waiting);
	player->deliveringOrders.Add(CPlayerOrder(command, player->levelPlayers[1], nullptr, 11, 34, -1, -1, 1));
	command->Release();
	CResearchListEntry entry;
	entry.researchNumber = 4;
	entry.state = CResearchListEntry::eInProgress;
	entry.paid = 120;
	entry.paidPerSlot[1] = 120;
	entry.cost = 900;
	entry.timeLeft = 1500;
	entry.totalTime = 2040;
	entry.queuePosition = 1;
	player->researchList.Add(entry);
	entry.researchNumber = 6;
	entry.state = CResearchListEntry::ePaused;
	entry.queuePosition = -1;
	player->researchList.Add(entry);
	player->currentResearch = 0;
	player->workingBuildingCount = 2;
	player->workingPerSlot[1] = 2;
	player->researchFactor = 0.85f;
	player->stepCountdown = 13;
	player->stalled = 1;
	player->perStepPayment = 17;
	player->slotOrderToggle = 1;
	player->RecordEventPosition(CPosition{100, 200, 3}, 900);
	player->scriptData[0] = -5;
	player->scriptData[19] = 77;
	return player;
}

struct PlayerTestFog
{
	PlayerTestFog() { std::memset(FogPlane, 0, sizeof(FogPlane)); }
	~PlayerTestFog() { std::memset(FogPlane, 0, sizeof(FogPlane)); }
};
} // namespace

TEST(PlayerTest, NewPlayerAndSetup)
{
	CPlayer player;
	EXPECT_EQ(player.ownBit, 1);
	EXPECT_EQ(player.number, 0);
	EXPECT_EQ(player.visionMask, 1);
	EXPECT_EQ(player.visionComplement, 0xFFFE);
	EXPECT_EQ(player.enemyMask, 0xFFFE);
	EXPECT_EQ(player.kind, 2);
	EXPECT_EQ(player.technologyRefresh, 1);
	EXPECT_EQ(player.IsMilitaryUnitsLimitEnabled(), 1);
	EXPECT_EQ(player.GetMilitaryUnitsLimit(), 150000);
	EXPECT_EQ(player.currentResearch, -1);
	EXPECT_EQ(player.researchFactor, 1.0f);
	EXPECT_EQ(player.eventPositions[2].z, 0xFFFF);

	ASSERT_EQ(player.Setup(static_cast<u16>(1u << 11), 3, 1, 1, "Ines"), 1);
	EXPECT_EQ(player.number, 11);
	EXPECT_EQ(player.colourIndex, 11);
	EXPECT_EQ(player.visionMask, 1u << 11);
	EXPECT_EQ(player.enemyMask, static_cast<u16>(~(1u << 11)));
	EXPECT_EQ(player.race, 3);
	EXPECT_STREQ(player.name.Text(), "Ines");

	// Not one bit: refused, nothing changed.
	EXPECT_EQ(player.Setup(0, 1, 2, 0, nullptr), 0);
	EXPECT_EQ(player.Setup(0x0101, 1, 2, 0, nullptr), 0);
	EXPECT_EQ(player.number, 11);

	EXPECT_EQ(CPlayer::PlayerIndexFromMask(0), 0);
	EXPECT_EQ(CPlayer::PlayerIndexFromMask(0x8000), 15);
	EXPECT_EQ(CPlayer::PlayerIndexFromMask(0x0006), 1);
}

TEST(PlayerTest, RelationsMoveBitsBetweenMasks)
{
	CPlayer player;
	ASSERT_EQ(player.Setup(static_cast<u16>(1u << 2), 1, 2, 0, nullptr), 1);
	CLevelPlayer* levelPlayer = CLevelPlayer::CreateOnLevel(&player, nullptr, 0);

	player.AddAllies(0x0003);
	EXPECT_EQ(player.allyMask, 0x0003);
	EXPECT_EQ(player.enemyMask, 0xFFF8);
	EXPECT_EQ(player.visionMask, 0x0007);
	EXPECT_EQ(player.visionComplement, 0xFFF8);
	EXPECT_EQ(levelPlayer->visionMask, 0x0007) << "the shared vision follows";

	player.AddNeutrals(0x0011);
	EXPECT_EQ(player.allyMask, 0x0002);
	EXPECT_EQ(player.neutralMask, 0x0011);
	EXPECT_EQ(player.enemyMask, 0xFFE8);
	EXPECT_EQ(levelPlayer->visionMask, 0x0006);

	player.AddEnemies(0x0002);
	EXPECT_EQ(player.allyMask, 0);
	EXPECT_EQ(player.enemyMask, 0xFFEA);
	EXPECT_EQ(player.visionMask, 0x0004);

	// A mask that holds the own bit changes nothing.
	player.AddAllies(0x0104);
	player.AddNeutrals(0x0004);
	EXPECT_EQ(player.allyMask, 0);
	EXPECT_EQ(player.neutralMask, 0x0011);
	EXPECT_EQ(player.enemyMask, 0xFFEA);
	CLevelPlayer::RemoveFromLevel(&player, 0);
}

TEST(PlayerTest, UnitsLimitEventRingAndScriptData)
{
	CPlayer player;
	player.SetMilitaryUnitsLimit(100);
	player.AddMilitaryUnits(60);
	EXPECT_EQ(player.GetMilitaryUnitsLeft(), 40);
	player.AddMilitaryUnits(60);
	EXPECT_EQ(player.GetMilitaryUnitsLeft(), 0) << "never negative";
	player.RemoveMilitaryUnits(120);
	EXPECT_EQ(player.GetMilitaryUnitsLeft(), 100);

	const CPosition a{1, 1, 0}, b{2, 2, 0}, c{3, 3, 0}, d{4, 4, 0};
	player.RecordEventPosition(a, 5);
	player.RecordEventPosition(a, 5);
	EXPECT_EQ(player.eventRingIndex, 1) << "the same position twice keeps one entry";
	player.RecordEventPosition(b, 5);
	player.RecordEventPosition(c, 2);
	player.RecordEventPosition(d, 5);
	EXPECT_EQ(player.eventPositions[0].x, 4) << "the fourth overwrites the oldest";
	EXPECT_EQ(player.eventRingIndex, 1);
	player.UpdateEventPositions();
	player.UpdateEventPositions();
	EXPECT_EQ(player.eventPositions[2].z, 0xFFFF) << "c's countdown ran out";
	EXPECT_EQ(player.eventPositions[1].x, 2);

	player.SetScriptData(19, 4);
	player.SetScriptData(20, 9);
	player.SetScriptData(-1, 9);
	EXPECT_EQ(player.GetScriptData(19), 4);
	EXPECT_EQ(player.GetScriptData(20), 0);
}

TEST(PlayerTest, SaveLoadRoundTripKeepsEveryField)
{
	SPlayerTestDatabase database;
	PlayerTestFog fog;
	FogPlane[0] = 0x0020;
	FogPlane[4096 + 65] = 0x0021;
	FogPlane[4096 + 4095] = 0xFFFF;
	FogPlane[2 * 4096] = 0xFFFF; // beyond the two planes: not the player's save
	CPlayer* player = MakeFilledPlayer();
	const std::vector<u8> bytes = SavePlayerBytes(player);

	// The fog bits come back from the save, other players' bits stay.
	std::memset(FogPlane, 0, sizeof(FogPlane));
	FogPlane[1] = 0x0021;
	u8 guard = 0;
	CPlayer* loaded = LoadPlayerBytes(bytes, guard);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(guard, 0xA5) << "the load read exactly what the save wrote";
	EXPECT_EQ(FogPlane[0], 0x0020);
	EXPECT_EQ(FogPlane[1], 0x0001);
	EXPECT_EQ(FogPlane[4096 + 65], 0x0020);
	EXPECT_EQ(FogPlane[4096 + 4095], 0x0020);
	EXPECT_EQ(FogPlane[2 * 4096], 0);

	EXPECT_STREQ(loaded->name.Text(), "Marta");
	EXPECT_EQ(std::memcmp(&loaded->bannerGuid, &player->bannerGuid, 16), 0);
	EXPECT_EQ(loaded->number, 5);
	EXPECT_EQ(loaded->ownBit, 0x0020);
	EXPECT_EQ(loaded->allyMask, 0x0003);
	EXPECT_EQ(loaded->neutralMask, 0x0100);
	EXPECT_EQ(loaded->kind, 1);
	EXPECT_EQ(loaded->race, 2);
	ASSERT_NE(loaded->levelPlayers[1], nullptr);
	EXPECT_EQ(loaded->levelPlayers[1]->player, loaded);
	EXPECT_EQ(loaded->levelPlayers[1]->playerNumber, 5);
	EXPECT_EQ(loaded->levelPlayers[0], nullptr);
	const CSortedIdArray& shields = loaded->technology.availableRecords[CTechnologyState::eRecordsKind7];
	ASSERT_EQ(shields.count, 1);
	EXPECT_EQ(shields[0], 0x00070002);
	ASSERT_EQ(loaded->technology.completedResearch.count, 1);
	EXPECT_EQ(loaded->technology.side, 2);
	ASSERT_EQ(loaded->requestQueue.count, 2);
	EXPECT_EQ(loaded->requestQueue[1], 8);
	ASSERT_EQ(loaded->waitingOrders.count, 1);
	const CPlayerOrder& order = loaded->waitingOrders[0];
	ASSERT_NE(order.command, nullptr);
	EXPECT_EQ(order.command->cellY, 34);
	EXPECT_EQ(order.command->value, 0x00420000);
	EXPECT_EQ(order.levelPlayer, loaded->levelPlayers[1]);
	EXPECT_EQ(order.weight, 3);
	EXPECT_EQ(order.cost, 900);
	EXPECT_EQ(order.paid, 1);
	EXPECT_EQ(order.moneyReason, 7);
	EXPECT_EQ(order.delay, 25);
	EXPECT_EQ(order.neighbours[2], 13);
	ASSERT_EQ(loaded->deliveringOrders.count, 1);
	EXPECT_EQ(loaded->deliveringOrders[0].command, order.command) << "one command shared by both orders";
	EXPECT_EQ(loaded->deliveringOrders[0].neighbours[0], 11);
	ASSERT_EQ(loaded->orbitTransfers.count, 1);
	EXPECT_EQ(loaded->orbitTransfers[0].countdown, 17);
	ASSERT_EQ(loaded->researchList.count, 2);
	EXPECT_EQ(loaded->researchList[0].paidPerSlot[1], 120);
	EXPECT_EQ(loaded->researchList[1].state, CResearchListEntry::ePaused);
	EXPECT_EQ(loaded->researchFactor, 0.85f);
	EXPECT_EQ(loaded->eventPositions[0].y, 200);
	EXPECT_EQ(loaded->eventCountdowns[0], 900);
	EXPECT_EQ(loaded->scriptData[19], 77);

	// Saved again, the same bytes.
	EXPECT_EQ(SavePlayerBytes(loaded), bytes);
	DeletePlayerAndLevels(loaded);
	DeletePlayerAndLevels(player);
}

TEST(PlayerTest, SaveHeadGoldenBytes)
{
	SPlayerTestDatabase database;
	PlayerTestFog fog;
	CPlayer player;
	ASSERT_EQ(player.Setup(static_cast<u16>(1u << 1), 3, 2, 0, "Al"), 1);
	const std::vector<u8> bytes = SavePlayerBytes(&player);
	std::vector<u8> head = {
		0x01, 0x00, 0x00, 0x00,                                                 // archive: object id 1
		0x04, 0x04, 0x00, 0x00,                                                 // class id 0x404
		0x00, 0x00, 0x00, 0x00,                                                 // flags
		0x02, 0x00, 0x00, 0x00, 'A',  'l',                                      // name
		0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // banner GUID
		0x03, 0x00, 0x00, 0x00,                                                 // race
		0x02, 0x00,                                                             // own bit
		0x01, 0x00, 0x00, 0x00,                                                 // player index
		0x01, 0x00, 0x00, 0x00,                                                 // colour index
		0x00, 0x00, 0x02, 0x00, 0xFD, 0xFF,                                     // allies, own-or-allies, hidden
		0x00, 0x00, 0xFD, 0xFF,                                                 // neutrals, enemies
		0x02, 0x00, 0x00, 0x00,                                                 // kind
		0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // keep, local
		0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, // four level players: none
		0x01, 0x00, 0x00, 0x00,                                                 // technology: owner, the player
		0x03, 0x00, 0x00, 0x00,                                                 // side
	};
	// Four empty research arrays (count, grow step), the empty building arrays (count), the level flags, the seven
	// empty record arrays (count), the next design number and four empty design lists (count, grow step).
	head.insert(head.end(), 4 * 8 + 4 + 4 * 4 + 12 * 4 + 7 * 4 + 4 + 4 * 8, 0);
	// The player's own production planner follows inline: its owner, its flags (both first steps waiting) and its
	// fourteen empty best-design slots.
	const std::vector<u8> tail = {
		0x02, 0x00, 0x00, 0x00, // planner: object id 2
		0x04, 0x10, 0x00, 0x00, // class id 0x1004
		0x01, 0x00, 0x00, 0x00, // owner, the player
		0x03, 0x00, 0x00, 0x00, // flags
	};
	head.insert(head.end(), tail.begin(), tail.end());
	head.insert(head.end(), 14 * 4, 0xFF);
	ASSERT_GT(bytes.size(), head.size());
	EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
}

TEST(PlayerTest, DamagedSavesAreRefused)
{
	SPlayerTestDatabase database;
	PlayerTestFog fog;
	CPlayer* player = MakeFilledPlayer();
	const std::vector<u8> bytes = SavePlayerBytes(player);
	DeletePlayerAndLevels(player);

	// Offsets after the archive's id and class id (8 bytes), flags (4), name (4 + 5), GUID (16) and race (4).
	const size_t ownBitAt = 8 + 4 + 9 + 16 + 4;
	const size_t indexAt = ownBitAt + 2;
	struct Case
	{
		const char* what;
		size_t at;
		std::vector<u8> value;
	};
	const std::vector<Case> cases = {
		{"no own bit", ownBitAt, {0x00, 0x00}},
		{"two own bits", ownBitAt, {0x21, 0x00}},
		{"index that is not the own bit's", indexAt, {0x10, 0x00, 0x00, 0x00}},
	};
	for (const Case& c : cases)
	{
		std::vector<u8> damaged = bytes;
		std::memcpy(damaged.data() + c.at, c.value.data(), c.value.size());
		u8 guard = 0;
		CPlayer* loaded = LoadPlayerBytes(damaged, guard);
		EXPECT_EQ(loaded, nullptr) << c.what;
		if (loaded)
		{
			DeletePlayerAndLevels(loaded);
		}
	}

	// Fields found by their values near the end: the current research index, the ring index, a queued request.
	auto patchLast = [&](i32 from, i32 to, size_t searchEnd)
	{
		std::vector<u8> damaged = bytes;
		for (size_t at = searchEnd - 4;; --at)
		{
			i32 value = 0;
			std::memcpy(&value, damaged.data() + at, 4);
			if (value == from)
			{
				std::memcpy(damaged.data() + at, &to, 4);
				return damaged;
			}
			if (at == 0)
			{
				ADD_FAILURE() << "value not found";
				return damaged;
			}
		}
	};
	// The ring index (1) stands right before the 20 script data values and 20 null unit references.
	const size_t ringEnd = bytes.size() - 1 - 20 * 4 - 20 * 4;
	for (const std::vector<u8>& damaged : {patchLast(1, 3, ringEnd), patchLast(1, -2, ringEnd)})
	{
		u8 guard = 0;
		CPlayer* loaded = LoadPlayerBytes(damaged, guard);
		EXPECT_EQ(loaded, nullptr) << "ring index outside 0..2";
		if (loaded)
		{
			DeletePlayerAndLevels(loaded);
		}
	}

	// Orders: a money reason beyond the statistics slots, and an order paid by another player's level-player.
	CPlayer stranger;
	ASSERT_EQ(stranger.Setup(static_cast<u16>(1u << 9), 1, 1, 0, "S"), 1);
	CLevelPlayer* foreign = CLevelPlayer::CreateOnLevel(&stranger, nullptr, 2);
	for (i32 damage = 0; damage < 2; ++damage)
	{
		CPlayer* player = MakeFilledPlayer();
		CPlayerOrder& order = player->waitingOrders[0];
		if (damage == 0)
		{
			order.moneyReason = 16; // past the money words
		}
		else
		{
			order.levelPlayer = foreign;
		}
		const std::vector<u8> damaged = SavePlayerBytes(player);
		DeletePlayerAndLevels(player);
		u8 guard = 0;
		CPlayer* loaded = LoadPlayerBytes(damaged, guard);
		EXPECT_EQ(loaded, nullptr) << (damage == 0 ? "money reason 16" : "a stranger's level-player");
		if (loaded)
		{
			DeletePlayerAndLevels(loaded);
		}
	}
	CLevelPlayer::RemoveFromLevel(&stranger, 2);
}

namespace
{
/** An object that answers the class id it is given. */
class CScriptUnitStub : public CWorldObject
{
public:
	explicit CScriptUnitStub(u32 id) : typeId(id) { flags |= 1; }
	u32 GetTypeId() const override { return typeId; }
	u32 typeId;
};
} // namespace

TEST(PlayerTest, ScriptUnitsHoldLiveMovingUnits)
{
	CPlayer player;
	CScriptUnitStub* tank = new CScriptUnitStub(0xc00101);
	CScriptUnitStub* building = new CScriptUnitStub(0x000301);
	player.SetScriptUnit(0, tank);
	player.SetScriptUnit(20, tank);
	player.SetScriptUnit(1, building);
	EXPECT_EQ(player.GetScriptUnit(0), tank);
	EXPECT_EQ(player.GetScriptUnit(1), nullptr) << "not a moving unit";
	EXPECT_EQ(player.GetScriptUnit(20), nullptr);
	EXPECT_EQ(tank->refCount, 2);

	tank->flags &= ~1u; // died
	EXPECT_EQ(player.GetScriptUnit(0), nullptr);
	EXPECT_EQ(tank->refCount, 1);
	player.SetScriptUnit(2, tank);
	EXPECT_EQ(player.GetScriptUnit(2), nullptr) << "a dead unit is not taken";
	tank->Release();
	building->Release();
}
