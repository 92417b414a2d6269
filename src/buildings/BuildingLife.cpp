// A building's life on the map: activation after placing, the owner's lists, the power switch, leaving the power
// network, removal, destruction with the chain destruction of dependent buildings, releasing references, and the
// owner's voice when the building is attacked.
#include "base/GameMode.h"
#include "buildings/Building.h"
#include "buildings/SupplyOrder.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/FollowingEffect.h"
#include "objects/Missile.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/LevelFile.h"
#include "world/ParameterDatabase.h"

#include <utility>

namespace
{
/** Kills @p building: with @p lethalFirst lethal damage first and a kill only when it survived that. */
void KillLinked(CBuilding* building, bool lethalFirst)
{
	if (!building || !(building->flags & CWorldObject::eFlagAttached))
	{
		return;
	}
	CRefHolder<CBuilding> keep(building);
	building->AddRef();
	if (lethalFirst && (building->flags & CWorldObject::eFlagOnGrid))
	{
		(void)building->HitBySplash(building->position, 0, 32767, 3);
		if (building->flags & CWorldObject::eFlagAttached)
		{
			building->Kill(0, 0);
		}
		return;
	}
	building->Kill(0, 0);
}

/** Gives @p building a random countdown below 240 ticks to its chain destruction. */
void ScheduleDestruction(CBuilding* building)
{
	building->destructionFlags |= CBuilding::eChainDestruction;
	building->destructionTicks = static_cast<u16>(NextGameRandom() % 240);
}

/** The first cell of the footprint with resources, as a cell point; 0 when there is none. */
bool FindResourceCell(CBuilding& building, CPosition& out)
{
	const u32 word = building.FootprintWord(building.direction);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			const i32 x = building.CellX() + column - FootprintXOffset(word);
			const i32 y = building.CellY() + row - FootprintYOffset(word);
			if (FootprintHasRowColumn(word, row, column) && IsGridCell(x, y, 0) && ResourceLayer[CellIndex(x, y)])
			{
				out = CPosition{static_cast<u16>(x), static_cast<u16>(y), 0};
				return true;
			}
		}
	}
	return false;
}
/**
 * A mine (kinds 9, 30, 31) looks for resources under its footprint: with none it is exhausted (work state 2) and
 * switched off (false); otherwise it starts extracting.
 */
bool StartMining(CBuilding& mine)
{
	if (!FindResourceCell(mine, mine.resourceCell))
	{
		mine.workState = 2;
		mine.SwitchPowerOff();
		mine.SetChanged();
		return false;
	}
	mine.workState = 1;
	mine.workTicks = mine.Word(CBuilding::eWordExtractionInterval);
	return true;
}

/** 1 when @p object belongs to a level player of the level map @p removed. */
bool LiesOnLevel(CWorldObject* object, const CLevelMap* removed)
{
	CLevelPlayer* objectOwner = object && removed ? object->GetLevelPlayer() : nullptr;
	return objectOwner && objectOwner->GetLevelMap() == removed;
}

/** Gives @p building's effects the union of its two visibility masks when it changed. */
void PassVisibilityToEffects(CBuilding& building)
{
	if (!building.hasEffects)
	{
		return;
	}
	const u16 mask = building.GetVisibilityMask();
	if (mask == building.effectVisibility)
	{
		return;
	}
	building.effectVisibility = mask;
	for (CRefHolder<CWorldObject>& effect : building.effects)
	{
		if (effect && IsMapObject(effect.Get()))
		{
			static_cast<CMapObject*>(effect.Get())->SetVisibilityMask(mask);
		}
	}
}
} // namespace

void CBuilding::SetLinkedBuilding(CBuilding* building)
{
	if (building)
	{
		building->AddRef();
	}
	linkedBuilding.Reset(building);
}

void CBuilding::SetTeleportDestination(CBuilding* destination)
{
	if (destination == linkedBuilding.Get())
	{
		return;
	}
	const bool wasWorking = working != 0;
	// The entrance bits follow the pair's working state: close them for the old link, open them for the new one.
	if (wasWorking)
	{
		SetWorking(0);
	}
	SetLinkedBuilding(destination);
	if (wasWorking)
	{
		SetWorking(1);
	}
}

void CBuilding::SetParentBuilding(CBuilding* parent)
{
	if (parent)
	{
		parent->AddRef();
	}
	parentBuilding.Reset(parent);
}

void CBuilding::LinkWithBuilding(CMapObject* building)
{
	CBuilding* target = static_cast<CBuilding*>(building);
	if (buildingKind == 16 && target->buildingKind == 16)
	{
		SetTeleportDestination(target);
	}
	else if (buildingKind >= 20 && buildingKind <= 23 && target->GetModuleDefinition() == definitionId)
	{
		SetParentBuilding(target);
		if (!target->IsConnectionFull())
		{
			target->AddConnection(this);
		}
	}
}

void CBuilding::CreateAnchorEffects()
{
	hasEffects = 0;
	const i32 effectId = Word(eWordEffectDefinition, -1);
	if (effectId == -1 || GameMode == eModeEditor)
	{
		return;
	}
	// The word is the construction site's in the definitions of raised buildings: only an effect makes effects (a
	// site's model, drawn as an effect at the anchors, stood as a box on the building).
	const CParameterRecord* effectDefinition = GetDefinitionRecord(effectId);
	if (!effectDefinition ||
		!IsClassId(static_cast<u32>(effectDefinition->GetWord(CParameterRecord::eWordClassId)), eClassFollowingEffect))
	{
		return;
	}
	for (i32 k = 0; k < 2; ++k)
	{
		CShortTriple offset{};
		if (effects[k] || !GetAnchorOffset(36 + k, direction, offset))
		{
			continue;
		}
		hasEffects = 1;
		CFollowingEffect* effect = new CFollowingEffect;
		if (!effect->InitFromDefinition(effectId))
		{
			effect->Release();
			continue;
		}
		effectVisibility = GetVisibilityMask();
		effect->SetVisibilityMask(effectVisibility);
		// It repeats while the building works and waits, held, until the building starts working.
		effect->SetFlag1();
		effect->Hold();
		const CPosition at{static_cast<u16>(position.x + offset.x), static_cast<u16>(position.y + offset.y),
						   static_cast<u16>(position.z + offset.z)};
		(void)effect->SetPosition(at, 0, 0, 0, 1);
		effects[k].Reset(effect); // the creation reference
	}
}

void CBuilding::ForEachAnchorEffect(void (CFollowingEffect::*step)())
{
	for (CRefHolder<CWorldObject>& held : effects)
	{
		if (CFollowingEffect* effect = dynamic_cast<CFollowingEffect*>(held.Get()))
		{
			(effect->*step)();
		}
	}
}

void CBuilding::Activate()
{
	const bool ownRace = MatchesOwnerRace() != 0;
	CreateAnchorEffects();
	const i32 kind = buildingKind;
	if (kind == 25 && Level() == 1)
	{
		lightMode = 1;
		SetLight(255);
	}
	if ((kind == 9 || kind == 30 || kind == 31) && !StartMining(*this))
	{
		return;
	}
	if (kind != 22 && kind != 23)
	{
		if (!ownRace)
		{
			const bool powerKind = kind >= 1 && kind <= 4;
			SetWorking(!powerKind && Word(eWordPowerDemand) == 0 ? 1 : 0);
			waitingForPower = 0;
		}
		else if (FindPowerNetwork())
		{
			waitingForPower = 0;
		}
	}
	CBuilding* parent = parentBuilding.Get();
	if (kind >= 20 && kind <= 23 && parent && parent->owner == owner &&
		parent->modules.Count() < parent->Word(eWordMaxModules))
	{
		(void)ConnectModule(parent, this);
	}
	if (kind == 20 && workState == 13 && owner)
	{
		owner->HandToSupplyCenter(this, 0);
	}
	if ((kind >= 5 && kind <= 8) || kind == 16 || kind == 25 || kind == 29 || kind == 32)
	{
		CCellPoint cell{};
		FindExitCell(cell);
		destinationPoint = CPosition{cell.x, cell.y, cell.level};
	}
	RegisterWithOwner(0);
	if (!ownRace)
	{
		keptKind = buildingKind;
		buildingKind = 33;
		SelectTickRoutine();
		SetChanged();
	}
}

void CBuilding::RegisterWithOwner(i32 quiet)
{
	if (!owner || !MatchesOwnerRace())
	{
		return;
	}
	const i32 kind = buildingKind;
	if (kind >= 20 && kind <= 23)
	{
		(void)owner->AddModule(parentBuilding.Get(), this, quiet ? 0 : 1);
		return;
	}
	if ((kind == 25 && Level() == 1) || kind == 26 || kind == 27 || kind == 34 || kind == 35)
	{
		return;
	}
	if (typeNumber == -1)
	{
		typeNumber = owner->AssignNumber(this);
	}
	owner->AddBuilding(this);
}

void CBuilding::UnregisterFromOwner()
{
	if (!owner)
	{
		return;
	}
	const i32 kind = buildingKind == 33 ? keptKind : buildingKind;
	if (kind >= 20 && kind <= 23)
	{
		owner->RemoveModule(parentBuilding.Get(), this);
		return;
	}
	if (typeNumber != -1)
	{
		owner->ReleaseNumber(this, typeNumber);
		typeNumber = -1;
	}
	owner->RemoveBuilding(this);
}

void CBuilding::SwitchPowerOff()
{
	if (buildingKind == 26)
	{
		SetWorking(0);
		switchedOn = 0;
		return;
	}
	if (isNetworkRoot)
	{
		DissolveNetwork(1, 1);
	}
	else if (buildingKind == 22 || buildingKind == 23)
	{
		if (CBuilding* parent = parentBuilding.Get())
		{
			DisconnectModule(parent, this);
		}
	}
	else if (CBuilding* parent = powerParent.Get())
	{
		CRefHolder<CBuilding> keep(parent);
		parent->AddRef();
		if (buildingKind >= 1 && buildingKind <= 4)
		{
			parent->DissolveNetwork(0, 1);
		}
		else
		{
			parent->RemoveFromNetwork(this);
		}
		powerParent.Reset();
	}
	if (buildingKind != 34 && buildingKind != 35)
	{
		SetWorking(0);
	}
	switchedOn = 0;
}

void CBuilding::SwitchPowerOn()
{
	const bool disabled = (flags & eFlagDisabled) != 0;
	if (!disabled)
	{
		if (buildingKind == 22 || buildingKind == 23)
		{
			CBuilding* parent = parentBuilding.Get();
			if (parent && parent->owner == owner && parent->modules.Count() < parent->Word(eWordMaxModules))
			{
				(void)ConnectModule(parent, this);
			}
		}
		else if (buildingKind == 26)
		{
			SetWorking(1);
		}
		else if (buildingKind == 33)
		{
			const bool powerKind =
				(keptKind >= 1 && keptKind <= 4) || keptKind == 22 || keptKind == 23 || keptKind == 26;
			if (!powerKind && Word(eWordPowerDemand) == 0)
			{
				SetWorking(1);
				waitingForPower = 0;
			}
		}
		else if (buildingKind != 34 && buildingKind != 35 && FindPowerNetwork())
		{
			waitingForPower = 0;
		}
	}
	switchedOn = 1;
}

void CBuilding::DisconnectFromPower()
{
	if (isNetworkRoot)
	{
		DissolveNetwork(1, 1);
		isNetworkRoot = 0;
	}
	else if (CBuilding* parent = powerParent.Get())
	{
		CRefHolder<CBuilding> keep(parent);
		parent->AddRef();
		if (buildingKind != 22 && buildingKind != 23)
		{
			parent->RemoveFromNetwork(this);
		}
		if (buildingKind >= 1 && buildingKind <= 4)
		{
			parent->DissolveNetwork(0, 1);
		}
		powerParent.Reset();
	}
	waitingForPower = 0;
	SetWorking(0);
}

void CBuilding::ScheduleModuleDestruction()
{
	for (CBuilding* module : modules)
	{
		ScheduleDestruction(module);
	}
	if (!owner)
	{
		return;
	}
	CLazyList* list = *owner->GetModuleList();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		CBuilding* module = AsBuilding(entry);
		if (module && module->parentBuilding.Get() == this)
		{
			ScheduleDestruction(module);
		}
	}
	CLazyList* domes = *owner->GetConstructionSiteList();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(domes, i); ++i)
	{
		CBuilding* dome = AsBuilding(entry);
		CBuilding* raised = dome && dome->domeBuilding ? dynamic_cast<CBuilding*>(dome->domeBuilding.Get()) : nullptr;
		if (raised && raised->parentBuilding.Get() == this)
		{
			ScheduleDestruction((raised->flags & eFlagOnGrid) ? raised : dome);
		}
	}
}

void CBuilding::OnDestroyed()
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	const i32 kind = DefinitionKind();
	if (buildingKind == 35)
	{
		working = 0;
	}
	DisconnectFromPower();
	if ((kind == 1 && GetModuleDefinition() != -1) || kind == 2 || kind == 14 || kind == 15)
	{
		ScheduleModuleDestruction();
	}
	for (CBuilding* module : modules)
	{
		module->parentBuilding.Reset();
	}
	if (CWorldObject* held = heldObject.Get())
	{
		CRefHolder<CWorldObject> hold(held);
		held->AddRef();
		heldObject.Reset();
		held->Kill(0, 0);
	}
	CBuilding* linked = linkedBuilding.Get();
	if ((buildingKind == 16 || buildingKind == 25) && linked && linkState)
	{
		linked->workState = 0;
	}
	if ((kind == 25 || buildingKind == 26) && linked)
	{
		// The other end of a tunnel pair (and what a dome raised there) goes with this one.
		CRefHolder<CBuilding> partner(linked);
		linked->AddRef();
		linkedBuilding.Reset();
		const bool lethalFirst = destructionFlags != 0;
		CBuilding* raised = AsBuilding(partner->domeBuilding.Get());
		partner->linkedBuilding.Reset();
		KillLinked(partner.Get(), lethalFirst);
		if (raised)
		{
			raised->linkedBuilding.Reset();
			KillLinked(raised, lethalFirst);
		}
	}
	if (buildingKind == 16 && owner)
	{
		CLazyList* list = *owner->GetBuildingListAddress();
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			CBuilding* other = AsBuilding(entry);
			if (other && other != this && other->buildingKind == 16 && other->GetLinkedBuilding() == this)
			{
				other->SetTeleportDestination(nullptr);
			}
		}
	}
	if (buildingKind == 26 && domeBuilding)
	{
		CBuilding* raised = AsBuilding(domeBuilding.Get());
		if (raised && (raised->flags & eFlagOnGrid))
		{
			KillLinked(raised, false);
		}
		else if (raised && owner)
		{
			// The building never appeared: its order goes back to the owner.
			owner->RequeueBuildOrder(domeCell.x, domeCell.y, Level(), domeDirection, raised->definitionId,
									 raised->parentBuilding.Get());
		}
		domeBuilding.Reset();
	}
	if (buildingKind == 34 && owner)
	{
		owner->RequeueBuildOrder(CellX(), CellY(), Level(), direction, definitionId, parentBuilding.Get());
	}
	if (owner && kind != 27 && !(kind == 25 && Level() == 1))
	{
		owner->statistics.Add(
			kind >= 20 && kind <= 23 ? CPlayerStatistics::eModulesLost : CPlayerStatistics::eBuildingsLost, 1);
	}
	CActive::OnDestroyed();
}

void CBuilding::RemoveFromMap(i32 mode)
{
	CRefHolder<CBuilding> keep(this);
	AddRef();
	for (i32 link = 0; link < 2; ++link)
	{
		CBuilding* partner = wallPartners[link].Get();
		if (!partner)
		{
			continue;
		}
		// The beam goes first: its objects leave the map and the partner stops striking the line.
		if (beamOn[link])
		{
			SetLaserWallBeam(partner, 0, 0);
		}
		for (CRefHolder<CBuilding>& back : partner->wallPartners)
		{
			if (back.Get() == this)
			{
				back.Reset();
			}
		}
		wallPartners[link].Reset();
	}
	// The effects stop emitting for good and leave once their particles have died.
	ForEachAnchorEffect(&CFollowingEffect::DieOut);
	effects[0].Reset();
	effects[1].Reset();
	UnregisterFromOwner();
	if (buildingKind == 8)
	{
		DetachSuppliers(this);
		delete suppliers;
		suppliers = nullptr;
		// This centre has left the owner's lists above: the units it served go to the others.
		for (std::vector<SSupplyTarget>& targets : supplyTargets)
		{
			std::vector<SSupplyTarget> served;
			served.swap(targets);
			for (SSupplyTarget& target : served)
			{
				CWorldObject* unit = target.unit.Get();
				if (owner && unit && (unit->flags & eFlagAttached))
				{
					owner->HandToSupplyCenter(unit, 0);
				}
			}
		}
	}
	if (buildingKind >= 20 && buildingKind <= 23)
	{
		if (CBuilding* parent = parentBuilding.Get())
		{
			DisconnectModule(parent, this);
		}
		parentBuilding.Reset();
	}
	if (buildingKind == 20)
	{
		// A missile still in the silo or in flight from it strikes where it is.
		CRefHolder<CWorldObject> shot(std::move(missile));
		if (CMissile* held = dynamic_cast<CMissile*>(shot.Get()); held && (held->flags & eFlagAttached))
		{
			held->StepImmediate();
		}
	}
	if (buildingKind == 28 && launchObject)
	{
		launchObject->RemoveFromMap(0);
		launchObject.Reset();
	}
	if ((buildingKind == 16 && linkedBuilding && linkedBuilding->working) || buildingKind == 25)
	{
		MarkEntranceOpen(0);
	}
	if (IsFactory())
	{
		ReleaseProductionReservation();
	}
	if (buildingKind == 26)
	{
		if (owner)
		{
			owner->RemoveConstructionSite(this);
		}
		// The ground the dome was still moving shows as it was left.
		if (CBuilding* raised = AsBuilding(domeBuilding.Get()); raised && workTicks > 0)
		{
			CCellRect rect{};
			raised->GetFootprintRect(CellX(), CellY(), direction, rect);
			RefreshTerrainAround(GetLevelMap(), rect, 2, 3, Level());
		}
	}
	const bool onGrid = (flags & eFlagOnGrid) != 0;
	if (buildingKind == 35)
	{
		const i32 x = CellX();
		const i32 y = CellY();
		const i32 heading = direction;
		CActive::RemoveFromMap(mode);
		MarkSurfaceOccupancy(0, x, y, heading);
		MarkAirOccupancy(0, x, y, heading);
		CCellRect rect{};
		GetFootprintRect(x, y, heading, rect);
		RefreshTerrainAround(GetLevelMap(), rect, 2, 3, 0);
		return;
	}
	if (onGrid)
	{
		// Off the block lists first: clearing the cells refreshes their terrain, which lets every static object still
		// standing in the rectangle close its passages again, and this building must no longer be one of them.
		(void)SetPosition(position, direction, pitch, roll, 2);
		SetFootprintCode(0, -1, -1, -1, -1);
	}
	CActive::RemoveFromMap(mode);
}

void CBuilding::ReleaseReferences()
{
	CActive::ReleaseReferences();
	powerParent.Reset();
	parentBuilding.Reset();
	modules.SetSize(0);
	delete networkSources;
	delete networkConsumers;
	networkSources = networkConsumers = nullptr;
	heldObject.Reset();
	domeBuilding.Reset();
	effects[0].Reset();
	effects[1].Reset();
	pendingModule.Reset();
	missile.Reset();
	launchObject.Reset();
	linkedBuilding.Reset();
	wallPartners[0].Reset();
	wallPartners[1].Reset();
	delete wallBeams[0];
	delete wallBeams[1];
	wallBeams[0] = wallBeams[1] = nullptr;
	delete suppliers;
	suppliers = nullptr;
	supplyTargets[0].clear();
	supplyTargets[1].clear();
	supplyRequests.clear();
}

void CBuilding::RestoreAfterLevelLoad()
{
	if (working)
	{
		SetWorking(0);
	}
	RegisterWithOwner(0);
	const i32 kind = buildingKind;
	if ((kind == 9 || kind == 30 || kind == 31) && !StartMining(*this))
	{
		return;
	}
	if (kind == 22 || kind == 23)
	{
		return;
	}
	if (kind == 33)
	{
		SetWorking(Word(eWordPowerDemand) == 0 ? 1 : 0);
		waitingForPower = 0;
		return;
	}
	if (FindPowerNetwork())
	{
		waitingForPower = 0;
	}
}

void CBuilding::RegisterId()
{
	CActive::RegisterId();
	if (placingOnCell)
	{
		return;
	}
	if (IsLevelFileMode())
	{
		RestoreAfterLevelLoad();
	}
	const bool onGrid = (flags & eFlagOnGrid) != 0;
	if (buildingKind == 35)
	{
		MarkSurfaceOccupancy(1, CellX(), CellY(), direction);
		if (onGrid)
		{
			MarkAirOccupancy(1, CellX(), CellY(), direction);
		}
	}
	else if (onGrid && buildingKind != 34)
	{
		SetFootprintCode(4, -1, -1, -1, -1);
	}
	CBuilding* partner = linkedBuilding.Get();
	const bool pairWorks = working && partner && partner->working;
	if ((buildingKind == 25 && pairWorks && !HasOpenEntrance()) || (buildingKind == 16 && pairWorks))
	{
		MarkEntranceOpen(1);
	}
	// A loaded tower's beams exist already: only the flags and the line are restored.
	for (i32 link = 0; link < 2; ++link)
	{
		if (buildingKind == 27 && beamOn[link] && wallPartners[link])
		{
			SetLaserWallBeam(wallPartners[link].Get(), 1, 1);
		}
	}
}

void CBuilding::StepVisibility(i32 forced)
{
	if (visibilityTicks != 0 && !forced)
	{
		bonusFlags = static_cast<u8>(bonusFlags << 4);
		--visibilityTicks;
		return;
	}
	visibilityTicks = 30;
	CActive::StepVisibility(forced);
	PassVisibilityToEffects(*this);
}

void CBuilding::RevealTo(u16 mask)
{
	CActive::RevealTo(mask);
	PassVisibilityToEffects(*this);
}

void CBuilding::AddVisibility(u16 mask)
{
	CActive::AddVisibility(mask);
	PassVisibilityToEffects(*this);
}

void CBuilding::OnLevelRemoved(i32 level)
{
	CActive::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	if (!removed)
	{
		return;
	}
	if (LiesOnLevel(heldObject.Get(), removed))
	{
		workState = 0;
		heldObject.Reset();
	}
	if (suppliers)
	{
		for (i32 i = suppliers->Count() - 1; i >= 0; --i)
		{
			if (LiesOnLevel((*suppliers)[i], removed))
			{
				RemoveListEntry(*suppliers, i);
			}
		}
	}
	for (std::vector<SSupplyTarget>& targets : supplyTargets)
	{
		std::erase_if(targets, [removed](SSupplyTarget& target) { return LiesOnLevel(target.unit.Get(), removed); });
	}
	std::erase_if(supplyRequests, [removed](SSupplyRequest& request)
				  { return LiesOnLevel(request.unit.Get(), removed) || LiesOnLevel(request.supplier.Get(), removed); });
}

void CBuilding::PlayAttackedTalk()
{
	owner->PlayPlayerTalkAt(IsFactory() ? 0 : (buildingKind == 28 ? 2 : 1), position, 0);
}
