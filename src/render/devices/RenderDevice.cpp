#include "render/devices/RenderDevice.h"

CRenderDeviceArray RenderDevices;

CDisplayModeInfo::CDisplayModeInfo(i32 width, i32 height, i32 bitsPerPixel, i32 refreshRate)
	: Width(width), Height(height), BitsPerPixel(bitsPerPixel), RefreshRate(refreshRate)
{
}

CDisplayModeInfo::~CDisplayModeInfo()
{
	// Unwind the rest of the list here, one mode after the other, rather than through nested destructors: a mode
	// about to be destroyed by this release hands its own successor over first.
	CDisplayModeInfo* next = Next;
	Next = nullptr;
	while (next)
	{
		CDisplayModeInfo* after = nullptr;
		if (next->refCount == 1)
		{
			after = next->Next;
			next->Next = nullptr;
		}
		next->Release();
		next = after;
	}
}

CRenderDevice::CRenderDevice() = default;

CRenderDevice::~CRenderDevice()
{
	ReleaseModes();
	if (DirectDrawDriver)
	{
		DirectDrawDriver->Release();
		DirectDrawDriver = nullptr;
	}
	if (Direct3DDevice)
	{
		Direct3DDevice->Release();
		Direct3DDevice = nullptr;
	}
}

void CRenderDevice::AppendMode(CDisplayModeInfo* mode)
{
	if (!mode)
	{
		return;
	}
	CDisplayModeInfo** link = &Modes;
	while (*link)
	{
		link = &(*link)->Next;
	}
	*link = mode;
}

void CRenderDevice::SetSelectedMode(CDisplayModeInfo* mode)
{
	if (mode)
	{
		mode->AddRef();
	}
	CDisplayModeInfo* old = SelectedMode;
	SelectedMode = mode;
	if (old)
	{
		old->Release();
	}
}

void CRenderDevice::ReleaseModes()
{
	SetSelectedMode(nullptr);
	CDisplayModeInfo* modes = Modes;
	Modes = nullptr;
	if (modes)
	{
		modes->Release();
	}
}

void CRenderDevice::KeepModesWithin(i32 width, i32 height)
{
	bool selectedDropped = false;
	CDisplayModeInfo** link = &Modes;
	while (*link)
	{
		CDisplayModeInfo* mode = *link;
		if (mode->Width <= width && mode->Height <= height)
		{
			link = &mode->Next;
			continue;
		}
		selectedDropped = selectedDropped || mode == SelectedMode;
		// The list's reference to the next mode passes to the link; the dropped one goes with its own.
		*link = mode->Next;
		mode->Next = nullptr;
		mode->Release();
	}
	if (selectedDropped || SelectedMode == nullptr)
	{
		SetSelectedMode(Modes);
	}
}

i32 CRenderDevice::GetModeCount() const
{
	i32 n = 0;
	for (const CDisplayModeInfo* mode = Modes; mode; mode = mode->Next)
	{
		++n;
	}
	return n;
}

void AppendRenderDevice(CRenderDevice* device)
{
	RenderDevices.SetSize(RenderDevices.count + 1, -1, 1);
	RenderDevices[RenderDevices.count - 1] = device;
}

void ClearRenderDevices()
{
	RenderDevices.SetSize(0, -1, 1);
}
