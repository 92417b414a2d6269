// Full-screen video playback: the exclusive display mode, the primary surface and the videos decoded onto it.
#include "render/direct3d/Direct3DVideo.h"

#include "render/direct3d/Direct3DEnumeration.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string VideoFolder;
CMediaClock* PlaybackClock = nullptr;
i32 (*EscapeHeld)() = nullptr;

/** The rows above a video on the screen. */
constexpr u32 VideoTop = 90;

CMediaClock& Clock()
{
	return PlaybackClock != nullptr ? *PlaybackClock : SystemMediaClock();
}

bool Escape()
{
	return (EscapeHeld != nullptr ? EscapeHeld() : IsEscapeKeyHeld()) != 0;
}

template <class T>
void ReleaseRef(T*& object)
{
	if (object != nullptr)
	{
		object->Release();
		object = nullptr;
	}
}

// A memory surface of the video's size in the primary's pixel format, for one picture at a time.
IDirectDrawSurface4* CreateFrameSurface(i32 width, i32 height)
{
	DDSURFACEDESC2 primary = {};
	primary.dwSize = sizeof(primary);
	if (FAILED(VideoPrimarySurface->GetSurfaceDesc(&primary)))
	{
		return nullptr;
	}
	DDSURFACEDESC2 desc = {};
	desc.dwSize = sizeof(desc);
	desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
	desc.dwWidth = static_cast<u32>(width);
	desc.dwHeight = static_cast<u32>(height);
	desc.ddpfPixelFormat = primary.ddpfPixelFormat;
	desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
	IDirectDrawSurface4* surface = nullptr;
	IDirectDraw* owner = DirectDraw4 != nullptr ? DirectDraw4 : DirectDraw;
	return owner != nullptr && SUCCEEDED(owner->CreateSurface(&desc, &surface, nullptr)) ? surface : nullptr;
}

u32 ToMask(u32 value, u32 mask)
{
	if (mask == 0)
	{
		return 0;
	}
	const i32 n = __builtin_popcount(mask);
	const u32 top = n >= 8 ? value << (n - 8) : value >> (8 - n);
	return (top << __builtin_ctz(mask)) & mask;
}

// One decoded picture (red in bits 16-23) into the locked frame surface.
void StorePicture(IDirectDrawSurface4* surface, const std::vector<u32>& pixels, i32 width, i32 height)
{
	DDSURFACEDESC2 locked = {};
	locked.dwSize = sizeof(locked);
	if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
	{
		return;
	}
	const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
	const u32 bytes = (f.dwRGBBitCount + 7) / 8;
	for (i32 y = 0; y < height; ++y)
	{
		u8* row =
			static_cast<u8*>(locked.lpSurface) + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked.lPitch);
		for (i32 x = 0; x < width; ++x)
		{
			const u32 p =
				pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
			const u32 word = ToMask((p >> 16) & 0xFF, f.dwRBitMask) | ToMask((p >> 8) & 0xFF, f.dwGBitMask) |
							 ToMask(p & 0xFF, f.dwBBitMask);
			for (u32 k = 0; k < bytes; ++k)
			{
				row[static_cast<u32>(x) * bytes + k] = static_cast<u8>(word >> (8 * k));
			}
		}
	}
	(void)surface->Unlock(nullptr);
}

// Shows the pictures at their own pace until the stream ends or Escape is held; the first picture always shows.
void PlayStream(CMediaStream* stream)
{
	i32 width = 0;
	i32 height = 0;
	GetMediaVideoSize(stream, &width, &height);
	IDirectDrawSurface4* frame = CreateFrameSurface(width, height);
	if (frame == nullptr)
	{
		return;
	}
	std::vector<u32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
	std::vector<i16> sound(4096 * 2);
	const i64 start = Clock().NowMicroseconds();
	i64 presentation = 0;
	while (ReadMediaVideoFrame(stream, pixels.data(), &presentation) != 0)
	{
		StorePicture(frame, pixels, width, height);
		Clock().WaitUntil(start + presentation);
		D3DRECT rect = {0, 0, width, height};
		(void)VideoPrimarySurface->BltFast(0, VideoTop, frame, &rect, DDBLTFAST_WAIT);
		// There is no sound output yet: the decoded sound is taken and dropped so that it does not pile up.
		while (TakeMediaAudio(stream, sound.data(), 4096) > 0)
		{
		}
		if (Escape())
		{
			break;
		}
	}
	frame->Release();
}
} // namespace

void SetVideoFolder(const char* folder)
{
	VideoFolder = folder != nullptr ? folder : "";
}

void SetVideoPlaybackControl(CMediaClock* clock, i32 (*escapeHeld)())
{
	PlaybackClock = clock;
	EscapeHeld = escapeHeld;
}

bool IsBareVideoName(const char* name)
{
	if (name == nullptr || name[0] == 0 || std::strlen(name) > 259 || std::strstr(name, "..") != nullptr)
	{
		return false;
	}
	for (const char* c = name; *c != 0; ++c)
	{
		const unsigned char u = static_cast<unsigned char>(*c);
		if (*c == '/' || *c == '\\' || u < 0x20 || u == 0x7F)
		{
			return false;
		}
	}
	return true;
}

i32 BeginVideoPlayback()
{
	if (SetExclusiveDisplayMode(640, 480, 16, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != 0 && DirectDraw != nullptr &&
		SUCCEEDED(DirectDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL)))
	{
		DDSURFACEDESC2 desc = {};
		desc.dwSize = sizeof(desc);
		desc.dwFlags = DDSD_CAPS;
		desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
		if (SUCCEEDED(DirectDraw->CreateSurface(&desc, &VideoPrimarySurface, nullptr)))
		{
			return 1;
		}
		VideoPrimarySurface = nullptr;
		(void)EndVideoPlayback();
		return 0;
	}
	ReleaseRef(VideoPrimarySurface);
	ShutdownDirectDraw();
	return 0;
}

i32 PlayVideoFile(const char* name)
{
	// The name may come from mission data: a bare name in the video folder, opened as a plain file.
	if (!IsBareVideoName(name) || VideoPrimarySurface == nullptr)
	{
		return 0;
	}
	const std::string path = VideoFolder.empty() ? std::string(name) : VideoFolder + "/" + name;
	CMediaStream* stream = OpenMediaFile(path.c_str());
	if (stream == nullptr)
	{
		return 0;
	}
	PlayStream(stream);
	CloseMediaStream(stream);
	return 1;
}

i32 EndVideoPlayback()
{
	ReleaseRef(VideoPrimarySurface);
	ShutdownDirectDraw();
	return 1;
}
