// The supply transporter as an object: its home and orders, the supply centre's calls, the route, the hand-over, the
// unit-script methods and the save record. The docking states live in units/SupplyTransporterDocking.cpp.
#include "units/SupplyTransporter.h"

#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/SupplyCenters.h"
#include "level/LevelMap.h"
#include "objects/Weapon.h"
#include "units/Sapper.h"
#include "units/UnitQueries.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ModelPart.h"
#include "world/PointArray.h"
#include "world/RecordIo.h"

#include <utility>

CClassRegistration CSupplyTransporter::classRegistration(0x1c00101, sizeof(CSupplyTransporter),
														 CreateRegisteredObject<CSupplyTransporter>);

namespace
{
/** The docking point at a target that the last GetSupplyTargetDockX of any transporter computed. */
CPosition SharedTargetDock;

/** Unit-script event of a transporter whose home went away. */
constexpr i32 EventHomeLost = 8;

/** The transporter's items, in record order. */
void WalkSupplyRecord(CSupplyTransporter& t, CRecordIo& io)
{
	// Save and Load both run this walk, so the order and width of these items are the record
	// format; changing either breaks existing records.
	io.Ref(t.home);               // 1
	io.Point(t.homeDock);         // 2
	io.Value(t.homeDockHeading);  // 3
	io.Value(t.reserved);         // 4
	for (u16& value : t.homeExit) // 5
	{
		io.Value(value);
	}
	io.Ref(t.source);                    // 6
	io.Records(t.orders, t.ordersGrowBy, // 7
			   [&](CSupplyOrder& order)
			   {
				   io.Ref(order.target);
				   io.Value(order.reserved);
				   io.Value(order.queuedTick);
				   i32 deliveriesGrowBy = -1;
				   io.Records(order.deliveries, deliveriesGrowBy,
							  [&](CSupplyDelivery& delivery)
							  {
								  io.Value(delivery.slot);
								  io.Definition(delivery.recordId);
								  io.Value(delivery.count);
							  });
			   });
	io.Value(t.currentOrder);       // 8
	io.Value(t.load);               // 9
	io.Value(t.dockMode);           // 10
	io.Value(t.dockCountdown);      // 11
	io.Value(t.animationSteps);     // 12
	io.Value(t.animationDirection); // 13
	io.Value(t.dockHeight);         // 14
}

template <class T>
bool HoldsClass(const CRefHolder<T>& held, u32 classId)
{
	// An empty reference passes, since a transporter may have no home or source; only a held
	// object of another class fails.
	return !held || IsOfClass(held.Get(), classId);
}

// The supply centre's calls, installed once for the whole program.
CSupplyTransporter* AsTransporter(CWorldObject* supplier)
{
	// The class check makes the cast valid; for any other supplier the hooks below answer 0 or do
	// nothing.
	return IsOfClass(supplier, eClassSupplyTransporter) ? static_cast<CSupplyTransporter*>(supplier) : nullptr;
}

} // namespace

void InstallSupplierHooks()
{
	SupplierHooks.definitionCapacity = [](CWorldObject* supplier)
	{
		CSupplyTransporter* transporter = AsTransporter(supplier);
		return transporter ? transporter->Capacity() : 0;
	};
	// Asked when the centre starts loading: what was not delivered on the last trip goes back and is refunded.
	SupplierHooks.freeCapacity = [](CWorldObject* supplier)
	{
		CSupplyTransporter* transporter = AsTransporter(supplier);
		return transporter ? transporter->ResetCargo() : 0;
	};
	SupplierHooks.takeOrder = [](CWorldObject* supplier, CSupplyOrder& order)
	{
		CSupplyTransporter* transporter = AsTransporter(supplier);
		i32 freeCapacity = 0;
		// The hook passes on only 1 for taken or 0 for refused; the remaining capacity that
		// AddOrder reports is dropped.
		return transporter ? transporter->AddOrder(order, order.load, freeCapacity) : 0;
	};
	SupplierHooks.startTrip = [](CWorldObject* supplier)
	{
		if (CSupplyTransporter* transporter = AsTransporter(supplier))
		{
			transporter->StartRoute();
		}
	};
	SupplierHooks.detachFromBase = [](CWorldObject* supplier, CWorldObject* centre)
	{
		CSupplyTransporter* transporter = AsTransporter(supplier);
		// A call from a building that is not the present home is ignored, so it cannot clear a
		// newer home.
		if (transporter && transporter->home.Get() == centre)
		{
			transporter->DetachFromBase(static_cast<CBuilding*>(centre));
		}
	};
}

namespace
{
// The initialiser runs the installer during static initialisation; the comma expression only gives
// the constant a value.
const bool HooksInstalled = (InstallSupplierHooks(), true);
} // namespace

CSupplyTransporter::CSupplyTransporter()
{
	roleFlags |= eRoleSupplyTransporter;
	SetLinkedObject(nullptr);
}

CSupplyTransporter::~CSupplyTransporter() = default;

int CSupplyTransporter::Save(CStream& stream)
{
	if (!CMovingUnit::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkSupplyRecord(*this, io);
	return 1;
}

int CSupplyTransporter::Load(CStream& stream)
{
	if (!CMovingUnit::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkSupplyRecord(*this, io);
	const bool classesHold = HoldsClass(home, eClassBuilding) && HoldsClass(source, eClassBuilding);
	// -1 means no current order; with three orders the values -1 to 2 pass.
	const bool inRange = currentOrder >= -1 && currentOrder < static_cast<i32>(orders.size()) &&
						 dockMode <= eDockTarget && (animationDirection == 1 || animationDirection == -1);
	if (!classesHold || !inRange)
	{
		// The fields that failed or depend on each other go back to an empty state before BadData
		// reports the record.
		home.Reset();
		source.Reset();
		orders.clear();
		currentOrder = -1;
		dockMode = eDockNone;
		animationDirection = 1;
		io.BadData();
	}
	return 1;
}

i32 CSupplyTransporter::Capacity() const
{
	return DefinitionWord(eWordCapacity, 0);
}

i32 CSupplyTransporter::FrameCount() const
{
	const i32 frames = model ? model->GetFrameCount() : 0;
	// At least 1, even without a model, because TurnToSupplyTarget computes a time from it.
	return frames > 0 ? frames : 1;
}

CSupplyOrder* CSupplyTransporter::CurrentOrder()
{
	// The pointer leads into the vector, so it holds only until orders is changed.
	return currentOrder >= 0 && currentOrder < static_cast<i32>(orders.size()) ? &orders[currentOrder] : nullptr;
}

CWorldObject* CSupplyTransporter::CurrentTarget()
{
	CSupplyOrder* order = CurrentOrder();
	return order ? order->target.Get() : nullptr;
}

// ---- References and owner ----

void CSupplyTransporter::LeaveHome()
{
	if (home)
	{
		// The building is told while the reference is still held; only then is it dropped.
		home->RemoveSupplier(this);
	}
	home.Reset();
}

void CSupplyTransporter::ReleaseReferences()
{
	// Unlike LeaveHome and ReturnOrders, this drops the references without telling the home, the
	// source or the owner.
	home.Reset();
	source.Reset();
	orders.clear();
	currentOrder = -1;
	CMovingUnit::ReleaseReferences();
}

void CSupplyTransporter::OnLevelRemoved(i32 level)
{
	CMovingUnit::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	if (!removed)
	{
		return;
	}
	auto onRemoved = [removed](CWorldObject* object)
	{
		CLevelPlayer* objectOwner = object ? object->GetLevelPlayer() : nullptr;
		// An object counts as removed when its owner plays on that map; one without an owner is
		// never matched.
		return objectOwner && objectOwner->GetLevelMap() == removed;
	};
	if (onRemoved(home.Get()))
	{
		home.Reset();
	}
	if (onRemoved(source.Get()))
	{
		source.Reset();
	}
	bool anyTarget = false;
	for (CSupplyOrder& order : orders)
	{
		if (onRemoved(order.target.Get()))
		{
			// The emptied order stays in the list, so currentOrder keeps its meaning and
			// IsSupplyTargetGone can report the loss.
			order.target.Reset();
		}
		anyTarget = anyTarget || order.target;
	}
	if (!anyTarget)
	{
		currentOrder = -1;
	}
}

void CSupplyTransporter::RemoveFromMap(i32 mode)
{
	// Mode 1 keeps the orders and the home through the removal; every other mode gives both up
	// first.
	if (mode != 1)
	{
		ReturnOrders();
		LeaveHome();
	}
	CMovingUnit::RemoveFromMap(mode);
}

void CSupplyTransporter::ChangeOwner(CObjectOwner* levelPlayer)
{
	// This must come before the base class changes the owner: ReturnOrders may hand targets to the
	// player in owner, which has to be the old one.
	ReturnOrders();
	LeaveHome();
	CMovingUnit::ChangeOwner(levelPlayer);
}

void CSupplyTransporter::GetCommandStates(i32* table)
{
	CMovingUnit::GetCommandStates(table);
	// The base class fills the table first, so these two rows replace whatever it put there.
	table[40] = 36;
	table[41] = 36;
}

// ---- For the supply centre ----

void CSupplyTransporter::ReturnOrders(bool keepSource)
{
	// A live source gets the unserved targets; without one they go to the owner, and with neither
	// they are simply let go.
	CBuilding* from = IsLiveObject(source.Get()) ? source.Get() : nullptr;
	for (CSupplyOrder& order : orders)
	{
		CWorldObject* target = order.target.Get();
		if (!target)
		{
			// An order whose target is already emptied was served, passed over or lost with its
			// level, so nothing goes back.
			continue;
		}
		if (from)
		{
			from->RemoveSupplyRequest(this, target, order.queuedTick);
		}
		else if (owner)
		{
			owner->HandToSupplyCenterOrWait(target, order.queuedTick);
		}
	}
	// With keepSource the order list stays too, because ResetCargo still has to read its
	// deliveries for the refund.
	if (!keepSource)
	{
		orders.clear();
		source.Reset();
		currentOrder = -1;
	}
}

i32 CSupplyTransporter::ResetCargo()
{
	ReturnOrders(true);
	if (home)
	{
		for (const CSupplyOrder& order : orders)
		{
			for (const CSupplyDelivery& delivery : order.deliveries)
			{
				// DeliverCargo leaves only what the target did not take, so of 10 rounds with 6
				// taken, 4 are refunded. Without a home nothing is.
				home->RefundSupplies(delivery.recordId, delivery.count);
			}
		}
	}
	orders.clear();
	currentOrder = -1;
	load = 0;
	return Capacity();
}

i32 CSupplyTransporter::AddOrder(const CSupplyOrder& order, i32 orderLoad, i32& freeCapacity)
{
	const i32 capacity = Capacity();
	// The sum is formed in 64 bits so that it cannot overflow. With capacity 100 and load 70, an
	// order of 40 is refused and freeCapacity becomes 30; an order of 30 just fits.
	if (orderLoad < 0 || static_cast<i64>(orderLoad) + load > capacity)
	{
		freeCapacity = capacity - load;
		return 0;
	}
	CSupplyOrder copy;
	if (CWorldObject* target = order.target.Get())
	{
		// The holder takes over a reference, so one is added for the copy and the caller's order
		// keeps its own.
		target->AddRef();
		copy.target.Reset(target);
	}
	copy.reserved = order.reserved;
	copy.queuedTick = order.queuedTick;
	copy.deliveries = order.deliveries;
	orders.push_back(std::move(copy));
	load += orderLoad;
	freeCapacity = capacity - load;
	return 1;
}

// Orders the route greedily: each step swaps the nearest remaining target into place i. From 0
// with targets at 50, 10 and 20 the list becomes 10, 50, 20 and then 10, 20, 50. This is not
// necessarily the shortest route overall.
void CSupplyTransporter::SortRoute()
{
	const i32 count = static_cast<i32>(orders.size());
	for (i32 i = 0; i + 1 < count; ++i)
	{
		const CWorldObject* previous = i == 0 ? this : orders[i - 1].target.Get();
		// The first leg starts at the unit, later ones at the target before; if that one is empty,
		// the unit's position serves again.
		const CPosition from = previous ? previous->position : position;
		i32 best = i;
		i32 bestDistance = 0;
		for (i32 j = i; j < count; ++j)
		{
			const CWorldObject* target = orders[j].target.Get();
			// An empty target counts as farthest away, so it sorts behind the real ones.
			const i32 distance = target ? SupplyDistance(from, target->position) : 0x7fffffff;
			if (j == i || distance < bestDistance)
			{
				best = j;
				bestDistance = distance;
			}
		}
		if (best != i)
		{
			std::swap(orders[i], orders[best]);
		}
	}
}

void CSupplyTransporter::StartRoute()
{
	SortRoute();
	if (orders.empty())
	{
		currentOrder = -1;
		SetLinkedObject(nullptr);
		return;
	}
	currentOrder = 0;
	// The linked object follows the current order; DeliverSupply does the same for the later ones.
	SetLinkedObject(orders[0].target.Get());
}

void CSupplyTransporter::DetachFromBase(CBuilding*)
{
	// No RemoveSupplier here, since the centre itself asks for the detachment. The home is emptied
	// before the event, so the script already finds none.
	home.Reset();
	(void)SendUnitScriptEvent(EventHomeLost);
}

i32 CSupplyTransporter::GroundDockBeside(CMapObject* object, CPosition& out, u8& heading)
{
	CCellPoint cell{};
	// Without a free cell for this chassis the answer is 0 and both outputs stay untouched;
	// callers supply their own fallback.
	if (!object->FindFreeNeighbourCell(position, NeighbourCellKinds(ChassisKind()), cell))
	{
		return 0;
	}
	// The point is the middle of the cell: cell 10 gives 2688, and 2688 >> 8 is 10 again.
	out.x = static_cast<u16>(cell.x * 256 + 128);
	out.y = static_cast<u16>(cell.y * 256 + 128);
	// The level goes into the height's upper bits: a docking point in the tunnels must compare equal to a unit
	// standing there.
	const i32 height = cell.level ? 2048 : GetGroundHeightAt(cell.x, cell.y);
	// Level 1 gives 8192 + 2048 = 10240, and >> 13 recovers the 1.
	out.z = static_cast<u16>((cell.level << 13) + height);
	// The mask keeps the top three bits, leaving eight headings in steps of 32: 0x5A becomes 0x40.
	heading = static_cast<u8>(object->GetDirectionToCell(cell.x, cell.y, cell.level) & 0xE0);
	return 1;
}

i32 CSupplyTransporter::SetHomeBuilding(CBuilding* building)
{
	// Setting the same home again succeeds without registering twice; the stored docking point is
	// not renewed.
	if (building && building == home.Get())
	{
		return 1;
	}
	if (BuildingKindOf(building) != eBuildingKindSupplyCenter || !building->owner || !owner ||
		building->owner->ownBit != owner->ownBit)
	{
		return 0;
	}
	// The old home is left only after all checks have passed, so a refused building changes
	// nothing.
	LeaveHome();
	building->AddRef();
	home.Reset(building);
	building->AddSupplier(this);
	if (Flies())
	{
		building->GetAnchor48Cell(homeDock, homeDockHeading);
	}
	else if (!GroundDockBeside(building, homeDock, homeDockHeading))
	{
		// With no free cell beside the building, the place where the unit stands becomes the
		// docking point.
		homeDock = position;
		homeDockHeading = direction;
	}
	CPosition exit;
	building->GetDestinationPoint(exit);
	homeExit[0] = exit.x;
	homeExit[1] = exit.y;
	homeExit[2] = exit.z;
	// IsLoadingSupply counts states 54, 55 and 57 as docking. A transporter in one of them when
	// its home changes is moved on to 56 or 62, which neither docking query counts.
	if (unitState == 54 || unitState == 55)
	{
		SetUnitState(56);
	}
	else if (unitState == 57)
	{
		SetUnitState(62);
	}
	return 1;
}

// ---- The hand-over ----

i32 CSupplyTransporter::CanDockAtTarget(u16& height)
{
	CWorldObject* target = CurrentTarget();
	if (!target || !IsOfClass(target, eClassMapObject))
	{
		return 0;
	}
	if (!Flies())
	{
		// A ground unit only has to stand next to the target; height is not written on this path,
		// so the caller must initialise it.
		return static_cast<CMapObject*>(target)->IsAdjacentTo(CellX(), CellY(), Level()) ? 1 : 0;
	}
	if (!IsOfClass(target, eClassActive))
	{
		return 0;
	}
	CPosition hardpoint;
	u8 hardpointHeading = 0;
	static_cast<CActive*>(target)->GetHardpointPosition(hardpoint, hardpointHeading);
	// A flyer must be in the very cell and level of the hardpoint.
	if ((hardpoint.x >> 8) != CellX() || (hardpoint.y >> 8) != CellY() || (hardpoint.z >> 13) != Level())
	{
		return 0;
	}
	height = static_cast<u16>(hardpoint.z + 48);
	return 1;
}

void CSupplyTransporter::DeliverCargo()
{
	CSupplyOrder* order = CurrentOrder();
	CWorldObject* target = order ? order->target.Get() : nullptr;
	if (!target)
	{
		return;
	}
	std::vector<CSupplyDelivery> kept;
	Census(ECensus::eAmmoRefill);
	// Each delivery is a copy: its count is reduced here, and what remains goes to kept, which
	// replaces the order's list at the end.
	for (CSupplyDelivery delivery : order->deliveries)
	{
		if (delivery.slot == -1)
		{
			CBuilding* silo = AsBuilding(target);
			if (silo && silo->buildingKind == 20)
			{
				// A silo takes its one missile, whatever the count.
				silo->LoadMissile(delivery.recordId);
				delivery.count = 0;
			}
			else if (IsOfClass(target, eClassSapper))
			{
				CSapper* sapper = static_cast<CSapper*>(target);
				const i32 free = sapper->maxMines - sapper->mineCount;
				// Takes the smaller of count and free room, and never a negative amount: 5 with
				// room for 3 takes 3 and keeps 2; room of -1 takes 0.
				const i32 taken = delivery.count <= free ? delivery.count : (free > 0 ? free : 0);
				if (taken > 0)
				{
					sapper->AddMines(delivery.recordId, taken);
				}
				delivery.count -= taken;
			}
		}
		else if (delivery.slot >= 0 && delivery.slot < 8)
		{
			// slot / 2 picks one of the parts 0-3, and an odd slot goes on to part 0 of that part:
			// slot 5 means part 2, then its part 0.
			CWorldObject* part = target->GetPart(delivery.slot / 2);
			if (part && (delivery.slot & 1))
			{
				part = part->GetPart(0);
			}
			// If no weapon is found there, the whole count is kept for the refund.
			if (IsOfClass(part, eClassWeapon))
			{
				CWeapon* weapon = static_cast<CWeapon*>(part);
				const i32 free = weapon->maxAmmo - weapon->ammoCount;
				const i32 taken = delivery.count <= free ? delivery.count : (free > 0 ? free : 0);
				if (taken > 0)
				{
					weapon->SetAmmo(delivery.recordId, taken);
				}
				delivery.count -= taken;
			}
		}
		if (delivery.count > 0)
		{
			kept.push_back(delivery);
		}
	}
	if (IsLiveObject(source.Get()))
	{
		// The request is cleared while target is still referenced by the order; the reference goes
		// only below.
		source->RemoveRequestPair(target, this);
	}
	order->deliveries = std::move(kept);
	// The empty target marks the order as served, so ReturnOrders and DeliverSupply will not hand
	// it back, while its leftovers stay for ResetCargo.
	order->target.Reset();
}

// ---- The unit-script methods ----

void CSupplyTransporter::StartCommand23()
{
	SetUnitCommand(eCommandDockAtHome);
}

void CSupplyTransporter::StartCommand24()
{
	SetUnitCommand(eCommandDockAtTarget);
}

i32 CSupplyTransporter::IsLoadingSupply()
{
	const i32 s = unitState;
	// States 54, 55 and 61 occur in both docking modes, so dockMode has to tell loading from
	// delivering.
	return dockMode == eDockHome && (s == 54 || s == 55 || s == 57 || s == 61) ? 1 : 0;
}

i32 CSupplyTransporter::IsDeliveringSupply()
{
	const i32 s = unitState;
	return dockMode == eDockTarget && (s == 54 || s == 55 || (s >= 58 && s <= 61)) ? 1 : 0;
}

i32 CSupplyTransporter::HasSupplyTargets()
{
	if (!CurrentOrder())
	{
		return 0;
	}
	// All orders are searched, including those before the current one, but without a current order
	// the answer is 0.
	for (const CSupplyOrder& order : orders)
	{
		if (order.target)
		{
			return 1;
		}
	}
	return 0;
}

i32 CSupplyTransporter::SetSupplyTarget(CWorldObject* object)
{
	// This chooses the home building; the targets of the orders are not touched.
	return object && IsOfClass(object, eClassBuilding) ? SetHomeBuilding(static_cast<CBuilding*>(object)) : 0;
}

CWorldObject* CSupplyTransporter::GetHomeBuilding()
{
	return home.Get();
}

i32 CSupplyTransporter::GetHomeX()
{
	if (!home)
	{
		// Without a home the unit's own position is stored, and GetHomeY and GetHomeZ read that
		// same point, so X has to be asked first.
		homeDock = position;
	}
	return homeDock.x >> 8;
}

i32 CSupplyTransporter::GetHomeY()
{
	return homeDock.y >> 8;
}

i32 CSupplyTransporter::GetHomeZ()
{
	return homeDock.z >> 13;
}

i32 CSupplyTransporter::GetHomeExitX()
{
	// All three exit words are renewed here and only here on a query; GetHomeExitY and
	// GetHomeExitZ return what the last call stored.
	if (home)
	{
		CPosition exit;
		home->GetDestinationPoint(exit);
		homeExit[0] = exit.x;
		homeExit[1] = exit.y;
		homeExit[2] = exit.z;
	}
	else
	{
		homeExit[0] = static_cast<u16>(CellX());
		homeExit[1] = static_cast<u16>(CellY());
		homeExit[2] = static_cast<u16>(Level());
	}
	return homeExit[0];
}

i32 CSupplyTransporter::GetHomeExitY()
{
	return homeExit[1];
}

i32 CSupplyTransporter::GetHomeExitZ()
{
	return homeExit[2];
}

CWorldObject* CSupplyTransporter::GetSupplyTarget()
{
	return CurrentTarget();
}

i32 CSupplyTransporter::IsSupplyTargetValid()
{
	CWorldObject* target = CurrentTarget();
	if (!IsSetUpOnGrid(target) || !owner || target->GetLevelPlayer() != owner)
	{
		return 0;
	}
	if (Flies())
	{
		if (!IsOfClass(target, eClassActive))
		{
			return 0;
		}
		CPosition hardpoint;
		u8 heading = 0;
		static_cast<CActive*>(target)->GetHardpointPosition(hardpoint, heading);
		// A flyer's target is valid only with its hardpoint on level 0: a z of 8191 passes, 8192
		// does not.
		return (hardpoint.z >> 13) == 0 ? 1 : 0;
	}
	return 1;
}

i32 CSupplyTransporter::IsSupplyTargetGone()
{
	CSupplyOrder* order = CurrentOrder();
	// No current order gives 0; 1 means an order exists whose target was emptied, which is also so
	// after DeliverCargo.
	return order && !order->target ? 1 : 0;
}

i32 CSupplyTransporter::DeliverSupply()
{
	// A target still held here was not served, so its request is handed back before the route
	// moves on.
	if (CSupplyOrder* order = CurrentOrder(); order && order->target)
	{
		CWorldObject* target = order->target.Get();
		if (IsLiveObject(source.Get()))
		{
			source->RemoveSupplyRequest(this, target, order->queuedTick);
		}
		else if (owner)
		{
			owner->HandToSupplyCenterOrWait(target, order->queuedTick);
		}
		order->target.Reset();
	}
	// With three orders, 2 becomes 3, which is past the end: the route is over, currentOrder
	// returns to -1 and the answer is 0.
	++currentOrder;
	if (currentOrder >= 0 && currentOrder < static_cast<i32>(orders.size()))
	{
		SetLinkedObject(orders[currentOrder].target.Get());
		return 1;
	}
	currentOrder = -1;
	SetLinkedObject(nullptr);
	return 0;
}

i32 CSupplyTransporter::FindSupplyTargetPoint()
{
	CWorldObject* target = CurrentTarget();
	// The unit's own position remains the answer when there is no usable target or no free cell
	// beside it.
	SharedTargetDock = position;
	if (target && Flies() && IsOfClass(target, eClassActive))
	{
		u8 heading = 0;
		static_cast<CActive*>(target)->GetHardpointPosition(SharedTargetDock, heading);
	}
	else if (target && IsOfClass(target, eClassMapObject))
	{
		u8 heading = 0;
		CPosition dock;
		if (GroundDockBeside(static_cast<CMapObject*>(target), dock, heading))
		{
			SharedTargetDock = dock;
		}
	}
	// The point is shared by all transporters, so Y and Z must be read before another one calls
	// this method.
	return SharedTargetDock.x >> 8;
}

i32 CSupplyTransporter::GetSupplyTargetPointY()
{
	return SharedTargetDock.y >> 8;
}

i32 CSupplyTransporter::GetSupplyTargetPointZ()
{
	return SharedTargetDock.z >> 13;
}

i32 CSupplyTransporter::NextSupplyTarget()
{
	u16 height = 0;
	// Only tests whether docking is possible now; the current order does not advance and the
	// height is dropped.
	return CanDockAtTarget(height);
}

void CSupplyTransporter::TurnToSupplyTarget()
{
	CWorldObject* target = CurrentTarget();
	// The target must be on the same level and nearer than 768, three cells of 256. With 10 frames
	// the time passed on is 180.
	if (target && (target->position.z >> 13) == Level() && SupplyDistance(position, target->position) < 768 &&
		IsOfClass(target, eClassActive))
	{
		(void)static_cast<CActive*>(target)->OnTaskTime(2 * FrameCount() + 160);
	}
}

CWorldObject* CSupplyTransporter::FindNearestBuilding8()
{
	return FindNearestOwnBuilding(eBuildingKindSupplyCenter);
}
