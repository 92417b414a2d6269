/*
 * Hands out shared mono samples by name and fills them from wave files on disk. A request either
 * finds the sample in the table and counts one more reference, or registers a new one and loads it
 * from the folder of the output rate; the last release takes it out again. One mutex covers the
 * table and the counts, while file reading and deletion happen outside it.
 */
#include "sound/WaveSound.h"

#include "base/DataFile.h"
#include "base/HashMap.h"
#include "sound/SoundOutput.h"

#include <cstring>
#include <mutex>

namespace
{
/** The share table; it holds no reference of its own. */
CHashMap<CStringKeys, CWaveSound*>& WaveTable()
{
	static CHashMap<CStringKeys, CWaveSound*> table;
	return table;
}

/** Guards the share table and every sample's reference count. */
std::mutex& WaveTableLock()
{
	static std::mutex lock;
	return lock;
}

u32 ReadU32(const u8* bytes)
{
	return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
		   static_cast<u32>(bytes[3]) << 24;
}

u16 ReadU16(const u8* bytes)
{
	return static_cast<u16>(bytes[0] | bytes[1] << 8);
}

bool ReadTag(CStream& stream, const char* tag)
{
	char bytes[4];
	stream.Read(bytes, 4);
	return stream.status == 0 && std::memcmp(bytes, tag, 4) == 0;
}

bool ReadWord(CStream& stream, u32* value)
{
	u8 bytes[4];
	stream.Read(bytes, 4);
	*value = ReadU32(bytes);
	return stream.status == 0;
}
} // namespace

CWaveSound::~CWaveSound()
{
	FreeMemory(data);
	data = nullptr;
}

void CWaveSound::AddRef()
{
	const std::lock_guard<std::mutex> hold(WaveTableLock());
	++refCount;
}

i32 CWaveSound::Release()
{
	i32 left;
	{
		const std::lock_guard<std::mutex> hold(WaveTableLock());
		left = --refCount;
		if (left == 0 && !streamed)
		{
			// The entry must be this very object: one that is not registered must not remove
			// another sample of the same name.
			CWaveSound** entry = WaveTable().Lookup(name.Text());
			if (entry && *entry == this)
			{
				WaveTable().Remove(name.Text());
			}
		}
	}
	// Tests the copy taken under the lock, so only the thread that dropped the last reference
	// deletes.
	if (left == 0)
	{
		delete this;
	}
	return left;
}

int CWaveSound::Unload()
{
	// The byte and frame counts keep their values, so they do not tell whether data is present.
	FreeMemory(data);
	data = nullptr;
	loaded = 0;
	return 1;
}

int CWaveSound::Rewind(u32* position)
{
	*position = 0;
	return 1;
}

const i16* CWaveSound::SampleAt(u32 index) const
{
	return reinterpret_cast<const i16*>(data) + index;
}

int ReadWaveData(CWaveSound* sample, CStream& stream, u32 rate)
{
	u32 ignored = 0;
	if (!ReadTag(stream, "RIFF") || !ReadWord(stream, &ignored) || !ReadTag(stream, "WAVE") || !ReadTag(stream, "fmt "))
	{
		return 0;
	}
	sample->loaded = 1;
	u32 chunkSize = 0;
	u8 format[16];
	if (!ReadWord(stream, &chunkSize) || chunkSize != 16)
	{
		return 0;
	}
	stream.Read(format, sizeof(format));
	u32 dataSize = 0;
	if (stream.status != 0 || !ReadTag(stream, "data") || !ReadWord(stream, &dataSize))
	{
		return 0;
	}
	// Offsets in the format block: 0 format tag (1 is PCM), 2 channels, 4 sample rate, 12 bytes
	// per frame; 2 bytes with one channel means 16-bit samples.
	if (ReadU16(format) != 1 || ReadU16(format + 2) != 1 || ReadU32(format + 4) != rate || ReadU16(format + 12) != 2)
	{
		return 0;
	}
	// The declared size comes from the file: it must fit the data that is there before anything is allocated.
	if (dataSize > MaxWaveDataBytes || (stream.Remaining() != 0xFFFFFFFFu && dataSize > stream.Remaining()))
	{
		return 0;
	}
	// For example, 10 bytes become (10 + 7) & ~7 = 16, so 8 frames: 5 read and 3 silent. An empty
	// chunk still gets an 8-byte buffer, but counts 0 frames.
	const u32 rounded = (dataSize + 7) & ~7u;
	u8* buffer = static_cast<u8*>(AllocZeroed(rounded ? rounded : 8));
	if (!buffer)
	{
		return 0;
	}
	stream.Read(buffer, dataSize);
	if (stream.status != 0 && !(stream.status == 1 && dataSize == 0))
	{
		FreeMemory(buffer);
		return 0;
	}
	// The old data goes only after the new has been read, so a failed read leaves it in place.
	FreeMemory(sample->data);
	sample->data = buffer;
	sample->byteCount = rounded;
	sample->frameCount = rounded / 2;
	return 1;
}

int CWaveSound::Load()
{
	const u32 rate = SoundOutputRate;
	if (rate != 22050 && rate != 44100)
	{
		return 0;
	}
	CCountedString path;
	FormatString(path, "%s%s", rate == 22050 ? "Wave22KH\\" : "Wave44KH\\", name.Text());
	if (path.Length() > 259)
	{
		return 0;
	}
	CDataFile file;
	if (!file.Open(path.Text(), CStream::eModeRead))
	{
		return 0;
	}
	const int ok = ReadWaveData(this, file, rate);
	file.Close();
	return ok;
}

CWaveSound* GetWaveSound(const char* name)
{
	if (!name || !*name)
	{
		return nullptr;
	}
	CWaveSound* sample = nullptr;
	{
		const std::lock_guard<std::mutex> hold(WaveTableLock());
		if (CWaveSound** found = WaveTable().Lookup(name))
		{
			++(*found)->refCount;
			return *found;
		}
		sample = new CWaveSound;
		sample->name = name;
		WaveTable().Insert(sample->name, sample);
	}
	// Runs after the lock is dropped, because the Release on failure takes the same non-recursive
	// mutex.
	if (sample->Load())
	{
		return sample;
	}
	// A sample that does not load leaves the table with its only reference.
	sample->Release();
	return nullptr;
}

i32 RegisteredWaveSoundCount()
{
	const std::lock_guard<std::mutex> hold(WaveTableLock());
	// Includes samples whose data is unloaded, since Unload leaves the table alone.
	return WaveTable().Count();
}

void SetWaveSoundBuckets(u32 buckets)
{
	const std::lock_guard<std::mutex> hold(WaveTableLock());
	WaveTable().SetBucketCount(buckets);
}
