#include "controller/MusicController.h"

#include "base/Stream.h"
#include "world/RecordIo.h"

namespace
{
void MusicFields(CRecordIo& io, CMusicController& music)
{
	io.Value(music.pack);
	io.Value(music.currentIndex);
	io.Value(music.currentList);
	for (i32& index : music.lastIndex)
	{
		io.Value(index);
	}
	io.Value(music.repeatCount);
	io.Value(music.battleFlag);
	io.Value(music.lastBattleTick);
	io.Value(music.checkCountdown);
}
} // namespace

int CMusicController::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	MusicFields(io, *this);
	playing = 0;
	return stream.status == 0 ? 1 : 0;
}

int CMusicController::Save(CStream& stream)
{
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	MusicFields(io, *this);
	return stream.status == 0 ? 1 : 0;
}

void CMusicController::SetMusicPack(i32 n)
{
	if (n == pack)
	{
		return;
	}
	pack = n;
	playing = 0;
	battleFlag = 0;
	lastBattleTick = -1;
	currentList = 0;
	currentIndex = -1;
	checkCountdown = -1;
	lastIndex[0] = lastIndex[1] = lastIndex[2] = -1;
	repeatCount = 0;
}
