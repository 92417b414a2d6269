/*
 * Keeps the selected view's state, computes a view's derived values from its pixel rectangle, and
 * manages the counted reference that a camera holds on the object it follows. Copying, SetFollow
 * and destruction keep one count per non-null Follow.
 */
#include "render/CurrentView.h"

#include "base/SharedObject.h"
#include "render/RenderDriver.h"

#include <cstring>

CCurrentView CurrentView = {
	CCamera(), {0.75f, 320.0f, 240.0f, {0, 0, 640, 480}, 0.0f, 480.0f, 640.0f, 0.0f, 1.0f, 0, 1, {0, 0, 0, 0}},
	-1,        {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
	1.0f,
};

void CView::SetRect(const i32* rect, i32 camera)
{
	for (i32 k = 0; k < 4; ++k)
	{
		Rect[k] = rect[k];
	}
	Left = static_cast<float>(rect[0]);
	Right = static_cast<float>(rect[2]);
	// A driver whose y axis points up counts rows from the bottom of the screen.
	const bool yUp = ScreenScaleY > 0.0f;
	// With a 480-pixel screen and y up, rows 100 to 300 give Top 380 and Bottom 180, so Top is
	// then the larger value.
	Top = yUp ? ScreenHeightF - static_cast<float>(rect[1]) : static_cast<float>(rect[1]);
	Bottom = yUp ? ScreenHeightF - static_cast<float>(rect[3]) : static_cast<float>(rect[3]);
	const i32 width = rect[2] - rect[0];
	Aspect = width != 0 ? static_cast<float>(rect[3] - rect[1]) / static_cast<float>(width) : 0.0f;
	CenterX = (Left + Right) / 2.0f;
	CenterY = (Top + Bottom) / 2.0f;
	ViewScale = ScreenWidthF != 0.0f ? static_cast<float>(width) / ScreenWidthF : 0.0f;
	for (i32& word : WeatherArea)
	{
		word = 0;
	}
	if (camera >= 0)
	{
		CameraIndex = camera;
	}
}

// The member defaults run first, so Follow is null when the assignment looks for an old reference
// to release.
CCamera::CCamera(const CCamera& other)
{
	*this = other;
}

CCamera& CCamera::operator=(const CCamera& other)
{
	if (this != &other)
	{
		// Saved before the copy overwrites it, or its count could no longer be released.
		CSharedObject* const old = Follow;
		// Every field by value, then the follow's count: the new reference first, the old one released after.
		std::memcpy(static_cast<void*>(this), &other, sizeof(CCamera));
		if (Follow != nullptr)
		{
			Follow->AddRef();
		}
		if (old != nullptr)
		{
			old->Release();
		}
	}
	return *this;
}

CCamera::~CCamera()
{
	SetFollow(nullptr);
}

void CCamera::SetFollow(CSharedObject* object)
{
	if (object != nullptr)
	{
		// Counted before the old reference goes, so setting the same object again cannot drop its
		// last reference.
		object->AddRef();
	}
	CSharedObject* const old = Follow;
	Follow = object;
	if (old != nullptr)
	{
		old->Release();
	}
}
