#include "platform/Sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <SDL.h>

namespace
{
i32 (*DeviceFactory)(CSoundDevice**) = nullptr;

class CSdlSoundBuffer : public CSoundBuffer
{
public:
	CSdlSoundBuffer(const WAVEFORMATEX& format, u32 bytes) : format(format), ring(bytes, 0), staging(bytes, 0) {}
	~CSdlSoundBuffer() override
	{
		if (device != 0)
		{
			SDL_CloseAudioDevice(device);
		}
	}

	i32 GetCurrentPosition(u32* play, u32* write) override
	{
		LockRing();
		const u32 at = playCursor;
		UnlockRing();
		*play = at;
		*write = (at + SoundDevicePeriodFrames * 4) % Size();
		return DS_OK;
	}

	i32 Lock(u32 offset, u32 bytes, void** first, u32* firstBytes, void** second, u32* secondBytes) override
	{
		if (offset >= Size() || bytes > Size())
		{
			return DSERR_INVALIDPARAM;
		}
		const u32 head = bytes < Size() - offset ? bytes : Size() - offset;
		*first = staging.data() + offset;
		*firstBytes = head;
		*second = bytes > head ? staging.data() : nullptr;
		*secondBytes = bytes - head;
		return DS_OK;
	}

	i32 Unlock(void* first, u32 firstBytes, void* second, u32 secondBytes) override
	{
		LockRing();
		CopyIn(first, firstBytes);
		CopyIn(second, secondBytes);
		UnlockRing();
		return DS_OK;
	}

	i32 Play(u32) override
	{
		if (device == 0)
		{
			SDL_AudioSpec want{};
			want.freq = static_cast<int>(format.nSamplesPerSec);
			want.format = AUDIO_S16LSB;
			want.channels = 2;
			want.samples = SoundDevicePeriodFrames;
			want.callback = Drain;
			want.userdata = this;
			SDL_AudioSpec have{};
			device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
			if (device == 0)
			{
				return DSERR_NODRIVER;
			}
		}
		SDL_PauseAudioDevice(device, 0);
		playing = true;
		return DS_OK;
	}

	i32 Stop() override
	{
		if (device != 0)
		{
			SDL_PauseAudioDevice(device, 1);
		}
		playing = false;
		return DS_OK;
	}

	i32 Restore() override { return DS_OK; }

	i32 GetStatus(u32* status) override
	{
		*status = playing ? DSBSTATUS_PLAYING : 0;
		return DS_OK;
	}

private:
	u32 Size() const { return static_cast<u32>(ring.size()); }
	void LockRing()
	{
		if (device != 0)
		{
			SDL_LockAudioDevice(device);
		}
	}
	void UnlockRing()
	{
		if (device != 0)
		{
			SDL_UnlockAudioDevice(device);
		}
	}
	void CopyIn(void* region, u32 bytes)
	{
		if (region == nullptr || bytes == 0)
		{
			return;
		}
		const std::size_t offset = static_cast<std::size_t>(static_cast<u8*>(region) - staging.data());
		std::memcpy(ring.data() + offset, region, bytes);
	}
	static void Drain(void* self, Uint8* out, int length)
	{
		CSdlSoundBuffer& buffer = *static_cast<CSdlSoundBuffer*>(self);
		u32 left = static_cast<u32>(length);
		while (left > 0)
		{
			const u32 run = left < buffer.Size() - buffer.playCursor ? left : buffer.Size() - buffer.playCursor;
			std::memcpy(out, buffer.ring.data() + buffer.playCursor, run);
			out += run;
			left -= run;
			buffer.playCursor = (buffer.playCursor + run) % buffer.Size();
		}
	}

	WAVEFORMATEX format;
	std::vector<u8> ring;
	std::vector<u8> staging;
	u32 playCursor = 0;
	SDL_AudioDeviceID device = 0;
	bool playing = false;
};

class CSdlSoundDevice : public CSoundDevice
{
public:
	~CSdlSoundDevice() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

	i32 CreateLoopingBuffer(const WAVEFORMATEX& format, u32 bytes, CSoundBuffer** buffer) override
	{
		if (bytes == 0 || format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels != 2 || format.wBitsPerSample != 16)
		{
			return DSERR_INVALIDPARAM;
		}
		*buffer = new CSdlSoundBuffer(format, bytes);
		return DS_OK;
	}
};
} // namespace

namespace
{
/** Whether @p path names an existing file or socket. */
bool Exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

/** Whether the kernel lists a sound card ("--- no soundcards ---" when it has none). */
bool HasSoundCard()
{
	std::ifstream cards("/proc/asound/cards");
	std::string first;
	return std::getline(cards, first) && first.find("no soundcards") == std::string::npos && !first.empty();
}

/**
 * The audio driver to open: "" leaves the choice to SDL (the environment names one), a name chooses the sound server
 * that runs or the sound card's own driver, null when the machine has neither. Asking for a driver that has nothing
 * to play on only fills the console with the audio libraries' errors (and a sound server client may start a server
 * of its own), so nothing is asked then.
 */
const char* ChooseAudioDriver()
{
	const char* chosen = std::getenv("SDL_AUDIODRIVER");
	if (chosen && *chosen)
	{
		return "";
	}
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	const std::string folder = runtime && *runtime ? runtime : "";
	const char* server = std::getenv("PULSE_SERVER");
	if ((server && *server) || (!folder.empty() && Exists(folder + "/pulse/native")))
	{
		return "pulseaudio";
	}
	return HasSoundCard() ? "alsa" : nullptr;
}

/** One line on standard error, once, when the machine has no sound output. */
void ReportNoSoundOutput()
{
	static bool reported = false;
	if (!reported)
	{
		reported = true;
		std::fprintf(stderr, "orvale: no sound card or sound server was found; the game runs without sound\n");
	}
}
} // namespace

i32 SoundDeviceCreate(CSoundDevice** device)
{
	*device = nullptr;
	if (DeviceFactory)
	{
		return DeviceFactory(device);
	}
	if (!SDL_WasInit(SDL_INIT_AUDIO))
	{
		const char* driver = ChooseAudioDriver();
		if (!driver)
		{
			ReportNoSoundOutput();
			return DSERR_NODRIVER;
		}
		if (*driver)
		{
			SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
		}
		if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
		{
			return DSERR_NODRIVER;
		}
	}
	*device = new CSdlSoundDevice;
	return DS_OK;
}

void SetSoundDeviceFactory(i32 (*factory)(CSoundDevice** device))
{
	DeviceFactory = factory;
}

void SoundThreadEnd()
{
	// SDL keeps per-thread state (its error text) for threads it did not create itself.
	SDL_TLSCleanup();
}
