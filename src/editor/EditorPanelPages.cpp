// The editor panel's seven pages, built in code into the interface's tab control: groups of buttons laid out along
// the panel's longer side, scroll bars, the objects page's combo boxes and list, and the figures' edit boxes.

#include "base/TranslationTable.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
/** Button styles: visible, placed in screen pixels (the pop-up bit), push-like. */
constexpr u32 ChildStyle = StylePopup | 0x10000000;
constexpr u32 GroupStyle = 0x00020000;
constexpr u32 RadioStyle = ChildStyle | 0x9 | ButtonStylePushLike;
constexpr u32 CheckStyle = ChildStyle | 0x3 | ButtonStylePushLike;
constexpr u32 PushStyle = ChildStyle;
/** The smallest button cell. */
constexpr i32 MinButtonWidth = 16;
constexpr i32 MinButtonHeight = 12;

/** The panel's button table: translation key and control id (0: numbered by the group). */
struct SPanelButton
{
	const char* key;
	i32 id;
};
constexpr SPanelButton ButtonTable[64] = {
	{"translateRaceNeutral", 1209},
	{"translateRaceRIR", 1210},
	{"translateRaceED", 1211},
	{"translateEditorAliens", 1212},
	{"translateEditorTunnelSingle", 1229},
	{"translateEditorTunnelDouble", 1230},
	{"translateEditorTunnelTriple", 1231},
	{"translateEditorTextureRock1", 1241},
	{"translateEditorTextureSoil1", 1243},
	{"translateEditorTextureGrass1", 1244},
	{"translateEditorTextureSand1", 1245},
	{"translateEditorTextureRock2", 1242},
	{"translateEditorTextureSoil2", 1240},
	{"translateEditorTextureGrass2", 1247},
	{"translateEditorTextureSand2", 1246},
	{"translateEditorTextureAuto", 1269},
	{"translateEditorTextureTrash", 1268},
	{"translateEditorTextureAddTrash", 1052},
	{"translateEditorTextureDelTrash", 1053},
	{"translateEditorTextureFill", 1168},
	{"translateEditorAltitudeSmooth", 0},
	{"translateEditorAltitudeCone", 0},
	{"translateEditorAltitudeRandom", 0},
	{"translateEditorAltitudeFlat", 0},
	{"translateEditorAltitudeMinMax", 0},
	{"translateEditorAltitudeAverage", 0},
	{"translateEditorAltitudeEnlarge", 0},
	{"translateEditorAltitudePassable", 0},
	{"translateEditorAltitudeConstance", 0},
	{"translateEditorAltitudeCrack", 0},
	{"translateEditorAltitudeNormalize", 0},
	{"translateEditorHP100", 1111},
	{"translateEditorHP50", 1110},
	{"translateEditorHP25", 1109},
	{"translateEditorDisabled", 1108},
	{"translateEditorUp", 1087},
	{"translateEditorRight", 1088},
	{"translateEditorDown", 1089},
	{"translateEditorResources", 1248},
	{"translateEditorWater", 1267},
	{"translateEditorUndoWater", 1238},
	{"translateEditorRemoveWater", 1389},
	{"translateEditorTunnelsShow", 1239},
	{"translateEditorTunnelsDrag", 1316},
	{"translateEditorTunnelsRock", 1324},
	{"translateEditorTextureRock1", 1250},
	{"translateEditorTextureSoil1", 1252},
	{"translateEditorTextureGrass1", 1253},
	{"translateEditorTextureSand1", 1254},
	{"translateEditorTextureRock2", 1251},
	{"translateEditorTextureSoil2", 1249},
	{"translateEditorTextureGrass2", 1256},
	{"translateEditorTextureSand2", 1255},
	{"translateEditorSpectral", 1304},
	{"translateEditorPerlin", 1306},
	{"translateEditorNoise", 1318},
	{"translateEditorAltitudeMode", 1317},
	{"translateEditorInvert", 1303},
	{"translateEditorAddTextures", 1302},
	{"translateEditorAltitudeUndo", 1321},
	{"translateEditorViewMargin", 1308},
	{"translateEditorViewEditor", 1309},
	{"translateEditorViewGame", 1310},
	{"translateEditorSmoothAll", 1236},
};

/** One group of buttons. */
struct SButtonGroup
{
	i32 count = 0;
	u32 style = PushStyle;
	/** Ids and labels from the table from this entry; with firstId set instead, ids firstId + index. */
	i32 firstEntry = -1;
	i32 firstId = 0;
	/** -1: labels "1", "2", ... */
	i32 firstLabel = -1;
	bool rowOrder = false;
	bool balance = false;
	/** A caption of the page's look, or null; with @p text set it is a fixed text. */
	const char* text = nullptr;
};

struct SSize
{
	i32 width;
	i32 height;
};

const CFont* PanelFont()
{
	return LookTableFont(GetLookTable(0));
}

SSize MeasureLabel(const char* text)
{
	const CFont* font = PanelFont();
	const CTextSize size = font && text ? MeasureText(text, 0, *font, 0, nullptr) : CTextSize{8, 10};
	return {size.width, size.height};
}

std::string GroupLabel(const SButtonGroup& group, i32 index)
{
	if (group.firstLabel >= 0)
	{
		return Translate(ButtonTable[group.firstLabel + index].key);
	}
	return std::to_string(index + 1);
}

/**
 * Rectangle @p at of the page's layout (from the page's top left corner) on the screen, where the controls of a
 * page in the interface's panel are placed: the tab control's page area.
 */
CRect OnPage(CDialog* page, const CRect& at)
{
	const CChildDialog* child = dynamic_cast<CChildDialog*>(page);
	CTabControl* tabs = child ? dynamic_cast<CTabControl*>(child->parent) : nullptr;
	CRect client{0, 0, 0, 0};
	if (tabs)
	{
		tabs->FillClientRect(client);
	}
	return {at.left + client.left, at.top + client.top, at.right + client.left, at.bottom + client.top};
}

/** A static text of @p text at @p at on @p page. */
void MakeStatic(CDialog* page, const char* text, const CRect& at, i32 id = -1)
{
	CStatic* label = new CStatic;
	(void)label->Create(page, OnPage(page, at), ChildStyle, id, text, nullptr, ControlPixelLayout);
	label->Release();
}

/** A scroll bar of @p id at @p at. */
CScrollBar* MakeScrollBar(CDialog* page, i32 id, const CRect& at, i32 minimum, i32 maximum, i32 position)
{
	CScrollBar* bar = new CScrollBar;
	if (!bar->Create(ChildStyle, OnPage(page, at), page, id, nullptr))
	{
		bar->Release();
		return nullptr;
	}
	bar->SetRange(minimum, maximum, 0);
	(void)bar->SetPos(position, 0);
	bar->Release();
	return bar;
}

/** A read-only edit box of @p id at @p at. */
void MakeReadOnlyEdit(CDialog* page, i32 id, const CRect& at)
{
	CEdit* edit = new CEdit;
	(void)edit->Create(ChildStyle | 0x800, OnPage(page, at), page, id, nullptr);
	edit->Release();
}
} // namespace

namespace
{
/** The width of each column of @p group laid out in @p rows rows (columns top to bottom, or rows left to right with
 * the group's row order): each column as wide as its widest label, at least the smallest button. */
std::vector<i32> GridColumnWidths(const SButtonGroup& group, i32 rows)
{
	const i32 cells = group.count + (group.text ? 1 : 0);
	const i32 columns = (cells + rows - 1) / rows;
	std::vector<i32> widths(static_cast<size_t>(columns), MinButtonWidth);
	for (i32 cell = 0; cell < cells; ++cell)
	{
		const i32 column = group.rowOrder ? cell % columns : cell / rows;
		const char* caption = nullptr;
		std::string label;
		if (group.text && cell == 0)
		{
			caption = Translate(group.text);
		}
		else
		{
			label = GroupLabel(group, cell - (group.text ? 1 : 0));
			caption = label.c_str();
		}
		i32& width = widths[static_cast<size_t>(column)];
		width = std::max(width, MeasureLabel(caption).width + 8);
	}
	return widths;
}

/**
 * Lays a page's blocks out in columns from its left edge: a block goes below the one before it while the column has
 * room for it, else it starts the next column, right of the widest block of the one before. Every block keeps the
 * size its texts need, so that nothing is cut or left out; the page's height decides how many lines a column holds.
 */
class CPageFlow
{
public:
	CPageFlow(CDialog* page, const CRect& area, i32 left = 0) : page(page), area(area)
	{
		textHeight = MeasureLabel("Xg").height;
		cell = std::max(textHeight + 4, MinButtonHeight);
		gap = std::max(2, textHeight / 5);
		x = area.left + left + gap;
		y = area.top + gap;
	}

	/** Lines of buttons that a whole column holds. */
	i32 Rows() const { return std::max(1, (area.Height() - gap) / (cell + gap)); }

	/** The place of a block of @p width x @p height: below the last one, or at the top of the next column. */
	CRect Place(i32 width, i32 height)
	{
		if (y > area.top + gap && y + height > area.bottom)
		{
			NextColumn();
		}
		const CRect at{x, y, x + width, y + height};
		y += height + gap;
		columnWidth = std::max(columnWidth, width);
		return at;
	}

	/** Starts the next column. */
	void NextColumn()
	{
		x += columnWidth + gap;
		y = area.top + gap;
		columnWidth = 0;
	}

	/** A group of buttons as a grid: in the rest of the column when it holds the group whole, else in a column (or
	 * several) of its own as tall as the page. */
	void Add(const SButtonGroup& group)
	{
		const i32 cells = group.count + (group.text ? 1 : 0);
		const i32 left = (area.bottom - y) / (cell + gap);
		const i32 rows = y > area.top + gap && left >= cells ? cells : std::min(Rows(), cells);
		const std::vector<i32> widths = GridColumnWidths(group, rows);
		const i32 columns = static_cast<i32>(widths.size());
		i32 width = -gap;
		for (const i32 w : widths)
		{
			width += w + gap;
		}
		const CRect at = Place(width, rows * cell + (rows - 1) * gap);
		i32 columnLeft = at.left;
		for (i32 column = 0; column < columns; ++column)
		{
			for (i32 row = 0; row < rows; ++row)
			{
				const i32 cellIndex = group.rowOrder ? row * columns + column : column * rows + row;
				if (cellIndex >= cells)
				{
					continue;
				}
				const CRect place{columnLeft, at.top + row * (cell + gap),
								  columnLeft + widths[static_cast<size_t>(column)], at.top + row * (cell + gap) + cell};
				MakeCell(group, cellIndex, place);
			}
			columnLeft += widths[static_cast<size_t>(column)] + gap;
		}
	}

	/** A label of one line; answers its place. */
	CRect AddLabel(const char* key, i32 id = -1, i32 width = 0)
	{
		const CRect at = Place(std::max(width, MeasureLabel(Translate(key)).width + 4), textHeight + 2);
		MakeStatic(page, Translate(key), at, id);
		return at;
	}

	/** A label with a scroll bar under it, as wide as the label and at least @p width. */
	void AddLabelledBar(const char* key, i32 id, i32 minimum, i32 maximum, i32 position, i32 width = 0)
	{
		width = std::max(width, MeasureLabel(Translate(key)).width + 4);
		const CRect label = Place(width, 2 * (textHeight + 2));
		MakeStatic(page, Translate(key), {label.left, label.top, label.right, label.top + textHeight + 2});
		(void)MakeScrollBar(page, id, {label.left, label.top + textHeight + 2, label.right, label.bottom}, minimum,
							maximum, position);
	}

	/** A label with a read-only edit box under it. */
	void AddLabelledFigure(const char* key, i32 id)
	{
		const i32 width = std::max(MeasureLabel(Translate(key)).width + 4, 60);
		const CRect label = Place(width, 2 * (textHeight + 2));
		MakeStatic(page, Translate(key), {label.left, label.top, label.right, label.top + textHeight + 2});
		MakeReadOnlyEdit(page, id, {label.left, label.top + textHeight + 2, label.right, label.bottom});
	}

	/** The right edge of what was placed. */
	i32 Right() const { return x + columnWidth; }

	CDialog* page;
	CRect area;
	i32 textHeight = 0;
	i32 cell = 0;
	i32 gap = 0;
	i32 x = 0;
	i32 y = 0;
	i32 columnWidth = 0;

private:
	void MakeCell(const SButtonGroup& group, i32 cellIndex, const CRect& at)
	{
		if (group.text && cellIndex == 0)
		{
			MakeStatic(page, Translate(group.text), at);
			return;
		}
		const i32 index = cellIndex - (group.text ? 1 : 0);
		const i32 id = group.firstEntry >= 0 && ButtonTable[group.firstEntry + index].id
						   ? ButtonTable[group.firstEntry + index].id
						   : group.firstId + index;
		CButton* button = new CButton;
		(void)button->Create(page, OnPage(page, at), group.style | (index == 0 ? GroupStyle : 0), id,
							 GroupLabel(group, index).c_str(), nullptr, ControlPixelLayout);
		button->Release();
	}
};

CChildDialog* MakePage(CTabControl* tabs, const char* caption, bool wide)
{
	CRect area;
	tabs->FillClientRect(area);
	CChildDialog* page = new CChildDialog;
	if (!page->CreateChild(0x10000001, area, nullptr))
	{
		page->Release();
		return nullptr;
	}
	std::string text = Translate(caption);
	if (!wide && !text.empty())
	{
		text.resize(1);
	}
	if (!tabs->InsertPage(tabs->Count(), page, text.c_str()))
	{
		page->Release();
		return nullptr;
	}
	page->Release(); // the tab control holds it
	return page;
}
} // namespace

i32 CMapEditor::BuildEditorPanel(CTabControl* tabs)
{
	if (panelTabs)
	{
		panelTabs->Release();
		panelTabs = nullptr;
	}
	if (!tabs)
	{
		return 0;
	}
	while (tabs->Count() > 0)
	{
		(void)tabs->DeletePage(tabs->Count() - 1);
	}
	CRect area;
	tabs->FillClientRect(area);
	if (area.Width() < area.Height())
	{
		return 0; // a panel narrower than it is tall stays empty
	}
	tabs->AddRef();
	panelTabs = tabs;
	if (!MapEditorPanel(tabs))
	{
		return 0;
	}
	(void)tabs->SetCurSel(std::clamp(currentTab, 0, tabs->Count() - 1));
	UpdatePanelControls();
	return 1;
}

i32 CMapEditor::MapEditorPanel(CTabControl* tabs)
{
	CRect area;
	tabs->FillClientRect(area);
	area = {0, 0, area.Width(), area.Height()};
	const bool wide = area.Width() > area.Height();

	// Textures.
	CChildDialog* page = MakePage(tabs, "translateTabTextures", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		SButtonGroup kinds{8, RadioStyle, 7, 0, 7};
		kinds.text = "translateTabTerrain";
		flow.Add(kinds);
		SButtonGroup holds{8, CheckStyle, 45, 0, 45};
		holds.text = "translateEditorHold";
		flow.Add(holds);
		flow.Add({3, PushStyle, 17, 0, 17});
		flow.AddLabelledBar("translateEditorBrushSize", eIdTextureSize, 0, 4, sizeIndex);
		flow.Add({2, CheckStyle, 15, 0, 15});
	}

	// Altitudes.
	page = MakePage(tabs, "translateEditorAltitiudes", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		flow.Add({11, RadioStyle, 20, eIdShapes, 20});
		flow.NextColumn();
		flow.Add({1, PushStyle, 63, 0, 63});
		flow.AddLabelledBar("translateEditorBrushSize", eIdAltitudeSize, 0, 4, sizeIndex);
		flow.AddLabelledBar("translateEditorBrushForce", eIdBrushForce, 5, 30, brushForce);
	}

	// Objects.
	page = MakePage(tabs, "translateTabEditorBuildings", wide);
	if (!page)
	{
		return 0;
	}
	BuildObjectsPage(page, area);

	// Special.
	page = MakePage(tabs, "translateEditorTabSpecial", wide);
	if (!page)
	{
		return 0;
	}
	{
		i32 rows[2] = {0, 0};
		CreateSceneryRows(page, area, rows);
		CPageFlow flow(page, area, rows[0]);
		flow.Add({4, RadioStyle, 38, 0, 38});
		flow.NextColumn();
		flow.AddLabelledBar("translateEditorBrushSize", eIdSpecialSize, 1, 4, std::max(sizeIndex, 1));
		flow.AddLabelledFigure("translateEditorResourcesAll", eIdResourcesAll);
		flow.AddLabelledFigure("translateEditorResourcesInDeposit", eIdResourcesDeposit);
	}

	// Tunnels.
	page = MakePage(tabs, "translateEditorTabTunnels", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		flow.Add({4, RadioStyle, 0, 0, 0});
		SButtonGroup variants{16, CheckStyle, -1, eIdVariants, -1};
		variants.rowOrder = true;
		flow.Add(variants);
		flow.Add({3, RadioStyle, 4, 0, 4});
		flow.Add({3, CheckStyle, 42, 0, 42});
	}

	// Generator.
	page = MakePage(tabs, "translateEditorGenerator", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		flow.AddLabelledBar("translateEditorAltitude", eIdGeneratorAltitude, 100, 1000, 1000, 80);
		flow.AddLabelledBar("translateEditorSharpness", eIdGeneratorSharpness, 1, 10, 5, 80);
		flow.NextColumn();
		flow.Add({3, PushStyle, 53, 0, 53});
		flow.NextColumn();
		flow.Add({4, CheckStyle, 56, 0, 56});
	}

	// View.
	page = MakePage(tabs, "translateEditorView", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area, wide ? MeasureLabel(Translate("translateEditorViewMargin")).width : 0);
		flow.Add({3, CheckStyle, 60, 0, 60});
	}
	return 1;
}

void CMapEditor::BuildObjectsPage(CDialog* page, const CRect& area)
{
	// From the left: the player or mark point with its buttons above the two combo boxes, the palette list, the
	// hit-point buttons. The combo boxes take the column's lowest lines, so that each list opens upwards over the
	// column above it (over the player controls, which come before it, so that its rows take the clicks there): a
	// list reaching past the page would show rows that no click reaches.
	CPageFlow flow(page, area);
	const CLookTable* comboLook = GetLookTable(54);
	const CFont* comboFont = LookTableFont(comboLook);
	const i32 comboLine = comboLook && comboFont ? comboFont->lineHeight - comboLook->height : flow.cell;
	i32 comboWidth = 0;
	for (const char* key : {"translateRaceNeutral", "translateRaceRIR", "translateRaceED", "translateRaceLC",
							"translateEditorBuildings", "translateEditorUnits", "translateEditorStartingPoints",
							"translateEditorMarkers", "translateEditorArtefacts"})
	{
		comboWidth = std::max(comboWidth, MeasureLabel(Translate(key)).width);
	}
	// The text, the edit's borders and the button beside it.
	comboWidth += 8 + comboLine + 8;
	const CRect label = flow.AddLabel("translateEditorPlayer", eIdPointLabel, comboWidth);
	const CRect row = flow.Place(comboWidth, flow.cell);
	const i32 step = (row.Width() / 2 - flow.gap) / 3;
	MakeReadOnlyEdit(page, eIdPointNumber, {row.left, row.top, row.left + row.Width() / 2, row.bottom});
	for (i32 n = 0; n < 3; ++n)
	{
		const i32 id = n == 0 ? eIdPrevious : (n == 1 ? eIdNext : eIdPlayersDialog);
		const i32 left = row.left + row.Width() / 2 + flow.gap + n * step;
		CButton* button = new CButton;
		(void)button->Create(page, OnPage(page, {left, row.top, left + step - 1, row.bottom}), PushStyle, id,
							 id == eIdPlayersDialog ? "?" : (id == eIdNext ? ">" : "<"), nullptr, ControlPixelLayout);
		button->Release();
	}
	const i32 bottom = area.bottom - flow.gap;
	for (const i32 id : {eIdCategoryCombo, eIdKindCombo})
	{
		// Its box on its line; its list's room above it, down to the page's top.
		const i32 top = bottom - (id == eIdKindCombo ? 1 : 2) * (comboLine + flow.gap) + flow.gap;
		const CRect at{label.left, top, label.left + comboWidth, top + comboLine + std::max(top - area.top - 2, 0)};
		CComboBox* combo = new CComboBox;
		if (combo->Create(ChildStyle | 3, OnPage(page, at), page, id, nullptr) && combo->list && id == eIdCategoryCombo)
		{
			for (const char* key : {"translateRaceNeutral", "translateRaceRIR", "translateRaceED", "translateRaceLC"})
			{
				(void)combo->list->InsertItem(combo->list->Count(), Translate(key), 0);
			}
		}
		combo->Release();
	}
	// The hit-point buttons at the right edge, the list between.
	CPageFlow right(page, area);
	const SButtonGroup hitPoints{4, CheckStyle, 31, 0, 31};
	const std::vector<i32> widths = GridColumnWidths(hitPoints, std::min(right.Rows(), 4));
	i32 hitWidth = -right.gap;
	for (const i32 w : widths)
	{
		hitWidth += w + right.gap;
	}
	right.x = area.right - right.gap - hitWidth;
	right.Add(hitPoints);
	CListBox* list = new CListBox;
	(void)list->Create(
		ChildStyle | 0x00A00001,
		OnPage(page, {flow.Right() + flow.gap, area.top + flow.gap, right.x - flow.gap, area.bottom - flow.gap}), page,
		eIdObjectList, nullptr);
	list->Release();
}

void CMapEditor::CreateSceneryRows(CDialog* page, const CRect& area, i32 used[2])
{
	static constexpr struct
	{
		const char* key;
		i32 firstId;
		i32 count;
		bool radio;
	} Rows[4] = {{"translateEditorTrees", 1262, 5, false},
				 {"translateEditorStones", 1257, 5, false},
				 {"translateEditorWrecks", 1286, 3, true},
				 {"translateEditorBridges", 1311, 4, true}};
	i32 labelWidth = 0;
	i32 labelHeight = 0;
	for (const auto& row : Rows)
	{
		const SSize size = MeasureLabel(Translate(row.key));
		labelWidth = std::max(labelWidth, size.width + 4);
		labelHeight = std::max(labelHeight, size.height);
	}
	const i32 lineHeight = std::max(labelHeight + 4, MinButtonHeight);
	const i32 buttonWidth = std::max(MeasureLabel("0").width + 8, MinButtonWidth);
	const i32 gap = std::clamp((area.Height() - 4 * lineHeight) / 5, 1, std::max(2, labelHeight / 5));
	for (i32 k = 0; k < 4; ++k)
	{
		const i32 top = area.top + gap + k * (lineHeight + gap);
		const i32 left = area.left + gap;
		MakeStatic(page, Translate(Rows[k].key), {left, top, left + labelWidth, top + lineHeight});
		for (i32 i = 0; i < Rows[k].count; ++i)
		{
			const i32 x = left + labelWidth + gap + i * (buttonWidth + gap);
			char text[12];
			std::snprintf(text, sizeof(text), "%d", i + 1);
			CButton* button = new CButton;
			(void)button->Create(page, OnPage(page, {x, top, x + buttonWidth, top + lineHeight}),
								 (Rows[k].radio ? RadioStyle : CheckStyle) | (i == 0 ? GroupStyle : 0),
								 Rows[k].firstId + i, text, nullptr, ControlPixelLayout);
			button->Release();
		}
	}
	used[0] = labelWidth + 5 * buttonWidth + 6 * gap;
	used[1] = 4 * lineHeight + 5 * gap;
}
