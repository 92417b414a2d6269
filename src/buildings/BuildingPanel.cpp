// The command buttons a building offers on the panel: which commands its kind and state show, with their labels,
// descriptions and pictures.
#include "app/GameThread.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "world/CommandList.h"
#include "world/CommandPanelOrder.h"

#include <string>

namespace
{
/** Buttons that run an action of the game controller rather than a building command. */
enum : i32
{
	eActionConstruction = 138,
	eActionResearch = 139,
	eActionChangeWeapon = 140,
	eActionGiveMoney = 143,
	eActionShowDestination = 144,
	eActionShowTeleportDestination = 145,
};

/** Appends (or merges) the button of command @p kind: label and description translated, the kind's picture. The
 * description key is the label key followed by "Description" unless @p descriptionKey names another. */
void AddButton(CCommandList& list, i32 kind, const char* labelKey, i32 parameter = 0,
			   const char* descriptionKey = nullptr)
{
	CCommandButton button;
	button.kind = kind;
	button.parameter1 = 0;
	button.parameter2 = 0;
	button.enabled = 0;
	button.active = 1;
	(void)GetTranslationCallback()(button.text, labelKey);
	button.value = parameter;
	button.value2 = GetCommandPanelPosition(kind);
	const std::string description = descriptionKey ? descriptionKey : std::string(labelKey) + "Description";
	(void)GetTranslationCallback()(button.text3, description.c_str());
	list.AddOrUpdate(button);
}

/** The translated progress format of a running autodestruction, translated once for the program's life. */
const CCountedString& AutodestructionProgressFormat()
{
	static CCountedString format;
	if (format.IsEmpty())
	{
		(void)GetTranslationCallback()(format, "translateBuildingAutodestructionProgress");
	}
	return format;
}

/** Number of level maps loaded. */
i32 LoadedLevelCount()
{
	i32 loaded = 0;
	for (CLevelMap* map : LevelTable)
	{
		loaded += map ? 1 : 0;
	}
	return loaded;
}

bool IsFactoryKind(i32 kind)
{
	return kind == 5 || kind == 6 || kind == 7 || kind == 32;
}

void AddDestinationButtons(CCommandList& list)
{
	AddButton(list, CBuilding::eCommandDestination, "translateCommandSetDestination");
	AddButton(list, eActionShowDestination, "translateCommandShowDestination");
}
} // namespace

void CBuilding::FillCommandPanel(CCommandList& list)
{
	const i32 kind = buildingKind;
	if (kind == 34 || kind == 35)
	{
		return;
	}
	if (destructionFlags & eAutodestruction)
	{
		CCommandButton button;
		const u32 rate = GetTickRate();
		CCountedString label;
		(void)FormatOneInteger(label, AutodestructionProgressFormat().Text(),
							   rate ? static_cast<i64>(destructionTicks / rate) : 0);
		// The progress text is the label itself: add it through the common path with the text put in afterwards.
		AddButton(list, eCommandAutodestruction, "", 0, "translateCommandAutodestructionCancelDescription");
		const i32 at = list.FindKind(eCommandAutodestruction);
		if (at >= 0 && list[at].text.IsEmpty())
		{
			list[at].text = label;
		}
	}
	else
	{
		AddButton(list, eCommandAutodestruction, "translateCommandAutodestruction");
	}
	if (kind != 29)
	{
		AddButton(list, eCommandPower, switchedOn ? "translateCommandPowerOn" : "translateCommandPowerOff");
	}
	if (kind == 26)
	{
		return;
	}
	AddButton(list, eCommandLight,
			  lightMode == 0   ? "translateCommandLightAuto"
			  : lightMode == 2 ? "translateCommandLightOff"
							   : "translateCommandLightOn");
	if (HasUsableWeapon())
	{
		AddButton(list, eCommandAttack, "translateCommandAttack");
	}
	bool weaponSlots = false;
	for (i32 slot = 0; slot < 4; ++slot)
	{
		const i32 id = Word(eWordFirstPartDefinition + 2 * slot, 0);
		weaponSlots = weaponSlots || (id != 0 && !(static_cast<u32>(id) & 0x40000000u));
	}
	if (weaponSlots || IsShieldUpgradeAvailable() || hasShield)
	{
		AddButton(list, eActionChangeWeapon, "translateCommandChangeWeapon");
	}
	if (ArePartUpgradesAvailable())
	{
		AddButton(list, eCommandUpgradeWeapons, "translateCommandUpgradeAllWeapons");
	}
	if (HasWeaponPart())
	{
		AddButton(list, eCommandSupplyRequest, "translateCommandSendSupplyRequest");
	}
	if (kind == 12)
	{
		AddButton(list, eActionConstruction, "translateCommandConstruction");
		AddButton(list, eActionResearch, "translateCommandResearch");
	}
	if (IsFactoryKind(kind))
	{
		AddButton(list, eCommandProductionMode,
				  productionMode == 1 ? "translateCommandProductionContinuous" : "translateCommandProductionNormal");
		AddDestinationButtons(list);
	}
	if (((kind == 14 || kind == 15) && GetConnectedCount() > 0) || ((kind == 20 || kind == 21) && parentBuilding))
	{
		AddButton(list, eCommandFireAtCell, "translateCommandAttack");
	}
	if ((kind == 1 || kind == 2 || kind == 14 || kind == 15) && GetModuleDefinition() != -1 && !IsConnectionFull() &&
		CanAddModule())
	{
		AddButton(list, eCommandBuildModule,
				  kind == 1    ? "translateCommandAddGenerator"
				  : kind == 2  ? "translateCommandAddSolarBattery"
				  : kind == 14 ? "translateCommandAddSilos"
							   : "translateCommandAddPlasmaCannon");
	}
	switch (kind)
	{
	case 16:
		AddButton(list, eCommandTeleportDestination, "translateCommandSetTeleportDestination");
		if (linkedBuilding)
		{
			AddButton(list, eActionShowTeleportDestination, "translateCommandShowTeleportDestination");
		}
		AddDestinationButtons(list);
		break;
	case 25:
		AddDestinationButtons(list);
		break;
	case 8:
		AddButton(list, eCommandDestination, "translateCommandSetSuppliersLandingZone");
		AddButton(list, eActionShowDestination, "translateCommandShowSuppliersLandingZone");
		AddButton(list, eCommandSupplyMode,
				  supplyMode == 1   ? "translateCommandSetSuppliersResponseAverage"
				  : supplyMode == 2 ? "translateCommandSetSuppliersResponseQuick"
									: "translateCommandSetSuppliersResponseSlow");
		break;
	case 29:
	{
		CLevelPlayer* owner = GetLevelPlayer();
		if (owner && owner->CountTransportCenters() > 1)
		{
			AddButton(list, eCommandTransportCentre,
					  listValue ? "translateCommandTransportCenterActive" : "translateCommandTransportCenterInactive");
		}
		if (listValue && owner && owner->player && owner->player->CanCallTransporter(this))
		{
			AddButton(list, eCommandCallTransporter, "translateCommandCallTransporter");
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
			AddButton(list, eActionGiveMoney, "translateCommandGiveMoney");
		}
		break;
	}
	case 11:
	case 31:
		if (stock > 0)
		{
			AddButton(list, eCommandRequestPickup, "translateCommandCallResourceTransporter");
		}
		AddButton(list, eCommandMoneyToBase, "translateCommandGetMoneyToResourceTransportBase");
		break;
	case 28:
		AddButton(list, eCommandMoneyToStation, "translateCommandGetMoneyToSpaceStation");
		AddButton(list, eCommandMoneyFromStation, "translateCommandPutMoneyFromSpaceStation");
		break;
	case 13:
	{
		if (headquartersMode != 255)
		{
			AddButton(list, eCommandHeadquartersOff, "translateCommandHeadquartersAIStop");
			break;
		}
		const CLevelPlayer* owner = GetLevelPlayer();
		static const char* const modeKeys[4] = {
			"translateCommandHeadquatersAIResearches", "translateCommandHeadquatersAIConstructions",
			"translateCommandHeadquatersAICannonsAuto", "translateCommandHeadquatersAIDefence"};
		for (i32 i = 0; i < 4; ++i)
		{
			const i32 bit = 1 << i;
			if (!owner || !owner->IsHeadquartersAIModeOn(bit))
			{
				AddButton(list, eCommandHeadquartersMode, modeKeys[i], bit);
			}
		}
		break;
	}
	case 24:
	{
		const CLevelMap* map = GetLevelMap();
		if (workState == 37)
		{
			if (TerrainAllowsRain())
			{
				AddButton(list, eCommandRain + 2, "translateCommandRain + 2");
			}
			if (TerrainAllowsMeteorRain())
			{
				AddButton(list, eCommandRain + 3, "translateCommandRain + 3");
			}
			if (map && map->IsWeatherActive())
			{
				AddButton(list, eCommandRain + 5, "translateCommandRain + 5");
			}
		}
		if ((workState == 36 || workState == 37) && workTicks >= 9000)
		{
			if (TerrainAllowsRain())
			{
				AddButton(list, eCommandRain, "translateCommandRain");
			}
			if (TerrainAllowsSnow())
			{
				AddButton(list, eCommandRain + 1, "translateCommandRain + 1");
			}
			AddButton(list, eCommandRain + 4, "translateCommandRain + 4");
		}
		break;
	}
	default:
		break;
	}
}
