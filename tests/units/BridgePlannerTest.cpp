#include "units/BridgePlanner.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "objects/FollowingEffect.h"
#include "objects/PassiveObject.h"
#include "objects/WallConstructionSite.h"
#include "units/Builder.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ParameterDatabase.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Rows of the river fixture: a river of water cells from x 20 to 24 between two banks. */
constexpr i32 RiverFirst = 20;
constexpr i32 RiverLast = 24;

struct SBridgeBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SBridgeBytes() = default;
	SBridgeBytes(const SBridgeBytes&) = delete;
	SBridgeBytes& operator=(const SBridgeBytes&) = delete;
	~SBridgeBytes() { FreeMemory(data); }
};

std::vector<i32> MarksOfCells(const CPointArray& cells)
{
	std::vector<i32> out;
	for (const CMapPoint& cell : cells)
	{
		out.push_back(cell.z);
	}
	return out;
}

class CBridgeWorldTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		players[0]->race = 1;
		// Land at 1000 everywhere, the river's vertices at 800.
		for (i32 y = 0; y < 128; ++y)
		{
			for (i32 x = 0; x < 128; ++x)
			{
				Height(x, y, 1000);
			}
		}
		for (i32 y = 20; y <= 50; ++y)
		{
			for (i32 x = RiverFirst; x <= RiverLast; ++x)
			{
				Kind(x, y, 8);
				Height(x, y, 800);
			}
			Height(RiverLast + 1, y, 800);
		}
		bridgePiece = DefinePieces(0x62, 7, 0x100, -1, 0, 0);
	}

	static void Height(i32 x, i32 y, u16 h)
	{
		TerrainHeights[CellIndex(x, y)] = h;
		GroundHeights[CellIndex(x, y)] = h;
		CornerKindLayer[CellIndex(x, y)] = 0;
		WaterLayer[CellIndex(x, y)] = 0;
	}

	static void Kind(i32 x, i32 y, u32 kind)
	{
		u32& word = CellWords[CellIndex(x, y)];
		word = (word & ~0xFu) | kind;
	}

	static u32 KindAt(i32 x, i32 y) { return GetSurfaceKind(CellWords[CellIndex(x, y)]); }

	/** A table of @p versions passive pieces with passive type @p type, site @p site, price and build time. */
	static i32 DefinePieces(u16 table, i32 versions, i32 type, i32 site, i32 price, i32 time, u32 classId = 0x201)
	{
		i32 first = -1;
		for (i32 v = 0; v < versions; ++v)
		{
			i32 words[24] = {};
			words[0] = static_cast<i32>(classId);
			words[4] = price;
			words[5] = time;
			words[7] = words[9] = words[11] = words[13] = -1;
			words[14] = 100;
			words[CMapObject::eWordFlags] = type;
			// A wall piece names its construction site where other passive objects name their effect.
			words[CWallConstructionSite::eWordSite] = site;
			const i32 id = ParameterDatabase.AddRecord(table, "Piece", words, 24, "TestModel");
			first = first < 0 ? id : first;
		}
		return first;
	}

	i32 DefineBridgeBuilder(i32 bridge, i32 wall, i32 effect = -1, const char* model = "TestModel")
	{
		i32 words[81] = {};
		words[0] = 0x2c00101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		const i32 steps[7] = {16, 16, 24, 32, 0, 0, 0};
		for (i32 i = 0; i < 7; ++i)
		{
			words[31 + i] = steps[i];
		}
		for (i32 i = 39; i < 49; ++i)
		{
			words[i] = -1;
		}
		words[50] = wall;
		words[52] = bridge;
		words[53] = 20;
		words[56] = 30;
		words[57] = 12;
		words[80] = effect;
		return ParameterDatabase.AddRecord(0x63, "BridgeBuilder", words, 81, model);
	}

	CBuilder* MakeBridgeBuilder(i32 x, i32 y, i32 wall = -1)
	{
		return MakeActive<CBuilder>(DefineBridgeBuilder(bridgePiece, wall), 0, x, y);
	}

	/** The builder drives to (@p x, @p y): here it is set down there. */
	static void SetDown(CBuilder* builder, i32 x, i32 y)
	{
		builder->RemoveFromMap(1);
		builder->PlaceAtCell(x, y, 0, 0, 1);
	}

	/** Ticks until the builder is idle, each tick also working @p site when it is on the map; the states in order. */
	static std::vector<i32> Work(CBuilder* builder, i32 limit = 2000)
	{
		std::vector<i32> states{builder->unitState};
		for (i32 tick = 0; tick < limit && builder->unitState != 0; ++tick)
		{
			++GameTickCounter;
			builder->StepState();
			if (CWorldObject* site = builder->site; site && (site->flags & CWorldObject::eFlagOnGrid))
			{
				(void)site->Update(0);
			}
			if (builder->unitState != states.back())
			{
				states.push_back(builder->unitState);
			}
		}
		return states;
	}

	/** Works every cell of the builder's job: to the work position, command 26, until idle; then the next cell. */
	static i32 WorkAllCells(CBuilder* builder)
	{
		i32 cells = 0;
		do
		{
			builder->ComputeWorkPosition();
			SetDown(builder, builder->workX, builder->workY);
			builder->StartCommand26();
			EXPECT_EQ(builder->unitState, 63) << "cell " << cells;
			const std::vector<i32> states = Work(builder);
			EXPECT_EQ(states.back(), 0);
			++cells;
		} while (builder->NextJobCell() && cells < 40);
		return cells;
	}

	i32 bridgePiece = -1;
};

CCellPoint At(i32 x, i32 y, i32 level = 0)
{
	return CCellPoint{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)};
}
} // namespace

TEST_F(CBridgeWorldTest, NarrowPlansEndRowsSpanAndDeck)
{
	struct SCase
	{
		const char* what;
		i32 endX;
		u16 farBank;      ///< height of the far bank's vertices
		u16 middleGround; ///< cell 22: 0 water, else free land at that height
		u16 riverBed;     ///< the river's vertex height
		i32 planned;
		std::vector<i32> marks;
		i32 deck;
	};
	const SCase cases[] = {
		{"bank to bank", 27, 1000, 0, 800, 1, {2, 1, 1, 1, 1, 1, 2, 0, 0}, 1000},
		{"a higher far bank takes its edge height", 27, 1100, 0, 800, 1, {2, 1, 1, 1, 1, 1, 2, 0, 0}, 1100},
		{"aimed into open water: no landing row", 23, 1000, 0, 800, 1, {2, 1, 1, 1, 1}, 1000},
		{"rising ground without a landing cuts the span back", 23, 1000, 1050, 800, 1, {2, 1, 1, 0, 0}, 1000},
		{"ground 512 below the deck ends it", 27, 1000, 0, 480, 1, {2, 0, 0, 0, 0, 0, 0, 0, 0}, 1000},
	};
	i32 y = 22;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		for (i32 x = RiverFirst; x <= RiverLast + 1; ++x)
		{
			Height(x, y, c.riverBed);
			Height(x, y + 1, c.riverBed);
		}
		for (i32 x = RiverLast + 2; x <= RiverLast + 6; ++x)
		{
			Height(x, y, c.farBank);
			Height(x, y + 1, c.farBank);
		}
		if (c.middleGround)
		{
			Kind(22, y, 0);
			Height(22, y, c.middleGround);
		}
		CPointArray cells;
		i32 deck = -1;
		EXPECT_EQ(PlanNarrowBridge(At(19, y), At(c.endX, y), cells, deck), c.planned);
		EXPECT_EQ(MarksOfCells(cells), c.marks);
		EXPECT_EQ(deck, c.deck);
		y += 3;
	}

	// Refusals: a point on the tunnel level; a start whose front neighbour is land.
	CPointArray cells;
	i32 deck = 0;
	EXPECT_EQ(PlanNarrowBridge(At(19, 40, 1), At(27, 40, 1), cells, deck), 0);
	EXPECT_EQ(PlanNarrowBridge(At(19, 40), At(27, 40, 1), cells, deck), 0);
	EXPECT_EQ(PlanNarrowBridge(At(17, 40), At(27, 40), cells, deck), 0);
	EXPECT_EQ(MarksOfCells(cells), std::vector<i32>(cells.Count(), 0));
	EXPECT_EQ(CanStartNarrowBridgeAt(19, 40, 0), 1);
	EXPECT_EQ(CanStartNarrowBridgeAt(19, 40, 1), 0);
	EXPECT_EQ(CanStartNarrowBridgeAt(17, 40, 0), 0);
	EXPECT_EQ(CanStartWideBridgeAt(19, 40, 0), 1);
}

TEST_F(CBridgeWorldTest, WidePlansAndTheSingleRowDeck)
{
	CPointArray cells;
	i32 deck = -1;
	ASSERT_EQ(PlanWideBridge(At(19, 30), At(26, 30), cells, deck), 1);
	const std::vector<i32> marks = MarksOfCells(cells);
	const i32 n = cells.Count();
	ASSERT_GE(n, 6);
	i32 last = n - 1;
	while (last >= 0 && marks[last] == 0)
	{
		--last;
	}
	EXPECT_EQ(marks[0], 2);
	EXPECT_EQ(marks[1], 2);
	EXPECT_EQ(cells[0].x, 19);
	EXPECT_EQ(cells[1].x, 19) << "the start row lies across the bridge";
	ASSERT_GE(last, 3);
	EXPECT_EQ(marks[last], 2);
	EXPECT_EQ(marks[last - 1], 2);
	EXPECT_EQ(cells[last].x, 25);
	EXPECT_EQ(cells[last - 1].x, 25);
	for (i32 i = 2; i < last - 1; ++i)
	{
		EXPECT_EQ(marks[i], 1) << i;
		EXPECT_EQ(KindAt(cells[i].x, cells[i].y), 8u) << i;
	}
	EXPECT_EQ(deck, 1000);

	// A plan of a single row (start and end in one cell: the cell and its side neighbour) is all end row; it gets
	// the deck of its land side, the three vertices of its edge. Here the row (18, 45), (19, 45) faces water at +y.
	Kind(18, 46, 8);
	Kind(19, 46, 8);
	Height(18, 45, 1030);
	Height(19, 45, 1060);
	Height(20, 45, 1090);
	cells.SetSize(0, -1, 1);
	deck = -1;
	ASSERT_EQ(PlanWideBridge(At(19, 45), At(19, 45), cells, deck), 1);
	ASSERT_EQ(cells.Count(), 2);
	EXPECT_EQ(MarksOfCells(cells), (std::vector<i32>{2, 2}));
	EXPECT_EQ(deck, (1030 + 1060 + 1090) / 3);
	// The rest: the wide planner refuses a start that is no abutment pair.
	EXPECT_EQ(PlanWideBridge(At(16, 30), At(26, 30), cells, deck), 0);
}

TEST_F(CBridgeWorldTest, ABuilderMakesANarrowBridgeWithItsRampsAndSaveLoadMidRampGivesTheSameLand)
{
	// The bank behind the start rises, so that the near ramp has to lower its outer vertices.
	const i32 y = 30;
	Height(18, y, 1080);
	Height(18, y + 1, 1080);
	CBuilder* builder = MakeBridgeBuilder(16, y);
	builder->SetJobKind(buildNarrowBridge);
	ASSERT_EQ(builder->AddJobLine(19, y, 0, 27, y, 0), 1);
	EXPECT_EQ(builder->jobCells.Count(), 7) << "cut at the first cell outside the bridge";
	EXPECT_EQ(builder->deckHeight, 1000);
	EXPECT_EQ(builder->nearRamp, 1);
	EXPECT_EQ(builder->nearDirection, 2);
	EXPECT_EQ(builder->farDirection, 3);
	EXPECT_EQ(builder->workX, 17) << "a stand behind the start row";
	EXPECT_EQ(builder->GetJobCellX(), builder->workX) << "during a ramp the job cell is the work position";
	// Near ramp: edge vertices (19, 30) and (19, 31) at 1000, the outer ones (18, 30) and (18, 31) at 1080 are
	// lowered to 968; the far ramp's edge (26, 30), (26, 31) stays at 1000.
	ASSERT_EQ(builder->rampChanges, 4);

	SetDown(builder, builder->workX, builder->workY);
	builder->StartCommand26();
	ASSERT_EQ(builder->unitState, 63);
	for (i32 tick = 0; tick < 300 && !(builder->unitState == 68 && builder->jobTimer == 50); ++tick)
	{
		++GameTickCounter;
		builder->StepState();
	}
	ASSERT_EQ(builder->unitState, 68);
	const u16 halfway = TerrainHeights[CellIndex(18, y)];
	EXPECT_LT(halfway, 1080);
	EXPECT_GT(halfway, 968);
	builder->SetLevelPlayer(nullptr);
	SBridgeBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(builder);
		ASSERT_EQ(archive.Close(), 1);
	}
	builder->SetLevelPlayer(levelPlayers[0]);
	const std::vector<i32> original = Work(builder);
	EXPECT_EQ(original, (std::vector<i32>{68, 69, 0}));
	const u16 afterRamp[4] = {TerrainHeights[CellIndex(18, y)], TerrainHeights[CellIndex(18, y + 1)],
							  TerrainHeights[CellIndex(19, y)], TerrainHeights[CellIndex(19, y + 1)]};
	EXPECT_EQ(afterRamp[0], 968);
	EXPECT_EQ(afterRamp[1], 968);
	EXPECT_EQ(afterRamp[2], 1000);
	EXPECT_EQ(CornerKindLayer[CellIndex(19, y)] & 7, 3);

	// The copy loaded mid-ramp over the land as it was then ends with the same land.
	for (i32 i = 0; i < 2; ++i)
	{
		TerrainHeights[CellIndex(18, y + i)] = halfway;
	}
	CBuilder* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	EXPECT_EQ(loaded->jobTimer, 50);
	EXPECT_EQ(Work(loaded), original);
	EXPECT_EQ(TerrainHeights[CellIndex(18, y)], afterRamp[0]);
	EXPECT_EQ(TerrainHeights[CellIndex(18, y + 1)], afterRamp[1]);
	loaded->RemoveFromMap(1);

	// The pieces, one a cell, then the far ramp.
	ASSERT_EQ(builder->NextJobCell(), 1);
	EXPECT_EQ(builder->nearRamp, 0);
	EXPECT_EQ(builder->currentIndex, 0);
	const i32 cells = WorkAllCells(builder);
	EXPECT_EQ(cells, 8) << "seven pieces and the far ramp";
	for (i32 x = 19; x <= 25; ++x)
	{
		EXPECT_EQ(KindAt(x, y), static_cast<u32>(eCellKindBridge)) << x;
		CMapObjectHolder held;
		const CMapObject* piece = FindBridgeInCell(x, y, 0, held);
		ASSERT_NE(piece, nullptr) << x;
		EXPECT_EQ(piece->position.z, 1000) << x;
	}
	EXPECT_EQ(TerrainHeights[CellIndex(26, y)], 1000) << "the far ramp meets the deck";
	EXPECT_EQ(TerrainHeights[CellIndex(27, y)], 968) << "and lowers the land beyond to 32 below it";
	EXPECT_EQ(CornerKindLayer[CellIndex(26, y)] & 7, 3);
	EXPECT_EQ(builder->farRamp, 0);
	CMapObjectHolder held;
	const CPassiveObject* landing = static_cast<const CPassiveObject*>(FindBridgeInCell(25, y, 0, held));
	ASSERT_NE(landing, nullptr);
	EXPECT_EQ(landing->variant, 3) << "the landing piece meets the far bank";
	CMapObjectHolder first;
	EXPECT_EQ(static_cast<const CPassiveObject*>(FindBridgeInCell(19, y, 0, first))->variant, 2);

	// Past the landing row there is nothing to span.
	builder->SetJobKind(buildNarrowBridge);
	EXPECT_EQ(builder->AddJobLine(25, y, 0, 27, y, 0), 0);
}

TEST_F(CBridgeWorldTest, BridgeJobPlansFromTheBankAndFromAnExistingBridge)
{
	// A wide bridge from the bank: the start row's edge has three vertices (the middle one is shared), each with
	// the outer vertex behind it, all higher than 32 below the deck.
	CBuilder* wide = MakeBridgeBuilder(16, 36);
	wide->SetJobKind(buildWideBridge);
	ASSERT_EQ(wide->AddJobLine(19, 36, 0, 26, 36, 0), 1);
	EXPECT_EQ(wide->nearRamp, 1);
	EXPECT_EQ(wide->nearDirection, 2);
	EXPECT_EQ(wide->farDirection, 3);
	EXPECT_EQ(wide->rampChanges, 6);
	EXPECT_EQ(wide->terrainChanges.Count(), 12) << "the far ramp's changes follow the near ramp's";
	for (i32 i = 0; i < 6; ++i)
	{
		EXPECT_EQ(wide->terrainChanges[i].x, i % 2 == 0 ? 19 : 18) << i;
		EXPECT_EQ(wide->terrainChanges[i].kind, i % 2 == 0 ? 1 : 2) << i;
	}
	EXPECT_EQ(wide->rampRect[0], 16);
	EXPECT_EQ(wide->rampRect[2], 23);
	EXPECT_EQ(wide->AddJobLine(19, 36, 0, 26, 36, 0), 0) << "a bridge job takes one line";
	// Built: the near ramp, a piece a cell (both rows), the far ramp.
	std::vector<CMapPoint> planned(wide->jobCells.begin(), wide->jobCells.end());
	ASSERT_EQ(planned.size(), 14u);
	EXPECT_EQ(WorkAllCells(wide), 16);
	for (const CMapPoint& cell : planned)
	{
		EXPECT_EQ(KindAt(cell.x, cell.y), static_cast<u32>(eCellKindBridge)) << cell.x << ", " << cell.y;
	}
	EXPECT_EQ(TerrainHeights[CellIndex(27, 36)], 968) << "the far ramp lowered the land beyond";
	EXPECT_EQ(wide->HasJobCells(), 0);

	// A narrow bridge that ends in open water, then a job that continues it: no near ramp, the deck of the bridge,
	// the first piece beside the last one laid, the far ramp still due at its landing row.
	const i32 y = 40;
	ASSERT_EQ(BuildNarrowBridge(19, y, 22, y, bridgePiece), 1);
	ASSERT_EQ(KindAt(22, y), static_cast<u32>(eCellKindBridge));
	EXPECT_EQ(KindAt(23, y), 8u);
	CBuilder* builder = MakeBridgeBuilder(17, y);
	builder->SetJobKind(buildNarrowBridge);
	ASSERT_EQ(builder->AddJobLine(22, y, 0, 27, y, 0), 1);
	EXPECT_EQ(builder->nearRamp, 0);
	EXPECT_EQ(builder->rampChanges, 0);
	EXPECT_EQ(builder->deckHeight, 1000);
	EXPECT_EQ(builder->currentIndex, 1) << "the first cell is the bridge that is there";
	EXPECT_EQ(builder->jobCells.Count(), 4);
	EXPECT_EQ(builder->workX, 22);
	EXPECT_EQ(builder->GetJobCellX(), 23);
	EXPECT_GT(builder->terrainChanges.Count(), 0) << "the far ramp";
}

TEST_F(CBridgeWorldTest, AWallOfPiecesIsLaidThroughItsSitesAndTheSitesTakeThePrice)
{
	const i32 site = DefinePieces(0x64, 1, 1, -1, 0, 0, 0x10201);
	const i32 wall = DefinePieces(0x65, 6, CPassiveObject::eFlagWall, site, 120, 60);
	CBuilder* builder = MakeBridgeBuilder(40, 61, wall);
	ASSERT_EQ(builder->buildingWalls, 0);
	EXPECT_EQ(builder->GetPiecePrice(31), 120);
	EXPECT_EQ(builder->GetPiecePrice(33), 0) << "bridge pieces are free here";
	EXPECT_EQ(builder->GetPiecePrice(32), 0);
	builder->SetJobKind(buildWall);
	ASSERT_EQ(builder->AddJobLine(40, 60, 0, 42, 60, 0), 1);
	levelPlayers[0]->money = 1000;
	std::vector<CPassiveObject*> pieces;
	i32 cells = 0;
	do
	{
		builder->ComputeWorkPosition();
		SetDown(builder, builder->workX, builder->workY);
		builder->StartCommand26();
		std::vector<i32> states{builder->unitState};
		for (i32 tick = 0; tick < 500 && builder->unitState != 0; ++tick)
		{
			++GameTickCounter;
			builder->StepState();
			if (auto* raising = dynamic_cast<CWallConstructionSite*>(builder->site))
			{
				if (raising->piece && (pieces.empty() || pieces.back() != raising->piece))
				{
					raising->piece->AddRef();
					pieces.push_back(raising->piece);
				}
				(void)raising->Update(0);
			}
			if (builder->unitState != states.back())
			{
				states.push_back(builder->unitState);
			}
		}
		EXPECT_EQ(states, (std::vector<i32>{63, 64, 66, 68, 69, 0})) << "cell " << cells;
		++cells;
	} while (builder->NextJobCell() && cells < 5);
	EXPECT_EQ(cells, 3);
	EXPECT_EQ(levelPlayers[0]->money, 1000 - 3 * 120);
	ASSERT_EQ(pieces.size(), 3u);
	// Each piece joins its neighbours: the ends show one join, the middle piece a straight run.
	const i32 versions[3] = {1, 2, 1};
	for (i32 i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(pieces[i]->flags & CWorldObject::eFlagOnGrid) << i;
		EXPECT_EQ(pieces[i]->CellX(), 40 + i);
		EXPECT_EQ(pieces[i]->definitionId & 0xFFFF, versions[i]) << i;
		pieces[i]->RemoveFromMap(0);
		pieces[i]->Release();
	}
}

TEST_F(CBridgeWorldTest, InstantBridgesAndTunnelsAsTheEditorMakesThem)
{
	const i32 y = 44;
	Height(18, y, 1100);
	ASSERT_EQ(BuildNarrowBridge(19, y, 27, y, bridgePiece), 1);
	for (i32 x = 19; x <= 25; ++x)
	{
		EXPECT_EQ(KindAt(x, y), static_cast<u32>(eCellKindBridge)) << x;
	}
	EXPECT_EQ(KindAt(26, y), 0u);
	// Both ends reshaped at once: edges at the deck, the higher outer vertex lowered to 32 below it.
	EXPECT_EQ(TerrainHeights[CellIndex(19, y)], 1000);
	EXPECT_EQ(TerrainHeights[CellIndex(18, y)], 968);
	EXPECT_EQ(TerrainHeights[CellIndex(26, y)], 1000);
	EXPECT_EQ(CornerKindLayer[CellIndex(26, y)] & 7, 3);
	CMapObjectHolder near;
	CMapObjectHolder far;
	EXPECT_EQ(static_cast<const CPassiveObject*>(FindBridgeInCell(19, y, 0, near))->variant, 2);
	EXPECT_EQ(static_cast<const CPassiveObject*>(FindBridgeInCell(25, y, 0, far))->variant, 3);
	// No start on land, no bridge.
	EXPECT_EQ(BuildNarrowBridge(10, y + 3, 14, y + 3, bridgePiece), 0);

	// A tunnel: end cells take the base code, inner cells base + index % 4; a cell closed to tunnels stops it.
	const i32 ty = 70;
	for (i32 x = 10; x <= 17; ++x)
	{
		GroundHeights[GridCellCount + CellIndex(x, ty)] = 2560;
		TunnelLayer[CellIndex(x, ty)] = NoTunnel;
	}
	TunnelLayer[CellIndex(16, ty)] = ClosedToTunnels;
	ASSERT_EQ(BuildNarrowTunnel(10, ty, 13, ty, 30), 1);
	const u8 codes[4] = {30, 31, 32, 30};
	for (i32 i = 0; i < 4; ++i)
	{
		const i32 index = CellIndex(10 + i, ty);
		EXPECT_NE(CellWords[index] & CellTunnelOpen, 0u) << i;
		EXPECT_EQ(GroundHeights[GridCellCount + index], 2048) << i;
		EXPECT_EQ(TunnelLayer[index], codes[i]) << i;
	}
	ASSERT_EQ(BuildNarrowTunnel(13, ty, 17, ty, 30), 1);
	EXPECT_EQ(GroundHeights[GridCellCount + CellIndex(13, ty)], 2048) << "an open cell is not dug again";
	EXPECT_NE(CellWords[CellIndex(15, ty)] & CellTunnelOpen, 0u);
	EXPECT_EQ(CellWords[CellIndex(16, ty)] & CellTunnelOpen, 0u) << "closed to tunnels";
	EXPECT_EQ(CellWords[CellIndex(17, ty)] & CellTunnelOpen, 0u) << "nothing beyond a closed cell";
	EXPECT_EQ(BuildWideTunnel(10, ty, 13, ty, 30), 1);
}

TEST_F(CBridgeWorldTest, TrenchStandsAreJudgedOnTheLandAsTheTrenchWillLeaveIt)
{
	struct SSlope
	{
		i32 h[4];
		i32 walkable;
	};
	// Spread (highest - lowest) at most 179; twist (h0 + h2 - 2 ((h1 + h3) / 2)) at most 93 either way.
	const SSlope slopes[] = {
		{{1000, 1000, 1000, 1000}, 1}, {{1000, 1089, 1178, 1089}, 1}, {{1000, 1090, 1180, 1090}, 0},
		{{1000, 1046, 1000, 1046}, 1}, {{1000, 1047, 1000, 1047}, 0}, {{1046, 1000, 1046, 1000}, 1},
		{{1047, 1000, 1047, 1000}, 0},
	};
	for (const SSlope& s : slopes)
	{
		EXPECT_EQ(IsCellSlopeWalkable(s.h[0], s.h[1], s.h[2], s.h[3]), s.walkable)
			<< s.h[0] << " " << s.h[1] << " " << s.h[2] << " " << s.h[3];
	}

	// A trench along x from (60, 90): the builder stands before its first cell, at (59, 90), whose corners at x 60
	// the trench will lower to 920. A raised corner (59, 91) makes that stand too steep; the search then takes
	// another. The job's own pending changes and timer are left as they were.
	CBuilder* builder = MakeBridgeBuilder(59, 90);
	builder->SetJobKind(buildTrench);
	ASSERT_EQ(builder->AddJobLine(60, 90, 0, 62, 90, 0), 1);
	CMapPoint stand{0, 0, 0};
	ASSERT_EQ(builder->FindLineWorkPosition(buildTrench, stand, 1), 1);
	EXPECT_EQ(stand.x, 59);
	EXPECT_EQ(stand.y, 90);
	Height(59, 91, 1200);
	ASSERT_EQ(builder->FindLineWorkPosition(buildTrench, stand, 1), 1);
	EXPECT_FALSE(stand.x == 59 && stand.y == 90);
	EXPECT_EQ(builder->IsStandCellLevel(stand.x, stand.y, 0), 1);
	EXPECT_EQ(builder->terrainChanges.Count(), 0);
	EXPECT_EQ(builder->jobTimer, -1);
}

TEST_F(CBridgeWorldTest, WallsKeepOffTheEntrancesOfBuildings)
{
	CModel* model = new CModel;
	model->Name = "KeepClearWorks";
	model->Footprint = 0x8000;
	for (u32& word : model->FootprintWords)
	{
		word = 0x8000;
	}
	model->BoxHeights[0] = 64;
	model->Slots[47] = CModelSlot{0, 256, 0, 0, 0};
	AddModelToCache(model);
	i32 values[82] = {};
	values[0] = 0x10101;
	values[7] = values[9] = values[11] = values[13] = -1;
	values[14] = values[17] = values[18] = 100;
	values[21] = 3;
	values[23] = values[25] = -1;
	for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
	{
		values[reference] = -1;
	}
	values[CBuilding::eWordFoundationTerrain] = -1;
	values[CBuilding::eWordBuildingKind] = 5;
	const i32 works = ParameterDatabase.AddRecord(0x66, "Works", values, 82, "KeepClearWorks");
	CBuilding* factory = MakeActive<CBuilding>(works, 0, 70, 100);
	i32 x1 = -1, y1 = -1, x2 = -1, y2 = -1;
	factory->GetEntranceCells(70, 100, factory->direction, x1, y1, x2, y2);
	ASSERT_NE(x1, -1) << "the works has an exit";

	CBuilder* builder = MakeBridgeBuilder(66, 96);
	const i32 besideX = x1 == 70 ? x1 + 2 : x1;
	const i32 besideY = x1 == 70 ? y1 : y1 + 2;
	struct SCase
	{
		i32 kind;
		i32 x, y;
		i32 accepted;
	};
	const SCase cases[] = {
		{buildWall, x1, y1, 0},
		{buildTrench, x1, y1, 1},
		{buildFlatTerrain, x1, y1, 1},
		{buildWall, besideX, besideY, 1},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.x << ", " << c.y);
		builder->SetJobKind(c.kind);
		EXPECT_EQ(builder->CanAddJobCell(c.x, c.y, 0), c.accepted);
	}
}

TEST_F(CBridgeWorldTest, GroundWorkShowsTwoEffectsThatFollowTheBuilderUntilTheWorkEnds)
{
	CModel* model = new CModel;
	model->Name = "DiggingBuilder";
	model->Footprint = 0x8000;
	model->BoxHeights[0] = 64;
	model->Slots[36] = CModelSlot{64, 0, 32, 0, 0};
	model->Slots[37] = CModelSlot{-64, 0, 32, 0, 0};
	AddModelToCache(model);
	i32 words[23] = {};
	words[0] = 0x80401;
	words[7] = words[9] = words[11] = words[13] = -1;
	const i32 dust = ParameterDatabase.AddRecord(0x67, "Dust", words, 23, "TestModel");
	CBuilder* builder = MakeActive<CBuilder>(DefineBridgeBuilder(-1, -1, dust, "DiggingBuilder"), 0, 59, 100);
	builder->SetJobKind(buildTrench);
	ASSERT_EQ(builder->AddJobLine(60, 100, 0, 62, 100, 0), 1);
	builder->StartCommand26();
	for (i32 tick = 0; tick < 100 && builder->unitState != 68; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
	}
	ASSERT_EQ(builder->unitState, 68);
	for (CWorldObject* effect : builder->workEffects)
	{
		ASSERT_TRUE(IsOfClass(effect, eClassFollowingEffect));
		EXPECT_EQ(static_cast<CFollowingEffect*>(effect)->target, builder);
		EXPECT_TRUE(effect->flags & CWorldObject::eFlagOnGrid);
	}
	EXPECT_NE(builder->workEffects[0]->position.x, builder->workEffects[1]->position.x) << "one at each point";
	CWorldObject* first = builder->workEffects[0];
	first->AddRef();
	// Disabled, the builder lets them go; enabled at work again, it shows new ones.
	builder->Disable();
	EXPECT_EQ(builder->workEffects[0], nullptr);
	builder->Enable();
	EXPECT_NE(builder->workEffects[0], nullptr);
	EXPECT_NE(builder->workEffects[0], first);
	first->Release();
	EXPECT_EQ(Work(builder).back(), 0);
	EXPECT_EQ(builder->workEffects[0], nullptr) << "the end of the work lets them die out";
	EXPECT_EQ(builder->workEffects[1], nullptr);
}
