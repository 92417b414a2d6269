// The command buttons a building offers on the panel: which commands its kind and state show, with their labels,
// descriptions and pictures.
#include "base/GameTick.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/CommandList.h"

namespace
{
/** Buttons that run an action of the game controller rather than a building command. */
enum : i32
{
	// These numbers go to AddPanelButton in the same argument as the CBuilding command values, so
	// a number used by both sets could not be told apart in the list.
	eActionConstruction = 138,
	eActionResearch = 139,
	eActionChangeWeapon = 140,
	eActionGiveMoney = 143,
	eActionShowDestination = 144,
	eActionShowTeleportDestination = 145,
};

/** The translated progress format of a running autodestruction, translated once for the program's life. */
const CCountedString& AutodestructionProgressFormat()
{
	// The static keeps the text between calls. An empty result is not remembered, so the next call
	// asks the translation callback again.
	static CCountedString format;
	if (format.IsEmpty())
	{
		(void)GetTranslationCallback()(format, "translateBuildingAutodestructionProgress");
	}
	return format;
}

bool IsFactoryKind(i32 kind)
{
	// A kind listed here gets both the production mode button and the destination pair.
	return kind == 5 || kind == 6 || kind == 7 || kind == 32;
}

// Shared by the factories and kinds 16, 25 and 29; kind 8 uses the same two commands with labels
// of its own.
void AddDestinationButtons(CCommandList& list)
{
	AddPanelButton(list, CBuilding::eCommandDestination, "translateCommandSetDestination");
	AddPanelButton(list, eActionShowDestination, "translateCommandShowDestination");
}
} // namespace

// Appends the common buttons first and those of the kind last, so the order of the calls is the
// order of the list. Labels and conditions come from the state at the moment of the call, so a
// list filled earlier goes stale when that state changes. The kind read is buildingKind: a
// building made inactive as kind 33 loses the buttons of its former kind but can keep light and
// weapon ones.
void CBuilding::FillCommandPanel(CCommandList& list)
{
	const i32 kind = buildingKind;
	// These two kinds offer nothing, not even autodestruction.
	if (kind == 34 || kind == 35)
	{
		return;
	}
	// A running countdown keeps the same command but shows the time left as its label and the
	// cancel text as its description.
	if (destructionFlags & eAutodestruction)
	{
		CCommandButton button;
		// Whole seconds are shown and the remainder is dropped: 59 ticks at a rate of 20 give 2. A
		// rate of 0 gives 0 instead of a division by zero.
		const u32 rate = GetTickRate();
		CCountedString label;
		(void)FormatOneInteger(label, AutodestructionProgressFormat().Text(),
							   rate ? static_cast<i64>(destructionTicks / rate) : 0);
		// The progress text is the label itself: add it through the common path with the text put in afterwards.
		AddPanelButton(list, eCommandAutodestruction, "", 0, "translateCommandAutodestructionCancelDescription");
		// The button is found again by its command because its index is not returned here. The
		// text is filled in only when the entry exists and is still empty.
		const i32 at = list.FindKind(eCommandAutodestruction);
		if (at >= 0 && list[at].text.IsEmpty())
		{
			list[at].text = label;
		}
	}
	else
	{
		AddPanelButton(list, eCommandAutodestruction, "translateCommandAutodestruction");
	}
	if (kind != 29)
	{
		AddPanelButton(list, eCommandPower, switchedOn ? "translateCommandPowerOn" : "translateCommandPowerOff");
	}
	// Kind 26 stops here, with autodestruction and the power switch as its only buttons.
	if (kind == 26)
	{
		return;
	}
	// 0 is automatic and 2 is off; every other value counts as on.
	AddPanelButton(list, eCommandLight,
				   lightMode == 0   ? "translateCommandLightAuto"
				   : lightMode == 2 ? "translateCommandLightOff"
									: "translateCommandLightOn");
	if (HasUsableWeapon())
	{
		AddPanelButton(list, eCommandAttack, "translateCommandAttack");
	}
	// The same slot test as in HasWeaponSlots. An id of 0 is an empty slot, and an id with bit 30
	// set does not count; -1 has all bits set, so it needs no test of its own here.
	bool weaponSlots = false;
	for (i32 slot = 0; slot < 4; ++slot)
	{
		const i32 id = Word(eWordFirstPartDefinition + 2 * slot, 0);
		weaponSlots = weaponSlots || (id != 0 && !(static_cast<u32>(id) & 0x40000000u));
	}
	if (weaponSlots || IsShieldUpgradeAvailable() || hasShield)
	{
		AddPanelButton(list, eActionChangeWeapon, "translateCommandChangeWeapon");
	}
	if (ArePartUpgradesAvailable())
	{
		AddPanelButton(list, eCommandUpgradeWeapons, "translateCommandUpgradeAllWeapons");
	}
	// SendSupplyRequest checks the same condition, so the button does not appear for a building
	// whose request would be refused for lack of a weapon part.
	if (HasWeaponPart())
	{
		AddPanelButton(list, eCommandSupplyRequest, "translateCommandSendSupplyRequest");
	}
	if (kind == 12)
	{
		AddPanelButton(list, eActionConstruction, "translateCommandConstruction");
		AddPanelButton(list, eActionResearch, "translateCommandResearch");
	}
	if (IsFactoryKind(kind))
	{
		AddPanelButton(list, eCommandProductionMode,
					   productionMode == 1 ? "translateCommandProductionContinuous"
										   : "translateCommandProductionNormal");
		AddDestinationButtons(list);
	}
	// Kinds 14 and 15 need at least one connected module, kinds 20 and 21 a parent building. The
	// label is that of the ordinary attack, but the command is another one.
	if (((kind == 14 || kind == 15) && GetConnectedCount() > 0) || ((kind == 20 || kind == 21) && parentBuilding))
	{
		AddPanelButton(list, eCommandFireAtCell, "translateCommandAttack");
	}
	// A module definition of -1 means there is none to build. The button also goes away once the
	// connections are full.
	if ((kind == 1 || kind == 2 || kind == 14 || kind == 15) && GetModuleDefinition() != -1 && !IsConnectionFull() &&
		CanAddModule())
	{
		AddPanelButton(list, eCommandBuildModule,
					   kind == 1    ? "translateCommandAddGenerator"
					   : kind == 2  ? "translateCommandAddSolarBattery"
					   : kind == 14 ? "translateCommandAddSilos"
									: "translateCommandAddPlasmaCannon");
	}
	switch (kind)
	{
	case 16:
		AddPanelButton(list, eCommandTeleportDestination, "translateCommandSetTeleportDestination");
		if (linkedBuilding)
		{
			AddPanelButton(list, eActionShowTeleportDestination, "translateCommandShowTeleportDestination");
		}
		AddDestinationButtons(list);
		break;
	case 25:
		AddDestinationButtons(list);
		break;
	case 8:
		AddPanelButton(list, eCommandDestination, "translateCommandSetSuppliersLandingZone");
		AddPanelButton(list, eActionShowDestination, "translateCommandShowSuppliersLandingZone");
		// Mode 1 is average and 2 is quick; any other value reads as slow.
		AddPanelButton(list, eCommandSupplyMode,
					   supplyMode == 1   ? "translateCommandSetSuppliersResponseAverage"
					   : supplyMode == 2 ? "translateCommandSetSuppliersResponseQuick"
										 : "translateCommandSetSuppliersResponseSlow");
		break;
	case 29:
	{
		// This local hides the member of the same name within the case, and it may be null.
		CLevelPlayer* owner = GetLevelPlayer();
		if (owner && owner->CountTransportCenters() > 1)
		{
			AddPanelButton(list, eCommandTransportCentre,
						   listValue ? "translateCommandTransportCenterActive"
									 : "translateCommandTransportCenterInactive");
		}
		// An inactive centre, whose listValue is 0, cannot call the transporter even if the player
		// could.
		if (listValue && owner && owner->player && owner->player->CanCallTransporter(this))
		{
			AddPanelButton(list, eCommandCallTransporter, "translateCommandCallTransporter");
		}
		AddDestinationButtons(list);
		break;
	}
	case 10:
	case 30:
	{
		const CLevelPlayer* owner = GetLevelPlayer();
		if (owner && owner->player && owner->player->allyMask != 0 && LoadedLevelCount() <= 1)
		{
			AddPanelButton(list, eActionGiveMoney, "translateCommandGiveMoney");
		}
		break;
	}
	case 11:
	case 31:
		if (stock > 0)
		{
			AddPanelButton(list, eCommandRequestPickup, "translateCommandCallResourceTransporter");
		}
		AddPanelButton(list, eCommandMoneyToBase, "translateCommandGetMoneyToResourceTransportBase");
		break;
	case 28:
		AddPanelButton(list, eCommandMoneyToStation, "translateCommandGetMoneyToSpaceStation");
		AddPanelButton(list, eCommandMoneyFromStation, "translateCommandPutMoneyFromSpaceStation");
		break;
	case 13:
	{
		// 255 means that no mode runs. With any other value the stop button is the only one of
		// this group.
		if (headquartersMode != 255)
		{
			AddPanelButton(list, eCommandHeadquartersOff, "translateCommandHeadquartersAIStop");
			break;
		}
		const CLevelPlayer* owner = GetLevelPlayer();
		static const char* const modeKeys[4] = {
			"translateCommandHeadquatersAIResearches", "translateCommandHeadquatersAIConstructions",
			"translateCommandHeadquatersAICannonsAuto", "translateCommandHeadquatersAIDefence"};
		for (i32 i = 0; i < 4; ++i)
		{
			// The bit is both the mode tested and the button's parameter, so the order of modeKeys
			// must follow the bits: index 2 gives bit 4.
			const i32 bit = 1 << i;
			if (!owner || !owner->IsHeadquartersAIModeOn(bit))
			{
				AddPanelButton(list, eCommandHeadquartersMode, modeKeys[i], bit);
			}
		}
		break;
	}
	case 24:
	{
		const CLevelMap* map = GetLevelMap();
		// The offsets from eCommandRain run from 0 to 5, so those command values must stay
		// consecutive. In state 37 with 9000 ticks or more, this group and the next are both
		// offered.
		if (workState == 37)
		{
			if (TerrainAllowsRain())
			{
				AddPanelButton(list, eCommandRain + 2, "translateCommandRainStorm");
			}
			if (TerrainAllowsMeteorRain())
			{
				AddPanelButton(list, eCommandRain + 3, "translateCommandMeteorRain");
			}
			if (map && map->IsWeatherActive())
			{
				AddPanelButton(list, eCommandRain + 5, "translateCommandClearSky");
			}
		}
		if ((workState == 36 || workState == 37) && workTicks >= 9000)
		{
			if (TerrainAllowsRain())
			{
				AddPanelButton(list, eCommandRain, "translateCommandRain");
			}
			if (TerrainAllowsSnow())
			{
				AddPanelButton(list, eCommandRain + 1, "translateCommandSnow");
			}
			AddPanelButton(list, eCommandRain + 4, "translateCommandWind");
		}
		break;
	}
	default:
		break;
	}
}
