/** @file
 * One research on a page of the research dialog: a frame, a turning model that is also the entry's button, the
 * research's name, cost and time, and while the player has it in progress its status, a progress bar and its queue
 * number. `CResearchListItem` builds these controls for one entry, rewrites only the texts whose values changed when
 * the player's progress changes, and removes them again; it also makes the entry's tool tip.
 *
 * The entry's progress record is the player's queued research project (`CResearchListEntry`, game/Player.h).
 *
 * Main thread, or the game controller's tick; both inside the hold of the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Window.h"
#include "platform/Types.h"

class CDialog;
class CToolTip;
struct CResearchListEntry;

/** Control id bases of an entry; the entry in slot k uses base + k. */
enum : i32
{
	eResearchFrameId = 25600,
	eResearchPictureId = 25728,
	eResearchNameId = 25856,
	eResearchCostId = 25984,
	eResearchTimeId = 26112,
	eResearchStatusId = 26240,
	eResearchProgressId = 26368,
	eResearchNumberId = 26496,
};

/** The margin inside an entry, set by the page layout before it builds or measures entries. */
extern i32 ResearchEntryMargin;

/** The controls of one research entry. See the file comment. */
class CResearchListItem
{
public:
	virtual ~CResearchListItem() = default;

	/**
	 * Builds the controls in @p rect of @p page for research @p research in slot @p slot with progress record
	 * @p record (null: not queued). Answers the entry's new tool tip (one reference for the caller), or null when
	 * @p toolTips is 0.
	 */
	CToolTip* Build(CDialog* page, const CRect& rect, i32 toolTips, i32 showNumbers, i32 slot, i32 research,
					const CResearchListEntry* record);
	/** Brings the entry up to @p record (null: no longer queued); a new tool tip when the tip text changed. */
	CToolTip* Update(CDialog* page, i32 toolTips, i32 showNumbers, i32 research, const CResearchListEntry* record);
	/** Removes every control of the entry from @p page; missing ones are skipped. */
	void RemoveControls(CDialog* page);

	CRect rect;           ///< the client rectangle of the entry's frame
	i32 research = -1;    ///< index into the research table
	i32 slot = 0;         ///< the entry's place among the entries shown
	i32 inProgress = 0;   ///< 1 while the entry shows a progress record
	i32 costShown = -1;   ///< remaining cost in the cost text
	i32 timeLeft = -1;    ///< remaining ticks last taken from the record
	i32 totalTime = -1;   ///< the record's total ticks: the progress bar's range
	i32 seconds = -1;     ///< whole seconds that the time text shows
	i32 status = -1;      ///< the record's status
	i32 queueNumber = -1; ///< the record's queue number

private:
	/** The record's fields into the entry. */
	void TakeRecord(const CResearchListEntry& record);
	/** Creates the status text, the queue number (with @p showNumbers) and the progress bar of a queued entry. */
	void CreateProgressControls(CDialog* page, i32 showNumbers);
	/** Sets the cost and time texts of an entry that is not queued. */
	void ShowIdleTexts(CDialog* page);
	/** A new tool tip over the picture (or its square) with the tip for the current state. */
	CToolTip* MakeToolTip(CDialog* page);
	/** The picture's square and the text row @p row (1..5) of the entry. */
	CRect PictureRect() const;
	CRect RowRect(i32 row) const;
};

/**
 * The time text of @p ticks into @p out: seconds below a minute; otherwise minutes and seconds when @p exact is set or
 * the seconds are not whole minutes, else minutes. Answers the whole seconds.
 */
i32 FormatResearchTime(i32 ticks, i32 exact, CCountedString& out);
/** The text of research status @p status (0 waiting, 1 paused, 2 researching); other values leave @p out alone. */
void GetResearchStatusText(i32 status, CCountedString& out);
/** The height of an entry on @p page with the current margin: measured with a hidden group box. */
i32 MeasureResearchEntryHeight(CDialog* page);
