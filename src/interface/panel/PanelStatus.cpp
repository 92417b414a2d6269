// CInterfacePanel: the status text of an own building or transporter. The figures are compared with the ones shown
// last and the text is rebuilt only when one changed.

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/Control.h"
#include "interface/panel/InterfacePanel.h"
#include "units/Transporter.h"
#include "world/ClassIds.h"

#include <algorithm>
#include <string>

namespace
{
/** A value no building reports: the cache is filled with it so that the next build always draws. */
constexpr i32 eStale = static_cast<i32>(0x80000001);

/** Appends one line from the Long or Short form of @p stem with @p arguments. */
void AppendLine(CCountedString& text, const char* stem, bool wide, std::initializer_list<SDataTextArgument> arguments)
{
	// The stem "translateBuildingPowerOn" becomes "translateBuildingPowerOnLong" when wide is set
	// and "translateBuildingPowerOnShort" otherwise, so a stem used here needs both keys in the
	// table.
	const std::string key = std::string(stem) + (wide ? "Long" : "Short");
	CCountedString line;
	(void)FormatDataText(line, Translate(key.c_str()), arguments);
	text += line;
	// Each line closes with its own break; PlaceStatusText takes off the last one.
	text += '\n';
}

void AppendLine(CCountedString& text, const char* stem, bool wide)
{
	AppendLine(text, stem, wide, {});
}

void AppendLine(CCountedString& text, const char* stem, bool wide, i32 value)
{
	AppendLine(text, stem, wide, {SDataTextArgument(static_cast<i64>(value))});
}

/** Stores @p value in @p slot; true when it differed. */
bool Store(i32& slot, i32 value)
{
	// Callers combine the results with |=, which does not short-circuit. With || the first change
	// would stop the later slots from being stored, and the text would be built from old figures.
	const bool changed = slot != value;
	slot = value;
	return changed;
}
} // namespace

void CInterfacePanel::InvalidateStatusCache()
{
	// The slots are shared between building kinds: lastValue0 is power for kind 1 and stock for
	// kind 11. Without a reset, a newly shown building whose figures happen to equal the stored
	// ones would keep the previous building's text. The wide setting is not among the slots
	// either, so a change of width alone does not cause a rebuild.
	for (i32* slot :
		 {&lastPowerOn, &lastFlag, &lastReady, &lastValue0, &lastValue1, &lastValue2, &lastSupply, &lastNeeded})
	{
		*slot = eStale;
	}
}

void CInterfacePanel::PlaceStatusText()
{
	if (CControl* old = GetControl(eIdPanelStatus))
	{
		// The new control takes the same id, so the old one has to go first.
		old->RemoveFromDialog();
	}
	// The length test comes first, because on an empty text the index would be -1. Just one break
	// is removed: "A\nB\n" becomes "A\nB".
	if (statusText.Length() > 0 && statusText[statusText.Length() - 1] == '\n')
	{
		statusText.SetLength(statusText.Length() - 1);
	}
	CLookTable* look = GetLookTable(2);
	const CFont* font = LookTableFont(look);
	// Without a font the text measures 0 by 0, which still gives a valid, empty rectangle.
	const CTextSize size = font ? MeasureText(statusText.Text(), 0, *font, 0, nullptr) : CTextSize{0, 0};
	// The cast drops the fraction: a scale of 1.5 gives 3 pixels, and 1.25 gives 2.
	const i32 inset = static_cast<i32>(GuiScaleX * 2.0f);
	// The area was laid out where the window stood then; the window may have slid in since (the frame moved along).
	CRect area = statusArea;
	if (buildingFrame)
	{
		// If the frame was at 800 when the area was laid out and is now at 700, dx is -100 and an
		// area from 810 to 990 becomes 710 to 890. Only the local copy is moved, so repeated calls
		// do not add up the shift.
		const i32 dx = buildingFrame->rect.left - statusAnchor.left;
		const i32 dy = buildingFrame->rect.top - statusAnchor.top;
		area = {area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
	}
	CRect at = {area.left + inset, area.top + inset, area.left + inset + size.width, area.top + inset + size.height};
	// Text too wide for the area gets the whole area without the inset. For an area from 0 to 180
	// with inset 2, a width of 190 would end at 192, so the control spans 0 to 180 instead.
	if (at.right > area.right)
	{
		at = area;
	}
	at.bottom = std::min(at.bottom, area.bottom);
	CStatic* text = new CStatic;
	(void)text->Create(this, at, 0x90000000, eIdPanelStatus, statusText.Text(), look, ControlPixelLayout);
	// Gives up the reference from new; the pointer is not to be used after this.
	text->Release();
}

void CInterfacePanel::BuildTransporterStatusText()
{
	CWorldObject* shown = GetPanelShownObject();
	CTransporter* transporter = dynamic_cast<CTransporter*>(shown);
	// The cast also gives null when nothing is shown. Leaving here keeps both the cache and the
	// text untouched.
	if (!transporter)
	{
		return;
	}
	const i32 state = transporter->mode;
	// Modes 3 and 5 share the waiting line, 4 is unloading, and the rest become 2, which prints no
	// state line. Since the phase is stored and not the mode, going from 3 to 5 does not rebuild
	// the text.
	const i32 phase = state == 3 || state == 5 ? 1 : state == 4 ? 0 : 2;
	bool changed = Store(lastFlag, phase);
	changed |= Store(lastValue0, transporter->UnitsAboard());
	changed |= Store(lastValue1, transporter->Capacity());
	changed |= Store(lastValue2, transporter->moneyAboard);
	if (!changed)
	{
		return;
	}
	const bool isWide = wide != 0;
	statusText = "";
	if (phase == 0)
	{
		AppendLine(statusText, "translateTransporterUnloading", isWide);
	}
	else if (phase == 1)
	{
		AppendLine(statusText, "translateTransporterWaiting", isWide);
	}
	// The figures are taken from the slots just stored, so the text and the cache agree.
	AppendLine(statusText, "translateTransporterCountUnits", isWide,
			   {SDataTextArgument(static_cast<i64>(lastValue0)), SDataTextArgument(static_cast<i64>(lastValue1))});
	AppendLine(statusText, "translateTransporterMoneyInside", isWide, lastValue2);
	PlaceStatusText();
}

void CInterfacePanel::BuildBuildingStatusText()
{
	// The work is done in two switches over the kind: the first stores the figures in the shared
	// slots, the second turns the same slots into lines. A slot's meaning depends on the kind, so
	// a change to one kind's figures has to be made in both.
	CWorldObject* shown = GetPanelShownObject();
	CBuilding* building = dynamic_cast<CBuilding*>(shown);
	if (!building)
	{
		return;
	}
	const i32 kind = building->buildingKind;
	if (kind == 35)
	{
		return;
	}
	// Bit 8 of the flags stops the output figure even while the building is working; the plants
	// and generators below then report 0.
	const bool running = building->working && !(building->flags & 8);
	const i32 consumption = building->Word(CBuilding::eWordPowerDemand, 0);
	bool changed = false;
	if (kind != 1 && kind != 2 && kind != 22 && kind != 23)
	{
		// The slot is stored even when the power line does not matter, but a switch of power
		// counts as a change only if the building consumes power.
		const bool powerChanged = Store(lastPowerOn, building->working ? 1 : 0);
		changed |= powerChanged && consumption != 0 && kind != 26 && kind != 34;
	}
	const i32 maximum = building->Word(CBuilding::eWordMaxModules, 0);
	switch (kind)
	{
	case 1:
	case 2:
		changed |= Store(lastValue0, running ? building->powerOutput : 0);
		// The second switch repeats this condition, so the two module slots are read only when
		// they were stored here.
		if (maximum > 0)
		{
			changed |= Store(lastValue1, building->GetConnectedCount());
			changed |= Store(lastValue2, maximum);
		}
		changed |= Store(lastSupply, building->GetPowerSupply());
		changed |= Store(lastNeeded, building->GetPowerDemandWithWaiting());
		break;
	case 22:
	case 23:
		// A generator without a parent reports 0, whatever its own output is.
		changed |= Store(lastValue0, running && building->powerParent.Get() ? building->powerOutput : 0);
		break;
	case 4:
	{
		// The charge is kept as a whole percentage: 450 of 600 gives 45000 / 600 = 75, and 599 of
		// 600 is cut to 99. Multiplying in 64 bits keeps a large charge times 100 from
		// overflowing.
		const i32 capacity = building->chargeCapacity;
		changed |= Store(lastFlag, building->workState == 39 ? 1 : 0);
		// An accumulator without capacity holds nothing: 0 % rather than a division by zero.
		changed |= Store(
			lastValue0, capacity > 0 ? static_cast<i32>(static_cast<i64>(building->storedCharge) * 100 / capacity) : 0);
		break;
	}
	case 6:
	case 7:
	case 32:
	{
		// Without an owner or player the flag becomes 0, which leaves out the limit line below.
		const CPlayer* player = building->owner ? building->owner->player : nullptr;
		changed |= Store(lastFlag, player ? player->IsMilitaryUnitsLimitEnabled() : 0);
		changed |= Store(lastValue0, player ? player->GetMilitaryUnitsLeft() : 0);
		break;
	}
	case 8:
	{
		i32 total = 0;
		i32 idle = 0;
		building->CountSuppliers(total, idle);
		changed |= Store(lastValue0, total);
		changed |= Store(lastValue1, static_cast<i32>(building->supplyRequests.size()));
		break;
	}
	case 9:
	case 30:
	case 31:
		changed |= Store(lastValue0, building->GetResourcesAroundInMoney());
		// Kind 31 shares the mine figures and adds its stock in the second slot.
		if (kind == 31)
		{
			changed |= Store(lastValue1, building->stock);
		}
		break;
	case 10:
		// The loads (or containers) waiting to be refined.
		changed |= Store(lastValue0, building->refineBatches);
		break;
	case 11:
		changed |= Store(lastValue0, building->stock);
		break;
	case 13:
		changed |= Store(lastValue0, building->GetHeadquartersMode());
		break;
	case 14:
	case 15:
		changed |= Store(lastValue0, building->GetConnectedCount());
		changed |= Store(lastValue1, maximum);
		break;
	case 20:
	case 21:
		// Silos and linked plasma guns are modules of their control centre.
		changed |= Store(lastFlag, building->parentBuilding.Get() ? 1 : 0);
		changed |= Store(lastReady, building->GetWorkState() == 10 ? 1 : 0);
		if (kind == 21)
		{
			changed |= Store(lastValue0, building->GetSecondsUntilReady());
		}
		break;
	case 26:
		// The dome shows what is still to pay of its building's price.
		changed |= Store(lastValue0, building->amountTotal - building->amountPaid);
		break;
	case 16:
	{
		const CBuilding* destination = building->GetLinkedBuilding();
		// The shift by 8 divides by 256, so a position of 5120 is stored as 20. Without a
		// destination both coordinates are 0.
		changed |= Store(lastFlag, destination ? 1 : 0);
		changed |= Store(lastValue0, destination ? destination->position.x >> 8 : 0);
		changed |= Store(lastValue1, destination ? destination->position.y >> 8 : 0);
		break;
	}
	case 17:
		changed |= Store(lastFlag, building->IsReadyToFire() ? 1 : 0);
		changed |= Store(lastValue0, building->GetSecondsUntilReady());
		break;
	case 24:
		// The work state is stored as it is, because the text tells 36 and 37 apart from the rest.
		// The percentage is read only in state 36; in other states the slot keeps an old value
		// that is not printed.
		changed |= Store(lastFlag, building->workState);
		if (building->workState == 36)
		{
			changed |= Store(lastValue0, building->GetWeatherChargePercent());
		}
		break;
	case 28:
		changed |= Store(lastValue0, building->stock);
		changed |= Store(lastValue1, building->GetLaunchPriceLeft());
		changed |=
			Store(lastValue2,
				  building->owner && building->owner->player ? building->owner->player->GetMoneySentToOrbit() : 0);
		break;
	case 29:
		changed |= Store(lastFlag, building->IsTransporterComing() ? 1 : 0);
		// The flag was stored just above, so it is current. While no transporter is coming, the
		// seconds are not asked for and cannot cause a rebuild.
		if (lastFlag)
		{
			changed |= Store(lastValue0, building->GetTransporterSeconds());
		}
		break;
	default:
		break;
	}
	if (!changed)
	{
		return;
	}
	const bool isWide = wide != 0;
	// AppendLine only adds to the text, so the old lines must be cleared first.
	statusText = "";
	if (kind != 1 && kind != 2 && kind != 22 && kind != 23 && consumption != 0 && kind != 34)
	{
		AppendLine(statusText, lastPowerOn ? "translateBuildingPowerOn" : "translateBuildingPowerOff", isWide);
	}
	switch (kind)
	{
	case 1:
	case 2:
		AppendLine(statusText, "translateBuildingPowerPlantPower", isWide, lastValue0);
		if (maximum > 0)
		{
			AppendLine(
				statusText, kind == 1 ? "translateBuildingPowerPlantGenerator" : "translateBuildingSolarBattery",
				isWide,
				{SDataTextArgument(static_cast<i64>(lastValue1)), SDataTextArgument(static_cast<i64>(lastValue2))});
		}
		// A line without a figure of its own, printed ahead of the available and needed power.
		AppendLine(statusText, "translateBuildingPowerPlantPowerSum", isWide);
		AppendLine(statusText, "translateBuildingPowerPlantAvailable", isWide, lastSupply);
		AppendLine(statusText, "translateBuildingPowerPlantNeeded", isWide, lastNeeded);
		break;
	case 22:
	case 23:
		AppendLine(statusText, "translateBuildingGeneratorPower", isWide, lastValue0);
		break;
	case 4:
		// Without power only the energy line is printed, not a direction of charge.
		if (lastPowerOn)
		{
			AppendLine(statusText,
					   lastFlag ? "translateBuildingAccumulatorCharging" : "translateBuildingAccumulatorDischarging",
					   isWide);
		}
		AppendLine(statusText, "translateBuildingAccumulatorEnergy", isWide, lastValue0);
		break;
	case 6:
	case 7:
	case 32:
		if (lastFlag)
		{
			AppendLine(statusText, "translateBuildingUnitsLimitLeft", isWide, lastValue0);
		}
		break;
	case 8:
		AppendLine(statusText, "translateBuildingSupplyCentersSuppliers", isWide, lastValue0);
		if (lastValue1 != 0)
		{
			AppendLine(statusText, "translateBuildingSupplyCentersRequests", isWide, lastValue1);
		}
		break;
	case 9:
	case 30:
	case 31:
		// Anything below 1 counts as exploited, so a zero or negative amount is not printed as a
		// number.
		if (lastValue0 >= 1)
		{
			AppendLine(statusText, "translateBuildingMineMoneyLeft", isWide, lastValue0);
		}
		else
		{
			AppendLine(statusText, "translateBuildingMineExploited", isWide);
		}
		if (kind == 31)
		{
			AppendLine(statusText, "translateBuildingTransportBaseResources", isWide, lastValue1);
		}
		break;
	case 10:
		// The choice of wording is asked of the building at rebuild time; only the number is held
		// in the cache.
		AppendLine(statusText,
				   building->TakesContainerTransporters() ? "translateBuildingRafineryContainers"
														  : "translateBuildingRafineryResources",
				   isWide, lastValue0);
		break;
	case 11:
		AppendLine(statusText, "translateBuildingTransportBaseResources", isWide, lastValue0);
		break;
	case 13:
	{
		// Single keys: the headquarters lines have no long and short forms.
		const char* key = lastValue0 == 1   ? "translateHeadquatersStatusResearches"
						  : lastValue0 == 2 ? "translateHeadquatersStatusConstructions"
						  : lastValue0 == 4 ? "translateHeadquatersStatusCannons"
						  : lastValue0 == 8 ? "translateHeadquatersStatusDefence"
											: "translateHeadquatersStatusNothing";
		// The mode is compared with whole values, not tested bit by bit, so 0 or a combination
		// such as 3 ends at the "Nothing" key. This path bypasses AppendLine, so the line break is
		// added by hand.
		statusText += Translate(key);
		statusText += '\n';
		break;
	}
	case 14:
	case 15:
		AppendLine(statusText, kind == 14 ? "translateBuildingBalisticControl" : "translateBuildingPlasmaControl",
				   isWide,
				   {SDataTextArgument(static_cast<i64>(lastValue0)), SDataTextArgument(static_cast<i64>(lastValue1))});
		break;
	case 20:
		// A silo without a parent building gets no line of its own.
		if (lastFlag)
		{
			AppendLine(statusText, lastReady ? "translateBuildingSilosReady" : "translateBuildingSilosEmpty", isWide);
		}
		break;
	case 21:
		// Both lines need the parent link; the seconds are printed only while the gun is not
		// ready.
		if (lastFlag && lastReady)
		{
			AppendLine(statusText, "translateBuildingPlasmaReady", isWide);
		}
		else if (lastFlag)
		{
			AppendLine(statusText, "translateBuildingPlasmaCharging", isWide, lastValue0);
		}
		break;
	case 26:
		AppendLine(statusText, "translateBuildingCopulaMoney", isWide, lastValue0);
		break;
	case 16:
		if (lastFlag)
		{
			AppendLine(statusText, "translateBuildingTeleportConnected", isWide);
		}
		else
		{
			AppendLine(statusText, "translateBuildingTeleportNotConnected", isWide, lastValue0);
		}
		break;
	case 17:
		if (lastFlag)
		{
			AppendLine(statusText, "translateBuildingPlasmaReady", isWide);
		}
		else
		{
			AppendLine(statusText, "translateBuildingPlasmaCharging", isWide, lastValue0);
		}
		break;
	case 24:
		// States other than 36 and 37 add no line here.
		if (lastFlag == 36)
		{
			AppendLine(statusText, "translateBuildingWetherControlCharging", isWide, lastValue0);
		}
		else if (lastFlag == 37)
		{
			AppendLine(statusText, "translateBuildingWetherControlReady", isWide);
		}
		break;
	case 28:
		AppendLine(statusText, "translateBuildingTransportBaseResources", isWide, lastValue0);
		AppendLine(statusText, "translateBuildingSpaceStationNeeded", isWide, lastValue1);
		// The amount sent from missions is left out when it is 0.
		if (lastValue2 > 0)
		{
			AppendLine(statusText, "translateBuildingSpaceStationFromMissions", isWide, lastValue2);
		}
		break;
	case 29:
		if (lastFlag)
		{
			const i32 t = lastValue0;
			CCountedString label =
				Translate(isWide ? "translateBuildingLandingTimeLong" : "translateBuildingLandingTimeShort");
			CCountedString time;
			// 45 gives seconds only, 120 gives 2 minutes, and 125 gives 2 minutes and 5 seconds.
			// Zero falls in the first branch and reads as 0 seconds.
			if (t < 60)
			{
				(void)FormatDataText(time, Translate("translateBuildingLandingTimeSec"),
									 {SDataTextArgument(static_cast<i64>(t))});
			}
			else if (t % 60 == 0)
			{
				(void)FormatDataText(time, Translate("translateBuildingLandingTimeMin"),
									 {SDataTextArgument(static_cast<i64>(t / 60))});
			}
			else
			{
				(void)FormatDataText(
					time, Translate("translateBuildingLandingTimeMinSec"),
					{SDataTextArgument(static_cast<i64>(t / 60)), SDataTextArgument(static_cast<i64>(t % 60))});
			}
			// The label and the time are joined on one line, and only then is the break added.
			statusText += label;
			statusText += time;
			statusText += '\n';
		}
		break;
	default:
		break;
	}
	// Reached even when no line was added: the empty text then replaces the old control, so
	// outdated lines disappear.
	PlaceStatusText();
}
