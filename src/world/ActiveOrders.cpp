// Orders, platoons and talk of active objects.

#include "world/Active.h"
#include "world/CellLine.h"
#include "world/Command.h"
#include "world/TakeOutAt.h"

namespace
{
/** Queue-control kinds. */
enum : i32
{
	eKindStartRecording = 242,
	eKindEndRecording = 243,
	eKindRunQueue = 244,
	eKindRecordWhileRunning = 245,
	eKindEndRecordingToo = 246,
	eKindCyclic = 247,
};

/** The acknowledgement of an order kind: its talk index (3 for kinds not listed; -1 plays nothing). */
i32 AcknowledgementTalk(i32 kind)
{
	// Each row is an order kind and its talk index: kind 9 gives 2, kind 25 gives 1, and kind 47
	// gives -1. A kind without a row, such as 10, runs through the loop and gets 3.
	static const i32 table[6][2] = {{8, 2}, {9, 2}, {248, 2}, {7, 1}, {25, 1}, {47, -1}};
	for (const auto& entry : table)
	{
		if (entry[0] == kind)
		{
			return entry[1];
		}
	}
	return 3;
}

/** Stores @p command (counted) in @p slot, releasing what it held. */
void StoreCommand(CCommand*& slot, CCommand* command)
{
	// The new command is counted before the old one is released, so storing the command that the
	// slot already holds cannot drop its last reference.
	if (command)
	{
		command->AddRef();
	}
	CCommand* old = slot;
	slot = command;
	if (old)
	{
		old->Release();
	}
}
} // namespace

// Returns 0 for null and for kinds outside the three ranges. Kinds 242 to 247 steer the queue, 5
// to 124 are orders that may be recorded, and 248 to 276 start at once without touching the queue.
i32 CActive::GiveCommand(CCommand* command)
{
	if (!command)
	{
		return 0;
	}
	const i32 kind = command->kind;
	if (kind >= eKindStartRecording && kind <= eKindCyclic)
	{
		switch (kind)
		{
		case eKindStartRecording:
			// A repeated start is ignored; otherwise it would wipe the orders recorded so far.
			if (!(queueFlags & eQueueRecording))
			{
				commandQueue.RemoveAll();
				queuePosition = -1;
				// A plain assignment, so the running and cyclic bits go out together with the old
				// queue.
				queueFlags = eQueueRecording;
			}
			break;
		case eKindEndRecording:
		case eKindEndRecordingToo:
			queueFlags &= ~static_cast<u32>(eQueueRecording | eQueueRecordingWhileRunning);
			break;
		case eKindRunQueue:
			if (commandQueue.count > 0)
			{
				// Running starts from the first entry, wherever the position stood before.
				queuePosition = 0;
				queueFlags &= ~static_cast<u32>(eQueueRecording | eQueueRecordingWhileRunning);
				queueFlags |= eQueueRunning;
				StoreCommand(pendingCommand, commandQueue.items[0]);
			}
			else
			{
				queueFlags &= ~static_cast<u32>(eQueueRunning);
			}
			break;
		case eKindRecordWhileRunning:
			if (!(queueFlags & eQueueRecordingWhileRunning))
			{
				// Position -1 means that no entry is current; -2 means that the queue waits for a
				// command from outside it to finish.
				if (queuePosition == -1)
				{
					// A command in progress keeps running; the first recorded order waits for it.
					if (IsCommandBusy())
					{
						queuePosition = -2;
					}
					else
					{
						commandQueue.RemoveAll();
					}
					queueFlags = eQueueRecordingWhileRunning;
				}
				else
				{
					// The queue is at an entry or waiting: its running and cyclic bits must
					// survive, so only the recording bits change.
					queueFlags &= ~static_cast<u32>(eQueueRecording);
					queueFlags |= eQueueRecordingWhileRunning;
				}
			}
			break;
		case eKindCyclic:
			queueFlags &= ~static_cast<u32>(eQueueRecording | eQueueRecordingWhileRunning);
			// Marks the queue as cyclic and ends recording; it does not set the running bit, which
			// is the work of the run-queue kind.
			queueFlags |= eQueueCyclic;
			break;
		default:
			break;
		}
		return 1;
	}

	if (kind >= 5 && kind <= 124)
	{
		if (owner)
		{
			// Played before the order is recorded or started, so orders that only join the queue
			// are acknowledged too.
			owner.Get()->PlayObjectTalk(this, AcknowledgementTalk(kind), GetHealthState());
		}
		// Outside recording, a direct order replaces the whole queue, and the result is that of
		// StartCommand.
		if (!(queueFlags & (eQueueRecording | eQueueRecordingWhileRunning)))
		{
			queuePosition = -1;
			commandQueue.RemoveAll();
			queueFlags &= ~static_cast<u32>(eQueueRunning);
			return StartCommand(command);
		}
		if (queueFlags & eQueueRecording)
		{
			// Plain recording only collects orders; nothing becomes pending until the run-queue
			// kind arrives.
			commandQueue.AddCounted(command);
			return 1;
		}
		if (commandQueue.count == 0)
		{
			queueFlags |= eQueueRunning;
			commandQueue.AddCounted(command);
			if (IsCommandBusy())
			{
				// The busy command is not in the queue. AdvanceCommandQueue moves -2 on to entry
				// 0.
				queuePosition = -2;
			}
			else
			{
				queuePosition = 0;
				StoreCommand(pendingCommand, commandQueue.items[0]);
			}
		}
		else
		{
			commandQueue.AddCounted(command);
			// Earlier entries have all been worked through but are still stored. With three of
			// them, the new order lands at index 3 and becomes current there, so the old ones do
			// not run again.
			if (queuePosition == -1)
			{
				queueFlags |= eQueueRunning;
				queuePosition = commandQueue.count - 1;
				StoreCommand(pendingCommand, commandQueue.items[queuePosition]);
			}
		}
		return 1;
	}

	if (kind >= 248 && kind <= 276)
	{
		return StartCommand(command);
	}
	return 0;
}

// Moves the queue on from @p command and makes the next entry pending. A member of a platoon
// passes the call to the platoon and leaves its own queue alone.
void CActive::AdvanceCommandQueue(CCommand* command, i32 keep)
{
	if (platoon)
	{
		platoon->AdvanceCommandQueue(command, keep);
		return;
	}
	// A position below -2 only comes from damaged data: it names no entry.
	if (!(queueFlags & eQueueRunning) || queuePosition == -1 || queuePosition < -2 ||
		queuePosition >= commandQueue.count)
	{
		return;
	}
	// The command is not compared here, since the one that was waited for is not a queue entry.
	if (queuePosition == -2)
	{
		if (commandQueue.count > 0)
		{
			queuePosition = 0;
			StoreCommand(pendingCommand, commandQueue.items[0]);
		}
		return;
	}
	// Only the current entry may move the queue; a command from elsewhere must not skip an order.
	if (commandQueue.items[queuePosition] != command)
	{
		return;
	}
	if (keep == 0 && (queueFlags & eQueueCyclic))
	{
		// A cyclic queue without keep drops each finished order: the next one moves into this position.
		commandQueue.RemoveAt(queuePosition);
	}
	else
	{
		// The finished order stays stored. In a cyclic queue of three with keep set, position 2
		// becomes 3, which is past the end, and the code below goes back to 0.
		++queuePosition;
	}
	if (queuePosition < commandQueue.count)
	{
		StoreCommand(pendingCommand, commandQueue.items[queuePosition]);
		return;
	}
	if (queueFlags & eQueueCyclic)
	{
		if (commandQueue.count > 0)
		{
			queuePosition = 0;
			StoreCommand(pendingCommand, commandQueue.items[0]);
		}
		else
		{
			// Every order has been dropped, so there is nothing left to repeat and both bits must
			// go.
			queueFlags &= ~static_cast<u32>(eQueueRunning | eQueueCyclic);
			queuePosition = -1;
		}
	}
	else
	{
		queueFlags &= ~static_cast<u32>(eQueueRunning);
		queuePosition = -1;
	}
}

// Returns 0 when the old platoon does not let the object go, which leaves the membership as it
// was, or when the new one does not take it. A null @p newPlatoon just ends the membership.
i32 CActive::SetPlatoon(CActive* newPlatoon, i32 leaveOld)
{
	if (platoon && leaveOld)
	{
		if (!platoon->RemoveMember(this, 0, 0))
		{
			return 0;
		}
	}
	// Set before AddMember, which therefore already finds the new platoon in the object. If it
	// refuses, the object ends up with no platoon; the old one is not restored.
	platoon = newPlatoon;
	if (!newPlatoon)
	{
		return 1;
	}
	if (!newPlatoon->AddMember(this))
	{
		platoon = nullptr;
		return 0;
	}
	return 1;
}

// Talk.

void CActive::PlayTalk(i32 index)
{
	if (owner)
	{
		owner.Get()->PlayObjectTalk(this, index, GetHealthState());
	}
}

void CActive::PlayTalkAt(i32 index, const CPosition& at)
{
	if (owner)
	{
		owner.Get()->PlayObjectTalkAt(this, index, at, GetHealthState());
	}
}

void CActive::PlayAttackedTalk()
{
	PlayTalkAt(5, position);
}

i32 CActive::CanReportEvent(i32 index, i32 delayed)
{
	return owner ? owner.Get()->PlayPlayerTalk(index, delayed) : 0;
}

void CActive::ReportEvent(i32 index, const CPosition& at, i32 delayed)
{
	if (owner)
	{
		owner.Get()->PlayPlayerTalkAt(index, at, delayed);
	}
}

i32 CActive::CanReportNoMoney()
{
	return owner ? owner.Get()->PlayPlayerTalk(owner.Get()->side == 1 ? 5 : 4, 0) : 0;
}

void CActive::ReportNoMoney()
{
	if (owner)
	{
		owner.Get()->PlayPlayerTalkAt(owner.Get()->side == 1 ? 7 : 6, position, 0);
	}
}

void CActive::ReportResourcesFound(i32 blockX, i32 blockY)
{
	if (!owner)
	{
		return;
	}
	CPosition at;
	// Block 0 gives 1024 and block 3 gives 4096. The coordinate has 16 bits, so block 62 with
	// 64512 is the last that fits.
	at.x = static_cast<u16>((blockX + 1) * 1024);
	at.y = static_cast<u16>((blockY + 1) * 1024);
	at.z = 0;
	owner.Get()->PlayPlayerTalkAt(21, at, 0);
	owner.Get()->PlayAlliesTalkAt(21, at);
}

// A switched-on building beats a switched-off one at any distance; distance decides only between
// equals. The result is not counted for the caller and is null without an owner or a match.
CActive* CActive::FindNearestOwnBuilding(i32 kind)
{
	if (!owner)
	{
		return nullptr;
	}
	CArchivedObjectArray<CWorldObject>* list = owner.Get()->GetBuildingList();
	CActive* best = nullptr;
	bool bestOn = false;
	i32 bestDistance = 0;
	// The index moves on only past entries that stay, because a removal changes what stands at
	// this position.
	for (i32 i = 0; i < list->count;)
	{
		CWorldObject* object = list->items[i];
		if (!object || !(object->flags & eFlagAttached))
		{
			// Gone from the world: drop it from the list on the spot.
			(void)TakeOutAt(*list, i);
			if (object)
			{
				object->Release();
			}
			continue;
		}
		++i;
		CActive* building = dynamic_cast<CActive*>(object);
		if (!building || building->GetBuildingKind() < 0 || building->GetBuildingKind() != kind)
		{
			continue;
		}
		const bool on = building->IsSwitchedOn() != 0;
		const i32 distance = OctagonalLength(static_cast<i32>(building->position.x) - position.x,
											 static_cast<i32>(building->position.y) - position.y);
		bool take = false;
		if (!best)
		{
			take = true;
		}
		else if (on != bestOn)
		{
			// A building that is on at distance 5000 replaces one that is off at 300, and never
			// the other way round.
			take = on;
		}
		else
		{
			// On equal distance the building found earlier in the list stays.
			take = distance < bestDistance;
		}
		if (take)
		{
			best = building;
			bestOn = on;
			bestDistance = distance;
		}
	}
	return best;
}
