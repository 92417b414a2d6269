#include "world/ClassRegistry.h"

#include "base/Console.h"
#include "base/ObjectArchive.h"
#include "base/Serializable.h"
#include "base/Stream.h"
#include "script/ScriptClass.h"
#include "world/WorldObject.h"

constinit CClassRegistration* ClassRegistry = nullptr;

namespace
{
/** Creates a script class for the archive, seen through its script-image root. */
CSerializable* CreateScriptClass()
{
	return static_cast<CScriptImage*>(new CScriptClass);
}
} // namespace

// Script classes travel in save games with the scripts that run them. The script runtime lies below the world and
// cannot name the registry, so the registry names the runtime's class.
CClassRegistration CScriptClass::classRegistration(ScriptClassTypeId, sizeof(CScriptClass), &CreateScriptClass);

namespace
{
const CClassRegistration* FindRegistration(u32 classId)
{
	for (const CClassRegistration* node = ClassRegistry; node; node = node->next)
	{
		if (node->classId == classId)
		{
			return node;
		}
	}
	return nullptr;
}

/** Breaks the references of a world object that an abandoned load leaves behind. */
void ReleaseLoadedReferences(CSerializable* object)
{
	if (CWorldObject* worldObject = dynamic_cast<CWorldObject*>(object))
	{
		worldObject->ReleaseReferences();
	}
}
} // namespace

CClassRegistration::CClassRegistration(u32 id, u32 objectSize, CreateObjectFunction createFunction)
	: next(ClassRegistry), classId(id), size(objectSize), create(createFunction)
{
	ClassRegistry = this;
	ArchiveClassRegistry.createFromStream = CreateObjectFromStream;
	ArchiveClassRegistry.writeTypeId = WriteTypeId;
	ArchiveClassRegistry.releaseReferences = ReleaseLoadedReferences;
}

CSerializable* CreateObjectByTypeId(u32 classId)
{
	const CClassRegistration* node = FindRegistration(classId);
	return node && node->create ? node->create() : nullptr;
}

CSerializable* CreateObjectFromStream(CStream& stream)
{
	u32 classId = 0;
	stream.Read(&classId, sizeof(classId));
	if (stream.mode == 0 || stream.status != CStreamBase::eStatusGood)
	{
		return nullptr;
	}
	CSerializable* object = CreateObjectByTypeId(classId);
	// Reported where it is found: the reader refuses the data, and says no more than that it is damaged.
	CConsole* console = object ? nullptr : GetConsole();
	if (console)
	{
		console->Print("the data names the class id 0x%X, which no class has", classId);
	}
	return object;
}

int WriteTypeId(CStream& stream, CSerializable* object)
{
	if (!object)
	{
		return 0;
	}
	const u32 classId = object->GetTypeId();
	if (!FindRegistration(classId))
	{
		return 0;
	}
	stream.Write(&classId, sizeof(classId));
	return stream.mode != 0 && stream.status == CStreamBase::eStatusGood ? 1 : 0;
}
