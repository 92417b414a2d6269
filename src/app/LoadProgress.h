/** @file
 * The loading dialog's progress: loading a saved game or a level's land fills the bar once, in weighted stages. The
 * statistics of the last finished mission are the controller's (controller/MissionStatistics.h).
 *
 * The loaders of levels, players and terrain sets call AdvanceLoadProgress (stage) and StepLoadProgress (text) as
 * they go; both do nothing while no loading dialog is open. Each visible change draws one frame so that the bar
 * moves while the main thread is busy loading. The dialog (resource 15531: text 1387, bar 1388) runs over the frozen
 * view while it is open; without the interface's looks (the headless game) only its state is kept.
 *
 * Main thread, under the world semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

/** The number of loading stages; what each stage is, its callers decide. */
constexpr i32 LoadStageCount = 12;

/** A level's cell rectangle, end exclusive. */
struct CLoadRect
{
	i32 x0, y0, x1, y1;
};

/**
 * Opens the loading dialog with @p text (null: none) and the progress at 0. With @p fixedText set the text stays
 * while StepLoadProgress runs. Draws one frame.
 */
void OpenLoadingDialog(const char* text, int fixedText);
/** Closes the loading dialog (nothing when none is open) and clears the fixed-text flag. */
void CloseLoadingDialog();
/** 1 while the loading dialog is open. */
[[nodiscard]] int IsLoadingDialogOpen();

/** The progress, 0..100 (it may pass 100 when callers step more than the weights planned). */
[[nodiscard]] float GetLoadProgress();
/** The bar's position: the integer part of the progress, at most 100. */
[[nodiscard]] i32 GetLoadProgressBar();
/** The text shown, "" when none. */
[[nodiscard]] const char* GetLoadingText();
/** The progress one call of AdvanceLoadProgress (@p stage) adds; 0 outside 0..11. */
[[nodiscard]] float GetLoadStageWeight(i32 stage);

/**
 * Plans loading a saved game: base weights 1.0, 1.5, 0.7, 1.0, 1.8, 0.4, 1.0, 0.8, 1.0, 0.7, 0.5, 0.9; stage 0 is off
 * in the front end and stage 1 when @p terrainSet is the loaded terrain set. Each enabled stage gets base x 100 /
 * the enabled sum, then per item: stages 2, 3, 7, 10, 11 divided by the level count, 4 by the area (in blocks of
 * 4 x 4 cells over @p rects), 5 by the player count, 6 by the area and halved, 8 and 9 by the level count and halved.
 * Nothing changes when a count, the area or the enabled sum is 0; otherwise the progress restarts at 0.
 */
void InitGameLoadProgress(const GUID& terrainSet, i32 levelCount, const CLoadRect* rects, i32 playerCount);

/**
 * Plans loading a level's land: base weights 0, 1.5, 0.7, 1.0, 1.8, 0, 0, 0.8, 1.0, 0.7, 0.5, 0.9, stage 1 off when
 * @p terrainSet is loaded; a = 1 for @p loadMode 0, else 3; each enabled stage gets base x (100 - a) / the sum;
 * stages 2, 3, 4 and 7 are divided by a; b = 2a, plus the number of loaded levels when the terrain set is new; stages
 * 8 and 9 are divided by 2b and 10 and 11 by b. The progress restarts at 0.
 */
void InitLevelLoadProgress(const GUID& terrainSet, i32 loadMode);

/** Adds stage @p stage's weight; when the bar's position changed, moves the bar and draws a frame. */
void AdvanceLoadProgress(i32 stage);

/** Unless the text is fixed, shows @p text; adds 1 to the progress, moves the bar and draws a frame. */
void StepLoadProgress(const char* text);

/** The frame drawn to show the bar (the windowed program gives RunFrame; null: none is drawn). */
void SetLoadProgressFrame(void (*frame)());
