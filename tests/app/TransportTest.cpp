// The player's transport aircraft in a game on the shipped data as the program starts it: a side's campaign holds the
// mission's level and the player's base level at once, and the transporter carries units between them.
#include "app/Headless.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/MovingUnit.h"
#include "units/Transporter.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/CommandList.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

#include <gtest/gtest.h>

namespace
{
/** The slots of the campaign's levels: the mission's and the player's base. */
constexpr i32 MissionSlot = 0;
constexpr i32 BaseSlot = 1;

class TransportTest : public CShippedGameTest
{
protected:
	/** Starts side RIR's campaign (its player 0 plays the mission on slot 0 and has its base on slot 1), past the
	 * 100 ticks in which it offers the choice of its first mission. */
	static void StartCampaign()
	{
		SHeadlessRun run;
		run.ticks = 110;
		ASSERT_EQ(RunHeadlessCampaign("RIR\\CampaignRIR", run), 1);
		ASSERT_NE(LevelOf(MissionSlot), nullptr);
		ASSERT_NE(LevelOf(BaseSlot), nullptr);
		ASSERT_EQ(LevelOf(BaseSlot)->baseLevel, 1) << "the base level is the player's home";
	}

	/** Player 0's level player on the level of @p slot. */
	static CLevelPlayer* LevelOf(i32 slot) { return PlayerTable[0]->GetLevelPlayer(slot); }

	/** Raises side RIR's transport centre for player 0 on the level of @p slot at (@p dx, @p dy) from its corner. */
	static CWorldObject* RaiseCentre(i32 slot, i32 dx, i32 dy)
	{
		const CLevelMap* map = LevelOf(slot)->GetLevelMap();
		CWorldObject* made =
			CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIR_TransportCentre"), LevelOf(slot), 1);
		if (!made)
		{
			return nullptr;
		}
		const i32 placed = made->PlaceAtCell(map->x0 + dx, map->y0 + dy, 0, 0, 1);
		made->Release();
		return placed ? made : nullptr;
	}

	/** A tank of side RIR for player 0 on the level of @p slot at (@p dx, @p dy) from its corner. */
	static CMovingUnit* PlaceTank(i32 slot, i32 dx, i32 dy)
	{
		const CLevelMap* map = LevelOf(slot)->GetLevelMap();
		return PlaceDesign("RIR_Tank0", LevelOf(slot), map->x0 + dx, map->y0 + dy);
	}

	/** 1 when the transporter's command panel offers order @p kind with parameter byte @p parameter (-1: any). */
	static bool Offers(CTransporter* transporter, i32 kind, i32 parameter = -1)
	{
		CCommandList buttons;
		transporter->FillCommandPanel(buttons);
		for (i32 i = 0; i < buttons.count; ++i)
		{
			if (buttons.items[i].kind == kind && (parameter < 0 || buttons.items[i].parameter1 == parameter))
			{
				return true;
			}
		}
		return false;
	}

	/** Drives @p tank onto the landed transporter's cell and waits until it is aboard and the door closed. */
	static void Board(CTransporter* transporter, CMovingUnit* tank)
	{
		Order(tank, 7, transporter->CellX(), transporter->CellY());
		TickUntil(1500, [&] { return transporter->UnitsAboard() == 1 && transporter->subState <= 3; });
	}
};
} // namespace

// The transport aircraft never flew in a game. The first transport centre on the player's base brings it; a tank
// driven onto it is taken aboard; the panel's order to fly to the mission's level takes it there (to the transport
// centre on that level), where the unload order puts the tank out on the mission's level. Then back: the tank boards
// again and is put out on the base.
TEST_F(TransportTest, TheTransporterCarriesATankToTheMissionsLevelAndBack)
{
	ASSERT_NO_FATAL_FAILURE(StartCampaign());
	ASSERT_NE(RaiseCentre(MissionSlot, 30, 30), nullptr);
	ASSERT_NE(RaiseCentre(BaseSlot, 30, 40), nullptr);
	CTransporter* transporter = dynamic_cast<CTransporter*>(PlayerTable[0]->transporter);
	ASSERT_NE(transporter, nullptr) << "the centre on the base brought the transporter";
	TickUntil(1500, [&] { return transporter->mode == CTransporter::eModeLanded && transporter->subState == 3; });
	ASSERT_EQ(transporter->mode, CTransporter::eModeLanded);
	ASSERT_EQ(transporter->GetLevelPlayer(), LevelOf(BaseSlot));

	CMovingUnit* tank = PlaceTank(BaseSlot, 24, 40);
	ASSERT_NE(tank, nullptr);
	tank->AddRef();
	Board(transporter, tank);
	ASSERT_EQ(transporter->UnitsAboard(), 1) << "the tank boarded";
	EXPECT_EQ(transporter->UnitAboard(0), tank);
	EXPECT_TRUE(Offers(transporter, CTransporter::eCommandUnload));
	ASSERT_TRUE(Offers(transporter, CTransporter::eCommandMoveToLevel, MissionSlot)) << "the panel offers the mission";

	Order(transporter, CTransporter::eCommandMoveToLevel, MissionSlot, 0);
	TickUntil(6000, [&] { return transporter->mode == CTransporter::eModeLanded && transporter->subState >= 2; });
	ASSERT_EQ(transporter->mode, CTransporter::eModeLanded);
	EXPECT_EQ(transporter->GetLevelPlayer(), LevelOf(MissionSlot)) << "landed on the mission's level";
	EXPECT_EQ(tank->GetLevelPlayer(), LevelOf(MissionSlot)) << "the tank aboard passed with it";

	Order(transporter, CTransporter::eCommandUnload, 0, 0);
	TickUntil(1500, [&] { return transporter->UnitsAboard() == 0 && transporter->mode == CTransporter::eModeLanded; });
	EXPECT_EQ(transporter->UnitsAboard(), 0);
	const CLevelMap* mission = LevelOf(MissionSlot)->GetLevelMap();
	EXPECT_TRUE(IsLiveObject(tank));
	EXPECT_TRUE(tank->flags & CWorldObject::eFlagAttached) << "the tank is on the map again";
	EXPECT_TRUE(tank->CellX() >= mission->x0 && tank->CellX() < mission->x1 && tank->CellY() >= mission->y0 &&
				tank->CellY() < mission->y1)
		<< "put out on the mission's level";

	TickUntil(300, [&] { return !(tank->flags & CMovingUnit::eMoving); });
	Board(transporter, tank);
	ASSERT_EQ(transporter->UnitsAboard(), 1) << "the tank boarded on the mission's level";
	Order(transporter, CTransporter::eCommandMoveToLevel, BaseSlot, 0);
	TickUntil(6000, [&] { return transporter->mode == CTransporter::eModeLanded && transporter->subState >= 2; });
	Order(transporter, CTransporter::eCommandUnload, 0, 0);
	TickUntil(1500, [&] { return transporter->UnitsAboard() == 0 && transporter->mode == CTransporter::eModeLanded; });
	EXPECT_EQ(tank->GetLevelPlayer(), LevelOf(BaseSlot)) << "back on the base";
	EXPECT_TRUE(tank->flags & CWorldObject::eFlagAttached);
	tank->Release();
}
