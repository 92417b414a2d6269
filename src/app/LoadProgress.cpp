#include "app/LoadProgress.h"

#include "app/Session.h"
#include "base/CountedString.h"
#include "engine/frame/WorldRenderer.h"
#include "gui/Dialog.h"
#include "gui/controls/Slider.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"

#include <cstring>

namespace
{
/** The loading dialog's resource and its controls. */
enum : i32
{
	eLoadingDialogResource = 15531,
	eLoadingTextId = 1387,
	eLoadingBarId = 1388,
};

constexpr float GameBaseWeights[LoadStageCount] = {1.0f, 1.5f, 0.7f, 1.0f, 1.8f, 0.4f,
												   1.0f, 0.8f, 1.0f, 0.7f, 0.5f, 0.9f};
constexpr float LevelBaseWeights[LoadStageCount] = {0.0f, 1.5f, 0.7f, 1.0f, 1.8f, 0.0f,
													0.0f, 0.8f, 1.0f, 0.7f, 0.5f, 0.9f};

bool LoadingOpen = false;
int FixedText = 0;
float Progress = 0.0f;
i32 Bar = 0;
CCountedString Text;
float Weights[LoadStageCount] = {};
void (*Frame)() = nullptr;
/** The shown dialog (one reference is ours), or null while none is open or the interface has no looks to build it. */
CDialog* Dialog = nullptr;

/** Puts the text and the bar's position into the shown dialog. */
void ShowProgressInDialog()
{
	if (Dialog)
	{
		Dialog->SetControlText(eLoadingTextId, GetLoadingText());
		if (CProgressBar* bar = dynamic_cast<CProgressBar*>(Dialog->GetControl(eLoadingBarId)))
		{
			bar->SetPos(GetLoadProgressBar());
		}
	}
}

/** Shows the progress in the dialog and draws a frame to show it. */
void DrawFrame()
{
	ShowProgressInDialog();
	if (Frame)
	{
		Frame();
	}
}

void MoveBar()
{
	const i32 whole = static_cast<i32>(Progress);
	Bar = whole < 100 ? whole : 100;
}

/** Builds the dialog from its resource with the bar's range 0..100; null when it cannot be built. */
CDialog* MakeLoadingDialog()
{
	CDialog* dialog = new CDialog;
	if (!dialog->CreateFromResource(eLoadingDialogResource, nullptr))
	{
		dialog->Release();
		return nullptr;
	}
	if (CProgressBar* bar = dynamic_cast<CProgressBar*>(dialog->GetControl(eLoadingBarId)))
	{
		bar->SetRange(0, 100);
	}
	return dialog;
}

bool IsLoadedTerrainSet(const GUID& guid)
{
	return std::memcmp(&guid, &CurrentTerrainSetGuid, sizeof guid) == 0;
}
} // namespace

void OpenLoadingDialog(const char* text, int fixedText)
{
	FixedText = fixedText;
	Text = text ? text : "";
	Progress = 0.0f;
	Bar = 0;
	if (!LoadingOpen)
	{
		LoadingOpen = true;
		Dialog = MakeLoadingDialog();
		ShowProgressInDialog();
		// The picture behind stays as it was while the loaders hold the main thread; the dialog runs over it.
		ShowDialogOverFrozenView(1, Dialog);
	}
	DrawFrame();
}

void CloseLoadingDialog()
{
	if (LoadingOpen)
	{
		ShowDialogOverFrozenView(0, nullptr);
	}
	if (Dialog)
	{
		(void)Dialog->Close(-1);
		Dialog->Release();
		Dialog = nullptr;
	}
	LoadingOpen = false;
	FixedText = 0;
	Text = "";
	Progress = 0.0f;
	Bar = 0;
}

int IsLoadingDialogOpen()
{
	return LoadingOpen ? 1 : 0;
}

float GetLoadProgress()
{
	return Progress;
}

i32 GetLoadProgressBar()
{
	return Bar;
}

const char* GetLoadingText()
{
	return Text.Text();
}

float GetLoadStageWeight(i32 stage)
{
	return stage >= 0 && stage < LoadStageCount ? Weights[stage] : 0.0f;
}

void InitGameLoadProgress(const GUID& terrainSet, i32 levelCount, const CLoadRect* rects, i32 playerCount)
{
	if (!rects || levelCount <= 0 || playerCount <= 0)
	{
		return;
	}
	// In 64 bits: the rectangles come from a save header.
	i64 area = 0;
	for (i32 i = 0; i < levelCount; ++i)
	{
		area += (static_cast<i64>(rects[i].x1) - rects[i].x0) / 4 * ((static_cast<i64>(rects[i].y1) - rects[i].y0) / 4);
	}
	bool enabled[LoadStageCount];
	float sum = 0.0f;
	for (i32 stage = 0; stage < LoadStageCount; ++stage)
	{
		enabled[stage] = !(stage == 0 && GameMode == eModeFrontEnd) && !(stage == 1 && IsLoadedTerrainSet(terrainSet));
		sum += enabled[stage] ? GameBaseWeights[stage] : 0.0f;
	}
	if (area <= 0 || sum == 0.0f)
	{
		return;
	}
	Progress = 0.0f;
	const float levels = static_cast<float>(levelCount);
	const float blocks = static_cast<float>(area);
	const float divisors[LoadStageCount] = {
		1.0f,       1.0f,   levels,     levels,     blocks, static_cast<float>(playerCount),
		blocks * 2, levels, levels * 2, levels * 2, levels, levels};
	for (i32 stage = 0; stage < LoadStageCount; ++stage)
	{
		Weights[stage] = enabled[stage] ? GameBaseWeights[stage] * 100.0f / sum / divisors[stage] : 0.0f;
	}
}

void InitLevelLoadProgress(const GUID& terrainSet, i32 loadMode)
{
	const bool loadedSet = IsLoadedTerrainSet(terrainSet);
	float sum = 0.0f;
	for (i32 stage = 0; stage < LoadStageCount; ++stage)
	{
		sum += stage == 1 && loadedSet ? 0.0f : LevelBaseWeights[stage];
	}
	const float a = loadMode == 0 ? 1.0f : 3.0f;
	float b = 2 * a;
	if (!loadedSet)
	{
		for (const CLevelMap* level : LevelTable)
		{
			b += level ? 1.0f : 0.0f;
		}
	}
	const float divisors[LoadStageCount] = {1.0f, 1.0f, a, a, a, 1.0f, 1.0f, a, 2 * b, 2 * b, b, b};
	for (i32 stage = 0; stage < LoadStageCount; ++stage)
	{
		const float base = stage == 1 && loadedSet ? 0.0f : LevelBaseWeights[stage];
		Weights[stage] = base * (100.0f - a) / sum / divisors[stage];
	}
	Progress = 0.0f;
}

void AdvanceLoadProgress(i32 stage)
{
	if (!LoadingOpen)
	{
		return;
	}
	const i32 before = static_cast<i32>(Progress);
	Progress += GetLoadStageWeight(stage);
	if (static_cast<i32>(Progress) != before)
	{
		MoveBar();
		DrawFrame();
	}
}

void StepLoadProgress(const char* text)
{
	if (!LoadingOpen)
	{
		return;
	}
	if (!FixedText)
	{
		Text = text ? text : "";
	}
	Progress += 1.0f;
	MoveBar();
	DrawFrame();
}

void SetLoadProgressFrame(void (*frame)())
{
	Frame = frame;
}
