#include "gui/WindowManager.h"

#include "engine/frame/ScreenAdjust.h"
#include "gui/LookTable.h"
#include "gui/Window.h"
#include "platform/Fonts.h"
#include "world/TakeOutAt.h"

CRefArray<CWindow> TopLevelWindows;
CWindow* FocusWindow = nullptr;
i32 FocusModal = 0;
i32 GuiScreenWidth = 640;
i32 GuiScreenHeight = 480;
u32 GuiModelTint = 0xFFFFFFFF;

namespace
{
i32 IndexOf(CWindow* window)
{
	for (i32 i = TopLevelWindows.Count() - 1; i >= 0; --i)
	{
		if (TopLevelWindows[i] == window)
		{
			return i;
		}
	}
	return -1;
}

/** Takes the entry at @p index out of the list, keeping its reference for the caller. */
CWindow* TakeAt(i32 index)
{
	return TakeOutAt(TopLevelWindows, index);
}

/** Puts @p window (with its reference) at @p index. */
void InsertAt(i32 index, CWindow* window)
{
	TopLevelWindows.SetSize(TopLevelWindows.Count() + 1, -1, 0);
	for (i32 i = TopLevelWindows.Count() - 1; i > index; --i)
	{
		TopLevelWindows.items[i] = TopLevelWindows.items[i - 1];
	}
	TopLevelWindows.items[index] = window;
}

CWindow* MouseTarget(i32 x, i32 y)
{
	if (FocusWindow && FocusModal)
	{
		return FocusWindow;
	}
	return WindowFromPoint(x, y);
}

typedef i32 (CWindow::*MouseHandler)(i32 x, i32 y, u32 keys);

i32 DispatchMouse(MouseHandler handler, i32 x, i32 y, u32 keys, i32 none)
{
	CWindow* target = MouseTarget(x, y);
	if (!target)
	{
		return none;
	}
	// The handler may remove its own window.
	target->AddRef();
	i32 result = (target->*handler)(x, y, keys);
	target->Release();
	return result;
}

typedef i32 (CWindow::*KeyHandler)(u32 key, u32 data);

i32 DispatchKey(KeyHandler handler, u32 key, u32 data)
{
	if (FocusWindow)
	{
		CWindow* target = FocusWindow;
		target->AddRef();
		i32 result = (target->*handler)(key, data);
		target->Release();
		return result;
	}
	for (i32 i = TopLevelWindows.Count() - 1; i >= 0; --i)
	{
		if (i >= TopLevelWindows.Count())
		{
			continue;
		}
		CWindow* window = TopLevelWindows[i];
		if (window->GetLookId() < 0)
		{
			continue;
		}
		window->AddRef();
		i32 taken = (window->*handler)(key, data);
		window->Release();
		if (taken)
		{
			return 1;
		}
	}
	return 0;
}
} // namespace

void AddTopLevelWindow(CWindow* window)
{
	if (!window || IndexOf(window) >= 0)
	{
		return;
	}
	window->AddRef();
	TopLevelWindows.Add(window);
}

void RemoveTopLevelWindow(CWindow* window)
{
	i32 index = IndexOf(window);
	if (index < 0)
	{
		return;
	}
	// Close may reorder the list; find the window again afterwards.
	window->AddRef();
	(void)window->Close();
	index = IndexOf(window);
	if (index >= 0)
	{
		TakeAt(index)->Release();
	}
	if (FocusWindow == window)
	{
		(void)ClearFocusWindow();
	}
	window->Release();
}

void RemoveAllTopLevelWindows()
{
	while (TopLevelWindows.Count() > 0)
	{
		RemoveTopLevelWindow(TopLevelWindows[TopLevelWindows.Count() - 1]);
	}
}

void PlaceWindowAbove(CWindow* window, CWindow* other)
{
	i32 index = IndexOf(window);
	if (index < 0 || window == other)
	{
		return;
	}
	CWindow* taken = TakeAt(index);
	i32 otherIndex = IndexOf(other);
	InsertAt(otherIndex >= 0 ? otherIndex + 1 : 0, taken);
}

void PlaceWindowBelow(CWindow* window, CWindow* other)
{
	i32 index = IndexOf(window);
	if (index < 0 || window == other || IndexOf(other) < 0)
	{
		return;
	}
	CWindow* taken = TakeAt(index);
	InsertAt(IndexOf(other), taken);
}

void SetFocusWindow(CWindow* window, i32 modal)
{
	if (window == FocusWindow)
	{
		FocusModal = modal;
		return;
	}
	CWindow* old = FocusWindow;
	if (window)
	{
		window->AddRef();
	}
	FocusWindow = window;
	FocusModal = modal;
	if (old)
	{
		(void)old->SetFocus(0);
		old->Release();
	}
	if (window)
	{
		(void)window->SetFocus(1);
	}
}

i32 ClearFocusWindow()
{
	CWindow* old = FocusWindow;
	FocusWindow = nullptr;
	if (old)
	{
		old->Release();
	}
	return 1;
}

CWindow* WindowFromPoint(i32 x, i32 y)
{
	for (i32 i = TopLevelWindows.Count() - 1; i >= 0; --i)
	{
		if (TopLevelWindows[i]->HitTest(x, y))
		{
			return TopLevelWindows[i];
		}
	}
	return nullptr;
}

CWindow* ControlFromPoint(i32 x, i32 y)
{
	CWindow* window = WindowFromPoint(x, y);
	if (!window)
	{
		return nullptr;
	}
	CWindow* control = window->WindowFromPoint(x, y);
	return control ? control : window;
}

i32 DispatchMouseMove(i32 x, i32 y, u32 keys)
{
	if (!MouseTarget(x, y))
	{
		return 36;
	}
	(void)DispatchMouse(&CWindow::OnMouseMove, x, y, keys, 0);
	return 0;
}

i32 DispatchLButtonDown(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnLButtonDown, x, y, keys, 0);
}

i32 DispatchLButtonUp(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnLButtonUp, x, y, keys, 0);
}

i32 DispatchRButtonDown(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnRButtonDown, x, y, keys, 0);
}

i32 DispatchRButtonUp(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnRButtonUp, x, y, keys, 0);
}

i32 DispatchLButtonClick(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnLButtonClick, x, y, keys, 0);
}

i32 DispatchLButtonDblClk(i32 x, i32 y, u32 keys)
{
	return DispatchMouse(&CWindow::OnLButtonDblClk, x, y, keys, 0);
}

i32 DispatchKeyDown(u32 key, u32 data)
{
	return DispatchKey(&CWindow::OnKeyDown, key, data);
}

i32 DispatchKeyUp(u32 key, u32 data)
{
	return DispatchKey(&CWindow::OnKeyUp, key, data);
}

i32 BroadcastTimer(u32 frameCounter)
{
	// Handlers may close windows, their own or others: walk a counted copy of the list from the top and skip the
	// windows that are no longer listed, so that nobody is called twice or after its removal.
	CRefArray<CWindow> snapshot;
	for (i32 i = TopLevelWindows.Count() - 1; i >= 0; --i)
	{
		TopLevelWindows[i]->AddRef();
		snapshot.Add(TopLevelWindows[i]);
	}
	for (CWindow* window : snapshot)
	{
		if (IndexOf(window) >= 0)
		{
			(void)window->OnTimer(frameCounter);
		}
	}
	return 0;
}

namespace
{
/** The GUI's own turn phase, which `ModelTurnIndex` copies. */
u8 GuiTurnPhase = 0;
} // namespace

void AdvanceModelSpinPhase()
{
	++RenderedFrameCounter;
	GuiTurnPhase = static_cast<u8>(GuiTurnPhase + 22);
	ModelTurnIndex = GuiTurnPhase;
}

void DrawAllWindows()
{
	AdvanceModelSpinPhase();
	ModelOverlayLevel = 0;
	ModelTint = GuiModelTint;
	// The start: the last full-screen window, in list order, of the highest layer that has one.
	u32 startLayer = 0;
	i32 startIndex = 0;
	for (u32 layer = 0;; ++layer)
	{
		bool higher = false;
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			CWindow* window = TopLevelWindows[i];
			u32 windowLayer = window->GetLayer();
			if (windowLayer == layer && window->IsFullScreen())
			{
				startLayer = layer;
				startIndex = i;
			}
			higher = higher || windowLayer > layer;
		}
		if (!higher)
		{
			break;
		}
	}
	// A window may close while it draws (a video control reports its end): every window stays alive until the end
	// of the frame, and one no longer listed is not drawn.
	CRefArray<CWindow> held;
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		TopLevelWindows[i]->AddRef();
		held.Add(TopLevelWindows[i]);
	}
	const i32 startCount = held.Count();
	i32 from = startIndex;
	for (u32 layer = startLayer;; ++layer)
	{
		bool higher = false;
		for (i32 i = from; i < startCount; ++i)
		{
			CWindow* window = held[i];
			u32 windowLayer = window->GetLayer();
			if (windowLayer == layer && IndexOf(window) >= 0)
			{
				window->Draw(0);
			}
			higher = higher || windowLayer > layer;
		}
		if (!higher)
		{
			break;
		}
		from = 0;
	}
}

i32 ShutdownWindowManager()
{
	RemoveAllTopLevelWindows();
	EmptyGuiTables();
	ShutdownFonts();
	TopLevelWindows.SetSize(0, -1, 1);
	(void)ClearFocusWindow();
	return 1;
}
