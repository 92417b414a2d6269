/*
 * Keeps what a level says about itself and its land, and moves it to and from a stream. `Read` and
 * `Write` must list the fields in the same order.
 */
#include "level/LevelDescription.h"

#include "base/StoredValues.h"
#include "base/Stream.h"
#include "level/LevelFiles.h"

void CLevelDescription::Clear()
{
	name = "";
	landGuid = GUID{};
	flags = 0;
	for (CStartPoint& point : startPoints)
	{
		// Coordinates stay behind; without the set flag the point does not count.
		point.flags = 0;
	}
}

int CLevelDescription::Read(CStream& stream, u32 version)
{
	ReadCountedString(stream, name);
	// Version 6 names the land by file name, which is turned into a GUID here. `Write` stores only
	// the GUID form, so its output must not be read as version 6.
	if ((version >> 24) == 6)
	{
		CCountedString landName;
		ReadCountedString(stream, landName);
		if (stream.status != 0)
		{
			return 0;
		}
		landGuid = GUID{};
		if (!IsSafeLevelName(landName))
		{
			// Marking the stream makes the refusal visible to whoever reads on from it.
			stream.status = CStream::eStatusBadData;
			return 0;
		}
		FindLevelFileGuid(eLandFile, landName.Text(), landGuid);
	}
	else
	{
		ReadGuid(landGuid, stream);
	}
	stream.ReadByte(landKind);
	stream.Read(&totalResources, 4).Read(&width, 2).Read(&height, 2).Read(&flags, 4);
	for (CStartPoint& point : startPoints)
	{
		stream.Read(&point.flags, 4).ReadByte(point.x).ReadByte(point.y);
	}
	return stream.status == 0 ? 1 : 0;
}

int CLevelDescription::Write(CStream& stream) const
{
	WriteCountedString(stream, name);
	WriteGuid(landGuid, stream);
	stream.WriteByte(landKind);
	stream.Write(&totalResources, 4).Write(&width, 2).Write(&height, 2).Write(&flags, 4);
	for (const CStartPoint& point : startPoints)
	{
		stream.Write(&point.flags, 4).WriteByte(point.x).WriteByte(point.y);
	}
	return stream.status == 0 ? 1 : 0;
}

i32 CLevelDescription::SetStartPoint(i32 player, i32 x, i32 y)
{
	if (player < 0 || player >= eStartPoints)
	{
		return -1;
	}
	CStartPoint& point = startPoints[player];
	// A -1 is stored as 255; the cleared flag, not the coordinate, says that the point is unset.
	point.x = static_cast<u8>(x);
	point.y = static_cast<u8>(y);
	if (x == -1 || y == -1)
	{
		point.flags &= ~CStartPoint::eSet;
	}
	else
	{
		point.flags |= CStartPoint::eSet;
	}
	return player;
}

i32 CLevelDescription::CountStartPoints() const
{
	i32 count = 0;
	for (const CStartPoint& point : startPoints)
	{
		count += (point.flags & CStartPoint::eSet) ? 1 : 0;
	}
	return count;
}
