#include "units/ScriptedUnit.h"

#include "base/Stream.h"

CClassRegistration CScriptedUnit::classRegistration(0x400101, sizeof(CScriptedUnit),
													CreateRegisteredObject<CScriptedUnit>);

int CScriptedUnit::Load(CStream& stream)
{
	if (!CActive::Load(stream))
	{
		return 0;
	}
	stream.Read(&unitState, 1).Read(&countdown, 4).Read(&commandCode, 2).Read(&commandX, 2);
	stream.Read(&commandY, 2).Read(&commandZ, 2).Read(&commandExtra, 2);
	return stream.status == 0 ? 1 : 0;
}

int CScriptedUnit::Save(CStream& stream)
{
	if (!CActive::Save(stream))
	{
		return 0;
	}
	stream.Write(&unitState, 1).Write(&countdown, 4).Write(&commandCode, 2).Write(&commandX, 2);
	stream.Write(&commandY, 2).Write(&commandZ, 2).Write(&commandExtra, 2);
	return stream.status == 0 ? 1 : 0;
}

i32 CScriptedUnit::Update(i32 tickFlags)
{
	if (!CActive::Update(tickFlags))
	{
		return 0;
	}
	StepState();
	return 1;
}

i32 CScriptedUnit::StepState()
{
	if (unitState == 0)
	{
		return 1;
	}
	if (unitState == 1)
	{
		if (countdown > 0)
		{
			--countdown;
		}
		if (countdown == 0)
		{
			SetPushable(1);
			unitState = 0;
		}
		return 1;
	}
	return 0;
}

void CScriptedUnit::RunCommandCode()
{
	commandCode = 0;
}

void CScriptedUnit::SetPushable(i32) {}

void CScriptedUnit::SetUnitCommandPoint(i32 code, i32 x, i32 y, i32 z, i32 extra)
{
	commandCode = static_cast<u16>(code);
	commandX = static_cast<u16>(x);
	commandY = static_cast<u16>(y);
	commandZ = static_cast<u16>(z);
	commandExtra = static_cast<u16>(extra);
	RunCommandCode();
}

void CScriptedUnit::SetUnitStateNotify(i32 state)
{
	unitState = static_cast<u8>(state);
	if (commandCode != 0)
	{
		RunCommandCode();
	}
}
