// The building's save record: the active record, then 60 items in a fixed order, without a version number.
#include "base/Stream.h"
#include "buildings/Building.h"
#include "world/ClassIds.h"
#include "world/RecordIo.h"

namespace
{
/** The 60 items, in record order. */
void WalkRecord(CBuilding& b, CRecordIo& io)
{
	// Save and Load share this walk, so both directions keep the same order by construction.
	// Nothing in the record marks where an item begins: adding, dropping or swapping a line here
	// makes everything after it read wrongly from existing saves.
	io.Value(b.typeNumber);             // 1
	io.Value(b.buildingKind);           // 2
	io.Value(b.keptKind);               // 3
	io.Point(b.aimPoint);               // 4
	io.Ref(b.powerParent);              // 5
	io.Value(b.switchedOn);             // 6
	io.Value(b.working);                // 7
	io.Value(b.waitingForPower);        // 8
	io.Value(b.powerRetryTicks);        // 9
	io.Value(b.destructionFlags);       // 10
	io.Value(b.destructionTicks);       // 11
	io.Ref(b.effects[0]);               // 12
	io.Ref(b.effects[1]);               //
	io.Value(b.hasEffects);             // 13
	io.Value(b.effectVisibility);       // 14
	io.Value(b.visibilityTicks);        // 15
	io.Ref(b.pendingModule);            // 16
	io.Value(b.pendingDeliveries);      // 17
	io.Array(b.deliveryCells);          // 18
	io.Value(b.workState);              // 19
	io.Ref(b.parentBuilding);           // 20
	io.Array(b.modules);                // 21
	io.Value(b.powerOutput);            // 22
	io.Value(b.sunlightPercent);        //
	io.Value(b.isNetworkRoot);          //
	// The member lists are optional because an empty one is freed and its field set to null. They
	// are stored along with each member's powerParent, so both ends of the links come back.
	io.Optional(b.networkSources);      // 23
	io.Optional(b.networkConsumers);    //
	// The sums are stored and not worked out again: Load runs no power balance, so they must fit
	// the member lists and charge rates saved with them.
	io.Value(b.networkProduction);      // 24
	io.Value(b.networkDemand);          //
	io.Value(b.networkDeficit);         //
	io.Value(b.networkSurplus);         //
	io.Value(b.chargeCapacity);         //
	io.Value(b.chargeRate);             // 25
	io.Value(b.storedCharge);           //
	io.Value(b.workTicks);              //
	// The queue holds design numbers, and productionIndex below is a position in it, so the two
	// are only meaningful together.
	io.Array(b.productionQueue);        // 26
	io.Value(b.currentProduction);      // 27
	io.Value(b.limitReserved);          //
	// Without the reserved cost, cancelling an item after loading could not give back the units
	// limit taken for it.
	io.Value(b.reservedLimitCost);      //
	io.Value(b.productionIndex);        //
	io.Value(b.productionMode);         // 28
	io.Ref(b.heldObject);               // 29
	io.Point(b.destinationPoint);       // 30
	io.Value(b.paymentTicks);           // 31
	io.Value(b.paymentBlocked);         //
	io.Value(b.paymentStep);            //
	// Refunds after loading are worked out from this amount.
	io.Value(b.amountPaid);             //
	io.Value(b.amountTotal);            //
	io.Value(b.sideOrAngle);            // 32
	io.Value(b.transporterMark);        // 33
	io.Value(b.transporterMarkTick);    //
	io.Point(b.resourceCell);           // 34
	io.Value(b.refining);               // 35
	io.Value(b.refineBatches);          //
	io.Value(b.refineTicks);            //
	io.Value(b.minerMark);              // 36
	io.Value(b.stock);                  // 37
	io.Value(b.reservedWord1);          //
	io.Definition(b.missileDefinition); // 38
	io.Ref(b.missile);                  // 39
	io.Value(b.hasTargetPoint);         // 40
	io.Point(b.targetPoint);            // 41
	io.Ref(b.domeBuilding);             // 42
	io.Point(b.domeCell);               // 43
	io.Value(b.domeDirection);          // 44
	io.Value(b.levelGround);            //
	// The loop goes by reference so that loading fills the array in place. The array's length is
	// part of the record layout, here as with the weather settings.
	for (i32& edge : b.groundRect)      // 45
	{
		io.Value(edge);
	}
	io.Value(b.stageTicks);              // 46
	io.Value(b.groundHeight);            //
	io.Value(b.stageValue);              //
	for (i32 link = 0; link < 2; ++link) // 47
	{
		// Beam, partner and switch are stored together for one link before the next link follows,
		// not as three separate arrays.
		io.Optional(b.wallBeams[link]);
		io.Ref(b.wallPartners[link]);
		io.Value(b.beamOn[link]);
	}
	io.Value(b.wallLinkFlags);    // 48
	io.Ref(b.launchObject);       // 49
	io.Value(b.resourcesSent);    // 50
	io.Value(b.launchPrice);      //
	io.Ref(b.linkedBuilding);     // 51
	io.Value(b.linkState);        // 52
	io.Value(b.builtUnderDome);   //
	io.Value(b.supplyMode);       // 53
	io.Optional(b.suppliers);     // 54
	io.Value(b.supplierCapacity); // 55
	for (i32 i = 0; i < 2; ++i)   // 56
	{
		// The order of the fields inside the entry function is part of the format too, just like
		// the order of the items.
		io.Records(b.supplyTargets[i], b.supplyTargetsGrowBy[i],
				   [&io](SSupplyTarget& target)
				   {
					   io.Ref(target.unit);
					   for (i32& value : target.values)
					   {
						   io.Value(value);
					   }
					   io.Array(target.list);
				   });
	}
	io.Records(b.supplyRequests, b.supplyRequestsGrowBy, // 57
			   [&io](SSupplyRequest& request)
			   {
				   io.Ref(request.unit);
				   io.Ref(request.supplier);
			   });
	io.Value(b.listValue);                // 58
	for (u8& setting : b.weatherSettings) // 59
	{
		io.Value(setting);
	}
	io.Value(b.headquartersMode);
	io.Value(b.reservedWord2); // 60
}
} // namespace

int CBuilding::Save(CStream& stream)
{
	// The base record comes first, and if it fails nothing of the building is written. Load reads
	// in the same order.
	if (!CActive::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRecord(*this, io);
	return 1;
}

int CBuilding::Load(CStream& stream)
{
	if (!CActive::Load(stream))
	{
		return 0;
	}
	// The flag true makes the shared walk read into the fields; Save passes false to write them.
	CRecordIo io(stream, true);
	WalkRecord(*this, io);
	// Every connected module is a building: the power and solar updates walk the array without a test.
	for (CBuilding* module : modules)
	{
		// A null module would be dereferenced by those updates, and a building listed as its own
		// module would make UpdateSolarOutput call itself without end. Either one marks the stream
		// as failed and rejects the record.
		if (!module || module == this)
		{
			stream.status = 2;
			return 0;
		}
	}
	// The work routine follows the kind that was read.
	SelectTickRoutine();
	return 1;
}
