// Wall and bridge construction sites: rising, instalments, placing the piece, sinking, and an owner that goes away.
#include "objects/WallConstructionSite.h"

#include "PassiveFixture.h"
#include "game/LevelPlayer.h"

#include <vector>

// Fixture for laying pieces and driving their sites by hand. Lay spends one update on rising, so
// the ticks counted in the tests begin with the first update in the building state.
class WallConstructionSiteTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 SiteTable = 0x38;
	static constexpr u16 PieceTable = 0x39;

	i32 wallSite = -1;
	i32 bridgeSite = -1;

	void SetUp() override
	{
		CPassiveWorldTest::SetUp();
		wallSite = DefinePassive(SiteTable, "WallSite", 1, {}, 0x10201);
		bridgeSite = DefinePassive(SiteTable, "BridgeSite", CPassiveObject::eFlagBridge, {}, 0x10201);
	}

	/** A piece definition built through @p site in @p buildTime ticks for @p cost. */
	i32 DefinePiece(const char* name, i32 type, i32 site, i32 buildTime, i32 cost)
	{
		// The site word ties the piece to its construction site; with -1 there, LayPiece puts the
		// piece itself down.
		return DefinePassive(PieceTable, name, type,
							 {{CWallConstructionSite::eWordCost, cost},
							  {CWallConstructionSite::eWordBuildTime, buildTime},
							  {CWallConstructionSite::eWordSite, site}});
	}

	/** Lays a piece for player 0 at (@p x, @p y) and runs the site into its building state. */
	CWallConstructionSite* Lay(i32 piece, i32 x, i32 y, i32 height = 0, i32 variant = -1)
	{
		CPassiveObject* laid = CWallConstructionSite::LayPiece(piece, levelPlayers[0], x, y, 0, 0, height, variant);
		// LayPiece returns a site or, for a piece without one, the piece, so this cast gives null
		// when no site was made.
		CWallConstructionSite* site = dynamic_cast<CWallConstructionSite*>(laid);
		EXPECT_NE(site, nullptr);
		if (site)
		{
			// A site leaves the grid by itself after sinking; this extra reference lets a test
			// still read its fields afterwards.
			site->AddRef();
			made.push_back(site);
			EXPECT_EQ(site->Update(0), 1);
			EXPECT_EQ(site->state, CWallConstructionSite::eBuilding) << "a one-frame model has risen at once";
		}
		return site;
	}

	// A site holds its piece from the start but off the grid, so the grid flag tells when it was
	// placed. A null piece counts as not placed.
	static bool Placed(const CPassiveObject* piece) { return piece && (piece->flags & CWorldObject::eFlagOnGrid) != 0; }
};

TEST_F(WallConstructionSiteTest, ASiteTakesItsCostInInstalmentsAndPlacesThePiece)
{
	const i32 piece = DefinePiece("Wall", 1, wallSite, 100, 1000);
	levelPlayers[0]->money = 5000;
	CWallConstructionSite* site = Lay(piece, 20, 20);
	ASSERT_NE(site, nullptr);
	CPassiveObject* built = site->piece;
	ASSERT_NE(built, nullptr);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(20, 20)], 0), 0u) << "a site writes no occupancy code";
	struct SPayment
	{
		i32 tick;
		i32 amount;
	};
	std::vector<SPayment> payments;
	i32 placedAt = 0;
	// The limit lies ten ticks beyond the expected 100, so a slightly late piece shows its real
	// tick instead of 0.
	for (i32 tick = 1; tick <= 110 && !placedAt; ++tick)
	{
		const i32 before = levelPlayers[0]->money;
		site->Update(0);
		if (levelPlayers[0]->money != before)
		{
			payments.push_back({tick, before - levelPlayers[0]->money});
		}
		if (Placed(built))
		{
			placedAt = tick;
		}
	}
	// Instalments fall 21 ticks apart. Four of 201 make 804, and the last takes only the 196 still
	// missing from 1000. Another would fall at tick 106, but the piece is placed at 100.
	const SPayment expected[] = {{1, 201}, {22, 201}, {43, 201}, {64, 201}, {85, 196}};
	ASSERT_EQ(payments.size(), 5u);
	for (size_t i = 0; i < payments.size(); ++i)
	{
		EXPECT_EQ(payments[i].tick, expected[i].tick) << i;
		EXPECT_EQ(payments[i].amount, expected[i].amount) << i;
	}
	EXPECT_EQ(placedAt, 100);
	// The update that places the piece also moves the site on to sinking, and from then on the
	// cell carries the piece's occupancy code.
	EXPECT_EQ(site->state, CWallConstructionSite::eSinking);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(20, 20)], 0), eOccupancyStatic);
	// Sinking ends the site; the cells of the placed piece stay as the piece marked them.
	EXPECT_EQ(site->Update(0), 0);
	EXPECT_FALSE(site->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(20, 20)], 0), eOccupancyStatic);
}

TEST_F(WallConstructionSiteTest, AShortBuildTimeChargesTheWholeCostAtOnce)
{
	struct SCase
	{
		i32 buildTime;
		i32 placedAt;
	};
	// A build time of 0 still needs one update, so that piece is down at tick 1.
	const SCase cases[] = {{0, 1}, {10, 10}, {19, 19}};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		const i32 piece = DefinePiece(("Short" + std::to_string(n)).c_str(), 1, wallSite, c.buildTime, 300);
		levelPlayers[0]->money = 1000;
		// The sites stand two cells apart, at x 30, 32 and 34, so no case builds on the cell of
		// another.
		CWallConstructionSite* site = Lay(piece, 30 + 2 * n, 30);
		ASSERT_NE(site, nullptr);
		site->Update(0);
		EXPECT_EQ(levelPlayers[0]->money, 700) << c.buildTime;
		// The update that took the money was tick 1, which is why the loop below starts at 2.
		i32 placedAt = Placed(site->piece) ? 1 : 0;
		for (i32 tick = 2; tick <= 30 && !placedAt; ++tick)
		{
			site->Update(0);
			placedAt = Placed(site->piece) ? tick : 0;
		}
		EXPECT_EQ(placedAt, c.placedAt) << c.buildTime;
		++n;
	}
}

TEST_F(WallConstructionSiteTest, AnOwnerShortOfMoneyPaysWhatItHasAndTheSiteWaits)
{
	const i32 piece = DefinePiece("Dear", 1, wallSite, 100, 1000);
	levelPlayers[0]->money = 50;
	CWallConstructionSite* site = Lay(piece, 40, 40);
	ASSERT_NE(site, nullptr);
	// Dropping the events raised while laying the site leaves only those of the next update to
	// look at.
	listener.events.clear();
	site->Update(0);
	EXPECT_EQ(levelPlayers[0]->money, 0);
	EXPECT_EQ(site->paid, 50);
	EXPECT_EQ(site->waitingForMoney, 1);
	ASSERT_FALSE(listener.events.empty());
	EXPECT_EQ(listener.events.back().what, "player");
	EXPECT_TRUE(listener.events.back().index == 4 || listener.events.back().index == 5);
	const i32 remaining = site->remainingTime;
	// These updates stop just before tick 22, when the second instalment falls in the fully paid
	// schedule of the first test.
	for (i32 tick = 2; tick <= 21; ++tick)
	{
		site->Update(0);
	}
	EXPECT_EQ(site->remainingTime, remaining) << "no progress while the money is missing";
	levelPlayers[0]->money = 1000;
	for (i32 tick = 22; tick <= 200 && !Placed(site->piece); ++tick)
	{
		site->Update(0);
	}
	EXPECT_TRUE(Placed(site->piece));
	EXPECT_EQ(site->paid, 1000);
	// The site had 50 already, so it takes 950 of the new 1000 and leaves 50.
	EXPECT_EQ(levelPlayers[0]->money, 50);
}

TEST_F(WallConstructionSiteTest, ABridgeSitePlacesABridgePieceAtItsHeight)
{
	// With no cost and no build time, a single update places the span.
	const i32 piece = DefinePiece("Span", CPassiveObject::eFlagBridge, bridgeSite, 0, 0);
	CWallConstructionSite* site = Lay(piece, 50, 50, 1300, 2);
	ASSERT_NE(site, nullptr);
	EXPECT_EQ(GroundHeights[CellIndex(50, 50)], 1300) << "the site stands at the bridge height";
	site->Update(0);
	ASSERT_TRUE(Placed(site->piece));
	EXPECT_EQ(site->piece->position.z, 1300);
	EXPECT_EQ(site->piece->variant, 2);
	EXPECT_EQ(GetSurfaceKind(CellWords[CellIndex(50, 50)]), eCellKindBridge);
}

TEST_F(WallConstructionSiteTest, ASiteLetsGoOfItsOwnerWhenItsLevelGoes)
{
	const i32 piece = DefinePiece("Orphan", 1, wallSite, 100, 1000);
	levelPlayers[0]->money = 5000;
	CWallConstructionSite* site = Lay(piece, 60, 60);
	ASSERT_NE(site, nullptr);
	// The level runs ReleaseReferences on every object it removes, before its level players go.
	site->ReleaseReferences();
	EXPECT_EQ(site->owner, nullptr);
	EXPECT_EQ(site->piece, nullptr);
	// Thirty updates are longer than the 21 ticks between instalments, so a site that still
	// charged its owner would have lowered the money.
	for (i32 tick = 1; tick <= 30; ++tick)
	{
		site->Update(0);
	}
	EXPECT_EQ(levelPlayers[0]->money, 5000);
}

TEST_F(WallConstructionSiteTest, ThePieceIsPlacedAtOnceWithoutASite)
{
	const i32 piece = DefinePiece("Plain", CPassiveObject::eFlagWall, -1, 100, 1000);
	// The Lay helper expects a site and would report a failure here, so LayPiece is called
	// directly.
	CPassiveObject* laid = CWallConstructionSite::LayPiece(piece, levelPlayers[0], 70, 70, 0, 0, 0, -1);
	ASSERT_NE(laid, nullptr);
	EXPECT_EQ(laid->GetTypeId(), 0x201u);
	EXPECT_TRUE(Placed(laid));
}
