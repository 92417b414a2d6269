/*
 * Turns a mounted tool toward its work and shows frames from ranges held in the definition. A play
 * method picks a range and sets the first frame, the step and the count left; StepAnimation then
 * moves one frame per call, while Update here handles only turning back to rest. TurnTo and the
 * return request share one flag bit, so the latest call decides which way the tool goes.
 */
#include "objects/RepairEquipment.h"

#include "world/ModelPart.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CRepairEquipment::classRegistration(0x202, sizeof(CRepairEquipment),
													   CreateRegisteredObject<CRepairEquipment>);

void CRepairEquipment::WalkRepairRecord(CRecordIo& io)
{
	io.Value(framesLeft);  // 1
	io.Value(frameStep);   // 2
	io.Value(repairFlags); // 3
}

int CRepairEquipment::Load(CStream& stream)
{
	if (!CAttachedObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkRepairRecord(io);
	return 1;
}

int CRepairEquipment::Save(CStream& stream)
{
	if (!CAttachedObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkRepairRecord(io);
	return 1;
}

i32 CRepairEquipment::Update(i32 tickFlags)
{
	if (!CAttachedObject::Update(tickFlags))
	{
		return 0;
	}
	if ((repairFlags & eReturnRequested) && ReturnToRest())
	{
		repairFlags &= static_cast<u8>(~eReturnRequested);
	}
	return 1;
}

i32 CRepairEquipment::Capability(i32 bit) const
{
	return definition ? definition->GetWord(eWordCapabilities) & bit : 0;
}

i32 CRepairEquipment::GetWorkTime(i32 index) const
{
	return definition && index >= 0 && index < 4 ? definition->GetWord(eWordWorkTimes + index) : 0;
}

i32 CRepairEquipment::TurnTo(u8 target)
{
	// A pending request would make the next Update turn the tool back while it is being aimed.
	repairFlags &= static_cast<u8>(~eReturnRequested);
	return TurnToward(GetAbsoluteDirection(), target);
}

i32 CRepairEquipment::CanFace(u8 target)
{
	if (TurnsFullCircle())
	{
		return 1;
	}
	// The byte difference read as signed gives the shorter way round, -128..127: target 10,
	// carrier 250, rest 0 gives 16, not -240.
	const i32 offset = static_cast<i8>(static_cast<u8>(target - GetCarrierDirection() - mountRestDirection));
	const i32 magnitude = offset < 0 ? -offset : offset;
	return magnitude <= halfRange - 3 ? 1 : 0;
}

void CRepairEquipment::FrameRange(i32 range, i32& first, i32& last) const
{
	first = definition ? definition->GetWord(eWordFrameRanges + 2 * range) : 0;
	last = definition ? definition->GetWord(eWordFrameRanges + 2 * range + 1) : 0;
}

void CRepairEquipment::SetFrame(i32 frame)
{
	const i32 frames = model ? model->GetFrameCount() : 1;
	// Without a model only frame 0 passes; a frame out of range leaves the shown one as it is.
	if (frame >= 0 && frame < frames)
	{
		animation[0] = static_cast<u8>(frame);
	}
}

void CRepairEquipment::PlayForward(i32 range)
{
	i32 first = 0;
	i32 last = 0;
	FrameRange(range, first, last);
	// Range 4..9 shows frame 4 at once and leaves 5 steps, ending on 9.
	framesLeft = last - first;
	frameStep = 1;
	SetFrame(first);
	SetChangeFlags(eChangeAnimating);
}

void CRepairEquipment::PlayEnd(i32 range)
{
	i32 first = 0;
	i32 last = 0;
	FrameRange(range, first, last);
	SetFrame(first);
	// Range 9..4 gives step -1 and 5 steps; equal ends give no steps.
	frameStep = first < last ? 1 : -1;
	framesLeft = first < last ? last - first : first - last;
	SetChangeFlags(eChangeAnimating);
}

i32 CRepairEquipment::StepAnimation()
{
	if (framesLeft <= 0)
	{
		ClearChangeFlags(eChangeAnimating);
		return 0;
	}
	--framesLeft;
	SetFrame(animation[0] + frameStep);
	return 1;
}
