/*
 * Default persistence: the root transfers nothing, the flagged variant only its flags word, as raw
 * bytes.
 */
#include "base/Serializable.h"

#include "base/Stream.h"

int CSerializable::Load(CStream&)
{
	return 1;
}

int CSerializable::Save(CStream&)
{
	return 1;
}

int CFlaggedSerializable::Load(CStream& stream)
{
	stream.Read(&flags, sizeof(flags));
	return 1;
}

int CFlaggedSerializable::Save(CStream& stream)
{
	stream.Write(&flags, sizeof(flags));
	return 1;
}
