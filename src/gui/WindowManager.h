/** @file
 * The window manager: the top-level windows in z-order (index 0 the bottom), the focus window, the dispatch of mouse
 * and key events to the right window, the timer broadcast and the drawing of all windows in layer order. One for the
 * program; main thread only, nothing locked.
 */
#pragma once

#include "base/RefArray.h"
#include "platform/Types.h"

class CWindow;

/** The top-level list, one counted reference per window. */
extern CRefArray<CWindow> TopLevelWindows;
/** The focus window (one counted reference) or null, and the modal flag: while set, all mouse events go to it. */
extern CWindow* FocusWindow;
extern i32 FocusModal;
/** Screen size in pixels, set by the interface when it opens. */
extern i32 GuiScreenWidth;
extern i32 GuiScreenHeight;
/** Tint of models shown in windows, handed to the 3D engine before drawing. */
extern u32 GuiModelTint;

/** Appends @p window at the top of the list (one reference added); nothing when it is listed already. */
void AddTopLevelWindow(CWindow* window);
/** Closes and removes a listed window (one reference released); no window stays the focus window once removed. */
void RemoveTopLevelWindow(CWindow* window);
/** Removes every listed window, from the top down. */
void RemoveAllTopLevelWindows();
/** Moves a listed window just above @p other; to the bottom when @p other is not listed. */
void PlaceWindowAbove(CWindow* window, CWindow* other);
/** Moves a listed window just below @p other; nothing unless both are listed. */
void PlaceWindowBelow(CWindow* window, CWindow* other);
/** Makes @p window (or null) the focus window with @p modal; the old one loses focus, the new one gains it. */
void SetFocusWindow(CWindow* window, i32 modal);
/** Releases the focus window; the modal flag keeps its value. 1. */
i32 ClearFocusWindow();
/** The topmost listed window hit at (x, y), or null (no reference added). */
CWindow* WindowFromPoint(i32 x, i32 y);
/** For the topmost window hit: its own WindowFromPoint answer, else itself; null when none is hit. */
CWindow* ControlFromPoint(i32 x, i32 y);

/** Mouse dispatch: to the modal focus window, else to the topmost window hit. */
i32 DispatchMouseMove(i32 x, i32 y, u32 keys);
i32 DispatchLButtonDown(i32 x, i32 y, u32 keys);
i32 DispatchLButtonUp(i32 x, i32 y, u32 keys);
i32 DispatchRButtonDown(i32 x, i32 y, u32 keys);
i32 DispatchRButtonUp(i32 x, i32 y, u32 keys);
i32 DispatchLButtonClick(i32 x, i32 y, u32 keys);
i32 DispatchLButtonDblClk(i32 x, i32 y, u32 keys);
/** Key dispatch: to the focus window alone, else to every visible window from the top until one takes it. */
i32 DispatchKeyDown(u32 key, u32 data);
i32 DispatchKeyUp(u32 key, u32 data);
/** OnTimer (@p frameCounter) of every listed window from the top; windows may close others meanwhile. 0. */
i32 BroadcastTimer(u32 frameCounter);
/**
 * Once per drawn frame: counts the frame (`RenderedFrameCounter`, which turns the time-driven model previews and
 * blinks the caret) and advances the GUI's turn phase by 22 (wrapping at 256) into `ModelTurnIndex`.
 */
void AdvanceModelSpinPhase();
/** Advances the spin phase, then draws every window that no full-screen window covers, layer by layer. */
void DrawAllWindows();
/** Empties the whole GUI: windows, look tables, fonts, textures, focus. 1. */
i32 ShutdownWindowManager();
