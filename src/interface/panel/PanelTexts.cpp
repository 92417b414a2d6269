// CInterfacePanel: object names, the title and base number, the value lines, the selection list and the order list.

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/ToolTip.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/TextWrap.h"
#include "interface/tabs/InterfaceTab.h"
#include "level/LevelMap.h"
#include "units/Miner.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ParameterDatabase.h"
#include "world/WorldObject.h"

#include <string>

namespace
{
constexpr i32 eLookToolTip = 19;
constexpr i32 eLookItemText = 52;

/** The translation of "translate" + the name of definition @p recordId; empty when it has none. */
void TranslatedDefinitionName(i32 recordId, CCountedString& out)
{
	out = "";
	const char* name = recordId >= 0 ? GetDefinitionName(recordId) : nullptr;
	if (!name || !*name)
	{
		return;
	}
	// A definition named "Tank" is looked up under the key "translateTank".
	const std::string key = std::string("translate") + name;
	out = Translate(key.c_str());
}

/** One formatted line from translation @p key with the integer @p value. */
CCountedString Line(const char* key, i32 value)
{
	CCountedString text;
	(void)FormatDataText(text, Translate(key), {SDataTextArgument(static_cast<i64>(value))});
	return text;
}
} // namespace

// Builds the name in a fixed order: out is emptied first, so a null object gives an empty name; a
// platoon supplies its own name; anything else is named through the translation of its definition.
void GetObjectDisplayName(CWorldObject* object, CCountedString& out)
{
	out = "";
	if (!object)
	{
		return;
	}
	if (CPlatoon* platoon = dynamic_cast<CPlatoon*>(object))
	{
		platoon->GetDisplayName(out);
		return;
	}
	i32 record = object->definitionId;
	if (const CBuilding* building = dynamic_cast<const CBuilding*>(object))
	{
		// A dome under construction names the building it becomes.
		if (building->buildingKind == 26 && building->GetModuleDefinition() >= 0)
		{
			record = building->GetModuleDefinition();
		}
	}
	TranslatedDefinitionName(record, out);
}

void GetUnitPanelValues(CWorldObject* object, SUnitPanelValues& out)
{
	// Resetting first matters because of the early returns: an object that is no map object keeps
	// all defaults, and one that is not active gets only its hit points.
	out = SUnitPanelValues();
	if (!object || !IsOfClass(object, eClassMapObject))
	{
		return;
	}
	const CMapObject* mapObject = static_cast<const CMapObject*>(object);
	out.hitPoints = mapObject->hitPoints;
	if (!IsOfClass(object, eClassActive))
	{
		return;
	}
	CActive* active = static_cast<CActive*>(object);
	// A counter at eMaxElectronics gives 2 and takes precedence over flag bit 8, which gives 1.
	// ShowUnitValues picks its status line from this number.
	out.disabled = active->disabledCounter == CActive::eMaxElectronics ? 2 : (object->flags & 8) ? 1 : 0;
	out.shield = active->hasShield ? active->shield : 0;
	out.maxShield = active->hasShield ? active->maxShield : 0;
	const i32 power = active->GetFirePower();
	// -1 means "no such value" and suppresses the line, so a fire power of 0 is not shown as zero
	// damage.
	out.damage = power > 0 ? power : -1;
	const i32 range = active->GetFireRange();
	// Range depends on damage: with fire power 0 and fire range 6 both end up as -1.
	out.range = out.damage >= 0 && range > 0 ? range : -1;
	out.armour = active->definition ? active->definition->GetWord(CActive::eWordArmour) : 0;
	// Parts that carry rounds report a capacity; a unit without any shows no ammunition line.
	out.ammunition = active->GetMaxAmmo() > 0 ? active->GetAmmo() : -1;
	if (IsOfClass(object, eClassMiner))
	{
		i32 x = 0;
		i32 y = 0;
		i32 level = 0;
		const CMiner* miner = static_cast<const CMiner*>(object);
		if (miner->HasHarvestPoint())
		{
			miner->GetHarvestPoint(x, y, level);
			// Resources lie only in the surface level's cells.
			out.resources = level == 0 && IsGridCell(x, y, level) ? ResourceLayer[CellIndex(x, y)] : 0;
		}
	}
}

// PanelNameMode decides which half of the panel is refreshed: when it is off only the value lines
// are updated and the title stays untouched, when it is on only the name and number are.
void CInterfacePanel::UpdateTitle(CWorldObject* object)
{
	if (!PanelNameMode)
	{
		UpdateUnitValues(object);
		return;
	}
	CCountedString name;
	GetObjectDisplayName(object, name);
	if (DescriptionsAsToolTips())
	{
		if (titleText)
		{
			titleText->SetText("");
		}
		// The tool tip may be twice as wide as the title. Without a title control the width is 0,
		// so, given a font, each word lands on its own line.
		nameText = name;
		(void)WrapTextToWidth(nameText, 2 * (titleText ? titleText->rect.Width() : 0), GetLookTable(eLookToolTip), -1);
		// The old tip goes before a new one is considered, so an object with an empty name, or a
		// panel without a preview, is not left with the previous object's tip.
		if (nameToolTip)
		{
			nameToolTip->Remove();
			nameToolTip->Release();
			nameToolTip = nullptr;
		}
		if (preview && !nameText.IsEmpty())
		{
			CToolTip* tip = new CToolTip;
			if (tip->Create(nameText.Text(), preview->rect, 1, nullptr, nullptr, preview))
			{
				if (!ShowsToolTipsNow())
				{
					(void)tip->Suppress(0);
				}
				// The panel keeps the reference from new here and gives it up at the next title
				// update; a tip that could not be created is released at once instead.
				nameToolTip = tip;
			}
			else
			{
				tip->Release();
			}
		}
	}
	else if (titleText)
	{
		(void)WrapTextToWidth(name, titleText->rect.Width(), GetLookTable(eLookItemText), -1);
		titleText->SetTextString(name);
	}
	// Stays empty unless the object is a building, own is set and its typeNumber is not -1. The
	// empty text is still written below, which wipes the number of the object shown before.
	CCountedString number;
	const CBuilding* building = dynamic_cast<const CBuilding*>(object);
	if (building && own)
	{
		if (building->typeNumber != -1)
		{
			(void)FormatDataText(number, "%d", {SDataTextArgument(static_cast<i64>(building->typeNumber))});
		}
	}
	if (baseNumber)
	{
		baseNumber->SetTextString(number);
	}
}

// Redraws the value lines only when something changed, by comparing with valueCache. A platoon
// uses entries 0 to 3, a single object entries 0 to 8 with own in entry 9. A null object leaves
// both lines and cache as they are.
void CInterfacePanel::UpdateUnitValues(CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	if (CPlatoon* platoon = dynamic_cast<CPlatoon*>(object))
	{
		i32 hp = 0;
		i32 maxHp = 0;
		i32 count = 0;
		i32 damage = -1;
		platoon->GetMemberTotals(hp, maxHp, count, damage);
		const i32 values[4] = {count, hp, maxHp, damage};
		if (std::equal(values, values + 4, valueCache))
		{
			return;
		}
		std::copy(values, values + 4, valueCache);
		ShowPlatoonTotals(count, hp, maxHp, damage);
		return;
	}
	SUnitPanelValues values;
	GetUnitPanelValues(object, values);
	const i32 words[9] = {values.disabled, values.hitPoints, values.shield,     values.maxShield, values.armour,
						  values.damage,   values.range,     values.ammunition, values.resources};
	// own takes part in the comparison because it decides which lines ShowUnitValues adds, even
	// when every value is the same.
	if (std::equal(words, words + 9, valueCache) && valueCache[9] == own)
	{
		return;
	}
	std::copy(words, words + 9, valueCache);
	valueCache[9] = own;
	ShowUnitValues(values, own);
}

// Packs the lines that apply from the top without gaps, n being the next free one. An object that
// is not own gets at most three: status, hit points and shield.
void CInterfacePanel::ShowUnitValues(const SUnitPanelValues& values, i32 isOwn)
{
	CCountedString lines[6];
	i32 n = 0;
	if (values.disabled == 2)
	{
		lines[n++] = Translate("translateInterfaceUnitComplitelyDisabled");
	}
	else if (values.disabled == 1)
	{
		lines[n++] = Translate("translateInterfaceUnitDisabled");
	}
	lines[n++] = Line("translateUnitsHPFormat", values.hitPoints);
	// A disabled unit with all of damage, range and ammunition leaves out its shield, to stay within six lines.
	if (values.maxShield > 0 &&
		(values.disabled == 0 || values.damage == -1 || values.range == -1 || values.ammunition == -1))
	{
		lines[n++] = Line("translateUnitsShieldFormat", values.shield);
	}
	if (isOwn)
	{
		lines[n++] = Line("translateUnitsArmourFormat", values.armour);
		// From here on each line needs a free slot, so order is priority. A disabled unit with
		// shield, damage and ammunition but no range fills all six with status, hit points,
		// shield, armour, damage and ammunition; a resources value is then dropped.
		if (values.damage != -1 && n < 6)
		{
			lines[n++] = Line("translateUnitsDamageFormat", values.damage);
		}
		if (values.ammunition != -1 && n < 6)
		{
			lines[n++] = Line("translateUnitsAmmoFormat", values.ammunition);
		}
		if (values.range != -1 && n < 6)
		{
			lines[n++] = Line("translateUnitsRangeFormat", values.range);
		}
		if (values.resources != -1 && n < 6)
		{
			// Rounds up to whole eighths before multiplying: 0 gives 0, 1 to 8 give 250, and 9
			// gives 16 / 8 * 250 = 500. Multiplying first would lose these steps.
			lines[n++] = Line("translateUnitsResourcesFormat", (values.resources + 7) / 8 * 250);
		}
	}
	// All six controls are written, so the unused ones receive empty text and lose what the
	// previous object left there.
	for (i32 i = 0; i < 6; ++i)
	{
		if (valueLines[i])
		{
			valueLines[i]->SetTextString(lines[i]);
		}
	}
}

// maxHitPoints is not drawn, though UpdateUnitValues caches it, so a change of it alone still
// leads here.
void CInterfacePanel::ShowPlatoonTotals(i32 count, i32 hitPoints, i32 maxHitPoints, i32 damage)
{
	(void)maxHitPoints;
	CCountedString lines[6];
	lines[0] = Line("translateUnitsCountFormat", count);
	lines[1] = Line("translateUnitsTotalHPFormat", hitPoints);
	if (damage != -1)
	{
		lines[2] = Line("translateUnitsTotalDamageFormat", damage);
	}
	for (i32 i = 0; i < 6; ++i)
	{
		if (valueLines[i])
		{
			valueLines[i]->SetTextString(lines[i]);
		}
	}
}

void CInterfacePanel::ShowSelectionInfo()
{
	if (selectionList)
	{
		selectionList->ResetContent();
	}
	CLazyList* list = GameController ? *GameController->GetSelection() : nullptr;
	i32 index = 0;
	bool first = true;
	for (CWorldObject* object = list ? NextLiveObject(list, index) : nullptr; object;
		 ++index, object = NextLiveObject(list, index))
	{
		// The first live object becomes the shown one. This has to happen before UpdateOrderList,
		// which asks GetPanelShownObject whose orders to list. An empty selection does not change
		// the shown object here.
		if (first)
		{
			SetPanelShownObject(object);
			first = false;
		}
		CCountedString name;
		GetObjectDisplayName(object, name);
		if (selectionList)
		{
			(void)selectionList->InsertItem(selectionList->Count(), name.Text(), 0);
		}
	}
	if (commandListOption)
	{
		UpdateOrderList();
	}
	if (own)
	{
		UpdateCommandArea();
	}
}

void CInterfacePanel::UpdateOrderList()
{
	if (orderList)
	{
		orderList->ResetContent();
	}
	CWorldObject* shown = GetPanelShownObject();
	if (!shown || !IsOfClass(shown, eClassActive))
	{
		// -1 in all three marks that there is no order queue to show, as opposed to a count of 0
		// for an active object without orders.
		orderCount = orderCurrent = orderRepeat = -1;
		return;
	}
	CActive* unit = static_cast<CActive*>(shown);
	// The queue state is recorded before the list control is checked, so it is up to date even
	// without one.
	orderCount = unit->commandQueue.count;
	orderCurrent = unit->queuePosition;
	orderRepeat = (unit->queueFlags & 8) ? 1 : 0;
	if (!orderList)
	{
		return;
	}
	for (i32 i = 0; i < orderCount; ++i)
	{
		CCountedString text;
		// An order that yields empty text still gets its row. Row i therefore stays order i, which
		// the selection by orderCurrent below relies on.
		FormatOrderText(unit, i, text);
		(void)orderList->InsertItem(orderList->Count(), text.Text(), 0);
	}
	// The repeat row comes after the last order, so it shifts no order's row.
	if (orderCount > 0 && orderRepeat)
	{
		(void)orderList->InsertItem(orderList->Count(), Translate("translateInterfaceOrderListRepeat"), 0);
	}
	if (orderCurrent >= 0)
	{
		(void)orderList->SetCurSel(orderCurrent);
	}
}

void CInterfacePanel::FormatOrderText(CWorldObject* unit, i32 order, CCountedString& out)
{
	out = "";
	if (!unit || !IsOfClass(unit, eClassActive))
	{
		return;
	}
	const CActive* active = static_cast<const CActive*>(unit);
	if (order < 0 || order >= active->commandQueue.count || !active->commandQueue.items[order])
	{
		return;
	}
	const CCommand& command = *active->commandQueue.items[order];
	// Origin of the owner's map, subtracted from the coordinates shown: cell 40 with x0 = 8 reads
	// 32. Without an owner or map it stays 0 and absolute cells are shown.
	i32 x0 = 0;
	i32 y0 = 0;
	if (const CLevelPlayer* owner = active->owner)
	{
		if (const CLevelMap* map = owner->GetLevelMap())
		{
			x0 = map->x0;
			y0 = map->y0;
		}
	}
	// The command's name: the caption of the controller's button of that kind.
	CCountedString name = Translate("translateCommandDefault");
	if (GameController)
	{
		CCommandList& buttons = *GameController->GetCommandButtons();
		const i32 at = buttons.FindKind(command.kind);
		if (at >= 0)
		{
			// text2 is used only when text is empty and text2 is not; if both are empty the name
			// is empty too, not the default.
			name = !buttons[at].text2.IsEmpty() && buttons[at].text.IsEmpty() ? buttons[at].text2 : buttons[at].text;
		}
	}
	// A kind without an entry in the kind table shows the default caption, even if a button
	// supplied a name above.
	const CCommandKindInfo* info = GetCommandKindInfo(command.kind);
	if (!info)
	{
		out = Translate("translateCommandDefault");
		return;
	}
	const i64 x = static_cast<i64>(command.cellX) - x0;
	const i64 y = static_cast<i64>(command.cellY) - y0;
	// The signature tells which of the command's arguments are meaningful, and so which format
	// applies; kinds not listed show their name alone.
	switch (info->argumentSignature)
	{
	case 3:
		// An active target is named by its definition. Another target is given by its place:
		// position.x 2560 >> 8 is cell 10, and with x0 = 8 it reads 2.
		if (command.target && IsOfClass(command.target, eClassActive))
		{
			CCountedString target;
			TranslatedDefinitionName(command.target->definitionId, target);
			(void)FormatDataText(out, Translate("translateCommandFormatObject"),
								 {SDataTextArgument(name.Text()), SDataTextArgument(target.Text())});
		}
		else if (command.target)
		{
			(void)FormatDataText(out, Translate("translateCommandFormatPoint"),
								 {SDataTextArgument(name.Text()),
								  SDataTextArgument(static_cast<i64>(command.target->position.x >> 8) - x0),
								  SDataTextArgument(static_cast<i64>(command.target->position.y >> 8) - y0)});
		}
		else
		{
			out = name;
		}
		break;
	case 4:
		(void)FormatDataText(out, Translate("translateCommandFormatPoint"),
							 {SDataTextArgument(name.Text()), SDataTextArgument(x), SDataTextArgument(y)});
		break;
	case 5:
		// Without a named definition the order falls back to the plain point format, so no blank
		// object name appears in the text.
		if (command.definitionId1 >= 0 && GetDefinitionName(command.definitionId1))
		{
			CCountedString what;
			TranslatedDefinitionName(command.definitionId1, what);
			(void)FormatDataText(out, Translate("translateCommandFormatObjectAtPoint"),
								 {SDataTextArgument(name.Text()), SDataTextArgument(what.Text()), SDataTextArgument(x),
								  SDataTextArgument(y)});
		}
		else
		{
			(void)FormatDataText(out, Translate("translateCommandFormatPoint"),
								 {SDataTextArgument(name.Text()), SDataTextArgument(x), SDataTextArgument(y)});
		}
		break;
	case 6:
		(void)FormatDataText(out, Translate("translateCommandFormatTwoPoints"),
							 {SDataTextArgument(name.Text()), SDataTextArgument(x), SDataTextArgument(y),
							  SDataTextArgument(static_cast<i64>(command.cell2X) - x0),
							  SDataTextArgument(static_cast<i64>(command.cell2Y) - y0)});
		break;
	default:
		out = name;
		break;
	}
}
