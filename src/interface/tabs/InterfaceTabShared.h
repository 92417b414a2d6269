/** @file
 * What the files of `CInterfaceTab` share: the look table of the progress bar, lengths scaled with the GUI, the
 * removal of a tool tip and the top-level window above a window.
 */
#pragma once

#include "gui/LookTable.h"
#include "gui/Window.h"
#include "gui/controls/ToolTip.h"

namespace InterfaceTabShared
{
/** Look table of the item progress bar. */
constexpr i32 eLookProgress = 17;

inline i32 Scaled(float n)
{
	return static_cast<i32>(GuiScaleX * n);
}

inline void ReleaseTip(CToolTip*& tip)
{
	if (tip)
	{
		tip->Remove();
		tip->Release();
		tip = nullptr;
	}
}

inline CWindow* RootOf(CWindow* window)
{
	while (window && window->GetParent())
	{
		window = window->GetParent();
	}
	return window;
}
} // namespace InterfaceTabShared

using InterfaceTabShared::eLookProgress;
using InterfaceTabShared::ReleaseTip;
using InterfaceTabShared::RootOf;
using InterfaceTabShared::Scaled;
