// A building taken over by another player, disabled for a while by electric and ion hits, or short of ammunition. A
// building owned by a player of another side than its definition's becomes inactive (kind 33) until its side owns it
// again; a building carried by air is destroyed instead of being disabled or taken.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/PlayerStatistics.h"

#include <vector>

namespace
{
bool IsPowerKind(i32 kind)
{
	return kind >= 1 && kind <= 4;
}

bool IsModuleKind(i32 kind)
{
	return kind >= 20 && kind <= 23;
}

/** Generators and solar batteries: modules that take part in no power network as consumers. */
bool IsPowerModule(i32 kind)
{
	return kind == 22 || kind == 23;
}

/** 1 when @p parent takes one more module. */
bool HasModuleRoom(const CBuilding& parent)
{
	return parent.modules.Count() < parent.Word(CBuilding::eWordMaxModules);
}
} // namespace

i32 CBuilding::SendSupplyRequest()
{
	if (!owner || !HasWeaponPart())
	{
		return 0;
	}
	return owner->HandToSupplyCenter(this, 1);
}

i32 CBuilding::OnAmmoLow(CWorldObject*)
{
	if (owner)
	{
		(void)owner->HandToSupplyCenter(this, 0);
	}
	return 1;
}

i32 CBuilding::HasWeaponSlots()
{
	for (i32 slot = 0; slot < 4; ++slot)
	{
		const i32 id = Word(eWordFirstPartDefinition + 2 * slot, 0);
		if (id != 0 && id != -1 && !(static_cast<u32>(id) & 0x40000000u))
		{
			return 1;
		}
	}
	return IsShieldUpgradeAvailable() || hasShield ? 1 : 0;
}

void CBuilding::OnTechnologyChanged()
{
	if (buildingKind == 8)
	{
		RecheckWaitingTargets();
	}
	if (HasWeaponSlots() || ArePartUpgradesAvailable())
	{
		SetChanged();
	}
}

void CBuilding::DestroyCarried(CLevelPlayer* counter, i32 index)
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	(void)Hit(nullptr, position, 0, 32767, 3, nullptr, 0);
	const i32 kind = DefinitionKind();
	const bool uncounted = kind == 27 || IsModuleKind(kind) || (kind == 25 && Level() == 1);
	if (counter && !uncounted)
	{
		counter->statistics.Add(CPlayerStatistics::eBuildingsDestroyed + (index & 15), 1);
	}
	if (flags & eFlagOnGrid)
	{
		RemoveFromMap(0);
	}
}

void CBuilding::Disable()
{
	if (buildingKind == 35)
	{
		DestroyCarried(owner, owner ? owner->playerNumber : 0);
		return;
	}
	const u8 saved = changeFlags;
	CActive::Disable();
	changeFlags = saved;
	const i32 kind = buildingKind;
	if (IsPowerKind(kind))
	{
		if (isNetworkRoot)
		{
			DissolveNetwork(1, 1);
		}
		else if (CBuilding* root = powerParent.Get())
		{
			CRefHolder<CBuilding> keepRoot(root);
			root->AddRef();
			root->DissolveNetwork(1, 1);
		}
	}
	else if (kind == 26)
	{
		SetWorking(0);
		return;
	}
	else
	{
		if (IsModuleKind(kind))
		{
			if (CBuilding* parent = parentBuilding.Get())
			{
				DisconnectModule(parent, this);
			}
			if (IsPowerModule(kind))
			{
				return;
			}
		}
		if (CBuilding* root = powerParent.Get())
		{
			root->RemoveFromNetwork(this);
		}
	}
	powerParent.Reset();
	SetWorking(0);
}

void CBuilding::Enable()
{
	const u8 saved = changeFlags;
	CActive::Enable();
	changeFlags = saved;
	const i32 kind = buildingKind;
	if (IsModuleKind(kind))
	{
		CBuilding* parent = parentBuilding.Get();
		if (switchedOn && parent && parent->owner == owner && HasModuleRoom(*parent))
		{
			(void)ConnectModule(parent, this);
		}
		if (IsPowerModule(kind))
		{
			return;
		}
	}
	if (kind == 26)
	{
		if (switchedOn)
		{
			SetWorking(1);
		}
		return;
	}
	if (switchedOn && FindPowerNetwork())
	{
		waitingForPower = 0;
	}
}

void CBuilding::ChangeOwner(CObjectOwner* newOwner)
{
	CLevelPlayer* levelPlayer = LevelPlayerOf(newOwner);
	CLevelPlayer* old = owner;
	if (buildingKind == 35)
	{
		DestroyCarried(levelPlayer, old ? old->playerNumber : 0);
		return;
	}
	CRefHolder<CBuilding> keep(this);
	AddRef();
	DisconnectFromPower();
	if (IsModuleKind(buildingKind))
	{
		if (CBuilding* parent = parentBuilding.Get())
		{
			DisconnectModule(parent, this);
		}
	}
	// The modules go with their building; the list may change while they do.
	std::vector<CRefHolder<CBuilding>> connected;
	for (CBuilding* module : modules)
	{
		if (module)
		{
			module->AddRef();
			connected.emplace_back(module);
		}
	}
	for (CRefHolder<CBuilding>& module : connected)
	{
		module->CActive::ChangeOwner(levelPlayer);
	}
	if (IsFactory())
	{
		// The former owner gets the reserved unit limit back; what it paid is not refunded.
		ReleaseProductionReservation();
		limitReserved = 0;
		workState = 0;
		currentProduction = -1;
		productionIndex = -1;
		productionQueue.SetSize(0);
		animation[1] = 0;
	}
	if (buildingKind == 27)
	{
		for (i32 slot = 0; slot < 2; ++slot)
		{
			CBuilding* partner = wallPartners[slot].Get();
			if (!partner)
			{
				continue;
			}
			CRefHolder<CBuilding> keepPartner(partner);
			partner->AddRef();
			if (beamOn[slot])
			{
				SetLaserWallBeam(partner, 0, 0);
			}
			ToggleLaserWallPartner(partner);
		}
	}
	StopHeadquartersMode();
	UnregisterFromOwner();
	if (buildingKind == 8)
	{
		// This codebase's suppliers keep no reference to their centre: dropping the list detaches them.
		delete suppliers;
		suppliers = nullptr;
		if (old)
		{
			old->HandUnitsToSupplyCenters(this, supplyTargets[0]);
			old->HandUnitsToSupplyCenters(this, supplyTargets[1]);
		}
		supplyTargets[0].clear();
		supplyTargets[1].clear();
	}
	if (buildingKind == 26 && old)
	{
		old->RemoveConstructionSite(this);
	}
	CActive::ChangeOwner(levelPlayer);
	if (MatchesOwnerRace())
	{
		if (buildingKind == 33)
		{
			buildingKind = keptKind;
			SelectTickRoutine();
			SetChanged();
		}
		const i32 kind = buildingKind;
		CBuilding* parent = parentBuilding.Get();
		if (IsModuleKind(kind) && parent && parent->owner == levelPlayer && switchedOn && !(flags & eFlagDisabled) &&
			HasModuleRoom(*parent))
		{
			(void)ConnectModule(parent, this);
		}
		if (kind == 26)
		{
			SetWorking(1);
			waitingForPower = 0;
		}
		else if (!IsPowerModule(kind) && switchedOn && kind != 34 && kind != 35 && FindPowerNetwork())
		{
			waitingForPower = 0;
		}
		for (CRefHolder<CBuilding>& module : connected)
		{
			if (!IsPowerModule(module->buildingKind) && module->switchedOn && module->FindPowerNetwork())
			{
				module->waitingForPower = 0;
			}
		}
		RegisterWithOwner(1);
		return;
	}
	if (buildingKind != 33)
	{
		keptKind = buildingKind;
		buildingKind = 33;
		SelectTickRoutine();
		SetChanged();
	}
	if (keptKind == 26)
	{
		if (CBuilding* raised = AsBuilding(domeBuilding.Get()))
		{
			(void)raised->SetLevelPlayer(levelPlayer);
		}
	}
	const i32 definitionKind = DefinitionKind();
	const bool keepsWorking = !IsPowerKind(definitionKind) && !IsPowerModule(definitionKind) && definitionKind != 26 &&
							  Word(eWordPowerDemand) == 0;
	// As when such a building is activated: it works unless it is part of the power supply or needs power.
	SetWorking(keepsWorking ? 1 : 0);
	waitingForPower = 0;
	RegisterWithOwner(1);
}
