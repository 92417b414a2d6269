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

SSize CreateButtonGrid(CDialog* page, const CRect& area, const SButtonGroup& group)
{
	// The cell: the widest by the tallest label, at least the smallest button.
	i32 cellWidth = MinButtonWidth;
	i32 cellHeight = MinButtonHeight;
	for (i32 i = 0; i < group.count; ++i)
	{
		const SSize size = MeasureLabel(GroupLabel(group, i).c_str());
		cellWidth = std::max(cellWidth, size.width + 8);
		cellHeight = std::max(cellHeight, size.height + 4);
	}
	const i32 cells = group.count + (group.text ? 1 : 0);
	const bool wide = area.Width() >= area.Height();
	// Along the divided side (the height in the wide layout) as many as fit, leaving room for the spacing.
	const i32 side = wide ? area.Height() : area.Width();
	const i32 cell = wide ? cellHeight : cellWidth;
	i32 along = cell > 0 ? side / cell : 0;
	if (along > 1 && side - along * cell < along + 1)
	{
		--along;
	}
	if (along < 1)
	{
		return {-1, -1};
	}
	i32 across = (cells + along - 1) / along;
	if (group.balance && along > 1)
	{
		const double fraction = static_cast<double>(cells) / along - cells / along;
		if (fraction < 0.5 && fraction > 0.0 && (cells + along - 2) / (along - 1) == across)
		{
			--along;
		}
	}
	along = std::min(along, cells);
	const i32 rows = wide ? along : across;
	const i32 columns = wide ? across : along;
	const i32 spacing = (side - along * cell) / (along + 1);
	const i32 otherSide = wide ? area.Width() : area.Height();
	const i32 otherCell = wide ? cellWidth : cellHeight;
	if ((spacing + otherCell) * across > otherSide)
	{
		return {-1, -1};
	}
	const SSize used{(columns + 1) * spacing + columns * cellWidth, (rows + 1) * spacing + rows * cellHeight};
	const i32 left = area.left + (wide ? spacing : (area.Width() - used.width) / 2 + spacing);
	const i32 top = area.top + (wide ? (area.Height() - used.height) / 2 + spacing : spacing);
	for (i32 cellIndex = 0; cellIndex < cells; ++cellIndex)
	{
		const i32 column = group.rowOrder ? cellIndex % columns : cellIndex / rows;
		const i32 row = group.rowOrder ? cellIndex / columns : cellIndex % rows;
		const CRect at{left + column * (cellWidth + spacing), top + row * (cellHeight + spacing),
					   left + column * (cellWidth + spacing) + cellWidth,
					   top + row * (cellHeight + spacing) + cellHeight};
		if (group.text && cellIndex == 0)
		{
			MakeStatic(page, Translate(group.text), at);
			continue;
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
	return used;
}

namespace
{
/** Places the groups of a page one after another along the longer side; answers the flow position reached. */
class CPageFlow
{
public:
	CPageFlow(CDialog* page, const CRect& area) : page(page), area(area), wide(area.Width() >= area.Height()) {}

	/** The rest of the page from the flow position on. */
	CRect Rest() const
	{
		return wide ? CRect{area.left + position, area.top, area.right, area.bottom}
					: CRect{area.left, area.top + position, area.right, area.bottom};
	}

	SSize Add(const SButtonGroup& group)
	{
		const SSize used = CreateButtonGrid(page, Rest(), group);
		position += wide ? used.width : used.height;
		return used;
	}

	/** A label on its own, one line. */
	void AddLabel(const char* key, i32 id = -1)
	{
		const SSize size = MeasureLabel(Translate(key));
		const CRect rest = Rest();
		MakeStatic(page, Translate(key),
				   {rest.left + 2, rest.top + 2, rest.left + 2 + size.width, rest.top + 2 + size.height}, id);
		position += (wide ? size.width : size.height) + 4;
	}

	CDialog* page;
	CRect area;
	bool wide;
	i32 position = 0;
};

/** A label over a bar at the bottom of @p rest, as wide as @p width; answers the bar's rectangle. */
CRect BarAtBottom(const CRect& rest, i32 width, i32 linesUp, i32 lineHeight)
{
	const i32 bottom = rest.bottom - linesUp * lineHeight;
	return {rest.left, bottom - lineHeight, rest.left + width, bottom};
}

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
	const i32 line = MeasureLabel("Xg").height + 2;

	// Textures.
	CChildDialog* page = MakePage(tabs, "translateTabTextures", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		flow.AddLabel("translateTabTerrain");
		flow.Add({8, RadioStyle, 7, 0, 7});
		flow.AddLabel("translateEditorHold");
		flow.Add({8, CheckStyle, 45, 0, 45});
		const CRect rest = flow.Rest();
		const SSize block = flow.Add({3, PushStyle, 17, 0, 17, false, true});
		const i32 width = std::max(block.width, MeasureLabel(Translate("translateEditorBrushSize")).width);
		const CRect bar = BarAtBottom(rest, width, 0, line);
		MakeStatic(page, Translate("translateEditorBrushSize"), {bar.left, bar.top - line, bar.right, bar.top});
		(void)MakeScrollBar(page, eIdTextureSize, bar, 0, 4, sizeIndex);
		flow.Add({2, CheckStyle, 15, 0, 15, false, true});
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
		const CRect rest = flow.Rest();
		const SSize block = flow.Add({1, PushStyle, 63, 0, 63});
		const i32 width = std::max(block.width, MeasureLabel(Translate("translateEditorBrushForce")).width);
		const CRect force = BarAtBottom(rest, width, 0, line);
		(void)MakeScrollBar(page, eIdBrushForce, force, 5, 30, brushForce);
		MakeStatic(page, Translate("translateEditorBrushForce"), BarAtBottom(rest, width, 1, line));
		(void)MakeScrollBar(page, eIdAltitudeSize, BarAtBottom(rest, width, 2, line), 0, 4, sizeIndex);
		MakeStatic(page, Translate("translateEditorBrushSize"), BarAtBottom(rest, width, 3, line));
	}

	// Objects.
	page = MakePage(tabs, "translateTabEditorBuildings", wide);
	if (!page)
	{
		return 0;
	}
	{
		const i32 third = area.Width() / 3;
		MakeStatic(page, Translate("translateEditorPlayer"), {4, 2, third - 4, 2 + line}, eIdPointLabel);
		MakeReadOnlyEdit(page, eIdPointNumber, {4, 4 + line, third / 2, 4 + 2 * line});
		for (const i32 id : {eIdPrevious, eIdNext, eIdPlayersDialog})
		{
			const i32 x = third / 2 + (id - eIdPrevious == 0 ? 0 : (id == eIdNext ? 1 : 2)) * (third / 6);
			CButton* button = new CButton;
			(void)button->Create(page, OnPage(page, {x, 4 + line, x + third / 6 - 2, 4 + 2 * line}), PushStyle, id,
								 id == eIdPlayersDialog ? "?" : (id == eIdNext ? ">" : "<"), nullptr,
								 ControlPixelLayout);
			button->Release();
		}
		// The two combo boxes share the page's lowest line, so that each list opens upwards over the whole page
		// above it (over the player controls, which come before it, so that its rows take the clicks there): four
		// rows, where a list below a box or a box higher up showed one or two of the four sides or kinds. A list
		// reaching past the page would show rows that no click reaches.
		const i32 comboTop = 8 + 3 * line;
		const CLookTable* comboLook = GetLookTable(54);
		const CFont* comboFont = LookTableFont(comboLook);
		const i32 comboLine = comboLook && comboFont ? comboFont->lineHeight - comboLook->height : line;
		const auto dropArea = [&](i32 left, i32 right) {
			return CRect{left, comboTop, right, comboTop + comboLine + std::max(comboTop - 2, 0)};
		};
		CComboBox* category = new CComboBox;
		if (category->Create(ChildStyle | 3, OnPage(page, dropArea(4, third / 2 - 2)), page, eIdCategoryCombo,
							 nullptr) &&
			category->list)
		{
			for (const char* key : {"translateRaceNeutral", "translateRaceRIR", "translateRaceED", "translateRaceLC"})
			{
				(void)category->list->InsertItem(category->list->Count(), Translate(key), 0);
			}
		}
		category->Release();
		CComboBox* kind = new CComboBox;
		(void)kind->Create(ChildStyle | 3, OnPage(page, dropArea(third / 2 + 2, third - 4)), page, eIdKindCombo,
						   nullptr);
		kind->Release();
		CListBox* list = new CListBox;
		(void)list->Create(ChildStyle | 0x00A00001, OnPage(page, {third, 2, 2 * third, area.bottom - 2}), page,
						   eIdObjectList, nullptr);
		list->Release();
		CPageFlow flow(page, {2 * third, 0, area.right, area.bottom});
		flow.Add({4, CheckStyle, 31, 0, 31});
	}

	// Special.
	page = MakePage(tabs, "translateEditorTabSpecial", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		i32 rows[2] = {0, 0};
		CreateSceneryRows(page, area, rows);
		flow.position = wide ? rows[0] : rows[1];
		flow.Add({4, RadioStyle, 38, 0, 38, false, true});
		const CRect rest = flow.Rest();
		const i32 width = std::max(MeasureLabel(Translate("translateEditorResourcesAll")).width, 60);
		MakeStatic(page, Translate("translateEditorBrushSize"),
				   {rest.left, rest.top + 2, rest.left + width, rest.top + 2 + line});
		(void)MakeScrollBar(page, eIdSpecialSize,
							{rest.left, rest.top + 2 + line, rest.left + width, rest.top + 2 + 2 * line}, 1, 4,
							std::max(sizeIndex, 1));
		MakeStatic(page, Translate("translateEditorResourcesAll"),
				   {rest.left, rest.top + 4 + 2 * line, rest.left + width, rest.top + 4 + 3 * line});
		MakeReadOnlyEdit(page, eIdResourcesAll,
						 {rest.left, rest.top + 4 + 3 * line, rest.left + width, rest.top + 4 + 4 * line});
		MakeStatic(page, Translate("translateEditorResourcesInDeposit"),
				   {rest.left, rest.top + 6 + 4 * line, rest.left + width, rest.top + 6 + 5 * line});
		MakeReadOnlyEdit(page, eIdResourcesDeposit,
						 {rest.left, rest.top + 6 + 5 * line, rest.left + width, rest.top + 6 + 6 * line});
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
		flow.Add({3, RadioStyle, 4, 0, 4, false, true});
		flow.Add({3, CheckStyle, 42, 0, 42, false, true});
	}

	// Generator.
	page = MakePage(tabs, "translateEditorGenerator", wide);
	if (!page)
	{
		return 0;
	}
	{
		MakeStatic(page, Translate("translateEditorAltitude"), {4, 2, 84, 2 + line});
		(void)MakeScrollBar(page, eIdGeneratorAltitude, {4, 2 + line, 84, 17 + line}, 100, 1000, 1000);
		MakeStatic(page, Translate("translateEditorSharpness"), {4, 20 + line, 84, 20 + 2 * line});
		(void)MakeScrollBar(page, eIdGeneratorSharpness, {4, 20 + 2 * line, 84, 35 + 2 * line}, 1, 10, 5);
		CPageFlow flow(page, area);
		flow.position = wide ? 90 : 40 + 2 * line;
		flow.Add({3, PushStyle, 53, 0, 53, false, true});
		flow.Add({4, CheckStyle, 56, 0, 56, false, true});
	}

	// View.
	page = MakePage(tabs, "translateEditorView", wide);
	if (!page)
	{
		return 0;
	}
	{
		CPageFlow flow(page, area);
		flow.position = wide ? MeasureLabel(Translate("translateEditorViewMargin")).width : 0;
		flow.Add({3, CheckStyle, 60, 0, 60, false, true});
	}
	return 1;
}

void CMapEditor::CreateSceneryRows(CDialog* page, const CRect& area, i32 used[2])
{
	const SSize label = MeasureLabel(Translate("translateEditorBridges"));
	const i32 lineHeight = std::max(label.height, MinButtonHeight);
	const i32 buttonWidth = std::max(MeasureLabel("0").width + 8, MinButtonWidth);
	const i32 gap = std::max((area.Height() - 4 * lineHeight) / 5, 0);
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
	for (i32 k = 0; k < 4; ++k)
	{
		const i32 top = area.top + gap + k * (lineHeight + gap);
		const i32 left = area.left + gap;
		MakeStatic(page, Translate(Rows[k].key), {left, top, left + label.width, top + lineHeight});
		for (i32 i = 0; i < Rows[k].count; ++i)
		{
			const i32 x = left + label.width + gap + i * (buttonWidth + gap);
			char text[12];
			std::snprintf(text, sizeof(text), "%d", i + 1);
			CButton* button = new CButton;
			(void)button->Create(page, OnPage(page, {x, top, x + buttonWidth, top + lineHeight}),
								 (Rows[k].radio ? RadioStyle : CheckStyle) | (i == 0 ? GroupStyle : 0),
								 Rows[k].firstId + i, text, nullptr, ControlPixelLayout);
			button->Release();
		}
	}
	used[0] = label.width + 5 * buttonWidth + 6 * gap;
	used[1] = 4 * lineHeight + 5 * gap;
}
