#include "PlayerWorldFixture.h"
#include "game/PlayerBuilding.h"
#include "game/PlayerServices.h"
#include "units/Transporter.h"
#include "world/CellQueries.h"

namespace
{
/** Number of entries of a lazy list; 0 when it does not exist. */
i32 AirTestCount(const CArchivedObjectArray<CWorldObject>* list)
{
	return list ? list->count : 0;
}

bool AirTestHolds(const CArchivedObjectArray<CWorldObject>* list, const CWorldObject* object)
{
	for (i32 i = 0; list && i < list->count; ++i)
	{
		if (list->items[i] == object)
		{
			return true;
		}
	}
	return false;
}
} // namespace

class PlayerAirTransportTest : public CPlayerWorldFixture
{
protected:
	void SetUp() override
	{
		CPlayerWorldFixture::SetUp();
		airBase = MakeBuilding(base);
	}
	std::vector<CWorldObject*>& Homes() { return CTransportAircraftDouble::Homes(); }

	CBuilding* airBase = nullptr;
};

// An air base (building kind 28) that joins a level player's buildings becomes the player's air base, and goes with
// it; another building leaving does not take it away.
TEST_F(PlayerAirTransportTest, AnAirBaseJoiningTheBuildingsBecomesThePlayersAndLeavesWithThem)
{
	ASSERT_EQ(player->airBase, nullptr);
	CBuilding* shed = MakeBuilding(store);
	levelPlayer->AddBuilding(shed);
	EXPECT_EQ(player->airBase, nullptr) << "not an air base";
	levelPlayer->AddBuilding(airBase);
	EXPECT_EQ(player->airBase, airBase);
	levelPlayer->RemoveBuilding(shed);
	EXPECT_EQ(player->airBase, airBase);
	levelPlayer->RemoveBuilding(airBase);
	EXPECT_EQ(player->airBase, nullptr);
}

TEST_F(PlayerAirTransportTest, SixthCallWaitsForTheFirstAircraftThatFinishes)
{
	std::vector<CBuilding*> stores;
	for (i32 i = 0; i < 7; ++i)
	{
		stores.push_back(MakeBuilding(store));
	}
	// Without an air base nobody is served.
	player->QueueForTransport(stores[0]);
	EXPECT_EQ(player->inFlightCount, 0);
	EXPECT_EQ(AirTestCount(player->servedBuildings), 0);
	EXPECT_TRUE(Homes().empty());

	player->SetAirBase(airBase);
	for (i32 i = 0; i < 6; ++i)
	{
		player->QueueForTransport(stores[static_cast<size_t>(i)]);
	}
	EXPECT_EQ(player->inFlightCount, 5);
	EXPECT_EQ(player->inFlightPerSlot[0], 5);
	EXPECT_EQ(AirTestCount(player->servedBuildings), 5);
	ASSERT_EQ(AirTestCount(player->waitingBuildings), 1);
	EXPECT_EQ(player->waitingBuildings->items[0], stores[5]);
	ASSERT_EQ(Homes().size(), 5u) << "one aircraft for each of the first five";
	EXPECT_EQ(Homes()[4], stores[4]);

	// Calling again while waiting or served changes nothing.
	player->QueueForTransport(stores[0]);
	player->QueueForTransport(stores[5]);
	EXPECT_EQ(player->inFlightCount, 5);
	EXPECT_EQ(AirTestCount(player->servedBuildings), 5);
	EXPECT_EQ(AirTestCount(player->waitingBuildings), 1);
	EXPECT_EQ(Homes().size(), 5u);

	// A seventh waits behind the sixth; the sixth dies; the first aircraft that leaves serves the seventh.
	player->QueueForTransport(stores[6]);
	stores[5]->flags &= ~CWorldObject::eFlagAttached;
	CWorldObject* aircraft = Make(freighter);
	player->AircraftLeft(aircraft);
	EXPECT_EQ(player->inFlightCount, 5);
	EXPECT_EQ(player->inFlightPerSlot[0], 5);
	EXPECT_EQ(player->waitingBuildings, nullptr) << "the emptied list is deleted";
	ASSERT_EQ(Homes().size(), 6u);
	EXPECT_EQ(Homes()[5], stores[6]);
	EXPECT_TRUE(AirTestHolds(player->servedBuildings, stores[6]));

	// An empty arrival frees its place at once.
	player->AircraftArrived(aircraft, stores[0], 0);
	EXPECT_EQ(player->inFlightCount, 4);
	EXPECT_FALSE(AirTestHolds(player->servedBuildings, stores[0]));
}

TEST_F(PlayerAirTransportTest, LoadedAircraftWaitOutTheFlightAndLandOneAtATime)
{
	player->SetAirBase(airBase);
	CBuilding* full = MakeBuilding(store);
	CBuilding* other = MakeBuilding(store);
	player->QueueForTransport(full);
	player->QueueForTransport(other);
	ASSERT_EQ(player->inFlightCount, 2);
	CDockingAircraft* first = static_cast<CDockingAircraft*>(Make(freighter));
	CDockingAircraft* second = static_cast<CDockingAircraft*>(Make(freighter));

	// The first store still holds a full load after loading: it calls again.
	full->stock = 40;
	player->AircraftArrived(first, full, 1);
	player->AircraftArrived(second, other, 1);
	EXPECT_EQ(player->inFlightCount, 3) << "two loaded aircraft under way and the store's new call";
	EXPECT_EQ(player->inFlightPerSlot[0], 1);
	EXPECT_EQ(AirTestCount(player->pendingAircraft), 2);
	EXPECT_TRUE(AirTestHolds(player->servedBuildings, full));
	EXPECT_FALSE(AirTestHolds(player->servedBuildings, other));
	EXPECT_EQ(first->transferWait, 0) << "one level: no flight between levels";

	first->WaitForTransfer(3);
	second->WaitForTransfer(1);
	Homes().clear();
	RunTicks(1);
	// The second is ready first and lands; the first waits while a launch is in progress.
	ASSERT_EQ(Homes().size(), 1u);
	EXPECT_EQ(Homes()[0], airBase);
	EXPECT_EQ(second->GetHomeBuilding(), airBase);
	EXPECT_EQ(player->launching, 1);
	EXPECT_EQ(player->inFlightPerSlot[0], 2);
	RunTicks(5);
	EXPECT_EQ(Homes().size(), 1u);
	player->AircraftLeft(second);
	EXPECT_EQ(player->launching, 0);
	EXPECT_EQ(player->inFlightCount, 2);
	// The first counted one of its three ticks before the other's launch, and none while it was under way.
	RunTicks(1);
	EXPECT_EQ(Homes().size(), 1u);
	RunTicks(1);
	ASSERT_EQ(Homes().size(), 2u);
	EXPECT_EQ(player->pendingAircraft, nullptr);
}

// A launch base reaches its own aircraft through the active-object base: only a building starts it, and letting it go
// makes it climb away.
TEST_F(PlayerAirTransportTest, ALaunchBaseStartsAndLetsGoItsAircraftThroughTheActiveBase)
{
	CBuilding* base = MakeBuilding(store);
	CDockingAircraft* aircraft = static_cast<CDockingAircraft*>(Make(freighter));
	CActive& active = *aircraft;
	aircraft->load = -5;
	base->resourcesSent = 9;
	active.StartFromBuilding(aircraft);
	active.StartFromBuilding(nullptr);
	EXPECT_EQ(aircraft->load, -5) << "not started by a non-building";
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eIdle);
	active.StartFromBuilding(base);
	EXPECT_EQ(base->resourcesSent, 0) << "the container load is taken";
	EXPECT_GE(aircraft->load, 0);
	active.LaunchFromBuilding();
	EXPECT_EQ(aircraft->mode, CDockingAircraft::eClimbFromDestination);
}

TEST_F(PlayerAirTransportTest, OrbitMoneyArrivesInChunks)
{
	player->SetAirBase(airBase);
	airBase->working = 1;
	player->AddOrbitTransfer(5000, 4);
	player->AddOrbitTransfer(100, 0);
	ASSERT_EQ(player->orbitTransfers.count, 2);
	EXPECT_EQ(player->orbitTransfers[0].interval, 600);
	EXPECT_EQ(player->orbitTransfers[1].interval, 2400);
	EXPECT_EQ(player->GetMoneySentToOrbit(), 5100);

	// A countdown of 600 runs out after 600 ticks; the chunk arrives on the next one.
	RunTicks(600);
	EXPECT_EQ(airBase->stock, 0);
	RunTicks(1);
	EXPECT_EQ(airBase->stock, 2000);
	EXPECT_EQ(player->GetMoneySentToOrbit(), 3100);
	RunTicks(601);
	EXPECT_EQ(airBase->stock, 4000);

	// The air base stops working: the countdown restarts without an arrival.
	airBase->working = 0;
	RunTicks(601);
	EXPECT_EQ(airBase->stock, 4000);
	EXPECT_EQ(player->orbitTransfers[0].amountLeft, 1000);
	airBase->working = 1;
	// The transfer of 2,400 ticks arrives at tick 2,401, the rest of the first (smaller than a chunk) at 2,404.
	RunTicks(597);
	EXPECT_EQ(airBase->stock, 4000);
	RunTicks(1);
	EXPECT_EQ(airBase->stock, 4100);
	ASSERT_EQ(player->orbitTransfers.count, 1);
	EXPECT_EQ(player->orbitTransfers[0].amountLeft, 1000);
	RunTicks(3);
	EXPECT_EQ(airBase->stock, 5100);
	EXPECT_EQ(player->orbitTransfers.count, 0);
	EXPECT_EQ(player->GetMoneySentToOrbit(), 0);
}

TEST_F(PlayerAirTransportTest, DeliveryVideosAtTheirThresholds)
{
	i32 words[6] = {};
	const i32 videos = ParameterDatabase.AddRecord(0x50, "DeliveryVideosRace1", words, 6, "Video1");
	CParameterRecord* record = const_cast<CParameterRecord*>(ParameterDatabase.GetRecord(videos));
	for (i32 i = 2; i <= 5; ++i)
	{
		record->texts[i] = i == 3 ? "Video3" : (i == 2 ? "Video2" : (i == 4 ? "Video4" : "Video5"));
	}
	ParameterDatabase.SetSpecialUpdateId(16, videos);
	ASSERT_STREQ(player->GetDeliveryVideoName(0), "Video1");
	ASSERT_STREQ(player->GetDeliveryVideoName(4), "Video5");
	EXPECT_EQ(player->GetDeliveryVideoName(5), nullptr);

	CDockingAircraft* aircraft = static_cast<CDockingAircraft*>(Make(freighter));
	aircraft->load = 40;
	std::vector<i32> shownAt;
	for (i32 unloading = 1; unloading <= 70; ++unloading)
	{
		const i32 before = player->countAtLastVideo;
		player->AircraftUnloaded(aircraft);
		if (player->countAtLastVideo != before)
		{
			shownAt.push_back(unloading);
		}
	}
	// With a video every 10 unloadings: the first at the fifth, then every tenth; five videos at most.
	EXPECT_EQ(shownAt, (std::vector<i32>{5, 15, 25, 35, 45, 55, 65}));
	EXPECT_EQ(player->nextVideo, 5);
	EXPECT_EQ(player->deliveryCount, 70);
	EXPECT_EQ(player->deliveredAmount, 70 * 40);
}

TEST_F(PlayerAirTransportTest, RemovedAircraftFreeTheirPlaceByMode)
{
	const i32 shuttle = AddDefinition(0x46, "Shuttle", CTransportAircraftDouble::TypeId, "Small", {{33, 3}});
	struct Case
	{
		i32 definition;
		i32 mode;
		i32 inFlight;    ///< aircraft under way afterwards
		char launchedTo; ///< 'h' the home again, 'w' the waiting building, 'b' the air base, '-' none
		i32 launching;
		i32 basePending;
	};
	const Case cases[] = {
		{freighter, 1, 5, 'h', 1, 1}, {freighter, 6, 5, 'h', 1, 1}, {freighter, 2, 5, 'w', 1, 1},
		{freighter, 0, 5, 'w', 1, 1}, {freighter, 4, 4, '-', 0, 1}, {freighter, 7, 4, '-', 0, 1},
		{shuttle, 4, 5, 'b', 1, 1},   {shuttle, 9, 5, 'b', 1, 1},   {shuttle, 1, 5, '-', 1, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "definition " << c.definition << " mode " << c.mode);
		delete player->waitingBuildings;
		delete player->servedBuildings;
		player->waitingBuildings = player->servedBuildings = nullptr;
		player->inFlightCount = player->inFlightPerSlot[0] = 0;
		CPlayer& p = *player;
		p.SetAirBase(airBase);
		CBuilding* home = MakeBuilding(store);
		CBuilding* waiting = MakeBuilding(store);
		ASSERT_EQ(p.RequestTransport(home), 1);
		p.inFlightCount = 5;
		ASSERT_EQ(p.RequestTransport(waiting), 1);
		p.launching = 1;
		p.baseAircraftPending = 1;
		CDockingAircraft* aircraft = static_cast<CDockingAircraft*>(Make(c.definition));
		aircraft->SetHomeBuilding(home);
		aircraft->mode = c.mode;
		Homes().clear();

		p.OnAircraftRemoved(aircraft);
		EXPECT_EQ(p.inFlightCount, c.inFlight);
		EXPECT_EQ(p.launching, c.launching);
		EXPECT_EQ(p.baseAircraftPending, c.basePending);
		CWorldObject* expected = c.launchedTo == 'h' ? home : (c.launchedTo == 'w' ? waiting : airBase);
		if (c.launchedTo == '-')
		{
			EXPECT_TRUE(Homes().empty());
		}
		else
		{
			ASSERT_EQ(Homes().size(), 1u);
			EXPECT_EQ(Homes()[0], expected);
		}
	}

	// A delivery aircraft frees one place of the construction deliveries; the transporter is let go of.
	player->constructionDeliveries = 4;
	player->constructionDeliveriesPerSlot[0] = 4;
	player->OnAircraftRemoved(Make(carrier));
	EXPECT_EQ(player->constructionDeliveries, 3);
	EXPECT_EQ(player->constructionDeliveriesPerSlot[0], 3);
	const i32 lifter = AddDefinition(0x47, "Lifter", 0x4040101, "Small", {});
	CWorldObject* transporter = Make(lifter);
	player->SetTransporter(transporter);
	player->OnAircraftRemoved(Make(lifter));
	EXPECT_EQ(player->transporter, transporter) << "another transporter";
	player->OnAircraftRemoved(transporter);
	EXPECT_EQ(player->transporter, nullptr);
}

TEST_F(PlayerAirTransportTest, TransporterCallsAndArrivalTimes)
{
	const i32 lifter = AddDefinition(0x47, "Lifter", 0x4040101, "Small", {{31, 16}});
	const i32 stalled = AddDefinition(0x48, "Stalled", 0x4040101, "Small", {});
	CLevelPlayer* away = CLevelPlayer::CreateOnLevel(player, nullptr, 1);
	CBuilding* centre = MakeBuilding(store);
	centre->position = CPosition{10 * 256 + 128, 12 * 256 + 128, 0};
	CTransporter* transporter = static_cast<CTransporter*>(Make(lifter, away));
	EXPECT_EQ(player->CanCallTransporter(centre), 0) << "no transporter";
	player->SetTransporter(transporter);

	struct Case
	{
		i32 mode;
		CLevelPlayer* target;
		i32 canCall;
	};
	const Case cases[] = {
		{0, nullptr, 0}, {1, nullptr, 1}, {2, levelPlayer, 0}, {2, away, 1},
		{3, nullptr, 1}, {4, nullptr, 1}, {5, nullptr, 1},     {6, nullptr, 0},
	};
	for (const Case& c : cases)
	{
		transporter->mode = c.mode;
		transporter->targetLevelPlayer = c.target;
		EXPECT_EQ(player->CanCallTransporter(centre), c.canCall) << "mode " << c.mode;
	}
	transporter->mode = 1;
	EXPECT_EQ(player->CanCallTransporter(MakeBuilding(store)), 1);
	EXPECT_EQ(player->CanCallTransporter(Make(store, away)), 0) << "a building where the transporter is";

	// Coming: on its way to the transport centre of its level-player, or coming down at the centre's landing point.
	transporter->mode = 0;
	transporter->boundLevelPlayer = levelPlayer;
	EXPECT_EQ(player->IsTransporterComingFor(centre), 0) << "not the transport centre";
	centre->listValue = 1;
	EXPECT_EQ(player->IsTransporterComingFor(centre), 1);
	transporter->boundLevelPlayer = away;
	EXPECT_EQ(player->IsTransporterComingFor(centre), 0);
	transporter->mode = 1;
	(void)transporter->SetLevelPlayer(levelPlayer);
	transporter->position = CPosition{10 * 256 + 5, 12 * 256 + 250, 900};
	EXPECT_EQ(player->IsTransporterComingFor(centre), 1);
	transporter->position.x = 11 * 256;
	EXPECT_EQ(player->IsTransporterComingFor(centre), 0);

	// Arrival: the descent, else the climb from the centre's ground plus the wait or the rest of the flight.
	const i32 ground = GetGroundHeightAt(10, 12);
	transporter->remainingDescent = 800;
	transporter->flightAltitude = ground + 3200;
	transporter->remainingWait = 30;
	transporter->remainingClimb = 160;
	const i32 arrivals[][2] = {{1, 800 / 16}, {0, 3200 / 16 + 30}, {2, 3200 / 16 + 160 / 16}};
	for (const auto& [mode, ticks] : arrivals)
	{
		transporter->mode = mode;
		EXPECT_EQ(player->GetTransporterArrivalTime(centre), ticks) << "mode " << mode;
	}
	player->SetTransporter(Make(stalled));
	EXPECT_EQ(player->GetTransporterArrivalTime(centre), 0) << "a transporter without a speed";
	CLevelPlayer::RemoveFromLevel(player, 1);
}

TEST_F(PlayerAirTransportTest, ClearedLevelSendsItsResourcesFromOrbitByTheSizeOfTheChain)
{
	// An LC player with working mines (kind 31, which are resource bases too) among 160 resource units: 20 loads of
	// 250 make 5,000.
	const i32 mine = AddDefinition(0x46, "Mine", 0x10101, "Small", {{31, 31}});
	player->race = 3;
	levelPlayer->side = 3;
	std::vector<CBuilding*> mines;
	for (i32 i = 0; i < 4; ++i)
	{
		CBuilding* building = MakeBuilding(mine);
		building->position = CPosition{static_cast<u16>((10 + 10 * i) * 256 + 128), 10 * 256 + 128, 0};
		building->flags |= CWorldObject::eFlagInitialised;
		levelPlayer->AddBuilding(building);
		mines.push_back(building);
	}
	ResourceLayer[CellIndex(10, 10)] = 160;
	player->SetAirBase(airBase);
	airBase->working = 1;

	struct Case
	{
		const char* what;
		i32 kind;
		i32 race;
		i32 workingMines;
		i32 transfers;
		i32 interval;
	};
	const Case cases[] = {
		{"four working mines: one chunk every 600 ticks", 1, 3, 4, 1, 600},
		{"one working mine", 1, 3, 1, 1, 2400},
		{"a computer player", 2, 3, 4, 0, 0},
		{"no working mine: nothing to send", 1, 3, 0, 0, 0},
		{"a side of no race", 1, 4, 4, 0, 0},
	};
	for (const Case& c : cases)
	{
		player->orbitTransfers.SetSize(0, -1, 1);
		player->kind = c.kind;
		player->race = c.race;
		for (i32 i = 0; i < 4; ++i)
		{
			mines[static_cast<size_t>(i)]->switchedOn = i < c.workingMines ? 1 : 0;
		}
		player->QueueOrbitTransfer();
		ASSERT_EQ(player->orbitTransfers.count, c.transfers) << c.what;
		if (c.transfers)
		{
			EXPECT_EQ(player->orbitTransfers[0].amountLeft, 5000) << c.what;
			EXPECT_EQ(player->orbitTransfers[0].interval, c.interval) << c.what;
			EXPECT_EQ(player->orbitTransfers[0].countdown, c.interval) << c.what;
		}
	}

	// An enemy on the level makes the resources unsafe: nothing is sent.
	player->kind = 1;
	player->race = 3;
	CPlayer* enemy = new CPlayer;
	ASSERT_EQ(enemy->Setup(2, 2, 2, 0, "E"), 1);
	PlayerTable[1] = enemy;
	enemy->AddLevel(level, 0);
	CWorldObject* intruder = CreateObjectFromDefinition(hut, enemy->levelPlayers[0], 0);
	ASSERT_NE(intruder, nullptr);
	enemy->levelPlayers[0]->AddBuilding(intruder);
	player->orbitTransfers.SetSize(0, -1, 1);
	player->QueueOrbitTransfer();
	EXPECT_EQ(player->orbitTransfers.count, 0);
	enemy->levelPlayers[0]->RemoveBuilding(intruder);
	intruder->Release();
	PlayerTable[1] = nullptr;
	delete enemy;
	ResourceLayer[CellIndex(10, 10)] = 0;
}

TEST_F(PlayerAirTransportTest, FlightTimesBetweenLevelsComeFromTheMissionOfTheMainLevel)
{
	// Missions 0 and 1 with their travel words 8..11; slot 0 plays mission 1, the others mission 0.
	static const i32 Travel[2][4] = {{60, 70, 80, 90}, {0, 100, 200, 300}};
	static i32 Missions[4] = {1, 0, 0, -1};
	const SPlayerCampaignLink saved = PlayerCampaignLink;
	PlayerCampaignLink.levelMission = [](i32 slot) { return Missions[slot]; };
	PlayerCampaignLink.travelTime = [](i32 mission, i32 slot)
	{ return mission >= 0 && mission < 2 && slot >= 0 && slot < 4 ? Travel[mission][slot] : -1; };
	CLevelMap* levels[4] = {level, new CLevelMap, new CLevelMap, new CLevelMap};
	CLevelPlayer* at[4] = {levelPlayer, nullptr, nullptr, nullptr};
	for (i32 slot = 1; slot < 4; ++slot)
	{
		levels[slot]->x1 = levels[slot]->y1 = 16;
		ASSERT_EQ(AddLevel(levels[slot], slot, 0), 1);
		at[slot] = player->levelPlayers[slot];
		ASSERT_NE(at[slot], nullptr);
	}
	struct Case
	{
		i32 from, to, ticks;
	};
	const Case cases[] = {
		{0, 0, 0},   {0, 2, 200}, {2, 0, 200},
		{0, 3, 300}, {1, 2, 100}, // neither is the main level: word 7 + 2 of the mission of slot 0
		{2, 3, 80},               // word 7 + 3 of the mission of slot 1
		{3, 1, 60},               // word 7 + 1 of the mission of slot 2
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(player->GetLevelTransferTime(at[c.from], at[c.to]), c.ticks) << c.from << " to " << c.to;
	}
	// Without a campaign the flight takes no time.
	PlayerCampaignLink = SPlayerCampaignLink{};
	EXPECT_EQ(player->GetLevelTransferTime(at[0], at[2]), 0);
	PlayerCampaignLink = saved;
	for (i32 slot = 1; slot < 4; ++slot)
	{
		RemoveLevel(slot, 1);
	}
}

TEST_F(PlayerAirTransportTest, LevelPlayersByRoleAndTheCampaignsActiveLevels)
{
	CLevelPlayer* home = CLevelPlayer::CreateOnLevel(player, nullptr, 1);
	CLevelPlayer* guest = CLevelPlayer::CreateOnLevel(player, nullptr, 2);
	CLevelPlayer* visit = CLevelPlayer::CreateOnLevel(player, nullptr, 3);
	home->baseLevel = 1;
	guest->baseLevel = 2;
	visit->baseLevel = 2;
	EXPECT_EQ(player->FindRole0LevelPlayer(), levelPlayer);
	EXPECT_EQ(player->FindRole1LevelPlayer(), home);

	static u32 ActiveMask = 0xB; // slot 2 hidden
	const SPlayerCampaignLink saved = PlayerCampaignLink;
	PlayerCampaignLink.isLevelActive = [](i32 slot) { return static_cast<i32>(ActiveMask >> slot & 1); };
	CDynArray<CLevelPlayer*> guests;
	(void)guests.Add(levelPlayer);
	player->CollectRole2LevelPlayers(guests);
	ASSERT_EQ(guests.count, 1) << "emptied first; the hidden level is left out";
	EXPECT_EQ(guests[0], visit);
	const i32 active[] = {1, 1, 0, 1};
	for (i32 slot = 0; slot < 4; ++slot)
	{
		EXPECT_EQ(player->HasActiveLevelPlayer(slot), active[slot]) << slot;
	}
	CLevelPlayer::RemoveFromLevel(player, 3);
	EXPECT_EQ(player->HasActiveLevelPlayer(3), 0) << "no level player there";
	EXPECT_EQ(player->HasActiveLevelPlayer(4), 0);
	PlayerCampaignLink = saved;
	CLevelPlayer::RemoveFromLevel(player, 2);
	CLevelPlayer::RemoveFromLevel(player, 1);
	EXPECT_EQ(player->FindRole1LevelPlayer(), nullptr);
}

TEST_F(PlayerAirTransportTest, TheFirstTransportCentreOnTheBaseLevelBringsTheTransporter)
{
	const i32 lifter = AddDefinition(0x47, "Lifter", 0x4040101, "Small", {{31, 16}});
	const i32 centreDefinition = AddDefinition(0x48, "Centre", 0x10101, "Small", {{31, 29}, {68, lifter}});
	// On a mission level (role 0) a centre brings none.
	CBuilding* first = MakeBuilding(centreDefinition);
	levelPlayer->AddBuilding(first);
	EXPECT_EQ(player->transporter, nullptr);
	EXPECT_EQ(levelPlayer->GetTransportCenter(), first);

	levelPlayer->baseLevel = 1;
	CBuilding* second = MakeBuilding(centreDefinition);
	second->position = CPosition{20 * 256 + 128, 20 * 256 + 128, 0};
	levelPlayer->AddBuilding(second);
	CWorldObject* transporter = player->transporter;
	ASSERT_NE(transporter, nullptr);
	EXPECT_EQ(transporter->GetTypeId(), 0x4040101u);
	EXPECT_EQ(transporter->GetLevelPlayer(), levelPlayer);
	EXPECT_EQ(levelPlayer->GetTransportCenter(), first) << "the first centre stays the centre";

	// A third centre brings no second transporter; a lost transporter is replaced at the centre.
	levelPlayer->AddBuilding(MakeBuilding(centreDefinition));
	EXPECT_EQ(player->transporter, transporter);
	transporter->AddRef();
	player->OnAircraftRemoved(transporter);
	ASSERT_NE(player->transporter, nullptr);
	EXPECT_NE(player->transporter, transporter);
	transporter->Release();
}

// The players reach a building through its world object: only a building answers, a live one only while attached,
// and what they read and write through it is the building's own state.
TEST_F(PlayerAirTransportTest, ThePlayersReachTheBuildingBehindItsWorldObject)
{
	EXPECT_EQ(PlayerBuildingOf(nullptr), nullptr);
	EXPECT_EQ(LivePlayerBuildingOf(nullptr), nullptr);
	CWorldObject* aircraft = Make(freighter);
	EXPECT_EQ(PlayerBuildingOf(aircraft), nullptr) << "an aircraft is no building";
	EXPECT_EQ(LivePlayerBuildingOf(aircraft), nullptr);

	CBuilding* building = MakeBuilding(store);
	CPlayerBuilding* view = PlayerBuildingOf(building);
	ASSERT_EQ(view, static_cast<CPlayerBuilding*>(building));
	EXPECT_EQ(LivePlayerBuildingOf(building), view);
	building->stock = 17;
	building->working = 1;
	EXPECT_EQ(view->GetStock(), 17);
	EXPECT_EQ(view->IsWorking(), 1);
	view->SetListValue(1);
	EXPECT_EQ(building->listValue, 1);
	EXPECT_EQ(view->IsTransportCenter(), 1);

	building->flags &= ~CWorldObject::eFlagAttached;
	EXPECT_EQ(LivePlayerBuildingOf(building), nullptr) << "a building that left the world";
	EXPECT_EQ(PlayerBuildingOf(building), view);
	building->flags |= CWorldObject::eFlagAttached;
}
