/*
 * Runs the options dialog over a copy of the game's settings. OpenOptionsDialog collects the
 * settings into a record, and the dialog's start builds the tab pages and fills their controls
 * from it. Gamma, tunnel light, mouse sensitivity and music volume are previewed live while their
 * sliders move. OK reads the controls back into the record, which is applied as the dialog closes;
 * Cancel restores the previewed values from the record, so their fields must stay untouched until
 * OK. Pages, record and flags sit in the one shared OptionsDialog, which is reset at the end.
 */
#include "app/OptionsDialog.h"

#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// One state serves the whole program, so only one options dialog can be open; a set dialog pointer
// marks it as open.
SOptionsDialogState OptionsDialog;

namespace
{
/** The slider message while its thumb is dragged (SliderFinal when let go). */
constexpr u32 SliderMoving = 276;
constexpr i32 KeyboardPageEvent = DialogKeyDown;
/** The scan code of Escape, which closes the dialog as Cancel does when the key goes up. */
constexpr u32 KeyEscape = 0x01;

// Indexed by page kind, like PageCaptions below: the entries of both must keep the order of
// EOptionsPage.
constexpr i32 PageResources[eOptionsPageCount] = {1108, 15521, 15519, 15529, 15522, 15524};
const char* const PageCaptions[eOptionsPageCount] = {"translateSettingsTabGraphics",  "translateSettingsTabInterface",
													 "translateSettingsTabSelection", "translateSettingsTabKeyboard",
													 "translateSettingsTabSpeed",     "translateSettingsTabSound"};

/** A control of a page and its value. */
struct SFlagControl
{
	// Unique only within its page: 9237 is an object shadow box on the graphics page and a
	// selection box on another. A lookup therefore needs the right page too.
	i32 id;
	// The mask in the flag word that this box switches.
	u32 bit;
};

constexpr SFlagControl GraphicsChecks[] = {{1261, eGraphicsFogBlack},
										   {1262, eGraphicsFogEnvironmental},
										   {9236, eGraphicsTunnelWallsFront},
										   {1260, eGraphicsTunnelWallsBehind},
										   {9237, eGraphicsObjectShadows},
										   {9238, eGraphicsTerrainShadows},
										   {9240, eGraphicsRain},
										   {9241, eGraphicsSnow},
										   {1259, eGraphicsAtmosphericFog},
										   {9239, eGraphicsLightCones},
										   {9243, eGraphicsLowResolutionTextures},
										   {9242, eGraphicsSideColourLights}};
constexpr SFlagControl InterfaceChecks[] = {
	{9244, eInterfaceCompass}, {9245, eInterfaceAutoZoom}, {9246, eInterfaceCamerasSwapped}};
// The bits 0x100, 0x1000, 0x20000 and 0x40000 have counterpart buttons that FillPages sets to the
// opposite. Those counterparts are not listed, as these entries are enough to read the choice
// back.
constexpr SFlagControl SelectionChecks[] = {
	{9228, 0x1},    {9229, 0x2},    {9231, 0x4},     {9232, 0x8},     {9233, 0x10},    {9230, 0x20},
	{9235, 0x40},   {9237, 0x100},  {9240, 0x1000},  {9236, 0x200},   {9238, 0x400},   {9239, 0x800},
	{1389, 0x4000}, {1049, 0x8000}, {1050, 0x10000}, {1391, 0x20000}, {1392, 0x40000}, {1396, 0x80000}};
constexpr SFlagControl SoundChecks[] = {{1273, eSoundMusic}, {1276, eSoundStereoSwapped}};
// These boxes stand on the sound page but belong to the separate video flag word.
constexpr SFlagControl VideoChecks[] = {{1365, 0x1}, {1275, 0x2}};
// In the order of the record's volumes; the first is the music volume, which is previewed while
// its slider moves.
constexpr i32 VolumeSliders[6] = {1268, 1269, 1270, 1271, 1274, 1277};
// In the order of the record's three gamma values. The ids 1276 and 1277 also name controls of the
// sound page.
constexpr i32 GammaSliders[3] = {1276, 1173, 1174};
constexpr i32 GammaLink = 1277;
constexpr i32 AutosaveCheck = 1396;
constexpr i32 AutosaveSpin = 1397;
constexpr i32 AutosaveMinimum = 1;
constexpr i32 AutosaveMaximum = 20;
// The id of the button that resets gamma, not a gamma value.
constexpr i32 GammaDefault = 1279;

// Null for a page that was not made, as happens to two of them in the editor, so callers test the
// answer.
CChildDialog* Page(EOptionsPage kind)
{
	return OptionsDialog.pages[kind];
}

// Null when the page or the control is missing, or when the control is of another class.
CButton* ButtonOf(CChildDialog* page, i32 id)
{
	return page ? dynamic_cast<CButton*>(page->GetControl(id)) : nullptr;
}

// Null unless the page has a track bar under this id, which SliderMoved uses to tell apart
// controls that share an id.
CTrackBar* SliderOf(CChildDialog* page, i32 id)
{
	return page ? dynamic_cast<CTrackBar*>(page->GetControl(id)) : nullptr;
}

void SetCheck(CChildDialog* page, i32 id, bool on)
{
	if (CButton* button = ButtonOf(page, id))
	{
		button->SetCheck(on ? 1 : 0);
	}
}

// A missing box counts as unchecked, and ReadChecks then clears its bit.
bool IsChecked(CChildDialog* page, i32 id)
{
	const CButton* button = ButtonOf(page, id);
	return button && button->GetCheck();
}

void SetSlider(CChildDialog* page, i32 id, i32 minimum, i32 maximum, i32 position)
{
	if (CTrackBar* slider = SliderOf(page, id))
	{
		// The range is set before the position, and the position is clamped to it, so an
		// out-of-range setting shows at the nearest end.
		slider->SetRange(minimum, maximum, 0);
		slider->SetPos(std::clamp(position, minimum, maximum));
	}
}

// The fallback stands in for a missing slider; most callers pass the present setting so that it is
// kept.
i32 SliderPosition(CChildDialog* page, i32 id, i32 fallback)
{
	const CTrackBar* slider = SliderOf(page, id);
	return slider ? slider->position : fallback;
}

template <size_t N>
void SetChecks(CChildDialog* page, const SFlagControl (&controls)[N], u32 flags)
{
	for (const SFlagControl& control : controls)
	{
		SetCheck(page, control.id, (flags & control.bit) != 0);
	}
}

/** The flags rebuilt from @p controls: their bits cleared in @p flags, then set for every checked control. */
template <size_t N>
u32 ReadChecks(CChildDialog* page, const SFlagControl (&controls)[N], u32 flags)
{
	// Bits without a box in the table pass through. Flags 0x5 with the box for 0x1 unchecked and
	// the box for 0x2 checked become 0x6.
	for (const SFlagControl& control : controls)
	{
		flags = IsChecked(page, control.id) ? (flags | control.bit) : (flags & ~control.bit);
	}
	return flags;
}

/** The interface styles: "Interface\*.int" files without a number value in their header, by file name. */
void FillInterfaceStyleList(CChildDialog* page, std::vector<std::string>& names)
{
	// Entry i of the names belongs to row i of the combo box, and ReadPages relies on that.
	// Cleared before the early return, so no names of an earlier filling remain.
	names.clear();
	auto* combo = page ? dynamic_cast<CComboBox*>(page->GetControl(1259)) : nullptr;
	CFileSystem* fileSystem = GetFileSystem();
	if (!combo || !combo->list || !fileSystem)
	{
		return;
	}
	std::vector<std::pair<std::string, std::string>> styles;
	CCountedString name;
	const int handle = fileSystem->FindFirst("Interface\\*.int", name);
	if (handle >= 0)
	{
		do
		{
			CFileInfo info;
			// In this loop continue goes on to the FindNext condition, so a skipped file does not
			// stall the search.
			if (!fileSystem->FindFile(name.Text(), &info) || info.value != 0)
			{
				continue;
			}
			std::string base = name.Text();
			// Cuts the folder and the extension: "Interface\Blue.int" becomes "Blue". A name
			// without a backslash or a dot is kept whole there.
			const size_t slash = base.find_last_of('\\');
			base = base.substr(slash == std::string::npos ? 0 : slash + 1);
			base = base.substr(0, base.find_last_of('.'));
			const char* text = info.headerName.Length() ? Translate(info.headerName.Text()) : base.c_str();
			// The file name comes first as the sort key; the base name and the shown text travel
			// together, parted by a line break.
			styles.emplace_back(name.Text(), std::string(base) + '\n' + text);
		} while (fileSystem->FindNext(handle, name) == 0);
		(void)fileSystem->FindClose(handle);
	}
	// Sorted before the rows are inserted, so that names and rows grow in the same order.
	std::sort(styles.begin(), styles.end());
	// No style chosen yet means the game's default set: the list shows that one as chosen.
	const std::string inUse = GameInterfaceSetName(LiveOptions.interfaceStyle);
	for (const auto& [file, entry] : styles)
	{
		const size_t cut = entry.find('\n');
		names.push_back(entry.substr(0, cut));
		(void)combo->list->InsertItem(combo->list->Count(), entry.substr(cut + 1).c_str(), 0);
		// The row just added is the last, so its index is the number of names less one.
		if (names.back() == inUse)
		{
			(void)combo->SetCurSel(static_cast<i32>(names.size()) - 1);
		}
	}
}

/** The autosave check box's text: the interval in its sentence. */
void ShowAutosaveInterval(CChildDialog* page)
{
	CButton* check = ButtonOf(page, AutosaveCheck);
	if (!check)
	{
		return;
	}
	CCountedString text;
	(void)FormatDataText(text, Translate("translateOptionsAutosaveFormat"),
						 {SDataTextArgument(static_cast<i64>(OptionsDialog.record.autosaveInterval))});
	// Reads the interval from the record, so a caller changes the record first and then calls
	// this.
	check->SetTextString(text);
}

/** The two-halved spin control right of the autosave text: a click reaches the dialog with its position. */
void CreateAutosaveSpin(CChildDialog* page)
{
	CButton* check = ButtonOf(page, AutosaveCheck);
	if (!check)
	{
		return;
	}
	// The text stands in the box's label beside it when the box has one: the spin control follows the text, and
	// the label, which keeps room for a longer interval.
	CWindow* text = check->label ? static_cast<CWindow*>(check->label) : check;
	const CFont* font = text->CurrentFont();
	// Measured from the text as it stands, so the interval must have been written into the box
	// before. Without a font the width counts as 0.
	const i32 textWidth = font ? MeasureText(check->GetWindowText(), 0, *font, 0, nullptr).width : 0;
	// The farther of the two edges wins. With the text starting at 40 and 120 wide, and the label
	// ending at 200, the choice is between 170 and 201, and the control starts at 201.
	const i32 left = std::max(text->rect.left + textWidth + 10, check->label ? check->label->rect.right + 1 : 0);
	const i32 height = check->rect.Height();
	CControl* spin = new CControl;
	(void)spin->Create(StyleToControlState(0x90000001), {left, check->rect.top, left + 2 * height, check->rect.bottom},
					   GetLookTable(15), page, AutosaveSpin, ControlPixelLayout);
	// Gives up the reference from new; later the control is found again through the page by its
	// id.
	spin->Release();
}

/** A click at @p x on the spin control: the left half lowers the interval, the right half raises it. */
void AutosaveSpinClicked(i32 x)
{
	CChildDialog* page = Page(eOptionsSelection);
	CControl* spin = page ? page->GetControl(AutosaveSpin) : nullptr;
	if (!spin)
	{
		return;
	}
	// The record is changed directly, not at OK. That is why ReadPages has no line for the
	// interval, and why Cancel loses the change: the record is then not applied.
	i32& interval = OptionsDialog.record.autosaveInterval;
	// For a control from 200 to 240 the middle is 220: a click at 219 lowers and one at 220
	// raises. At 1 or 20 a further click that way changes nothing.
	const bool lower = x < (spin->rect.left + spin->rect.right) / 2;
	interval = std::clamp(interval + (lower ? -1 : 1), AutosaveMinimum, AutosaveMaximum);
	ShowAutosaveInterval(page);
}

/** Every control from the record. */
void FillPages()
{
	// Runs once, after the pages are made. A page that does not exist is skipped and its settings
	// stay in the record as collected.
	const CGameSettings& r = OptionsDialog.record;
	if (CChildDialog* page = Page(eOptionsGraphics))
	{
		SetChecks(page, GraphicsChecks, r.graphicsFlags);
		SetSlider(page, 1274, 0, 255, std::min(r.viewRange, 255));
		SetSlider(page, 1275, 0, 100, static_cast<i32>(r.tunnelLight * 100.0f));
		for (i32 c = 0; c < 3; ++c)
		{
			// Gamma 1.0 stands at position 25, so the slider covers 0 to 4.0. The position is also
			// remembered, because GammaMoved works out from it how far a slider has moved.
			OptionsDialog.gammaPositions[c] = static_cast<i32>(r.gamma[c] * 25.0f);
			SetSlider(page, GammaSliders[c], 0, 100, OptionsDialog.gammaPositions[c]);
		}
		// The link is switched on at each opening; its state is not part of the record.
		SetCheck(page, GammaLink, true);
	}
	if (CChildDialog* page = Page(eOptionsInterface))
	{
		for (i32 side = 0; side < 4; ++side)
		{
			SetCheck(page, 9217 + side, (r.panelPosition & 3) == side);
		}
		// The two buttons of such a pair show one bit and its opposite. ReadPages reads only the
		// button that stands for the set bit.
		SetCheck(page, 9223, (r.interfaceFlags & eInterfaceToolbarTop) != 0);
		SetCheck(page, 9224, (r.interfaceFlags & eInterfaceToolbarTop) == 0);
		SetCheck(page, 9221, (r.interfaceFlags & eInterfaceMapBottomRight) != 0);
		SetCheck(page, 9222, (r.interfaceFlags & eInterfaceMapBottomRight) == 0);
		SetChecks(page, InterfaceChecks, r.interfaceFlags);
		FillInterfaceStyleList(page, OptionsDialog.styleNames);
		SetSlider(page, 1260, 1, 16, r.messageLines);
		SetSlider(page, 1258, 1, 600, r.messagePeriod);
	}
	if (CChildDialog* page = Page(eOptionsSelection))
	{
		SetChecks(page, SelectionChecks, r.selectionFlags);
		SetCheck(page, 9225, (r.selectionFlags & 0x100) == 0);
		SetCheck(page, 9226, (r.selectionFlags & 0x1000) == 0);
		SetCheck(page, 9247, (r.interfaceFlags & eInterfaceCommandList) != 0);
		// Checked when neither 0x20000 nor 0x40000 is set: the mask 0x60000 is both together.
		SetCheck(page, 1390, (r.selectionFlags & 0x60000) == 0);
		// Brought into 1 to 20 in the record itself, since the text and the spin clicks work from
		// that value.
		OptionsDialog.record.autosaveInterval =
			std::clamp(OptionsDialog.record.autosaveInterval, AutosaveMinimum, AutosaveMaximum);
		ShowAutosaveInterval(page);
		// Must follow the text, whose width decides where the spin control goes.
		CreateAutosaveSpin(page);
	}
	if (CChildDialog* page = Page(eOptionsKeyboard))
	{
		FillShortcutLists(page, r);
	}
	if (CChildDialog* page = Page(eOptionsSpeed))
	{
		// Rounded rather than cut, as a product that falls just short of a whole number would
		// otherwise show one step too low.
		SetSlider(page, 9226, 58, 240, static_cast<i32>(std::lround(r.mouseScrollSpeed * 100.0f)));
		SetSlider(page, 9227, 1, 16, static_cast<i32>(std::lround(r.keyScrollSpeed * 4.0f)));
		SetSlider(page, 9225, 5, 50, r.gameSpeed);
		// Roughly reverses the formula in ReadPages: sensitivity 1.0 gives position 21, and 21 x
		// 0.0375 + 0.2125 is 1.0 again.
		SetSlider(page, 9228, 1, 100, static_cast<i32>(r.mouseSensitivity * 26.6f - 5.6f));
	}
	if (CChildDialog* page = Page(eOptionsSound))
	{
		for (i32 v = 0; v < 6; ++v)
		{
			SetSlider(page, VolumeSliders[v], 0, 255, r.volumes[v]);
		}
		SetChecks(page, SoundChecks, r.soundFlags);
		SetChecks(page, VideoChecks, r.videoFlags);
	}
}

/** OK: every control back into the record. */
void ReadPages()
{
	// Overwrites the values collected at the opening, so UndoPreviews could no longer restore them
	// after this; only the OK branch calls it.
	CGameSettings& r = OptionsDialog.record;
	if (CChildDialog* page = Page(eOptionsGraphics))
	{
		r.graphicsFlags = ReadChecks(page, GraphicsChecks, r.graphicsFlags);
		r.viewRange = SliderPosition(page, 1274, r.viewRange);
		r.tunnelLight = static_cast<float>(SliderPosition(page, 1275, 0)) * 0.01f;
		for (i32 c = 0; c < 3; ++c)
		{
			// The fallback position 25 stands for gamma 1.0.
			r.gamma[c] = static_cast<float>(SliderPosition(page, GammaSliders[c], 25)) * 0.04f;
		}
	}
	if (CChildDialog* page = Page(eOptionsInterface))
	{
		// The old flags and panel side are kept to find out below whether the layout changed.
		const u32 before = r.interfaceFlags;
		const i32 panelBefore = r.panelPosition;
		for (i32 side = 0; side < 4; ++side)
		{
			// With no side checked the earlier position stays.
			if (IsChecked(page, 9217 + side))
			{
				r.panelPosition = side;
			}
		}
		r.interfaceFlags = IsChecked(page, 9223) ? (r.interfaceFlags | eInterfaceToolbarTop)
												 : (r.interfaceFlags & ~eInterfaceToolbarTop);
		r.interfaceFlags = IsChecked(page, 9221) ? (r.interfaceFlags | eInterfaceMapBottomRight)
												 : (r.interfaceFlags & ~eInterfaceMapBottomRight);
		// Only the two layout bits and the panel side count as a layout change; the compass or
		// zoom boxes do not set the flag. CloseDialog reads it again.
		const u32 layoutBits = eInterfaceToolbarTop | eInterfaceMapBottomRight;
		if ((before & layoutBits) != (r.interfaceFlags & layoutBits) || panelBefore != r.panelPosition)
		{
			r.interfaceFlags |= eInterfaceLayoutChanged;
		}
		// Touches only the bits in its table, so a layout change flagged just above survives.
		r.interfaceFlags = ReadChecks(page, InterfaceChecks, r.interfaceFlags);
		r.messageLines = SliderPosition(page, 1260, r.messageLines);
		r.messagePeriod = SliderPosition(page, 1258, r.messagePeriod);
		auto* combo = dynamic_cast<CComboBox*>(page->GetControl(1259));
		const i32 chosen = combo && combo->list ? combo->list->selection : -1;
		// Guards the index: no selection is -1, and the names may be empty when the list could not
		// be filled.
		if (chosen >= 0 && chosen < static_cast<i32>(OptionsDialog.styleNames.size()))
		{
			const std::string& name = OptionsDialog.styleNames[static_cast<size_t>(chosen)];
			// Bounded by the field's size; a longer name is cut.
			std::snprintf(r.interfaceStyle, sizeof r.interfaceStyle, "%s", name.c_str());
			// Compared with the style in use, so choosing the present one again flags nothing.
			if (name != GameInterfaceSetName(LiveOptions.interfaceStyle))
			{
				r.interfaceFlags |= eInterfaceStyleChanged;
			}
		}
	}
	if (CChildDialog* page = Page(eOptionsSelection))
	{
		r.selectionFlags = ReadChecks(page, SelectionChecks, r.selectionFlags);
		r.interfaceFlags = IsChecked(page, 9247) ? (r.interfaceFlags | eInterfaceCommandList)
												 : (r.interfaceFlags & ~eInterfaceCommandList);
	}
	if (CChildDialog* page = Page(eOptionsSpeed))
	{
		r.gameSpeed = SliderPosition(page, 9225, r.gameSpeed);
		// The inverse of FillPages: position 100 is speed 1.0, and for the key speed below
		// position 4 is 1.0.
		r.mouseScrollSpeed = static_cast<float>(SliderPosition(page, 9226, 100)) * 0.01f;
		r.keyScrollSpeed = static_cast<float>(SliderPosition(page, 9227, 4)) * 0.25f;
		r.mouseSensitivity = static_cast<float>(SliderPosition(page, 9228, 22)) * 0.0375f + 0.2125f;
	}
	if (CChildDialog* page = Page(eOptionsSound))
	{
		for (i32 v = 0; v < 6; ++v)
		{
			r.volumes[v] = SliderPosition(page, VolumeSliders[v], r.volumes[v]);
		}
		r.soundFlags = ReadChecks(page, SoundChecks, r.soundFlags);
		r.videoFlags = ReadChecks(page, VideoChecks, r.videoFlags);
	}
}

/** Cancel: every live value a page previewed back to the value it had when the dialog opened. */
void UndoPreviews()
{
	const CGameSettings& r = OptionsDialog.record;
	// The record holds the live values collected at the opening, whatever they were: they all go back.
	SetLiveGamma(r.gamma);
	LiveOptions.mouseSensitivity = r.mouseSensitivity;
	LiveOptions.tunnelLight = r.tunnelLight;
	SetLiveMusicVolume(r.volumes[0]);
	// Drops a gamma change still waiting for the timer, which would otherwise be previewed after
	// the old value was restored.
	OptionsDialog.gammaPending = 0;
}

/** Cancel, and Escape: the previews undone, the dialog closed without applying the record. */
void Cancel(CDialog* dialog)
{
	// Comes before the closing, because CloseDialog resets the record these values are taken from.
	UndoPreviews();
	(void)dialog->Close(-1);
}

/** A gamma slider moved: with the link box the other two follow by the same amount; the preview waits for the
 * timer. */
void GammaMoved(i32 index, i32 position)
{
	SOptionsDialogState& state = OptionsDialog;
	CChildDialog* page = Page(eOptionsGraphics);
	// Taken from the remembered position before that is overwritten; the other way round the
	// difference would always be 0.
	const i32 delta = position - state.gammaPositions[index];
	state.gammaPositions[index] = position;
	if (IsChecked(page, GammaLink))
	{
		for (i32 c = 0; c < 3; ++c)
		{
			if (c != index)
			{
				// With all three at 25, moving one to 35 takes the others to 35 as well. A slider
				// at 95 stops at 100 instead of 105, and the next move counts from 100.
				state.gammaPositions[c] = std::clamp(state.gammaPositions[c] + delta, 0, 100);
				SetSlider(page, GammaSliders[c], 0, 100, state.gammaPositions[c]);
			}
		}
	}
	// Only marked here: several moves between two timer messages then cost a single gamma change.
	state.gammaPending = 1;
}

void SliderMoved(i32 id, i32 position)
{
	for (i32 c = 0; c < 3; ++c)
	{
		// The same id can name a control of another class on another page, so the graphics page
		// must really have this slider.
		if (id == GammaSliders[c] && SliderOf(Page(eOptionsGraphics), id))
		{
			GammaMoved(c, position);
			return;
		}
	}
	if (id == 1275 && SliderOf(Page(eOptionsGraphics), id))
	{
		// The same factor as in ReadPages, so that the preview shows what OK will set; this also
		// holds for the sensitivity below. Sliders not named here take effect only with OK.
		LiveOptions.tunnelLight = static_cast<float>(position) * 0.01f;
	}
	else if (id == 9228 && SliderOf(Page(eOptionsSpeed), id))
	{
		LiveOptions.mouseSensitivity = static_cast<float>(position) * 0.0375f + 0.2125f;
	}
	else if (id == 1268 && SliderOf(Page(eOptionsSound), id))
	{
		SetLiveMusicVolume(position);
	}
}

/** The page kind of the shown tab, or -1. */
i32 ShownPage()
{
	// Matches the page by its pointer because a tab's index is not always its kind. In the editor
	// the selection page is left out, so the keyboard page, kind 3, is at tab 2.
	const CTabControl* tabs = OptionsDialog.tabs;
	if (!tabs || tabs->current < 0 || tabs->current >= tabs->Count())
	{
		return -1;
	}
	const CChildDialog* shown = tabs->pages[static_cast<size_t>(tabs->current)];
	for (i32 kind = 0; kind < eOptionsPageCount; ++kind)
	{
		if (OptionsDialog.pages[kind] == shown)
		{
			return kind;
		}
	}
	return -1;
}

// Answers 0 when the tab control is missing or a page cannot be made, and the dialog procedure
// passes that on.
i32 InitDialog(CDialog* dialog)
{
	SOptionsDialogState& state = OptionsDialog;
	state.ok = 0;
	state.tabs = dynamic_cast<CTabControl*>(dialog->GetControl(eIdOptionsTabs));
	if (!state.tabs)
	{
		return 0;
	}
	const bool editor = GameMode == eModeEditor;
	for (i32 kind = 0; kind < eOptionsPageCount; ++kind)
	{
		// The slots of these two pages stay null in the editor, which makes FillPages and
		// ReadPages skip them.
		if (editor && (kind == eOptionsSelection || kind == eOptionsSound))
		{
			continue;
		}
		CChildDialog* page = new CChildDialog;
		const bool created = page->CreateFromResourceId(static_cast<u16>(PageResources[kind]), nullptr);
		if (created)
		{
			// The page covers the tab control's page area, its frame over the control's: in dialog units it came
			// out a few pixels narrower and taller, and its frame showed as a second line inside and below.
			page->Resize(state.tabs->rect.Width(), state.tabs->rect.Height());
		}
		const bool made = created && state.tabs->InsertPage(state.tabs->Count(), page, Translate(PageCaptions[kind]));
		// The reference from new is given up here on success and on failure alike, before the
		// early return.
		page->Release();
		if (!made)
		{
			return 0;
		}
		state.pages[kind] = page;
	}
	// Needs the pages in their slots, so it follows the loop.
	FillPages();
	(void)state.tabs->SetCurSel(0);
	// Only a pause made here is noted. A game that was already paused is left alone and stays
	// paused after the dialog closes.
	if (!IsGamePaused())
	{
		(void)PauseGame(1);
		state.pausedByDialog = 1;
	}
	return 1;
}

// Runs after OK and Cancel alike: only the applying of the record depends on OK, while the profile
// is saved in both cases.
void CloseDialog()
{
	SOptionsDialogState& state = OptionsDialog;
	if (state.ok)
	{
		state.record.Apply();
		// Skipped in the front end, and when a layout or style change is flagged.
		if (state.shortcutsChanged && GameMode < eModeFrontEnd &&
			!(state.record.interfaceFlags & (eInterfaceLayoutChanged | eInterfaceStyleChanged)))
		{
			// The bar's tool tips show the keys.
			(void)RebuildTopBar();
		}
	}
	(void)SavePlayerProfile();
	state.editing = 0;
	state.rowShortcuts.clear();
	if (state.pausedByDialog)
	{
		(void)PauseGame(0);
	}
	// Comes last, as the steps above still read the state. It also clears the dialog pointer,
	// which lets OpenOptionsDialog open a new one.
	state = SOptionsDialogState{};
}
} // namespace

// A message dealt with completely answers 1 at once; one that leaves the switch goes on to the
// default procedure, even if it was acted on here.
i32 OptionsDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	SOptionsDialogState& state = OptionsDialog;
	switch (type)
	{
	case DialogInit:
		if (!InitDialog(dialog))
		{
			return 0;
		}
		break;
	case DialogButton:
		if (id == 1)
		{
			// The flag and the record must both be ready before the dialog closes, since
			// CloseDialog decides by the flag whether to apply the record.
			state.ok = 1;
			ReadPages();
			(void)dialog->Close(-1);
			return 1;
		}
		if (id == 2)
		{
			Cancel(dialog);
			return 1;
		}
		if (id == GammaDefault && Page(eOptionsGraphics))
		{
			for (i32 c = 0; c < 3; ++c)
			{
				// Position 25 is gamma 1.0. All three sliders are set directly, so the link box
				// plays no part.
				state.gammaPositions[c] = 25;
				SetSlider(Page(eOptionsGraphics), GammaSliders[c], 0, 100, 25);
			}
			const float one[3] = {1.0f, 1.0f, 1.0f};
			SetLiveGamma(one);
			// The live gamma was just set, so a preview still waiting is dropped.
			state.gammaPending = 0;
			return 1;
		}
		if (id == eIdShortcutReset && Page(eOptionsKeyboard))
		{
			ResetShortcuts(Page(eOptionsKeyboard), state.record);
			return 1;
		}
		break;
	case DialogClosed:
		CloseDialog();
		break;
	case SliderMoving:
	case SliderFinal:
		SliderMoved(id, static_cast<i32>(parameter));
		break;
	case DialogTimer:
		if (state.gammaPending)
		{
			state.gammaPending = 0;
			float gamma[3];
			for (i32 c = 0; c < 3; ++c)
			{
				// Turns positions into gamma as ReadPages does: 50 becomes 2.0.
				gamma[c] = static_cast<float>(state.gammaPositions[c]) * 0.04f;
			}
			SetLiveGamma(gamma);
		}
		break;
	case KeyboardPageEvent:
		// Keys are taken for shortcuts only while the keyboard page is in front; on other pages
		// they go to the default procedure.
		if (ShownPage() == eOptionsKeyboard)
		{
			// Escape pressed while a row is rebound ends the rebinding only: its release must not close the dialog.
			state.escapeEndsEdit = state.editing && (parameter & 0xFF) == KeyEscape ? 1 : 0;
			ShortcutKeyDown(Page(eOptionsKeyboard), state.record, static_cast<i32>(parameter & 0xFF));
			return 1;
		}
		break;
	case DialogKeyUp:
		if ((parameter & 0xFF) == KeyEscape)
		{
			// The key-down case noted whether this press ended a rebinding. The note is cleared
			// after one release, so the next Escape closes the dialog.
			if (!state.escapeEndsEdit)
			{
				Cancel(dialog);
			}
			state.escapeEndsEdit = 0;
			return 1;
		}
		break;
	case ListSelectionChanged:
	{
		CChildDialog* page = Page(eOptionsKeyboard);
		if (page && (id == eIdShortcutNames || id == eIdShortcutKeys))
		{
			auto* from = dynamic_cast<CListBox*>(page->GetControl(id));
			auto* other =
				dynamic_cast<CListBox*>(page->GetControl(id == eIdShortcutNames ? eIdShortcutKeys : eIdShortcutNames));
			// A rebinding in progress is dropped before the selection moves, since it belongs to
			// the row being left.
			CancelShortcutEdit(page, state.record);
			// The two lists show the same rows side by side, so a selection in one is copied to
			// the other.
			if (from && other)
			{
				(void)other->SetCurSel(from->selection);
			}
		}
		break;
	}
	case DialogLButtonUp:
		if (id == AutosaveSpin && ShownPage() == eOptionsSelection && GameMode != eModeEditor)
		{
			// The low 16 bits are the click's x, read as signed: 0xFFFF is -1, not 65535.
			AutosaveSpinClicked(static_cast<i16>(parameter & 0xFFFF));
			return 1;
		}
		break;
	case DialogLButtonDblClk:
	{
		CChildDialog* page = Page(eOptionsKeyboard);
		auto* list = page ? dynamic_cast<CListBox*>(page->GetControl(id)) : nullptr;
		// A double click while a row is already being rebound does not start a second rebinding.
		if (list && (id == eIdShortcutNames || id == eIdShortcutKeys) && !state.editing)
		{
			BeginShortcutEdit(page, list->selection);
			return 1;
		}
		break;
	}
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

void OpenOptionsDialog()
{
	// A second call while the dialog is open does nothing, so the record being edited is not
	// collected anew.
	if (OptionsDialog.dialog)
	{
		return;
	}
	CDialog* dialog = new CDialog;
	// Must come before the dialog runs, because its start fills the pages from the record.
	OptionsDialog.record.Collect();
	if (!dialog->CreateFromResource(eOptionsDialogResource, nullptr))
	{
		// The record was already collected, so the state is reset along with giving up the dialog.
		dialog->Release();
		OptionsDialog = SOptionsDialogState{};
		return;
	}
	// The dialog asks for no place of its own: it is centred on the screen, in a game as in the editor.
	const CRect centred = CentreDialogRect(dialog->rect.Width(), dialog->rect.Height(), 1);
	dialog->MoveTo(centred.left, centred.top, -1);
	// Set before Run, so that a call made while the dialog runs finds it open.
	OptionsDialog.dialog = dialog;
	// If Run does not answer 1, the state is reset here; a dialog pointer left behind would block
	// later openings.
	if (dialog->Run(&OptionsDialogProc, 0, 1, 0) != 1)
	{
		OptionsDialog = SOptionsDialogState{};
	}
	dialog->Release();
}
