/** @file
 * The list of render devices that the program and `setup` choose from: one entry per device with the display
 * modes it can render in.
 *
 * The back ends' enumerations append their entries to `RenderDevices` (the OpenGL one, and the slots kept for
 * Direct3D and Glide entries); `SelectVideoModeFromRegistry` picks the configured entry and mode. Everything here
 * runs on the main thread (or `setup`'s only thread) at start-up; nothing is locked.
 */
#pragma once

#include "base/CountedString.h"
#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"

/** Kinds of render device, the value of `CRenderDevice::Kind`. */
enum ERenderDeviceKind : i32
{
	eDeviceNone = 0,
	eDeviceOpenGL = 1,
	eDeviceGlide = 2,
	eDeviceDirect3D = 3,
};

/**
 * One display mode of a device. Modes of a device form a singly linked list through `Next`, which holds a counted
 * reference: destroying a mode releases the rest of the list behind it.
 */
class CDisplayModeInfo : public CRefCounted
{
public:
	CDisplayModeInfo() = default;
	CDisplayModeInfo(i32 width, i32 height, i32 bitsPerPixel, i32 refreshRate = 0);
	~CDisplayModeInfo() override;

	i32 Width = 0;
	i32 Height = 0;
	i32 BitsPerPixel = 0;
	i32 RefreshRate = 0;
	/** The display driver's whole description of the mode, for back ends that keep one (zero otherwise). */
	u8 SurfaceDesc[124] = {};
	/** Next mode of the device (counted reference) or null. */
	CDisplayModeInfo* Next = nullptr;
};

/**
 * One render device: a name, the back end it belongs to and its modes. Back ends derive their own records from it
 * (the OpenGL device adds its pixel formats). The destructor releases `Name`, `SelectedMode`, `Modes` and the two
 * Direct3D references, so a derived record releases only what it adds.
 */
class CRenderDevice : public CRefCounted
{
public:
	CRenderDevice();
	~CRenderDevice() override;

	/** Appends a mode (taking over the caller's reference) at the end of `Modes`. */
	void AppendMode(CDisplayModeInfo* mode);
	/** Replaces `SelectedMode` by a counted reference to the mode (null allowed); the old one is released. */
	void SetSelectedMode(CDisplayModeInfo* mode);
	/** Releases the whole mode list and the selected mode. */
	void ReleaseModes();
	/**
	 * Drops the modes wider or taller than @p width x @p height (a screen's size); a dropped `SelectedMode` gives
	 * way to the first mode left.
	 */
	void KeepModesWithin(i32 width, i32 height);
	/** Number of modes in `Modes`. */
	[[nodiscard]] i32 GetModeCount() const;

	/** Device name shown by `setup` and stored as `Renderer` under `Graphics\Default`. */
	CCountedString Name;
	/** `ERenderDeviceKind`: 1 OpenGL, 2 Glide, 3 Direct3D. */
	i32 Kind = eDeviceNone;
	/** First mode of the device (counted reference), or null. */
	CDisplayModeInfo* Modes = nullptr;
	/** The chosen mode (counted reference), initially the first mode. */
	CDisplayModeInfo* SelectedMode = nullptr;
	/** 1 when the chosen mode runs full screen. */
	i32 FullScreen = 0;
	/** Direct3D only: counted references to the display driver and device records; null for other kinds. */
	CRefCounted* DirectDrawDriver = nullptr;
	CRefCounted* Direct3DDevice = nullptr;
};

/** Growable array of counted `CRenderDevice` references: new slots null, dropped entries released. */
using CRenderDeviceArray = CRefArray<CRenderDevice>;

/**
 * Every listed render device in enumeration order. Exists empty from start-up; the enumerations append to it and it
 * is emptied (releasing its entries) at exit.
 */
extern CRenderDeviceArray RenderDevices;

/** Appends a device to `RenderDevices`, taking over the caller's reference. */
void AppendRenderDevice(CRenderDevice* device);

/** Empties `RenderDevices`, releasing every entry (tests and shut-down). */
void ClearRenderDevices();
