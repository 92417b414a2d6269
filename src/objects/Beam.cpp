#include "objects/Beam.h"

#include "world/RecordIo.h"

CClassRegistration CBeam::classRegistration(0x100401, sizeof(CBeam), CreateRegisteredObject<CBeam>);

// The record's one item after the map-object part is the end point; a failed read leaves the stream's status set.
int CBeam::Save(CStream& stream)
{
	if (!CTransientObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Point(endPoint);
	return stream.status == 0 ? 1 : 0;
}

int CBeam::Load(CStream& stream)
{
	if (!CTransientObject::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	io.Point(endPoint);
	return 1;
}

i32 CBeam::Update(i32)
{
	return 1;
}
