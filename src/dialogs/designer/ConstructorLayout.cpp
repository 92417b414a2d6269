// The designer's layout from the looks of the GUI data: every size is a look's fixed size, a font's text height or a
// margin scaled by the GUI scale factor.

#include "dialogs/designer/ConstructorLayout.h"

#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Control.h"
#include "gui/controls/ToolTip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
/** The look that word 0 of the part tables of look @p look's default entry names (a control's label look). */
CLookTable* PartLook(i32 look)
{
	return GetPartLookTable(GetLookTable(look), 0);
}

i32 HeightOf(const CLookTable* table)
{
	return table ? std::abs(table->height) : 0;
}
} // namespace

i32 LookAbsWidth(i32 look)
{
	return std::abs(LookWidth(look));
}

i32 LookAbsHeight(i32 look)
{
	return std::abs(LookHeight(look));
}

i32 WrapToWidth(i32 look, const char* text, i32 width, char* out, i32 outSize)
{
	if (!out || outSize <= 0)
	{
		return 0;
	}
	out[0] = 0;
	if (!text)
	{
		return 0;
	}
	std::string result;
	std::string line;
	i32 lines = 1;
	const char* p = text;
	while (*p)
	{
		const char* end = std::strchr(p, ' ');
		const std::string word = end ? std::string(p, end) : std::string(p);
		const std::string tried = line.empty() ? word : line + " " + word;
		if (!line.empty() && LookTextWidth(look, tried.c_str()) > width)
		{
			result += line + "\n";
			++lines;
			line = word;
		}
		else
		{
			line = tried;
		}
		p = end ? end + 1 : p + word.size();
	}
	result += line;
	const size_t n = std::min(result.size(), static_cast<size_t>(outSize - 1));
	std::memcpy(out, result.data(), n);
	out[n] = 0;
	return lines;
}

void AttachToolTip(CControl* control, const char* text)
{
	if (!control)
	{
		return;
	}
	CToolTip* tip = new CToolTip;
	(void)tip->CreateFor(text, control, 0, nullptr, nullptr);
	tip->Release();
}

void DropToolTip(CControl* control)
{
	if (control && control->toolTip)
	{
		control->toolTip->Remove();
		control->SetToolTip(nullptr);
	}
}

void CConstructorLayout::Compute(const CRect& client, i32 mode)
{
	scale = GuiScaleX > 0.0f ? GuiScaleX : 1.0f;
	const i32 h7 = LookAbsHeight(7);
	const i32 w7 = LookAbsWidth(7);

	// Header and work area.
	work = {client.left + m(8), client.top + LookTextHeight(61) + m(4) + m(8), client.right - m(8),
			client.bottom - m(8)};

	// Upper band: ten radio rows; the item height follows from it (at least 80 scaled).
	radioRowHeight = std::max(LookTextHeight(5), HeightOf(PartLook(5)));
	radioRowHeight = std::max(radioRowHeight, LookTextHeight(2));
	const i32 r = std::max(radioRowHeight, 1);
	i32 bandHeight = h7 + 10 * (r + m(3)) + 2 * m(8) - m(3);
	itemHeight = (bandHeight - h7 - 3 * m(8)) / 2;
	if (itemHeight < m(80))
	{
		itemHeight = m(80);
		bandHeight = 2 * m(80) + h7 + 3 * m(8);
	}
	const i32 workWidth = work.Width();
	slotBox = {work.left, work.top, work.left + (workWidth * 2) / 7 + (-m(8)) / 2, work.top + bandHeight};
	choiceBox = {slotBox.right + m(8), work.top, work.right, work.top + bandHeight};

	// Lower band: the building box, or the New square and the tab control.
	if (mode == 1)
	{
		lowerBand = {work.left, work.bottom - 2 * m(8) - h7 - itemHeight, work.right, work.bottom};
	}
	else
	{
		CLookTable* tabLook = GetPartLookTable(GetLookTable(8), 0);
		const CLookEntry* tabEntry = tabLook ? tabLook->Find(0) : nullptr;
		const i32 p = tabEntry ? tabEntry->BorderBottom() : 0;
		const i32 h8 = LookAbsHeight(8);
		const i32 h21 = LookAbsHeight(21);
		const i32 hx = HeightOf(tabLook);
		const i32 height = itemHeight + h7 + h8 + h21 + hx - p;
		lowerBand = {work.left, work.bottom - height, work.right, work.bottom};
		const CRect newArea{lowerBand.left, lowerBand.top, lowerBand.left + height, lowerBand.bottom};
		tabRect = {newArea.right + h7 / 2, lowerBand.top + h7 / 2, lowerBand.right - h7 / 2, lowerBand.bottom - h7 / 2};
		const i32 newBottom = newArea.bottom - h8 / 2 - h21 / 2 - h7 / 2;
		newButton = {newArea.left + m(8), newBottom - itemHeight, newArea.left + m(8) + itemHeight, newBottom};
		listButtonsRight = lowerBand.right - w7 / 2 - LookAbsWidth(8) / 2;
		listButtonsBottom = lowerBand.top + h8 / 2 + (h21 / 2 - 2 * p) + h7 / 2 + hx;
		pageSlots = std::max(1, (tabRect.Width() - m(8)) / std::max(itemHeight + m(4), 1));
	}

	// Middle band: the preview square in the centre, the left panel and the value panel beside it.
	middleBand = {work.left, slotBox.bottom + m(8), work.right, lowerBand.top - m(8)};
	const i32 c = std::max(middleBand.Height() - 2 * m(8), 0);
	const i32 previewLeft = middleBand.left + middleBand.Width() / 2 - c / 2;
	preview = {previewLeft, middleBand.top + m(8), previewLeft + c, middleBand.bottom - m(8)};
	leftPanel = {middleBand.left + m(8), preview.top, preview.left - m(15), preview.bottom};
	valuePanel = {preview.right + m(15), preview.top, middleBand.right - m(8), preview.bottom};
	// A narrow margin: at 640 x 480 the panel is just high enough for the four value lines and the cost line.
	const i32 t = LookAbsHeight(6) / 2 + m(1);
	const CRect inner{valuePanel.left + t, valuePanel.top + t, valuePanel.right - t, valuePanel.bottom - t};
	const i32 divide = inner.left + (inner.Width() - LookAbsWidth(24)) / 2;
	const i32 lastLine = std::max(LookTextHeight(56), 1);
	bodyValues = {inner.left, inner.top, divide, inner.bottom - lastLine};
	weaponValues = {divide, inner.top, inner.right, inner.bottom - lastLine};
	costText = {inner.left, inner.bottom - lastLine, divide, inner.bottom};
	timeText = {divide, inner.bottom - lastLine, inner.right, inner.bottom};

	// Scroll-button pairs at the right end of their box: the first ends at its middle, the second starts there.
	const i32 w42 = LookAbsWidth(42);
	const i32 h0 = LookAbsHeight(42);
	const CLookTable* look42 = GetLookTable(42);
	const CLookEntry* entry42 = look42 ? look42->Find(0) : nullptr;
	const i32 step = entry42 ? entry42->parts[eLookCentre].Height() : 0;
	const i32 buttonHeight = step > 0 ? h0 + step * ((itemHeight / 2 - h0) / step) : std::max(h0, itemHeight / 2);
	const auto scrollPair = [&](const CRect& box, CRect& first, CRect& second)
	{
		const i32 middle = (box.top + box.bottom) / 2;
		first = {box.right - m(8) - w42, middle - buttonHeight, box.right - m(8), middle};
		second = {box.right - m(8) - w42, middle, box.right - m(8), middle + buttonHeight};
	};
	scrollPair(choiceBox, choiceForward, choiceBack);
	choiceArea = {choiceBox.left + m(8), choiceBox.top + m(8), choiceForward.left - m(4), choiceBox.bottom - m(8)};
	// Clamped: a narrow grid still has one column, so no division by the column count can be by zero.
	choiceColumns = std::max(1, (choiceArea.Width() - m(4)) / std::max(itemHeight + m(4), 1));
	choiceItemWidth = (choiceArea.Width() - (choiceColumns - 1) * m(4)) / choiceColumns;
	if (mode == 1)
	{
		scrollPair(lowerBand, buildingForward, buildingBack);
		buildingArea = {lowerBand.left + m(8), lowerBand.top + m(8), buildingForward.left - m(8),
						lowerBand.bottom - m(8)};
		buildingColumns = std::max(1, (buildingArea.Width() - m(4)) / std::max(itemHeight + m(4), 1));
		buildingItemWidth = (buildingArea.Width() - (buildingColumns - 1) * m(4)) / buildingColumns;
	}

	radioArea = {slotBox.left + m(8), slotBox.top + m(8), slotBox.right - m(8), slotBox.bottom - m(8)};
}
