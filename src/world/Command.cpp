/*
 * Holds the pooled command object: its construction, its counted target reference, its save record
 * and the unpacking of its fields into script-style argument lists. Save and Load mirror each
 * other field by field, with the kind written first because it selects which of two layouts
 * follows. GetCommandArguments only reads a command, and a signature number decides which fields
 * it copies and in what order.
 */
#include "world/Command.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "world/WorldObject.h"

#include <cstring>

constinit CObjectPool CommandPool(sizeof(CCommand));

CClassRegistration CCommand::classRegistration(0x8004, sizeof(CCommand), CreateRegisteredObject<CCommand>);

// A pool slot is not cleared when it is handed out again, so both constructors set every field.
CCommand::CCommand()
	: kind(2), cellX(0), cellY(0), cellLayer(0), cell2X(0), cell2Y(0), cell2Layer(0), value(0), definitionId1(-1),
	  definitionId2(-1), target(nullptr), identifier{}
{
}

CCommand::CCommand(u16 kind)
	: kind(kind), cellX(0), cellY(0), cellLayer(0), cell2X(0), cell2Y(0), cell2Layer(0), value(0), definitionId1(-1),
	  definitionId2(-1), target(nullptr), identifier{}
{
}

CCommand::~CCommand()
{
	SetTarget(nullptr);
}

// The new object is counted before the old one is released, so setting the same target again
// cannot drop its last reference in between.
void CCommand::SetTarget(CWorldObject* object)
{
	if (object)
	{
		object->AddRef();
	}
	CWorldObject* old = target;
	target = object;
	if (old)
	{
		old->Release();
	}
}

int CCommand::Save(CStream& stream)
{
	if (!CSharedObject::Save(stream))
	{
		return 0;
	}
	stream.Write(&kind, sizeof(kind));
	if (kind == eKindIdentifier)
	{
		stream.Write(&identifier, sizeof(identifier));
	}
	else
	{
		// This byte order is the record format; Load unpacks the same six positions.
		const u8 cells[6] = {cellX, cellY, cellLayer, cell2X, cell2Y, cell2Layer};
		stream.Write(cells, sizeof(cells)).Write(&value, sizeof(value));
		(void)CWorldObject::WriteDefinitionRef(stream, definitionId1);
		(void)CWorldObject::WriteDefinitionRef(stream, definitionId2);
	}
	CObjectArchive::WriteRef(stream, target);
	return 1;
}

int CCommand::Load(CStream& stream)
{
	if (!CSharedObject::Load(stream))
	{
		return 0;
	}
	stream.Read(&kind, sizeof(kind));
	// Only the chosen layout is read; the fields of the other one keep their values.
	if (kind == eKindIdentifier)
	{
		stream.Read(&identifier, sizeof(identifier));
	}
	else
	{
		u8 cells[6] = {};
		stream.Read(cells, sizeof(cells)).Read(&value, sizeof(value));
		cellX = cells[0];
		cellY = cells[1];
		cellLayer = cells[2];
		cell2X = cells[3];
		cell2Y = cells[4];
		cell2Layer = cells[5];
		(void)CWorldObject::ReadDefinitionRef(stream, definitionId1);
		(void)CWorldObject::ReadDefinitionRef(stream, definitionId2);
	}
	// Releases any earlier target first, because the assignment below bypasses SetTarget, which
	// would count the loaded reference twice.
	SetTarget(nullptr);
	CWorldObject* loaded = nullptr;
	CObjectArchive::ReadRef(stream, loaded);
	// The archive gave the reference it handed out to this holder.
	target = loaded;
	return 1;
}

i32 GetCommandArguments(const CCommand& command, u8 signature, CCommandArguments& out)
{
	// Unused values stay 0 and the object null, also for an unknown signature, which answers 0.
	std::memset(&out, 0, sizeof(out));
	switch (signature)
	{
	case 0:
		return 1;
	case 1:
		out.count = 1;
		// Sign-extended: a cellX byte of 255 gives -1 here, but 255 under signature 2.
		out.values[0] = static_cast<i8>(command.cellX);
		return 1;
	case 2:
		out.count = 1;
		out.values[0] = command.cellX;
		return 1;
	case 3:
		out.count = 1;
		// No reference is added; the command's own keeps the target alive.
		out.object = command.target;
		return 1;
	case 4:
		out.count = 3;
		out.values[0] = command.cellX;
		out.values[1] = command.cellY;
		out.values[2] = command.cellLayer;
		return 1;
	case 5:
		out.count = 5;
		out.values[0] = command.cellX;
		out.values[1] = command.cellY;
		out.values[2] = command.cellLayer;
		out.values[3] = command.cell2X;
		out.values[4] = command.definitionId1;
		return 1;
	case 6:
		out.count = 6;
		out.values[0] = command.cellX;
		out.values[1] = command.cellY;
		out.values[2] = command.cellLayer;
		out.values[3] = command.cell2X;
		out.values[4] = command.cell2Y;
		out.values[5] = command.cell2Layer;
		return 1;
	default:
		return 0;
	}
}
