/** @file
 * The statistics pages of the end-of-mission screen: one `CStatisticsDialog` per tab (Summary, Money, UnitsStat,
 * Units, Buildings), each a table with a row per player (in the screen's order, best total score first) and a column
 * per statistic. A cell shows the player's number in the player's colour and, in some columns, a bar; when a page
 * becomes current its numbers and bars grow from zero to their final values in two seconds.
 *
 * A page reads only the screen's own copies of the players' statistics (`CPlayerStatisticsArray`), never the live
 * game, so the screen can be shown from the front end after the game objects are gone.
 *
 * Main thread only (GUI messages and the screen's per-frame timer). The animation is timed by the processor's
 * time-stamp counter (StatisticsTimeStamp), not by game ticks, so it runs while the game is paused.
 */
#pragma once

#include "base/CountedString.h"
#include "game/PlayerStatistics.h"
#include "gui/controls/ChildDialog.h"
#include "platform/Types.h"

#include <vector>

class CProgressBar;
class CStatic;
class CTabControl;

/**
 * The players' statistics records by value, with the comparison callback (a, b) → non-zero when a goes before b.
 * Copies are made with CPlayerStatistics::Assign.
 */
class CPlayerStatisticsArray
{
public:
	typedef i32 (*CompareProc)(const CPlayerStatistics& a, const CPlayerStatistics& b);

	explicit CPlayerStatisticsArray(CompareProc compare = nullptr) : compare(compare) {}

	/** Appends a copy of @p record. */
	void Add(const CPlayerStatistics& record);
	/** Hoare quicksort of [@p first, @p last] (-1: the last element) by the callback; nothing without one. */
	void Sort(i32 first, i32 last);
	i32 Count() const { return static_cast<i32>(records.size()); }
	const CPlayerStatistics& operator[](i32 index) const { return records[static_cast<size_t>(index)]; }

	std::vector<CPlayerStatistics> records;
	CompareProc compare;

private:
	/** The quicksort of [@p first, @p last] (an empty or single range does nothing). */
	void SortRange(i32 first, i32 last);
};

/** 1 when a's total score is above b's (signed): the end-of-mission screen's order, highest first. */
i32 CompareStatisticsByScore(const CPlayerStatistics& a, const CPlayerStatistics& b);

/** Bits of a statistics column's flags. */
enum : i32
{
	eColumnBar = 0x01,         ///< the cells have a bar (range 0..100)
	eColumnGrowBar = 0x02,     ///< the bars start at 0 and grow with the animation
	eColumnGrowNumber = 0x04,  ///< the numbers start at 0 and grow with the animation
	eColumnBanner = 0x08,      ///< the heading is the banner of the column's player
	eColumnOfParent = 0x10,    ///< a bar shows the value as a share of the parent column's value in the same row
	eColumnDashForZero = 0x20, ///< a value of 0 shows as "-"
	eColumnWideHeading = 0x40, ///< a heading that does not fit may widen its column
};

/** One column of a page. */
struct CStatisticsColumn
{
	CCountedString label;      ///< the translated heading (empty for the per-player columns)
	i32 hasValues = 1;         ///< 0 for a heading that only spans a group of following columns
	i32 flags = 0;             ///< eColumn... bits
	i32 code = -1;             ///< the statistic code GetStatisticValue reads; -1 for a heading
	i32 groupSize = 0;         ///< a heading: the number of following columns it spans
	i32 parent = -1;           ///< the column the bars are relative to (eColumnOfParent), else -1
	i32 player = -1;           ///< eColumnBanner: the record whose banner heads the column, else -1
	std::vector<i32> values;   ///< final value per row
	std::vector<i32> shown;    ///< value each row shows now
	std::vector<i32> percents; ///< bar position per row, 0..100
};

/** The page kinds, in tab order. */
enum : i32
{
	eStatisticsSummary = 0,
	eStatisticsMoney = 1,
	eStatisticsUnitsStat = 2,
	eStatisticsUnits = 3,
	eStatisticsBuildings = 4,
};

/** The first cell id of a page; a cell's bar has the cell's id less 256. */
constexpr i32 StatisticsFirstCellId = 28160;

/**
 * The time-stamp source of the animation (ReadTimeStamp unless a test installs another); its ticks per millisecond
 * come from the timer calibration (TicksPerMillisecond).
 */
extern u64 (*StatisticsTimeStamp)();

class CStatisticsDialog : public CChildDialog
{
public:
	/** @p statistics: the screen's copies, not owned; they outlive the page. */
	explicit CStatisticsDialog(const CPlayerStatisticsArray* statistics) : statistics(statistics) {}

	i32 GetDialogKind() override { return 21; }

	/**
	 * Builds the page of @p kind on @p tabs' page area and inserts it at @p position with its caption; 1, or 0 when
	 * the tab control refused the page (nothing else is built then).
	 */
	i32 Create(CTabControl* tabs, i32 position, i32 kind);
	/** The value of statistic @p code for row @p row; 0 for an unknown code, a row outside the array, or a player
	 * index (word 75) outside 0..15 in the per-player codes. */
	i32 GetStatisticValue(i32 row, i32 code) const;
	/** Every growing cell back to 0 (controls untouched). */
	void ResetAnimation();
	/** Lets every growing cell show @p progress percent of its column's maximum, at most its final value. */
	void SetAnimationProgress(i32 progress);
	/** One frame of the grow animation: progress by the time since the first step; done after two seconds. */
	void StepAnimation();
	void StartAnimation();
	void StopAnimation();
	/** Messages the screen does not handle itself: 1 for a control command (consumed), else 0. A right button
	 * release switches to the next page while the interface option asks for it. */
	i32 HandleMessage(u32 type, i32 id, u32 parameter);
	/** The top of the first row and the row height (the player list beside the pages uses them). */
	void GetRowMetrics(i32& firstTop, i32& rowHeight);

	i32 pageKind = 0;
	const CPlayerStatisticsArray* statistics;
	std::vector<CStatisticsColumn> columns;
	/** Per column with values, in column order: its largest value, at least 0. */
	std::vector<i32> maxima;
	i32 narrowColumns = 0;
	/** Per cell, column by column and row by row: the number text and the bar (null without one). */
	std::vector<CStatic*> valueTexts;
	std::vector<CProgressBar*> bars;
	i32 animating = 0;
	u64 animationStart = 0;

private:
	void AddColumns();
	void AddColumn(const char* labelKey, i32 code, i32 flags, i32 parent = -1, i32 player = -1);
	void Layout();
	/** Switches @p tabs to its next page, restarting the animations (the right-click option). */
	static void SwitchToNextPage(CTabControl* tabs);
};

/**
 * Shows the statistics banner of @p record as a picture control of @p parent over @p rect: the record's banner file
 * (by GUID), else the profile's own banner for the local player's record, else the side's banner; nothing for another
 * side without a banner, or when the picture cannot be created.
 */
void CreatePlayerBanner(const CPlayerStatistics& record, CDialog* parent, const CRect& rect);

/** Bits 8-13 of a text control's state := the record's colour number + 1; the text is rebuilt. */
void SetTextPlayerColour(CStatic* text, const CPlayerStatistics& record);
