/** @file
 * The research dialog: the full-screen dialog in which the player chooses what the side researches. It shows the
 * money research can draw on, a note while the game is paused, and a tab control with one page per research kind
 * (chassis, weapon, ammunition, special). Each page (`CResearchTab`) lists, two entries to a row, the research of
 * its kind the player may start or has queued; a left click on an entry's picture starts it or pauses / resumes it,
 * a right click cancels it. Every action is a player command through the game controller; the pages follow the
 * player's research state on every game tick and rebuild only what changed.
 *
 * Input and drawing on the main thread, the per-tick refresh in the game controller's tick: both inside the hold of
 * the world semaphore.
 */
#pragma once

#include "dialogs/ResearchListItem.h"
#include "game/Player.h"
#include "gui/DragScroll.h"
#include "gui/controls/ChildDialog.h"

#include <memory>
#include <vector>

class CButton;
class CStatic;
class CTabControl;
class CToolTip;

/** Control ids of the research dialog and its pages. */
enum : i32
{
	eResearchTabsId = 24594,
	eResearchScrollUpId = 24595,
	eResearchScrollDownId = 24596,
	eResearchCloseId = 24597,
	eResearchTitleId = 24599,
	eResearchMoneyId = 24600,
	eResearchPausedId = 24601,
};

/** The options the research pages copy when they are made. */
struct CResearchDialogOptions
{
	i32 toolTips = 1;              ///< entries have tool tips
	i32 scrollersOnlyIfNeeded = 0; ///< scroll buttons are hidden, not disabled, when they cannot act
	i32 showNumbers = 1;           ///< queued entries show their queue number
	i32 rightClickNextTab = 0;     ///< a right click beside the entries shows the next page
};
extern CResearchDialogOptions ResearchDialogOptions;

/** The page shown again at the next opening; kept for the whole run. */
extern i32 LastResearchTab;

/** One page of the research dialog: the research of one kind. */
class CResearchTab : public CChildDialog
{
public:
	~CResearchTab() override;
	/** Drag scrolling with the right button held. */
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 13; }

	/** Makes the page over the tab control's page area as tab @p index for research kind @p kind; 0 when the tab
	 * control refused it. */
	i32 Create(CTabControl* tabs, i32 index, i32 kind);
	/** A message of the dialog while this page is current; 1 when handled. */
	i32 HandleMessage(u32 type, i32 id, u32 parameter);
	/** Follows the local player's research: a full layout when @p force or the count changed, else updates in place. */
	void RefreshList(i32 force);
	/** Lays the entries out from list index @p first. */
	void LayoutEntries(i32 first);
	/** Updates the entries in place; the lists have the page's count. */
	void UpdateEntries(const std::vector<i32>& list, const std::vector<CResearchListEntry>& records,
					   i32 progressChanged);
	void ScrollUp(i32 byPage);
	void ScrollDown(i32 byPage);
	void UpdateScrollButtons();
	/** The player commands for the research at list index @p index (nothing past the list). */
	void StartResearch(i32 index);
	void CancelResearch(i32 index);
	void ToggleResearchPause(i32 index);
	/** The page becomes current (1) or not (0): its tool tips show only while it is. */
	void SetActive(i32 on);
	/** The page's progress record of research @p research, or null. */
	const CResearchListEntry* FindRecord(i32 research) const;
	i32 Count() const { return static_cast<i32>(researchList.size()); }

	i32 active = 0;
	CButton* scrollUp = nullptr;   ///< not counted: the page's list holds it
	CButton* scrollDown = nullptr; ///< not counted
	i32 entryWidth = 0;
	i32 entryHeight = 0;
	i32 rows = 0;
	i32 firstShown = 0;
	i32 lastShown = -1;
	std::vector<std::unique_ptr<CResearchListItem>> entries;
	i32 toolTipsOn = 1;
	std::vector<CToolTip*> toolTips; ///< counted, by slot; null where an entry has none
	i32 scrollersOnlyIfNeeded = 0;
	i32 showNumbers = 1;
	CDragScroll drag;
	i32 kind = 0;
	std::vector<i32> researchList;
	std::vector<CResearchListEntry> records;
	i32 spacing = 0;

private:
	/** Shows or enables @p button by the scroller option. */
	void SetScrollButton(CButton* button, i32 on);
	/** Entry height and rows for the current margin. */
	void MeasureRows(const CRect& client);
	/** Replaces the tool tip of slot @p slot by @p tip (suppressed while the page is inactive). */
	void ReplaceToolTip(i32 slot, CToolTip* tip);
	void ReleaseToolTips();
	CRect EntryRect(i32 slot) const;
};

/** The research dialog. See the file comment. */
class CResearchDialog : public CDialog
{
public:
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 GetDialogKind() override { return 12; }

	/** Builds and runs the dialog; 1, or 0 (nothing left open or paused) when its window could not be made. */
	i32 Open();
	/** The per-tick refresh: the money text and every page; every page lays out afresh when the player's research
	 * centres came or went. */
	void Refresh();
	/** Every page lays out afresh (the player's research centres changed). */
	void RebuildPages();
	/** The paused note follows the game's pause state. */
	void UpdatePausedText();
	/** Page @p index, or null. */
	CResearchTab* Page(i32 index);
	/** The current page, or null. */
	CResearchTab* CurrentPage();
	/** Stores the current page as the one to show next time and closes. */
	void CloseAndRemember();

	CTabControl* tabs = nullptr; ///< not counted: the dialog's list holds it
	i32 centresSeen[4] = {};     ///< the local player's research centres per level slot at the last refresh
	i32 moneyShown = 0;
	CStatic* moneyText = nullptr; ///< not counted
	i32 pausedByDialog = 0;
};

/** The research dialog's callback. */
i32 ResearchDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The money research can draw on: the local player's money on every level where it has a research centre. */
i32 ResearchMoneySum();
