/*
 * Plays the arm's two frame ranges and holds one container in attachment place 0. The four motion
 * starters hand their definition words to StartRange, which sets the first frame and the step
 * count; Step then moves animation counter 0 until the count runs out. The direction is not
 * stored, so the caller must pass Step a delta that fits the motion it started.
 */
#include "objects/ContainerEquipment.h"

#include "world/ModelPart.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CContainerEquipment::classRegistration(0x402, sizeof(CContainerEquipment),
														  CreateRegisteredObject<CContainerEquipment>);

int CContainerEquipment::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	io.Value(framesLeft);
	return 1;
}

int CContainerEquipment::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Value(framesLeft);
	return 1;
}

i32 CContainerEquipment::Word(i32 index) const
{
	return definition ? definition->GetWord(index) : 0;
}

void CContainerEquipment::StartRange(i32 from, i32 first, i32 last, bool lowering)
{
	const i32 frames = model ? model->GetFrameCount() : 1;
	if (from >= 0 && from < frames)
	{
		animation[0] = static_cast<u8>(from);
	}
	// Counts steps, not frames: a range of 10 to 14 needs 4 steps either way.
	framesLeft = last - first;
	if (lowering)
	{
		SetChangeFlagsNow(eChangeLowering);
	}
}

void CContainerEquipment::LowerEmpty()
{
	StartRange(Word(eWordEmptyFirst), Word(eWordEmptyFirst), Word(eWordEmptyLast), true);
}

void CContainerEquipment::SetFrameRange1()
{
	StartRange(Word(eWordLoadedFirst), Word(eWordLoadedFirst), Word(eWordLoadedLast), false);
}

void CContainerEquipment::LowerLoaded()
{
	StartRange(Word(eWordLoadedLast), Word(eWordLoadedFirst), Word(eWordLoadedLast), true);
}

void CContainerEquipment::SetFrameRange2()
{
	StartRange(Word(eWordEmptyLast), Word(eWordEmptyFirst), Word(eWordEmptyLast), false);
}

i32 CContainerEquipment::Step(i32 delta)
{
	if (framesLeft <= 0)
	{
		return 0;
	}
	// The count drops even when the next frame lies outside the model and is not stored, so a
	// motion still ends.
	--framesLeft;
	const i32 frames = model ? model->GetFrameCount() : 1;
	const i32 next = animation[0] + delta;
	if (next >= 0 && next < frames)
	{
		animation[0] = static_cast<u8>(next);
	}
	return 1;
}

i32 CContainerEquipment::PutContainer(CWorldObject* container)
{
	if (!container || attachments[0])
	{
		return 0;
	}
	container->direction = 0;
	return AddAttachment(container, 0);
}

CWorldObject* CContainerEquipment::TakeContainer()
{
	CWorldObject* container = attachments[0];
	if (!container)
	{
		return nullptr;
	}
	// Taken before RemoveAttachment releases the arm's own reference; this one passes to the
	// caller.
	container->AddRef();
	RemoveAttachment(container, 0);
	return container;
}
