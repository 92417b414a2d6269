// The platoon's save record: the active record, then the script and nine items in a fixed order.
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "script/ScriptInstance.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Command.h"

namespace
{
/** Writes or reads the items of the record through one list, so that both directions keep one order. */
class CPlatoonRecordIo
{
public:
	CPlatoonRecordIo(CStream& stream, bool reading) : stream(stream), reading(reading) {}

	template <class T>
	void Value(T& value)
	{
		if (reading)
		{
			stream.Read(&value, sizeof(T));
		}
		else
		{
			stream.Write(&value, sizeof(T));
		}
	}
	/** The current command: the one held is released before the stored one is read. */
	void Command(CCommand*& command)
	{
		if (!reading)
		{
			CObjectArchive::WriteRef(stream, command);
			return;
		}
		if (command)
		{
			CCommand* old = command;
			command = nullptr;
			old->Release();
		}
		CObjectArchive::ReadRef(stream, command);
	}
	/** The member array; a failure marks the stream as bad data and the record goes on. */
	void Members(CPlatoonMemberArray& members)
	{
		const int good = reading ? members.Load(stream) : members.Save(stream);
		if (!good && stream.status == 0)
		{
			stream.status = 2;
		}
	}

	CStream& stream;
	bool reading;
};

/** The items after the script, in record order. */
void WalkRecord(CPlatoon& p, CPlatoonRecordIo& io)
{
	io.Members(p.members);
	io.Value(p.currentMember);
	io.Value(p.route);
	for (i32& value : p.target)
	{
		io.Value(value);
	}
	for (i32& value : p.waypoint)
	{
		io.Value(value);
	}
	io.Value(p.mode);
	io.Command(p.currentCommand);
	for (u32& value : p.movementValues)
	{
		io.Value(value);
	}
}
} // namespace

int CPlatoon::Save(CStream& stream)
{
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (!archive || !CActive::Save(stream) || !SaveScriptInstance(*archive, script))
	{
		return 0;
	}
	CPlatoonRecordIo io(stream, false);
	WalkRecord(*this, io);
	return 1;
}

int CPlatoon::Load(CStream& stream)
{
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (!archive || !CActive::Load(stream))
	{
		return 0;
	}
	if (script)
	{
		DestroyScriptInstance(script);
		FreeScriptInstance(script);
		script = nullptr;
	}
	if (!LoadScriptInstance(*archive, script, this))
	{
		return 0;
	}
	CPlatoonRecordIo io(stream, true);
	WalkRecord(*this, io);
	// The members' links are not part of this record: each member's own record names its platoon.
	for (CPlatoonMember& member : members)
	{
		member.unit->SetPlatoonField(this);
	}
	// The member index stays as saved (a platoon whose members all left keeps 0): GetLeader, its only reader, bounds
	// it against the member array.
	return 1;
}
