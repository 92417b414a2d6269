/*
 * Builds, updates and removes the controls of one entry on a research page: frame, picture, name,
 * cost and time, plus status, queue number and progress bar while the research has a progress
 * record. `Build` creates them and fixes the slot; `Update` compares the next record with the
 * values kept in the item and touches only what differs; `RemoveControls` takes them off the page.
 * Controls are found again by base id plus slot, so the slot must stay the same between these
 * calls. `Build` and `Update` hand a newly made tool tip to the caller, or null when there is
 * none.
 */
#include "dialogs/ResearchListItem.h"

#include "base/GameTick.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "dialogs/DialogMetrics.h"
#include "engine/model/Model.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/Slider.h"
#include "gui/controls/ToolTip.h"
#include "interface/panel/PreviewModels.h"
#include "level/LevelMap.h"
#include "world/ParameterDatabase.h"

// The gap around and between an entry's rows. The height measurement and both rectangle methods
// read it, so entries must be measured and laid out again after a change.
i32 ResearchEntryMargin = 4;

namespace
{
constexpr u32 eStyleFrame = 0x90000007;
constexpr u32 eStylePicture = 0x90000000;
constexpr u32 eStyleText = 0x9000000C;
constexpr u32 eStyleProgress = 0x90800000;
constexpr u32 eStyleNumber = 0x90000002;

/** The translated text of @p key. */
const char* Text(const char* key)
{
	return Translate(key);
}

/** A static text of @p owner; the owner's list holds it. */
void AddStatic(CDialog* owner, const CRect& rect, u32 style, i32 id, const char* text, i32 table)
{
	CStatic* control = new CStatic;
	(void)control->Create(owner, rect, style, id, text, GetLookTable(table), 0);
	// Gives up the count held since `new`, whether or not `Create` succeeded.
	control->Release();
}

// A null owner or a missing control is passed over, so callers can hand in a picture's `modelView`
// without checking it.
void SetControlText(CDialog* owner, i32 id, const char* text)
{
	if (CControl* control = owner ? owner->GetControl(id) : nullptr)
	{
		control->SetText(text);
	}
}

void RemoveControl(CDialog* owner, i32 id)
{
	if (CControl* control = owner ? owner->GetControl(id) : nullptr)
	{
		control->RemoveFromDialog();
	}
}

/** The progress bar's height: look table 17's fixed height; a bar look of free height takes a text row's. */
i32 ProgressHeight()
{
	// A look height of zero or less means free height, with the magnitude added to a text row: -4
	// with a text height of 12 gives 16.
	const i32 fixed = LookHeight(17);
	return fixed > 0 ? fixed : LookTextHeight(2) + (-fixed);
}

const CResearchEntry* ResearchEntryOf(i32 research)
{
	return ParameterDatabase.GetResearchEntry(research);
}

/** The research's time in ticks for the local player, scaled by its research factor. */
i32 ScaledResearchTime(const CResearchEntry* entry)
{
	if (!entry)
	{
		return 0;
	}
	// Without a controller, local player or player object the unscaled time is used.
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	const CPlayer* player = local ? local->player : nullptr;
	return player ? player->ScaleByResearchFactor(entry->GetTime(LoadedLevelCount()))
				  : entry->GetTime(LoadedLevelCount());
}

/** The research's own cost text and time text. */
void IdleTexts(i32 research, CCountedString& cost, CCountedString& time)
{
	const CResearchEntry* entry = ResearchEntryOf(research);
	(void)FormatOneInteger(cost, Text("translateResearchesCost"), entry ? entry->GetCost(LoadedLevelCount()) : 0);
	(void)FormatResearchTime(ScaledResearchTime(entry), 0, time);
}

// Null when the page is null, the id is not there, or the control is not a `CAnimButton`; callers
// must check.
CAnimButton* Picture(CDialog* page, i32 slot)
{
	return page ? dynamic_cast<CAnimButton*>(page->GetControl(eResearchPictureId + slot)) : nullptr;
}

} // namespace

// Whole seconds only; the rest of the division is dropped. Under a minute only seconds are shown.
// A full number of minutes gets the short form unless `exact` is set: at 20 ticks a second, 2400
// ticks are 120 seconds, shown as 2 minutes, or as 2 minutes 0 seconds with `exact`. The returned
// seconds let `Update` see whether the text would change.
i32 FormatResearchTime(i32 ticks, i32 exact, CCountedString& out)
{
	// A rate of zero would divide by zero, so 1 stands in for it.
	const i32 rate = static_cast<i32>(GetTickRate());
	const i32 seconds = ticks / (rate > 0 ? rate : 1);
	if (seconds < 60)
	{
		(void)FormatOneInteger(out, Text("translateResearchesTimeSec"), seconds);
	}
	else if (exact || seconds % 60 != 0)
	{
		(void)FormatDataText(out, Text("translateResearchesTimeMinSec"), {seconds / 60, seconds % 60});
	}
	else
	{
		(void)FormatOneInteger(out, Text("translateResearchesTimeMin"), seconds / 60);
	}
	return seconds;
}

void GetResearchStatusText(i32 status, CCountedString& out)
{
	switch (status)
	{
	case 0:
		out = Text("translateResearchStatusWaiting");
		break;
	case 1:
		out = Text("translateResearchStatusPaused");
		break;
	case 2:
		out = Text("translateResearchStatusResearching");
		break;
	// Other values leave `out` as it was.
	default:
		break;
	}
}

// Finds the borders by making a temporary frame with the look `Build` uses, then adds four text
// rows, the bar and six margins (above, below and between the five rows). With margin 4, text
// height 12, bar 12 and borders 10 the result is 12 + 24 + 48 + 10 = 94. This sum must match
// `RowRect`.
i32 MeasureResearchEntryHeight(CDialog* page)
{
	if (!page)
	{
		return 0;
	}
	const CRect client = page->GetClientRect();
	const CRect probeRect = {client.left, client.top, client.left + client.Width() / 10,
							 client.top + client.Height() / 10};
	CButton* probe = new CButton;
	// Stays 0 when the probe cannot be made; the height then leaves the frame out.
	i32 borders = 0;
	if (probe->Create(page, probeRect, 0x80000007, eResearchFrameId, "", GetLookTable(7), 0))
	{
		const CRect inner = probe->GetClientRect();
		// Measured against the rectangle given: a group box's frame starts below the line it draws at its top.
		borders = (inner.top - probeRect.top) + (probeRect.bottom - inner.bottom);
		// The probe has the frame id of slot 0, so it must be gone before the real entries are
		// built.
		probe->RemoveFromDialog();
	}
	probe->Release();
	const i32 margin = ResearchEntryMargin;
	return ProgressHeight() + 6 * margin + 4 * LookTextHeight(2) + borders;
}

// A square at the left, its side the inner height less two margins: an inner height of 84 with
// margin 4 gives 76.
CRect CResearchListItem::PictureRect() const
{
	const i32 p = ResearchEntryMargin;
	const i32 top = rect.top + p;
	const i32 bottom = rect.bottom - p;
	return {rect.left + p, top, rect.left + p + (bottom - top), bottom};
}

// Rows 1 to 4 are text rows, row 5 is the bar with its own height. With top 100, margin 4 and text
// height 12, row 1 starts at 104, row 2 at 120, row 4 at 152 and the bar at 168.
CRect CResearchListItem::RowRect(i32 row) const
{
	const i32 p = ResearchEntryMargin;
	const i32 h = LookTextHeight(2);
	const i32 left = PictureRect().right + p;
	if (row == 5)
	{
		const i32 top = rect.top + 5 * p + 4 * h;
		return {left, top, rect.right - p, top + ProgressHeight()};
	}
	const i32 top = rect.top + row * p + (row - 1) * h;
	return {left, top, rect.right - p, top + h};
}

// Leaves `seconds` alone; callers set it from `FormatResearchTime` straight afterwards.
void CResearchListItem::TakeRecord(const CResearchListEntry& record)
{
	inProgress = 1;
	status = record.state;
	timeLeft = record.timeLeft;
	totalTime = record.totalTime;
	queueNumber = record.queuePosition;
	// What is still to be paid: a cost of 500 with 120 paid shows 380.
	costShown = record.cost - record.paid;
}

// Needs `TakeRecord` first, since it reads the status, times and queue number from the item, and
// the picture already in place, since the number sits inside its model view.
void CResearchListItem::CreateProgressControls(CDialog* page, i32 showNumbers)
{
	CCountedString text;
	GetResearchStatusText(status, text);
	AddStatic(page, RowRect(4), eStyleText, eResearchStatusId + slot, text.Text(), 2);
	if (showNumbers)
	{
		CAnimButton* picture = Picture(page, slot);
		if (picture && picture->modelView)
		{
			const CRect inner = picture->GetClientRect();
			const CRect place = {inner.right - inner.Width() / 2, inner.bottom - LookTextHeight(52), inner.right,
								 inner.bottom};
			// A queue number of -1 gives an empty text, but the control is still made so that
			// `Update` can fill it later.
			CCountedString number("");
			if (queueNumber != -1)
			{
				(void)FormatString(number, "%d", queueNumber);
			}
			AddStatic(picture->modelView, place, eStyleNumber, eResearchNumberId + slot, number.Text(), 52);
		}
	}
	CProgressBar* bar = new CProgressBar;
	if (bar->Create(eStyleProgress, RowRect(5), page, eResearchProgressId + slot, nullptr))
	{
		bar->SetRange(0, totalTime);
		// The bar shows time spent: a total of 1000 with 250 left stands at 750.
		bar->SetPos(totalTime - timeLeft);
	}
	bar->Release();
}

CToolTip* CResearchListItem::MakeToolTip(CDialog* page)
{
	// The tip follows the state: without a record "research", paused "resume or cancel", else "pause or cancel".
	const char* tip = Text(!inProgress                             ? "translateResearchTipResearch"
						   : status == CResearchListEntry::ePaused ? "translateResearchTipResumeCancel"
																   : "translateResearchTipPauseCancel");
	CToolTip* toolTip = new CToolTip;
	// The tip is tied to the picture; without one it covers the picture's rectangle instead.
	CAnimButton* picture = Picture(page, slot);
	const i32 made = picture ? toolTip->CreateFor(tip, picture, 1, nullptr, nullptr)
							 : toolTip->Create(tip, PictureRect(), 1, nullptr, nullptr, nullptr);
	if (!made)
	{
		toolTip->Release();
		return nullptr;
	}
	return toolTip;
}

void CResearchListItem::ShowIdleTexts(CDialog* page)
{
	CCountedString cost;
	CCountedString time;
	IdleTexts(research, cost, time);
	SetControlText(page, eResearchCostId + slot, cost.Text());
	SetControlText(page, eResearchTimeId + slot, time.Text());
}

// The frame comes first because its client rectangle becomes `rect`, from which the picture and
// all rows are placed; if it cannot be made, `area` itself serves. The tool tip comes last, as it
// depends on the picture and on the state taken from the record.
CToolTip* CResearchListItem::Build(CDialog* page, const CRect& area, i32 toolTips, i32 showNumbers, i32 newSlot,
								   i32 newResearch, const CResearchListEntry* record)
{
	research = newResearch;
	slot = newSlot;
	CButton* frame = new CButton;
	rect = area;
	if (frame->Create(page, area, eStyleFrame, eResearchFrameId + slot, "", GetLookTable(7), 0))
	{
		rect = frame->GetClientRect();
	}
	frame->Release();

	const CResearchEntry* entry = ResearchEntryOf(research);
	CAnimButton* picture = new CAnimButton;
	if (picture->Create(eStylePicture, PictureRect(), page, eResearchPictureId + slot, nullptr))
	{
		const char* meshName = entry ? entry->GetMeshName() : nullptr;
		if (CModel* model = meshName ? GetModel(meshName) : nullptr)
		{
			CModel* const models[AnimButtonModelCount] = {model};
			// The view record of the interface-model table (special update 3) at the entry's view index, or the
			// default view.
			CMeshButtonData viewRecord;
			// `entry` needs no check here: a model is only found through the mesh name of a
			// non-null entry.
			const bool hasView = ReadMeshButtonData(3, entry->meshView, viewRecord) != 0;
			const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
			picture->SetModels(models, MakePreviewView(local ? local->colour : 0, hasView ? &viewRecord : nullptr));
			(void)ReleaseModel(model);
		}
		picture->SetSpin(0.125f, 0.0f, 0.0f);
	}
	picture->Release();

	CCountedString name("");
	if (entry && entry->GetName())
	{
		// The translation key is the entry's name behind a fixed prefix, so a name `Abc` is looked
		// up as `translateAbc`.
		CCountedString key("translate");
		key += entry->GetName();
		name = Text(key.Text());
	}
	AddStatic(page, RowRect(1), eStyleText, eResearchNameId + slot, name.Text(), 2);
	CCountedString cost;
	CCountedString time;
	if (record)
	{
		TakeRecord(*record);
		(void)FormatOneInteger(cost, Text("translateResearchesCost"), costShown);
		seconds = FormatResearchTime(timeLeft, 1, time);
	}
	else
	{
		inProgress = 0;
		// -1 marks values that are not on show; `inProgress` at 0 is what makes `Update` create
		// the progress controls once a record appears.
		costShown = timeLeft = totalTime = seconds = status = queueNumber = -1;
		IdleTexts(research, cost, time);
	}
	AddStatic(page, RowRect(2), eStyleText, eResearchCostId + slot, cost.Text(), 2);
	AddStatic(page, RowRect(3), eStyleText, eResearchTimeId + slot, time.Text(), 2);
	if (record)
	{
		CreateProgressControls(page, showNumbers);
	}
	return toolTips ? MakeToolTip(page) : nullptr;
}

// Four cases: a record before and now updates single controls, a new record adds the progress
// controls, a lost record removes them, and none either time changes no control. `showNumbers`
// must be the value given to `Build`, because the number control exists only with it. Null means
// no new tip was made.
CToolTip* CResearchListItem::Update(CDialog* page, i32 toolTips, i32 showNumbers, i32 newResearch,
									const CResearchListEntry* record)
{
	research = newResearch;
	if (record && inProgress)
	{
		CProgressBar* bar = dynamic_cast<CProgressBar*>(page->GetControl(eResearchProgressId + slot));
		const i32 remaining = record->cost - record->paid;
		if (remaining != costShown)
		{
			costShown = remaining;
			CCountedString cost;
			(void)FormatOneInteger(cost, Text("translateResearchesCost"), costShown);
			SetControlText(page, eResearchCostId + slot, cost.Text());
		}
		// Comes before the time left, whose bar position is worked out from `totalTime`.
		if (record->totalTime != totalTime)
		{
			totalTime = record->totalTime;
			if (bar)
			{
				bar->SetRange(0, totalTime);
			}
		}
		if (record->timeLeft != timeLeft)
		{
			timeLeft = record->timeLeft;
			CCountedString time;
			const i32 newSeconds = FormatResearchTime(timeLeft, 1, time);
			// The bar moves with each change in ticks, the text only when the whole seconds
			// change: at 20 ticks a second, 2019 down to 2000 ticks all read as 100 seconds.
			if (newSeconds != seconds)
			{
				seconds = newSeconds;
				SetControlText(page, eResearchTimeId + slot, time.Text());
			}
			if (bar)
			{
				bar->SetPos(totalTime - timeLeft);
			}
		}
		if (showNumbers && record->queuePosition != queueNumber)
		{
			queueNumber = record->queuePosition;
			CAnimButton* picture = Picture(page, slot);
			CCountedString number("");
			if (queueNumber != -1)
			{
				(void)FormatString(number, "%d", queueNumber);
			}
			SetControlText(picture ? picture->modelView : nullptr, eResearchNumberId + slot, number.Text());
		}
		if (record->state != status)
		{
			const i32 oldStatus = status;
			status = record->state;
			CCountedString text;
			GetResearchStatusText(status, text);
			SetControlText(page, eResearchStatusId + slot, text.Text());
			// The tip's wording differs only between paused and not paused, so a change from
			// waiting to researching keeps the present one.
			if (toolTips && (oldStatus == CResearchListEntry::ePaused || status == CResearchListEntry::ePaused))
			{
				return MakeToolTip(page);
			}
		}
		return nullptr;
	}
	// The research has just gained a record: cost and time controls exist and only get new texts,
	// while status, number and bar have to be created.
	if (record)
	{
		TakeRecord(*record);
		CCountedString cost;
		CCountedString time;
		(void)FormatOneInteger(cost, Text("translateResearchesCost"), costShown);
		seconds = FormatResearchTime(timeLeft, 1, time);
		SetControlText(page, eResearchCostId + slot, cost.Text());
		SetControlText(page, eResearchTimeId + slot, time.Text());
		CreateProgressControls(page, showNumbers);
		return toolTips ? MakeToolTip(page) : nullptr;
	}
	// The record is gone, so the entry returns to its full cost and time. The progress controls
	// must go too, or a later record would add a second set under the same ids.
	if (inProgress)
	{
		inProgress = 0;
		costShown = timeLeft = totalTime = seconds = status = queueNumber = -1;
		ShowIdleTexts(page);
		RemoveControl(page, eResearchStatusId + slot);
		if (showNumbers)
		{
			CAnimButton* picture = Picture(page, slot);
			RemoveControl(picture ? picture->modelView : nullptr, eResearchNumberId + slot);
		}
		RemoveControl(page, eResearchProgressId + slot);
		return toolTips ? MakeToolTip(page) : nullptr;
	}
	return nullptr;
}

void CResearchListItem::RemoveControls(CDialog* page)
{
	RemoveControl(page, eResearchFrameId + slot);
	// The number is reached through the picture's model view, so it is removed before the picture.
	if (CAnimButton* picture = Picture(page, slot))
	{
		RemoveControl(picture->modelView, eResearchNumberId + slot);
		picture->RemoveFromDialog();
	}
	// Status and bar exist only with a record; `RemoveControl` passes over ids it does not find.
	for (const i32 base : {eResearchNameId, eResearchCostId, eResearchTimeId, eResearchStatusId, eResearchProgressId})
	{
		RemoveControl(page, base + slot);
	}
}
