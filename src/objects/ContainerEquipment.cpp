#include "objects/ContainerEquipment.h"

#include "base/RecordIo.h"
#include "engine/model/Model.h"
#include "game/ParameterRecord.h"

CClassRegistration CContainerEquipment::classRegistration(0x402, sizeof(CContainerEquipment),
														  CreateRegisteredObject<CContainerEquipment>);

namespace
{
void WalkArmRecord(CContainerEquipment& arm, CRecordIo& io)
{
	io.Value(arm.framesLeft);
	io.Ref(arm.container);
}
} // namespace

int CContainerEquipment::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkArmRecord(*this, io);
	return 1;
}

int CContainerEquipment::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkArmRecord(*this, io);
	return 1;
}

void CContainerEquipment::ReleaseReferences()
{
	container.Reset();
	CAttachedObject::ReleaseReferences();
}

i32 CContainerEquipment::Value(i32 index) const
{
	return definition ? definition->GetWord(index) : 0;
}

void CContainerEquipment::SetFrame(i32 frame)
{
	const i32 count = model ? model->GetFrameCount() : 1;
	if (frame >= 0 && frame < count)
	{
		animation[0] = static_cast<u8>(frame);
	}
}

void CContainerEquipment::StartMotion(i32 frame, i32 frames)
{
	SetFrame(frame);
	framesLeft = frames;
}

void CContainerEquipment::LowerEmpty()
{
	StartMotion(Value(eWordEmptyFirst), Value(eWordEmptyLast) - Value(eWordEmptyFirst));
	SetChangeFlagsNow(1);
}

void CContainerEquipment::SetFrameRange1()
{
	StartMotion(Value(eWordLoadedFirst), Value(eWordLoadedLast) - Value(eWordLoadedFirst));
}

void CContainerEquipment::LowerLoaded()
{
	StartMotion(Value(eWordLoadedLast), Value(eWordLoadedLast) - Value(eWordLoadedFirst));
	SetChangeFlagsNow(1);
}

void CContainerEquipment::SetFrameRange2()
{
	StartMotion(Value(eWordEmptyLast), Value(eWordEmptyLast) - Value(eWordEmptyFirst));
}

i32 CContainerEquipment::StepForward()
{
	if (framesLeft <= 0)
	{
		return 0;
	}
	--framesLeft;
	SetFrame(animation[0] + 1);
	return 1;
}

i32 CContainerEquipment::StepBackward()
{
	if (framesLeft <= 0)
	{
		return 0;
	}
	--framesLeft;
	SetFrame(animation[0] - 1);
	return 1;
}

i32 CContainerEquipment::PutContainer(CWorldObject* object)
{
	if (!object || container)
	{
		return 0;
	}
	object->AddRef();
	object->direction = 0;
	object->carrier = this;
	container.Reset(object);
	return 1;
}

CWorldObject* CContainerEquipment::TakeContainer()
{
	CWorldObject* taken = container.Get();
	if (taken)
	{
		taken->AddRef();
		if (taken->carrier == this)
		{
			taken->carrier = nullptr;
		}
		container.Reset();
	}
	return taken;
}
