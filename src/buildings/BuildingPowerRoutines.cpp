// The work routines of the power buildings: the accumulator charging and discharging with its charge display, and the
// solar battery turning its panel toward the light, opening and closing it.
#include "buildings/Building.h"
#include "objects/AttachedObject.h"

namespace
{
/** Work states of the accumulator. */
constexpr i32 AccumulatorCharging = 39;
constexpr i32 AccumulatorDischarging = 40;
/** Ticks between two updates of the charge display, less one. */
constexpr i32 ChargeDisplayTicks = 40;

/** Work states of the solar battery. */
enum : i32
{
	ePanelTurning = 29,
	ePanelOpen = 30,
	ePanelOpening = 31,
	ePanelClosing = 32,
	ePanelClosed = 33,
};
} // namespace

void CBuilding::UpdateAccumulator()
{
	if (workState != AccumulatorCharging && workState != AccumulatorDischarging)
	{
		return;
	}
	const u32 capacity = static_cast<u32>(chargeCapacity);
	const u32 rate = static_cast<u32>(chargeRate);
	u32 stored = static_cast<u32>(storedCharge);
	if (workState == AccumulatorCharging)
	{
		if (stored >= capacity)
		{
			storedCharge = chargeCapacity;
			if (powerParent)
			{
				workState = 0;
				if (CBuilding* root = FindNetworkRoot())
				{
					RecomputePowerBalance(root);
				}
			}
			return;
		}
		stored += rate;
	}
	else
	{
		if (stored < 1)
		{
			return;
		}
		// A rate larger than what is left empties the store rather than wrapping round to a huge charge.
		stored = rate >= stored ? 0 : stored - rate;
		if (stored < 1)
		{
			stored = 0;
			if (powerParent)
			{
				workState = 0;
				storedCharge = 0;
				if (CBuilding* root = FindNetworkRoot())
				{
					RecomputePowerBalance(root);
				}
			}
		}
	}
	storedCharge = static_cast<i32>(stored);
	if (workTicks-- > 0)
	{
		return;
	}
	workTicks = ChargeDisplayTicks;
	const u32 frames = static_cast<u32>(TrackFrames(model, 2));
	// Without a capacity there is no charge to show.
	const u32 frame = capacity == 0 ? 0 : static_cast<u32>(static_cast<u64>(stored) * frames / capacity);
	animation[2] = static_cast<u8>(frame < frames - 1 ? frame : frames - 1);
}

void CBuilding::UpdateSolarBattery()
{
	CAttachedObject* panel = dynamic_cast<CAttachedObject*>(parts[0]);
	switch (workState)
	{
	case ePanelTurning:
		if (!panel)
		{
			workState = ePanelClosed;
		}
		else if (panel->TurnToward(panel->direction, sideOrAngle))
		{
			workState = ePanelOpening;
		}
		break;
	case ePanelOpening:
		if (!panel)
		{
			workState = ePanelClosed;
		}
		else if (panel->animation[2] >= TrackFrames(panel->model, 2) - 1)
		{
			workState = ePanelOpen;
		}
		else
		{
			++panel->animation[2];
		}
		break;
	case ePanelClosing:
		if (!panel || panel->animation[2] == 0)
		{
			workState = ePanelClosed;
		}
		else
		{
			--panel->animation[2];
		}
		break;
	default:
		break;
	}
}
