/*
 * Checks how a builder plans its work, without running a tick: a job kind is set first, cells or
 * lines are added to it, and NextJobCell steps through them. Surface jobs use up the cell list
 * from the front, so the job cell is the first one left, while tunnel jobs keep the list and
 * advance currentIndex. The z of a listed cell holds a mark, 1 for acceptable when added, and not
 * a level. Work positions, saving and a change of owner are checked against that same list and
 * index.
 */
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "units/Builder.h"
#include "units/MoveFixture.h"
#include "world/CellGrid.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Owns the buffer that a write-mode CMemoryStream fills through the addresses of data and size.
// The read-mode stream takes the same two fields, so the struct has to outlive both archives.
// Copying is deleted because two copies would free the same block.
struct SBuilderBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SBuilderBytes() = default;
	SBuilderBytes(const SBuilderBytes&) = delete;
	SBuilderBytes& operator=(const SBuilderBytes&) = delete;
	~SBuilderBytes() { FreeMemory(data); }
};

using CellList = std::vector<std::pair<i32, i32>>;

CellList CellsOf(const CPointArray& cells)
{
	CellList out;
	for (const CMapPoint& cell : cells)
	{
		out.emplace_back(cell.x, cell.y);
	}
	return out;
}

std::vector<i32> MarksOf(const CPointArray& cells)
{
	std::vector<i32> out;
	for (const CMapPoint& cell : cells)
	{
		out.push_back(cell.z);
	}
	return out;
}

// Replaces bits 12 to 14 of the cell word and leaves the rest: code 4 sets 0x4000 after 0x7000 has
// been cleared. A code above 7 would spill into higher bits.
void BlockCell(i32 x, i32 y, u32 code = 4)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~(7u << 12)) | (code << 12);
}

void SetKind(i32 x, i32 y, u32 kind)
{
	u32& word = CellWords[CellIndex(x, y)];
	word = (word & ~0xFu) | kind;
}

class CBuilderJobTest : public CMoveWorldTest
{
protected:
	CBuilder* MakeBuilder(i32 x, i32 y, i32 kind)
	{
		SMoverDefinition d;
		d.classId = 0x2c00101;
		CBuilder* builder = MakeActive<CBuilder>(DefineMover("Builder", d), 0, x, y);
		// SetJobKind returns its argument even for a kind that it turns into no job, so this
		// compares the returned number and not the stored job, which GetJobKind reads.
		EXPECT_EQ(builder->SetJobKind(kind), kind);
		return builder;
	}
};
} // namespace

TEST_F(CBuilderJobTest, WallLinesStartAtTheFirstFreeCellAndRefuseLinesWithNone)
{
	CBuilder* builder = MakeBuilder(5, 5, buildWall);
	BlockCell(20, 10);
	BlockCell(21, 10);
	// The two blocked cells at the start are dropped and not merely marked: of 20 to 24 the list
	// keeps 22, 23 and 24, and the job cell is 22.
	ASSERT_EQ(builder->AddJobLine(20, 10, 0, 24, 10, 0), 1);
	EXPECT_EQ(CellsOf(builder->jobCells), (CellList{{22, 10}, {23, 10}, {24, 10}}));
	EXPECT_EQ(builder->GetJobCellX(), 22);
	EXPECT_EQ(builder->HasJobCells(), 1);

	CBuilder* other = MakeBuilder(5, 7, buildWall);
	for (i32 x = 30; x <= 33; ++x)
	{
		BlockCell(x, 12, 2);
	}
	EXPECT_EQ(other->AddJobLine(30, 12, 0, 33, 12, 0), 0);
	EXPECT_EQ(other->jobCells.Count(), 0);
	EXPECT_EQ(other->HasJobCells(), 0);
	EXPECT_EQ(other->GetJobCellX(), 5); // no cell: the builder's own
	// The builder's own cell counts as free for it; lines on the tunnel level are not line jobs.
	EXPECT_EQ(builder->AddJobLine(5, 5, 0, 5, 5, 0), 1);
	EXPECT_EQ(other->AddJobLine(30, 20, 1, 33, 20, 1), 0);
	EXPECT_EQ(other->AddJobLine(30, 20, 0, 200, 20, 0), 0); // outside the level
}

TEST_F(CBuilderJobTest, AppendedLinesKeepTheirMarksAndNextJobCellSkipsUnworkableOnes)
{
	CBuilder* builder = MakeBuilder(5, 5, buildWall);
	ASSERT_EQ(builder->AddJobLine(10, 10, 0, 11, 10, 0), 1);
	BlockCell(12, 12);
	// The list already has cells, so the blocked start (12, 12) is kept with mark 0 where a first
	// line would have dropped it.
	ASSERT_EQ(builder->AddJobLine(12, 12, 0, 13, 12, 0), 1);
	EXPECT_EQ(CellsOf(builder->jobCells), (CellList{{10, 10}, {11, 10}, {12, 12}, {13, 12}}));
	EXPECT_EQ(MarksOf(builder->jobCells), (std::vector<i32>{1, 1, 0, 1}));

	// Cell (11, 10) becomes taken by the time the builder reaches it.
	BlockCell(11, 10, 3);
	// The front cell (10, 10) moves into currentCell and leaves the list. The search then drops
	// (11, 10), whose mark is still 1 but whose occupancy is looked at again, and (12, 12), which
	// was blocked from the start. The result tells whether a cell is left, so the next call
	// returns 0 although it moves (13, 12) into currentCell.
	EXPECT_EQ(builder->NextJobCell(), 1);
	EXPECT_EQ(builder->currentCell.x, 10);
	EXPECT_EQ(builder->currentCell.z, 1);
	EXPECT_EQ(CellsOf(builder->jobCells), (CellList{{13, 12}}));
	EXPECT_EQ(builder->NextJobCell(), 0);
	EXPECT_EQ(builder->previousCell.x, 10);
	EXPECT_EQ(builder->currentCell.x, 13);
	EXPECT_EQ(builder->jobCells.Count(), 0);
	EXPECT_EQ(builder->NextJobCell(), 0);
}

TEST_F(CBuilderJobTest, CellKindsEachJobAccepts)
{
	// The two results can differ: a trench refuses cell kind 11 as its first cell and gives it
	// mark 0 later on, yet NextJobCell still stops at it. Mark 0 alone therefore does not mean
	// that a cell is skipped.
	struct SCase
	{
		i32 kind;
		u32 cellKind;
		i32 added;     // AddJobCell as first cell
		i32 nextTaken; // reached by NextJobCell after a first good cell
	};
	const SCase cases[] = {
		{buildWall, 11, 0, 0},        {buildTrench, 11, 0, 1}, {buildFlatTerrain, 11, 1, 1},
		{buildFlatTerrain, 12, 1, 1}, {buildCells, 12, 0, 0},  {buildFlatTerrain, 8, 0, 0},
		{buildWall, 6, 0, 0},         {buildWall, 5, 0, 0},    {buildFlatTerrain, 3, 1, 1},
	};
	i32 y = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " cell kind " << c.cellKind);
		CBuilder* builder = MakeBuilder(5, y, c.kind);
		SetKind(40, y, c.cellKind);
		EXPECT_EQ(builder->CanAddJobCell(40, y, 0), c.added);
		EXPECT_EQ(builder->AddJobCell(40, y, 0), c.added);
		// Setting the kind again empties the list, so (39, y) is the first cell whether or not
		// (40, y) was taken above.
		builder->SetJobKind(c.kind);
		ASSERT_EQ(builder->AddJobCell(39, y, 0), 1);
		ASSERT_EQ(builder->AddJobCell(40, y, 0), 1); // a later cell is always taken, with its mark
		EXPECT_EQ(builder->jobCells[1].z, c.added);
		EXPECT_EQ(builder->NextJobCell(), c.nextTaken);
		EXPECT_EQ(builder->jobCells.Count(), c.nextTaken);
		y += 2;
	}
}

TEST_F(CBuilderJobTest, LinesAreFourConnectedAndJobNineLinesAreTwoCellsWide)
{
	CBuilder* builder = MakeBuilder(5, 5, buildTrench);
	ASSERT_EQ(builder->AddJobLine(10, 10, 0, 13, 13, 0), 1);
	const CPointArray& cells = builder->jobCells;
	// Three columns and three rows are crossed in single side steps: 3 + 3 steps and the starting
	// cell make 7.
	EXPECT_EQ(cells.Count(), 7);
	for (i32 i = 1; i < cells.Count(); ++i)
	{
		EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1) << i;
	}
	EXPECT_EQ(CellsOf(cells).front(), std::make_pair(10, 10));
	EXPECT_EQ(CellsOf(cells).back(), std::make_pair(13, 13));

	CBuilder* wide = MakeBuilder(5, 7, buildCells);
	ASSERT_EQ(wide->AddJobLine(10, 30, 0, 14, 30, 0), 1);
	EXPECT_EQ(wide->jobCells.Count(), 10);
}

TEST_F(CBuilderJobTest, TunnelLinesSkipOpenCellsAndStopAtClosedOnes)
{
	CBuilder* builder = MakeBuilder(5, 5, buildNarrowTunnel);
	CellWords[CellIndex(10, 40)] |= CellTunnelOpen;
	CellWords[CellIndex(12, 40)] |= CellTunnelOpen;
	TunnelLayer[CellIndex(15, 40)] = ClosedToTunnels;
	EXPECT_EQ(builder->AddJobLine(10, 40, 0, 17, 40, 0), 0);
	ASSERT_EQ(builder->AddJobLine(10, 40, 1, 17, 40, 1), 1);
	// The list keeps the whole line. The open cells 10 and 12 get 0, the cells 11, 13 and 14 get
	// 1, and the closed cell 15 ends the work, so 16 and 17 behind it get 0 too. currentIndex goes
	// to the first mark 1, at index 1.
	EXPECT_EQ(MarksOf(builder->jobCells), (std::vector<i32>{0, 1, 0, 1, 1, 0, 0, 0}));
	EXPECT_EQ(builder->currentIndex, 1);
	EXPECT_EQ(builder->GetJobCellX(), 11);
	EXPECT_EQ(builder->GetJobCellLevel(), 1);
	EXPECT_EQ(builder->IsWorkPosition(10, 40, 1), 1);
	EXPECT_EQ(builder->IsWorkPosition(10, 40, 0), 0);
	EXPECT_EQ(builder->NextJobCell(), 1);
	EXPECT_EQ(builder->GetJobCellX(), 13);
	// Dug meanwhile: cell 14 is skipped.
	CellWords[CellIndex(14, 40)] |= CellTunnelOpen;
	EXPECT_EQ(builder->NextJobCell(), 0);
	EXPECT_EQ(builder->jobCells.Count(), 0);
	EXPECT_EQ(builder->HasJobCells(), 0);

	// Cell 13 lies between the open cells 12 and 14, while the test opened nothing beside 30.
	// AddJobCell below does not ask for such a neighbour: it takes (16, 40) and refuses the closed
	// (15, 40).
	EXPECT_EQ(CanStartTunnelAt(13, 40, 1), 1);
	EXPECT_EQ(CanStartTunnelAt(13, 40, 0), 0);
	EXPECT_EQ(CanStartTunnelAt(15, 40, 1), 0);
	EXPECT_EQ(CanStartTunnelAt(30, 40, 1), 0);
	EXPECT_EQ(builder->AddJobCell(15, 40, 1), 0);
	EXPECT_EQ(builder->AddJobCell(16, 40, 1), 1);
	EXPECT_EQ(builder->currentIndex, 0);
}

TEST_F(CBuilderJobTest, JobKindsAndWorkPositions)
{
	CBuilder* builder = MakeBuilder(5, 5, buildWall);
	for (i32 kind : {1, 0, 10, -1})
	{
		EXPECT_EQ(builder->SetJobKind(kind), kind);
		EXPECT_EQ(builder->GetJobKind(), 0);
	}
	struct SCase
	{
		i32 kind;
		i32 x, y, level;
		i32 expected;
	};
	// With the job cell at (20, 20), a wall needs a side neighbour, levelling and buildCells
	// accept a diagonal one, and a trench reaches two cells and does not compare the level, as
	// (22, 22) on level 1 shows. Wall and trench refuse the job cell itself.
	const SCase cases[] = {
		{buildWall, 21, 20, 0, 1},        {buildWall, 21, 21, 0, 0},        {buildWall, 20, 20, 0, 0},
		{buildFlatTerrain, 21, 21, 0, 1}, {buildFlatTerrain, 22, 20, 0, 0}, {buildCells, 19, 19, 0, 1},
		{buildCells, 19, 19, 1, 0},       {buildTrench, 22, 22, 1, 1},      {buildTrench, 23, 20, 0, 0},
		{buildTrench, 20, 20, 0, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " at " << c.x << "," << c.y);
		builder->SetJobKind(c.kind);
		EXPECT_EQ(builder->IsWorkPosition(c.x, c.y, c.level), 0); // no cells yet
		ASSERT_EQ(builder->AddJobCell(20, 20, 0), 1);
		EXPECT_EQ(builder->IsWorkPosition(c.x, c.y, c.level), c.expected);
	}
	// A trench may also be worked from the cell worked before.
	builder->SetJobKind(buildTrench);
	ASSERT_EQ(builder->AddJobLine(30, 30, 0, 34, 30, 0), 1);
	builder->NextJobCell();
	builder->NextJobCell();
	// Two calls have removed 30 and 31, so the job cell is (32, 30): (30, 30) is two cells behind
	// it and (29, 30) three.
	EXPECT_EQ(builder->IsWorkPosition(30, 30, 0), 1);
	EXPECT_EQ(builder->IsWorkPosition(29, 30, 0), 0);
}

TEST_F(CBuilderJobTest, SaveAndLoadMidJobKeepsTheJob)
{
	CBuilder* builder = MakeBuilder(8, 8, buildTrench);
	ASSERT_EQ(builder->AddJobLine(10, 10, 0, 14, 10, 0), 1);
	builder->NextJobCell();
	builder->buildDirection = 128;
	builder->jobTimer = 17;
	builder->terrainChanges.Add(CTerrainChange{11, 10, 2, -3, -96, -30, 900});
	// The level players are saved with the game, not with the unit.
	builder->SetLevelPlayer(nullptr);
	SBuilderBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(builder);
		ASSERT_EQ(archive.Close(), 1);
	}
	CBuilder* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	EXPECT_EQ(loaded->GetJobKind(), buildTrench);
	EXPECT_EQ(CellsOf(loaded->jobCells), CellsOf(builder->jobCells));
	EXPECT_EQ(loaded->currentCell.x, 10);
	EXPECT_EQ(loaded->currentCell.z, 1);
	EXPECT_EQ(loaded->buildDirection, 128);
	EXPECT_EQ(loaded->jobTimer, 17);
	ASSERT_EQ(loaded->terrainChanges.Count(), 1);
	EXPECT_EQ(loaded->terrainChanges[0].step, -3);
	EXPECT_EQ(loaded->terrainChanges[0].target, 900);
	EXPECT_EQ(loaded->NextJobCell(), builder->NextJobCell());
	EXPECT_EQ(CellsOf(loaded->jobCells), CellsOf(builder->jobCells));

	// A record naming a job kind past the last is refused.
	builder->jobKind = 12;
	SBuilderBytes damaged;
	{
		CObjectArchive archive(new CMemoryStream(&damaged.data, &damaged.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(builder);
		ASSERT_EQ(archive.Close(), 1);
	}
	builder->jobKind = buildTrench;
	CBuilder* refused = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&damaged.data, &damaged.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(refused);
		// The refusal shows in the result of Close, and the reference stays null.
		EXPECT_NE(archive.Close(), 1);
	}
	EXPECT_EQ(refused, nullptr);
}

TEST_F(CBuilderJobTest, WorkPositionsAreTheNearestFreeCellsBesideTheJobCell)
{
	// The builder stands at (25, 20), four columns from (21, 20) and six from (19, 20). (20, 19)
	// and (20, 21) are equally far, so the earlier row decides. Code 4 rules a cell out, while
	// code 2 only puts it behind the free ones.
	struct SCase
	{
		const char* what;
		i32 kind;
		std::vector<std::pair<std::pair<i32, i32>, u32>> taken; // cell, occupancy code
		std::pair<i32, i32> expected;
	};
	const std::vector<SCase> cases = {
		{"wall: nearest four-neighbour", buildWall, {}, {21, 20}},
		{"wall: a tie goes to the earlier row", buildWall, {{{21, 20}, 4}}, {20, 19}},
		{"wall: a free cell beats a unit's", buildWall, {{{21, 20}, 4}, {{20, 19}, 2}}, {20, 21}},
		{"wall: a unit's cell when nothing is free",
		 buildWall,
		 {{{21, 20}, 4}, {{20, 19}, 2}, {{20, 21}, 4}, {{19, 20}, 4}},
		 {20, 19}},
		{"levelling: the diagonal counts", buildFlatTerrain, {}, {21, 20}},
		{"levelling: diagonals next", buildFlatTerrain, {{{21, 20}, 4}}, {21, 19}},
		{"none: the job cell itself",
		 buildWall,
		 {{{21, 20}, 4}, {{20, 19}, 4}, {{20, 21}, 4}, {{19, 20}, 4}},
		 {20, 20}},
	};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each case at its own rows, the builder five cells east of the job cell.
		const i32 dy = 8 * n++;
		CBuilder* builder = MakeBuilder(25, 20 + dy, c.kind);
		for (const auto& [cell, code] : c.taken)
		{
			BlockCell(cell.first, cell.second + dy, code);
		}
		ASSERT_EQ(builder->AddJobCell(20, 20 + dy, 0), 1);
		EXPECT_EQ(builder->ComputeWorkPosition(), c.expected.first);
		EXPECT_EQ(builder->GetWorkPositionY(), c.expected.second + dy);
		EXPECT_EQ(builder->GetWorkPositionLevel(), 0);
	}
}

TEST_F(CBuilderJobTest, LineAndTunnelWorkPositionsFollowTheWork)
{
	// A trench stands on the cell it worked last, and before that behind the line's first cell.
	CBuilder* builder = MakeBuilder(40, 90, buildTrench);
	ASSERT_EQ(builder->AddJobLine(30, 90, 0, 34, 90, 0), 1);
	EXPECT_EQ(builder->ComputeWorkPosition(), 29);
	builder->NextJobCell();
	EXPECT_EQ(builder->ComputeWorkPosition(), 30);
	EXPECT_EQ(builder->GetWorkPositionY(), 90);

	// Tunnels: the open cell before the one to dig, on the tunnel level; no own cell when there is none.
	CBuilder* digger = MakeBuilder(40, 100, buildNarrowTunnel);
	for (i32 x = 20; x <= 22; ++x)
	{
		CellWords[CellIndex(x, 100)] |= CellTunnelOpen;
	}
	ASSERT_EQ(digger->AddJobLine(20, 100, 1, 26, 100, 1), 1);
	// Cells 20 to 22 are open, so index 3, cell 23, is the first to dig and 22 the place to stand.
	EXPECT_EQ(digger->currentIndex, 3);
	EXPECT_EQ(digger->ComputeWorkPosition(), 22);
	EXPECT_EQ(digger->GetWorkPositionLevel(), 1);
	CellWords[CellIndex(22, 100)] &= ~CellTunnelOpen;
	EXPECT_EQ(digger->ComputeWorkPosition(), 23); // no open neighbour: the job cell itself
}

TEST_F(CBuilderJobTest, AnAllyKeepsTheJobAndAnEnemyEndsIt)
{
	CBuilder* builder = MakeBuilder(5, 5, buildNarrowTunnel);
	ASSERT_EQ(builder->AddJobLine(10, 50, 1, 14, 50, 1), 1);
	ASSERT_EQ(builder->NextJobCell(), 1);
	CPointArray rest;
	EXPECT_EQ(builder->CopyJobCells(rest), 1);
	// The tunnel list still holds five cells; the copy starts at currentIndex, now 1, and so
	// leaves out the cell already passed.
	EXPECT_EQ(CellsOf(rest), (CellList{{11, 50}, {12, 50}, {13, 50}, {14, 50}}));
	EXPECT_EQ(builder->IsWorking(), 0);
	builder->SetUnitState(68);
	EXPECT_EQ(builder->IsWorking(), 1);
	builder->SetUnitState(0);

	builder->ChangeOwner(levelPlayers[1]);
	EXPECT_EQ(builder->GetJobKind(), buildNarrowTunnel);
	EXPECT_EQ(builder->jobCells.Count(), 5);
	builder->ChangeOwner(levelPlayers[2]);
	EXPECT_EQ(builder->GetJobKind(), buildNone);
	EXPECT_EQ(builder->jobCells.Count(), 0);
	EXPECT_EQ(builder->currentIndex, -1);
	// rest still held four cells from the first copy; a builder without a job empties it and
	// returns 0.
	EXPECT_EQ(builder->CopyJobCells(rest), 0);
	EXPECT_EQ(rest.Count(), 0);
}
